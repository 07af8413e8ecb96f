// TfrmMain: the one-button synchronisation. The member presses the button and lays the Oxlet
// at the receiver; the visit links it, checks the member in, stores and credits the new
// trainings and rewrites the Oxlet when its programme changed; the window shows each step and
// then the training status. A failed attempt is tried again 7 s later; after the third failure
// the failure page shows for 7 s and the station returns to idle.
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

void SetFontColour(QLabel* label, const QColor& colour)
{
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

void TfrmMain::ConnectVisit()
{
    Visit& visit = *visit_;
    visit.StopAsked = [this] { return StopAsked(); };
    connect(&visit, &Visit::Progress, this, [this](VisitPhase, const QString& text) { ShowProgress(text); });
    connect(&visit, &Visit::DownloadProgress, this, [this](const QString& text) {
        // Only while the connecting page shows this visit's wait.
        if (ActivePage() == tsConnecting && Busy())
            ShowProgress(text);
    });
    connect(&visit, &Visit::CheckInText, this, [this](const QString& text) { LbCheckin->setText(text); });
    connect(&visit, &Visit::Photo, this, &TfrmMain::ShowPhoto);
    connect(&visit, &Visit::MemberLoading, this, &TfrmMain::ShowMemberLoading);
    connect(&visit, &Visit::MemberNotLoaded, this, &TfrmMain::ShowMemberNotLoaded);
    connect(&visit, &Visit::OxletLinked, this, [this] {
        lbConnecting1->hide();
        lbConnecting1->repaint();
    });
    connect(&visit, &Visit::CheckInFailed, this, &TfrmMain::ShowCheckInFailed);
    connect(&visit, &Visit::CheckedIn, this, [this] {
        if (ActivePage() == tsAfterLogin)
            ShowPage(tsCheckin);
        LetPendingMessagesRun();
    });
    connect(&visit, &Visit::TrainingsNotRead, this, &TfrmMain::ShowTrainingsNotRead);
    connect(&visit, &Visit::RetryScheduled, this, &TfrmMain::ScheduleReconnect);
    connect(&visit, &Visit::OxletRewritten, this, &TfrmMain::ShowOxletRewritten);
    connect(&visit, &Visit::MemberReady, this, &TfrmMain::ShowVisitStart);
}

void TfrmMain::btSyncronizeClick()
{
    if (Busy()) // a second press while one runs
        return;
    // Nothing of the last member shows.
    imNoOxlet->hide();
    ShowPhotos(false);

    // The connecting page while a fresh database connection is made for this visit.
    ShowPage(tsConnecting);
    if (!visit_->BeginSynchronisation()) {
        ShowPage(tsCheckin);
        bInitial_ = false;
        OxletInstructions1();
        PCChange();
        RestartTimer(10);
        return;
    }

    // Captions in the language just read.
    SetCaptions();

    // The receiver, then the attempt.
    if (FindReceiver())
        Syncronize();
    else
        visit_->ReportNoReceiver();
}

void TfrmMain::ScheduleReconnect()
{
    // The visit has marked the new attempt as due.
    ShowPage(tsCheckin);
    bInitial_ = false;
    OxletInstructions1();
    PCChange();
}

void TfrmMain::PrepareCheckIn()
{
    visit_->BeginCheckIn();
    btSyncronize->hide();
    btSyncronizeNew->hide();
    for (QLabel* l : {lbInstr6, lbAfterCheckin1, lbAfter1, lbAfter2, lbAfter4})
        l->clear();
    LetPendingMessagesRun();
    RestartTimer1(0);
}

void TfrmMain::Syncronize()
{
    BusyScope busy(*this);

    // A clean page for this attempt.
    PrepareCheckIn();
    if (visit_->Synchronising()) {
        lbConnecting1->setText(Translate(1557));
        lbConnecting1->show();
        lbConnecting1->repaint();
    }
    LbCheckin->clear();
    repaint();
    if (!visit_->ReconnectDue())
        RestartTimer(0);

    // The attempt; its signals show each step.
    visit_->SynchroniseOnce();
    EndOfSynchronisation();
}

void TfrmMain::ShowCheckInFailed()
{
    // The message stays 3 s, then idle.
    if (ActivePage() == tsAfterLogin)
        ShowPage(tsCheckin);
    bInitial_ = false;
    RestartTimer(3);
}

void TfrmMain::ShowTrainingsNotRead()
{
    imNoOxlet->show();
    if (visit_->FailedAttempts() < 3 && !StopAsked())
        ShowPage(tsCheckin);
    if (!StopAsked()) {
        bInitial_ = false;
        OxletInstructions1();
        PCChange();
    }
}

void TfrmMain::ShowOxletRewritten()
{
    SetFontColour(lbAfter4, lbAfter2->palette().color(QPalette::WindowText));
    lbAfter4->setText(Translate(903));
}

void TfrmMain::ShowVisitStart(int32_t memberId)
{
    // A programme past its end date gets a warning.
    const MemberSession& member = Member();
    if (member.Train_->HasEnded(member.Today())) {
        SetFontColour(lbAfter4, WarningColor_);
        lbAfter4->setText(Translate(1093));
    }
    // The greeting on the visit's pages.
    const QString greeting = LbCheckin->text();
    lbAfterCheckin1->setText(greeting);
    StatusScreen().SetGreeting(greeting);
    lbcheckinselact->setText(greeting);
    LetPendingMessagesRun();
    // Whether points were credited, and what next.
    lbAfter1->setText(Translate(Tavo().PointsRegistered() ? 887 : 888));
    lbAfter2->setText(Translate(889));
    lbAfter3->setText(Translate(883));
    // The training status screen.
    Member().MFPID_ = memberId;
    btShowTrStatusClick();
    LetPendingMessagesRun();
    RestartTimer(60);
}

void TfrmMain::EndOfSynchronisation()
{
    if (StopAsked()) {
        // The member closed or logged off meanwhile: that runs as soon as this step returns.
        visit_->SetReconnectDue(false);
        TimerReconnect.stop();
        return;
    }
    if (visit_->GivenUp() && ActivePage() == tsCheckin) {
        LogInfo(lcUi,
                QStringLiteral("synchronisation given up after %1 failed attempts").arg(visit_->FailedAttempts()));
        visit_->ClearFailedAttempts();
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
        visit_->SetReconnectDue(false);
        WaitSteps(timing_.failPageSteps);
        bInitial_ = false;
        RestartApp();
        return;
    }
    visit_->SetReconnectDue(false);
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
    switch (visit_->Next()) {
    case NextAttempt::Connect:
        ShowPage(tsConnected);
        btConnectOxletClick();
        RestartTimer(60);
        break;
    case NextAttempt::LoadActivities:
        ShowPage(tsNewSelAct);
        btSyncActClick();
        RestartTimer(60);
        break;
    case NextAttempt::Synchronise:
        ShowPage(tsCheckin);
        if (visit_->Synchronising()) {
            ShowPage(tsConnecting);
            Syncronize();
            RestartTimer(3);
        }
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
    Member().MFPID_ = 0;
    visit_->SetReconnectDue(false);
    if (!Tavo().ConnectTOOxlet()) {
        ShowPage(tsToConnect);
        visit_->SetNext(NextAttempt::Connect);
        RestartTimer(0);
        visit_->SetReconnectDue(true);
    } else {
        if (Tavo().OnlineID() != 0)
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
    // A clean page for the member.
    PrepareCheckIn();
    if (visit_->Synchronising())
        lbConnecting1->setText(Translate(1557));
    LbCheckin->clear();
    repaint();
    if (!visit_->ReconnectDue())
        RestartTimer(0);
    Member().MFPID_ = id;
    lbConnecting1->hide();
    if (ActivePage() == tsAfterLogin)
        ShowPage(tsCheckin);
    LetPendingMessagesRun();
    // The check-in; its signals show the visit's start or why not.
    if (!visit_->CheckInByNumber(id, !bNoDongle_)) {
        ShowPage(tsCheckin);
        bInitial_ = false;
        RestartTimer(3);
    }
    EndOfSynchronisation();
}

void TfrmMain::ShowProgress(const QString& text)
{
    lbProgress->setText(text);
    lbProgress->repaint();
}

} // namespace oxlet
