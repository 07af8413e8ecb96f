// TfrmMain: the one-button synchronisation. The member presses the button and lays the Oxlet
// at the receiver; the station links it, checks the member in, stores and credits the new
// trainings, rewrites the Oxlet when its programme changed, and shows the training status.
// A failed attempt is tried again 7 s later; after the third failure the failure page shows
// for 7 s and the station returns to idle.
#include "HarbexHome.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "screens/TrainingStatusScreen.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace oxlet {

namespace {

// Texts of the connecting page.
constexpr int kTextSearching = 1700;
constexpr int kTextReading = 1701;
constexpr int kTextWriting = 1702;
constexpr int kTextLoadingMember = 1703;
constexpr int kTextStoring = 1704;

void SetFontColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

} // namespace

void TfrmMain::btSyncronizeClick()
{
    if (Busy()) // a second press while one runs
        return;
    // 1.
    imNoOxlet->hide();
    ShowPhotos(false);
    bSync_ = true;
    syncCnt_ = 0;
    LastSync_ = TSyncReport{};
    LogInfo(lcUi, QStringLiteral("synchronisation button pressed"));

    // 2.
    dm_.tStrings.Close();
    dm_.tTrainSum1.Close();
    ShowPage(tsConnecting);
    ShowProgress(QString());

    // 3. A fresh connection for this visit.
    try {
        ReconnectDatabase();
    } catch (const std::exception& e) {
        // Without the database nothing can be stored: say so and let the visit end by itself.
        LogError(lcUi, QStringLiteral("no database connection for the synchronisation: %1").arg(What(e)));
        LastSync_.Fail(QStringLiteral("database"), What(e));
        ShowPage(tsCheckin);
        bInitial_ = false;
        OxletInstructions1();
        PCChange();
        RestartTimer(10);
        return;
    }

    // 4.
    SetCaptions();

    // 5.
    if (FindReceiver())
        Syncronize();
    else
        LastSync_.Fail(QStringLiteral("receiver"), QStringLiteral("no receiver found"));
}

void TfrmMain::ScheduleReconnect()
{
    ShowPage(tsCheckin);
    bInitial_ = false;
    bReconnect_ = true;
    modeOxlet_ = 3;
    OxletInstructions1();
    PCChange();
}

void TfrmMain::PrepareCheckIn()
{
    MFPID_ = 0;
    btSyncronize->hide();
    btSyncronizeNew->hide();
    for (QLabel* l : {lbInstr6, lbAfterCheckin1, lbAfter1, lbAfter2, lbAfter4})
        l->clear();
    LetPendingMessagesRun();
    RestartTimer1(0);
    Tavo_->OnlineID_ = 0;
}

void TfrmMain::Syncronize()
{
    BusyScope busy(*this);

    // 1.
    PrepareCheckIn();
    LastSync_ = TSyncReport{};
    LastSync_.receiverReady = true;

    // 2.
    if (bSync_) {
        lbConnecting1->setText(Translate(1557));
        lbConnecting1->show();
        lbConnecting1->repaint();
    }

    // 3.
    LbCheckin->clear();
    repaint();
    if (!bReconnect_)
        RestartTimer(0);

    // 4. Whatever happens from here, the synchronisation ends as below.
    try {
        bool skipRewriteCheck = false;
        // 5. The Oxlet.
        ShowProgress(Translate(kTextSearching));
        if (!Tavo_->ConnectTOOxlet()) {
            ++syncCnt_;
            LogInfo(lcUi, QStringLiteral("no Oxlet linked (attempt %1)").arg(syncCnt_));
            LastSync_.Fail(QStringLiteral("oxlet"), QStringLiteral("no Oxlet answered at the receiver"));
            if (bSync_ && !StopAsked())
                ScheduleReconnect();
        } else if (!StopAsked()) {
            // 6. The member.
            MFPID_ = Tavo_->MFPID_;
            LastSync_.oxletLinked = true;
            LastSync_.oxletSerial = Tavo_->SN_;
            LastSync_.oxletMember = Tavo_->MFPID_;
            LastSync_.trainingsOnOxlet = Tavo_->TrainingsCount_;
            lbConnecting1->hide();
            lbConnecting1->repaint();
            ShowProgress(Translate(kTextLoadingMember));
            if (!CheckInByOxlet()) {
                LastSync_.Fail(QStringLiteral("member"), LbCheckin->text().simplified());
                if (ActivePage() == tsAfterLogin)
                    ShowPage(tsCheckin);
                ++syncCnt_;
                bInitial_ = false;
                bReconnect_ = false;
                RestartTimer(3);
                skipRewriteCheck = true;
            } else {
                // 7.
                LastSync_.checkedIn = true;
                LastSync_.memberId = MFPID_;
                if (ActivePage() == tsAfterLogin)
                    ShowPage(tsCheckin);
                LetPendingMessagesRun();
                if (!(Tavo_->SN_ > 0 && Train_ && Train_->TrainBegdate_.Value() > 0))
                    LastSync_.Fail(QStringLiteral("member"),
                                   QStringLiteral("the member's programme has no start date"));

                // 8. Trainings, programme and the status screen.
                if (Tavo_->SN_ > 0 && Train_ && Train_->TrainBegdate_.Value() > 0 && !StopAsked()) {
                    ShowProgress(
                        FormatText(Translate(kTextReading), QStringLiteral("0/%1").arg(Tavo_->TrainingsCount_)));
                    if (!Tavo_->PerformGetTrainingData()) {
                        ++syncCnt_;
                        LogInfo(lcUi, QStringLiteral("trainings of Oxlet %1 not read (attempt %2)")
                                          .arg(Tavo_->SN_)
                                          .arg(syncCnt_));
                        LastSync_.Fail(QStringLiteral("trainings"),
                                       QStringLiteral("the Oxlet's trainings were not read"));
                        imNoOxlet->show();
                        if (syncCnt_ < 3 && !StopAsked())
                            ShowPage(tsCheckin);
                        if (!StopAsked()) {
                            bInitial_ = false;
                            bReconnect_ = true;
                            modeOxlet_ = 3;
                            OxletInstructions1();
                            PCChange();
                        }
                    } else if (!StopAsked()) {
                        LastSync_.trainingsRead = true;
                        LastSync_.stored = Tavo_->LastDownload_.storedTrainings;
                        LastSync_.credited = Tavo_->LastDownload_.creditedPoints;
                        // Another programme's start day on the Oxlet, or an Oxlet re-linked
                        // from another member: its trainings are stored by now, so it is
                        // rewritten and erased.
                        if (!Tavo_->CarriesProgramme()) {
                            ShowProgress(Translate(kTextWriting));
                            LastSync_.rewriteNeeded = true;
                            // The rewrite's first block carries the new start day: cut off after
                            // it, the Oxlet would look current with the old tables. The mark
                            // makes the next visit write everything again; a complete rewrite
                            // clears it.
                            if (Train_->DevRewrites_.isEmpty())
                                Train_->DevRewrites_ = QStringLiteral("0");
                            Train_->DevRewrites_[0] = QLatin1Char('1');
                            SaveProgramme();
                            if (Tavo_->PerformWatchFullUpload()) {
                                LastSync_.rewritten = true;
                                // Everything downloaded above is committed: the erase loses nothing.
                                Tavo_->PerformEraseTrainingData();
                                SetFontColour(lbAfter4, lbAfter2->palette().color(QPalette::WindowText));
                                lbAfter4->setText(Translate(903));
                                LogInfo(lcUi, QStringLiteral("Oxlet %1 rewritten with programme %2")
                                                  .arg(Tavo_->SN_)
                                                  .arg(Train_->ID_));
                            } else {
                                ++syncCnt_;
                                LogWarning(lcUi, QStringLiteral("Oxlet %1 not rewritten (attempt %2)")
                                                     .arg(Tavo_->SN_)
                                                     .arg(syncCnt_));
                                LastSync_.Fail(QStringLiteral("rewrite"),
                                               QStringLiteral("the programme was not written to the Oxlet"));
                                ScheduleReconnect();
                            }
                        }
                        ShowVisitStart(Tavo_->MFPID_);
                    }
                }
            }
        }
        // 9.
        if (!skipRewriteCheck && !StopAsked() && Train_ && Train_->ToRewrite(1)) {
            ShowProgress(Translate(kTextWriting));
            LastSync_.rewriteNeeded = true;
            if (LinkedOxletIsMembers() && Tavo_->PerformWatchFullUpload())
                LastSync_.rewritten = true;
            else
                LastSync_.Fail(QStringLiteral("rewrite"), QStringLiteral("the programme was not written to the Oxlet"));
        }
    } catch (const std::exception& e) {
        // A database or engine error: nothing half-done stays (the engine rolls its
        // transaction back), the member gets the failure instructions and a new attempt.
        LogError(lcUi, QStringLiteral("synchronisation failed: %1").arg(What(e)));
        LastSync_.Fail(QStringLiteral("database"), What(e));
        ++syncCnt_;
        if (!StopAsked())
            ScheduleReconnect();
    }
    EndOfSynchronisation();
}

void TfrmMain::ShowVisitStart(int32_t memberId)
{
    // 8.3
    if (Train_->HasEnded(Today())) {
        SetFontColour(lbAfter4, WarningColor_);
        lbAfter4->setText(Translate(1093));
    }
    // 8.4
    const QString greeting = LbCheckin->text();
    lbAfterCheckin1->setText(greeting);
    StatusScreen().SetGreeting(greeting);
    lbcheckinselact->setText(greeting);
    LetPendingMessagesRun();
    // 8.5
    lbAfter1->setText(Translate(Tavo_->PointsRegistered_ ? 887 : 888));
    lbAfter2->setText(Translate(889));
    lbAfter3->setText(Translate(883));
    // 8.6
    MFPID_ = memberId;
    btShowTrStatusClick();
    LetPendingMessagesRun();
    RestartTimer(60);
}

void TfrmMain::EndOfSynchronisation()
{
    if (StopAsked()) {
        // The member closed or logged off meanwhile: that runs as soon as this step returns.
        bReconnect_ = false;
        TimerReconnect.stop();
        return;
    }
    if (syncCnt_ > 2 && ActivePage() == tsCheckin) {
        LogInfo(lcUi, QStringLiteral("synchronisation given up after %1 failed attempts").arg(syncCnt_));
        syncCnt_ = 0;
        lbFail->setText(Translate(881));
        lbFail1->setText(Translate(882));
        lbFail2->setText(Translate(883));
        imNoOxlet->show();
        TimerRestart.stop();
        TimerReconnect.stop();
        ShowPage(tsConnFail);
        for (QLabel* l : {lbInstr3, lbInstr4, lbInstr5, lbInstr6, lbConnecting1})
            l->clear();
        btSyncronize->hide();
        btSyncronizeNew->hide();
        LetPendingMessagesRun();
        bReconnect_ = false;
        WaitSteps(timing_.failPageSteps);
        bInitial_ = false;
        RestartApp();
        return;
    }
    bReconnect_ = false;
}

void TfrmMain::TimerReconnectTimer()
{
    btConnectOxlet1Click();
}

void TfrmMain::btConnectOxlet1Click()
{
    TimerReconnect.stop();
    if (Busy())
        return;
    RestartTimer(0);
    switch (modeOxlet_) {
    case 0:
        ShowPage(tsConnected);
        btConnectOxletClick();
        RestartTimer(60);
        break;
    case 2:
        ShowPage(tsNewSelAct);
        btSyncActClick();
        RestartTimer(60);
        break;
    case 3:
        ShowPage(tsCheckin);
        if (bSync_) {
            ShowPage(tsConnecting);
            Syncronize();
            RestartTimer(3);
        }
        break;
    default:
        break;
    }
}

void TfrmMain::btConnectOxletClick()
{
    BusyScope busy(*this);
    RestartTimer(0);
    lbPress->hide();
    lbConnecting->show();
    lbConnecting->repaint();
    MFPID_ = 0;
    bReconnect_ = false;
    if (!Tavo_->ConnectTOOxlet()) {
        ShowPage(tsToConnect);
        modeOxlet_ = 0;
        RestartTimer(0);
        bReconnect_ = true;
    } else {
        if (Tavo_->OnlineID_ != 0)
            lbAnother->show();
        RestartTimer(0);
    }
    PCChange();
}

void TfrmMain::btLinkNewOxletClick()
{
    RestartTimer(0);
    for (QLineEdit* edit : {edVnx, edDay, edMonth, edyear})
        edit->setText(QStringLiteral(" "));
    ShowPage(tsLogin);
    RestartTimer(0);
    PCChange();
}

void TfrmMain::Button2Click()
{
    std::optional<QString> answer;
    {
        BusyScope busy(*this);
        if (AskMemberNumber) {
            answer = AskMemberNumber();
        } else {
            bool ok = false;
            const QString text = QInputDialog::getText(this, QString(), QString(), QLineEdit::Normal, QString(), &ok);
            if (ok)
                answer = text;
        }
    }
    if (!answer)
        return;
    bool isNumber = false;
    const int32_t id = answer->trimmed().toInt(&isNumber);
    if (isNumber && id != 0)
        CheckInByNumber(id);
}

void TfrmMain::CheckInByNumber(int32_t id)
{
    BusyScope busy(*this);
    // 1.
    PrepareCheckIn();
    LastSync_ = TSyncReport{};
    LastSync_.receiverReady = !bNoDongle_;
    LastSync_.memberId = id;
    // 2.
    if (bSync_)
        lbConnecting1->setText(Translate(1557));
    LbCheckin->clear();
    repaint();
    if (!bReconnect_)
        RestartTimer(0);
    // 3.
    MFPID_ = id;
    lbConnecting1->hide();
    if (ActivePage() == tsAfterLogin)
        ShowPage(tsCheckin);
    LetPendingMessagesRun();
    try {
        // 4.
        if (LoadMemberByID(id) && Train_->TrainBegdate_.Value() > 0) {
            LogInfo(lcUi, QStringLiteral("member %1 checked in by number").arg(id));
            LastSync_.checkedIn = true;
            ShowVisitStart(id);
        } else {
            LastSync_.Fail(QStringLiteral("member"),
                           QStringLiteral("member %1 not found or without a programme").arg(id));
            // The same end as a failed check-in by Oxlet: the message stays 3 s, then idle.
            bInitial_ = false;
            RestartTimer(3);
        }
        // Only onto an Oxlet that is linked now and is this member's: a check-in by number
        // links none, and whatever answered last may be someone else's.
        if (Train_ && Train_->ToRewrite(1)) {
            LastSync_.rewriteNeeded = true;
            if (LinkedOxletIsMembers() && Tavo_->PerformWatchFullUpload())
                LastSync_.rewritten = true;
            else
                LastSync_.Fail(QStringLiteral("rewrite"), QStringLiteral("the programme was not written to the Oxlet"));
        }
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("check-in of member %1 failed: %2").arg(id).arg(What(e)));
        LastSync_.Fail(QStringLiteral("database"), What(e));
        ShowPage(tsCheckin);
        bInitial_ = false;
        RestartTimer(3);
    }
    // 6.
    EndOfSynchronisation();
}

void TfrmMain::ShowProgress(const QString& text)
{
    lbProgress->setText(text);
    lbProgress->repaint();
}

void TfrmMain::OnLinkStateChanged()
{
    if (ActivePage() != tsConnecting || !Busy())
        return;
    if (Tavo_->m_fDownload_) {
        const int announced = Tavo_->TrainingsCount_;
        const int received = std::min(announced, Tavo_->DownloadedTrainings());
        ShowProgress(FormatText(Translate(kTextReading), QStringLiteral("%1/%2").arg(received).arg(announced)));
    }
}

} // namespace oxlet
