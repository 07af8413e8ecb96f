// TfrmMain: the one-button synchronisation. The member presses the button and lays the Oxlet
// at the receiver; the visit links it, checks the member in, stores and credits the new
// trainings and rewrites the Oxlet when its programme changed; the window shows each step and
// then the training status. A failed attempt is tried again 7 s later; after the third failure
// the failure page shows for 7 s and the station returns to idle.
#include "HarbexHome.h"
#include "Texts.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "screens/ActivitiesScreen.h"
#include "screens/AfterLoginScreen.h"
#include "screens/CheckInScreen.h"
#include "screens/ConnFailScreen.h"
#include "screens/ConnectedScreen.h"
#include "screens/ConnectingScreen.h"
#include "screens/TrainingStatusScreen.h"

#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>

namespace oxlet {

void TfrmMain::ConnectSynchronisationScreens()
{
    CheckInScreen& checkin = *checkinScreen_;
    connect(&checkin, &CheckInScreen::SynchroniseAsked, this, &TfrmMain::btSyncronizeClick);
    connect(&checkin, &CheckInScreen::LinkNewOxletAsked, this, &TfrmMain::btLinkNewOxletClick);
}

void TfrmMain::ConnectSideScreens()
{
    AfterLoginScreen& afterLogin = *afterLoginScreen_;
    connect(&afterLogin, &AfterLoginScreen::StatusAsked, this, &TfrmMain::btShowTrStatusClick);
    connect(&afterLogin, &AfterLoginScreen::ActivitiesAsked, this, &TfrmMain::btChangeTrActClick);
    connect(&afterLogin, &AfterLoginScreen::LogoffAsked, this, &TfrmMain::btLogoffClick);
    connect(connFailScreen_, &ConnFailScreen::CloseAsked, this, &TfrmMain::btCloseClick);
    ConnectedScreen& connected = *connectedScreen_;
    connect(&connected, &ConnectedScreen::ConnectAsked, this, &TfrmMain::btConnectOxletClick);
    connect(&connected, &ConnectedScreen::CloseAsked, this, &TfrmMain::btCloseClick);
}

void TfrmMain::ConnectVisit()
{
    Visit& visit = *visit_;
    visit.StopAsked = [this] { return StopAsked(); };
    connect(&visit, &Visit::Progress, this,
            [this](VisitPhase phase, const QString& text) { Connecting().ShowPhase(phase, text); });
    connect(&visit, &Visit::PhaseProgress, this,
            [this](VisitPhase phase, int done, int total) { Connecting().ShowSteps(phase, done, total); });
    connect(&visit, &Visit::DownloadProgress, this, [this](const QString& text) {
        // Only while the connecting page shows this visit's wait.
        if (ActivePage() == Connecting().Page() && Busy())
            Connecting().ShowProgress(text);
    });
    connect(&visit, &Visit::CheckInText, this, [this](const QString& text) { checkinScreen_->SetMessage(text); });
    connect(&visit, &Visit::Photo, this, &TfrmMain::ShowPhoto);
    connect(&visit, &Visit::MemberLoading, this, &TfrmMain::ShowMemberLoading);
    connect(&visit, &Visit::MemberNotLoaded, this, &TfrmMain::ShowMemberNotLoaded);
    connect(&visit, &Visit::OxletLinked, this, [this] { Connecting().ShowSynchronising(false); });
    connect(&visit, &Visit::CheckInFailed, this, &TfrmMain::ShowCheckInFailed);
    connect(&visit, &Visit::NoStartDate, this, &TfrmMain::ShowCheckInFailed);
    connect(&visit, &Visit::CheckedIn, this, [this] {
        if (ActivePage() == AfterLogin().Page())
            ShowPage(checkinScreen_->Page());
        LetPendingMessagesRun();
    });
    connect(&visit, &Visit::TrainingsNotRead, this, &TfrmMain::ShowTrainingsNotRead);
    connect(&visit, &Visit::RetryScheduled, this, &TfrmMain::ScheduleReconnect);
    connect(&visit, &Visit::OxletRewritten, this, &TfrmMain::ShowOxletRewritten);
    connect(&visit, &Visit::MemberReady, this, &TfrmMain::ShowVisitStart);
    // What the synchronisation did, its attempts together, in a line on the status screen.
    connect(&visit, &Visit::Finished, this,
            [this] { StatusScreen().ShowSynchronisation(visit_->SynchronisationReport(), Member().Train_.get()); });
}

void TfrmMain::btSyncronizeClick()
{
    if (Busy()) // a second press while one runs
        return;
    // Held from the first step: the connect and the receiver search let events run, and a close
    // or log-off asked for meanwhile must wait until the attempt has ended.
    BusyScope busy(*this);
    // Nothing of the last member shows.
    checkinScreen_->ShowNoOxlet(false);
    ShowPhotos(false);

    // The connecting page while a fresh database connection is made for this visit.
    ShowPage(Connecting().Page());
    if (!visit_->BeginSynchronisation()) {
        ShowPage(checkinScreen_->Page());
        bInitial_ = false;
        // Armed anew before anything else runs: a restart due while the connect waited would
        // end the visit before the member read why.
        RestartTimer(10);
        PCChange();
        ShowFailureCause();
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
    ShowPage(checkinScreen_->Page());
    bInitial_ = false;
    OxletInstructions1();
    PCChange();
}

void TfrmMain::PrepareCheckIn()
{
    visit_->BeginCheckIn();
    checkinScreen_->PrepareCheckIn();
    AfterLogin().Clear();
    LetPendingMessagesRun();
    RestartTimer1(0);
}

void TfrmMain::Syncronize()
{
    BusyScope busy(*this);

    // A clean page for this attempt.
    PrepareCheckIn();
    if (visit_->Synchronising()) {
        Connecting().ResetSynchronisingText();
        Connecting().ShowSynchronising(true);
    }
    checkinScreen_->ClearMessage();
    repaint();
    if (!visit_->ReconnectDue())
        RestartTimer(0);

    // The attempt; its signals show each step.
    visit_->SynchroniseOnce();
    ShowFailureCause();
    EndOfSynchronisation();
}

void TfrmMain::ShowFailureCause()
{
    if (StopAsked())
        return;
    const TSyncReport& report = visit_->Report();
    // Another attempt follows on its own, or the member tries again later.
    const int again = visit_->ReconnectDue() ? text::kTryingAgainSoon : text::kTryAgainLater;
    QString message;
    QStringList lines;
    switch (report.cause) {
    case SyncFailure::NoServer:
        message = Translate(text::kNoServerConnection);
        lines = {Translate(text::kOxletKeepsTrainings), Translate(again), Translate(text::kStillNotWorkingAskStaff)};
        break;
    case SyncFailure::NotStored:
        message = Translate(text::kTrainingsNotStored);
        lines = {Translate(text::kOxletKeepsTrainings), Translate(again), Translate(text::kStillNotWorkingAskStaff)};
        break;
    case SyncFailure::NotYourOxlet:
        message = Translate(text::kOxletOfAnotherMember);
        lines = {Translate(text::kUseYourOwnOxlet), Translate(text::kAskStaffForQuestions)};
        break;
    case SyncFailure::NoStartDate:
        message = Translate(text::kNoStartDate);
        lines = {Translate(text::kAskStaffForStartDate), Translate(text::kOxletKeepsTrainings)};
        break;
    case SyncFailure::OxletNotKnown:
    case SyncFailure::NoProgramme:
        // The check-in's message says what to do; nothing of the instructions before stays.
        message = checkinScreen_->Message();
        break;
    default:
        // An Oxlet that did not answer gets the retry instructions; no receiver, the receiver page.
        return;
    }
    checkinScreen_->ShowFailure(message, lines);
    if (ActivePage() != checkinScreen_->Page()) {
        ShowPage(checkinScreen_->Page());
        PCChange();
    }
}

void TfrmMain::ShowCheckInFailed()
{
    // The message and what to do stay 10 s, then idle.
    if (ActivePage() == AfterLogin().Page())
        ShowPage(checkinScreen_->Page());
    bInitial_ = false;
    RestartTimer(10);
}

void TfrmMain::ShowTrainingsNotRead()
{
    checkinScreen_->ShowNoOxlet(true);
    if (visit_->FailedAttempts() < 3 && !StopAsked())
        ShowPage(checkinScreen_->Page());
    if (!StopAsked()) {
        bInitial_ = false;
        OxletInstructions1();
        PCChange();
    }
}

void TfrmMain::ShowOxletRewritten()
{
    AfterLogin().ShowOxletRewritten();
}

void TfrmMain::ShowVisitStart(int32_t memberId)
{
    // A programme past its end date gets a warning.
    const MemberSession& member = Member();
    if (member.Train_->HasEnded(member.Today()))
        AfterLogin().ShowProgrammeEnded(WarningColor_);
    // The greeting on the visit's pages, whether points were credited, and what next.
    const QString greeting = checkinScreen_->Message();
    AfterLogin().ShowVisitStart(greeting, Tavo().PointsRegistered());
    StatusScreen().SetGreeting(greeting);
    NewSelAct().SetGreeting(greeting);
    LetPendingMessagesRun();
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
    if (visit_->GivenUp() && ActivePage() == checkinScreen_->Page()) {
        LogInfo(lcUi,
                QStringLiteral("synchronisation given up after %1 failed attempts").arg(visit_->FailedAttempts()));
        visit_->ClearFailedAttempts();
        ConnFail().ShowGivenUp(visit_->Report().cause);
        checkinScreen_->ShowNoOxlet(true);
        TimerRestart.stop();
        TimerReconnect.stop();
        ShowPage(ConnFail().Page());
        checkinScreen_->ClearAfterGivingUp();
        Connecting().Clear();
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
    // The next attempt may try the server again.
    dm_.cnctZVB.AllowConnect();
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
        ShowPage(Connected().Page());
        btConnectOxletClick();
        RestartTimer(60);
        break;
    case NextAttempt::LoadActivities:
        ShowPage(NewSelAct().Page());
        btSyncActClick();
        RestartTimer(60);
        break;
    case NextAttempt::Synchronise:
        ShowPage(checkinScreen_->Page());
        if (visit_->Synchronising()) {
            ShowPage(Connecting().Page());
            Syncronize();
            // Only a failed attempt ends soon; a successful one has armed the member's own
            // delay with the status screen and stays until he leaves or that delay runs out.
            if (!visit_->Report().Succeeded())
                RestartTimer(3);
        }
        break;
    }
}

void TfrmMain::btConnectOxletClick()
{
    BusyScope busy(*this);
    RestartTimer(0);
    Connected().ShowConnecting();
    Member().MFPID_ = 0;
    visit_->SetReconnectDue(false);
    if (!Tavo().ConnectTOOxlet()) {
        BuildSidePages();
        ShowPage(tsToConnect);
        visit_->SetNext(NextAttempt::Connect);
        RestartTimer(0);
        visit_->SetReconnectDue(true);
    } else {
        if (Tavo().OnlineID() != 0)
            Connected().ShowAnotherOxlet();
        RestartTimer(0);
    }
    PCChange();
}

void TfrmMain::btLinkNewOxletClick()
{
    BuildSidePages();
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
        Connecting().ResetSynchronisingText();
    checkinScreen_->ClearMessage();
    repaint();
    if (!visit_->ReconnectDue())
        RestartTimer(0);
    Member().MFPID_ = id;
    Connecting().ShowSynchronising(false);
    if (ActivePage() == AfterLogin().Page())
        ShowPage(checkinScreen_->Page());
    LetPendingMessagesRun();
    // The check-in; its signals show the visit's start or why not.
    if (!visit_->CheckInByNumber(id, !bNoDongle_)) {
        ShowPage(checkinScreen_->Page());
        bInitial_ = false;
        RestartTimer(10);
    }
    ShowFailureCause();
    EndOfSynchronisation();
}

} // namespace oxlet
