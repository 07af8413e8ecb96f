// TfrmMain: the page controller, the end of a visit, the timers of the screens, the captions in
// the chosen language, the close and log-off buttons, and the handlers that show the status and
// details screens.
#include "HarbexHome.h"
#include "Texts.h"

#include "data/DataModule.h"
#include "data/FreedMemory.h"
#include "data/Settings.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "screens/DeletionScreen.h"
#include "screens/HandEntryScreen.h"
#include "screens/ActivitiesScreen.h"
#include "screens/AfterLoginScreen.h"
#include "screens/CheckInScreen.h"
#include "screens/ConnFailScreen.h"
#include "screens/ConnectedScreen.h"
#include "screens/ConnectingScreen.h"
#include "screens/TrainingDetailsScreen.h"
#include "screens/TrainingStatusScreen.h"
#include "widgets/LogoffCountdown.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextCursor>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace oxlet {

namespace {

QString Blanks(int n)
{
    return QString(n, QLatin1Char(' '));
}

// The log-off warning shows during the last seconds of an idle visit.
constexpr int kCountdownSeconds = 10;

void SetFontColour(QWidget* control, const QColor& colour)
{
    QPalette p = control->palette();
    p.setColor(QPalette::WindowText, colour);
    control->setPalette(p);
}

} // namespace

void TfrmMain::ShowPage(QWidget* page)
{
    PC->setCurrentWidget(page);
}

QWidget* TfrmMain::ActivePage() const
{
    return PC->currentWidget();
}

void TfrmMain::SetPageShownStep(QWidget* page, std::function<void()> step)
{
    pageShownSteps_[page] = std::move(step);
}

void TfrmMain::PCChange()
{
    // The custom activities are at hand on every screen.
    try {
        if (!dm_.tCustAct.Active())
            dm_.tCustAct.Open();
    } catch (const std::exception& e) {
        LogWarning(lcUi, QStringLiteral("custom activities not opened: %1").arg(QString::fromLocal8Bit(e.what())));
    }

    // The page's own step.
    QWidget* page = ActivePage();
    if (auto step = pageShownSteps_.find(page); step != pageShownSteps_.end() && step->second)
        step->second();

    // The link page shows the Oxlet's serial number.
    if (page == tsPersInfo)
        lbSerNo->setText(QString::number(Tavo().SN()));

    // The next connection attempt 7 s from now.
    if (page == tsToConnect || visit_->ReconnectDue()) {
        TimerReconnect.stop();
        LetPendingMessagesRun();
        TimerReconnect.setInterval(timing_.reconnectMs);
        TimerReconnect.start();
    }

    // The receiver page always looks for the receiver again, however it was reached: a receiver
    // that this timer found earlier has stopped it.
    if (page == tsSetCom && !TimerDongle.isActive())
        TimerDongle.start();

    // Log-off is offered during a visit.
    const bool idlePage = page == checkinScreen_->Page() || page == tsSetCom
                          || (SidePagesBuilt()
                              && (page == afterLoginScreen_->Page() || page == connectingScreen_->Page()
                                  || page == connFailScreen_->Page()));
    btLogoff3->setVisible(!(idlePage && bInitial_));
    emit PageShown(page);
}

bool TfrmMain::PCChanging() const
{
    return !visit_->LoggingIn();
}

void TfrmMain::RestartApp()
{
    // The idle check-in page's look, without the log-off warning.
    countdown_->HideCountdown();
    checkinScreen_->ShowIdle();
    ShowPhotos(false);
    if (SidePagesBuilt())
        connectingScreen_->ShowSynchronising(false);

    // No synchronisation and no retry pending; nobody on the link.
    bInitial_ = true;
    visit_->Reset();

    // Back to the check-in page.
    ShowPage(checkinScreen_->Page());
    PCChange();

    // Default text colours.
    SetFontColour(lbDetect, QColor(81, 81, 81));
    if (SidePagesBuilt())
        for (QLabel* l : {lberrconnect1, lbTrainingselect})
            SetFontColour(l, QColor(81, 81, 81));

    // Captions in the station's language.
    SetCaptions();

    // No retry, no message.
    TimerReconnect.stop();
    TimerPointsTimer();

    // Idle with the database disconnected; the next synchronisation connects again.
    TDbDataSet* datasets[] = {&dm_.tStrings, &dm_.tTrainSum1,     &dm_.qClients,   &dm_.qCardio,   &dm_.qCardio1,
                              &dm_.qExec,    &dm_.qExecOxlet,     &dm_.qActScores, &dm_.qExec1,    &dm_.qcardioTrain,
                              &dm_.qPhotos,  &dm_.qOxletTraining, &dm_.tgadgets,   &dm_.tPersAct1, &dm_.qDelOxlet,
                              &dm_.tCustAct, &dm_.qCustTrainings};
    for (TDbDataSet* dataset : datasets)
        dataset->Close();
    dm_.cnctZVB.Disconnect();
    // Nothing of the member stays on a screen, and the memory of his rows goes back to the system.
    if (VisitScreensBuilt()) {
        detailsScreen_->Clear();
        statusScreen_->ClearSynchronisation();
    }
    ReturnFreedMemory();
}

void TfrmMain::RestartTimer(int secs)
{
    if (visit_->ReconnectDue())
        return;
    RestartTimer1(secs);
}

void TfrmMain::RestartTimer1(int secs)
{
    TimerRestart.stop();
    const int ms = secs == 0 ? 55000 : secs * 1000;
    TimerRestart.setInterval(std::max(1, static_cast<int>(ms * timing_.secondsScale)));
    TimerRestart.start();
    UpdateLogoffCountdown();
}

bool TfrmMain::RestartEndsVisit() const
{
    // A running synchronisation, load or dialog, a retry that is due (its timer runs) and the
    // receiver page are left to their own flow.
    if (Busy() || visit_->LoggingIn() || visit_->ReconnectDue() || bInit_ || TimerReconnect.isActive())
        return false;
    const QWidget* page = ActivePage();
    if (page == tsSetCom || (SidePagesBuilt() && page == connFailScreen_->Page()))
        return false;
    return !(page == checkinScreen_->Page() && bInitial_);
}

void TfrmMain::TimerRestartTimer()
{
    // A visit left alone ends here, so that no member's data stays on a shared screen.
    if (!RestartEndsVisit())
        return;
    LogInfo(lcUi, QStringLiteral("visit ended after its restart delay (page %1)").arg(ActivePage()->objectName()));
    btStartClick();
}

bool TfrmMain::IsVisitPage(const QWidget* page) const
{
    if (!VisitScreensBuilt())
        return false;
    return page == statusScreen_->Page() || page == detailsScreen_->Page() || page == activitiesScreen_->Page()
           || page == entryScreen_->Page() || page == deletionScreen_->Page();
}

void TfrmMain::UpdateLogoffCountdown()
{
    if (!IsVisitPage(ActivePage()) || !TimerRestart.isActive()) {
        countdown_->HideCountdown();
        TimerCountdown.stop();
        return;
    }
    // One second of the station's clock, in milliseconds of the timers.
    const double second = 1000.0 * timing_.secondsScale;
    const auto start = [this](double ms) { TimerCountdown.start(std::max(1, static_cast<int>(std::lround(ms)))); };
    if (!RestartEndsVisit()) {
        // Busy or a retry due: the timer would leave the visit alone; looked at again shortly.
        countdown_->HideCountdown();
        start(second);
        return;
    }
    const double remaining = TimerRestart.remainingTime();
    const double warning = kCountdownSeconds * second;
    if (remaining > warning) {
        countdown_->HideCountdown();
        start(remaining - warning);
        return;
    }
    // The whole seconds left, rounded up: 10 when the warning begins, 1 in the last second.
    const int seconds = std::clamp(static_cast<int>(std::ceil(remaining / second)), 1, kCountdownSeconds);
    countdown_->ShowSeconds(seconds);
    start(remaining - (seconds - 1) * second);
}

void TfrmMain::KeepVisit()
{
    if (!IsVisitPage(ActivePage()) || !TimerRestart.isActive() || visit_->ReconnectDue())
        return;
    // The page's delay again, counted from this touch.
    TimerRestart.start();
    UpdateLogoffCountdown();
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::TouchBegin && type != QEvent::TabletPress)
        return false;
    // A touch reaches the window's surface first, then the widget under it (a popup's too).
    bool ours = watched == windowHandle();
    if (!ours && watched->isWidgetType()) {
        for (const QWidget* w = static_cast<QWidget*>(watched); w && !ours; w = w->parentWidget())
            ours = w == this;
    }
    if (ours)
        KeepVisit();
    return false;
}

void TfrmMain::TimerPointsTimer()
{
    if (VisitScreensBuilt()) {
        entryScreen_->HideMessage();
        activitiesScreen_->HideMessage();
    }
    TimerPoints.stop();
}

void TfrmMain::SetCaptions()
{
    lblang->setText(Translate(text::kLanguage));
    lbDetect->setText(Translate(text::kSearchingReceiver));
    const QString close = Translate(text::kClose);
    btClose->setText(close);
    btCloseim->setText(Blanks(12) + close);
    checkinScreen_->SetCaptions();
    btStart->setText(Translate(text::kLogOff));
    btLogoff3->setText(Blanks(11) + Translate(text::kLogOff));
    OxletInstructions();
    // The side pages, once built (they take their captions when they are).
    if (SidePagesBuilt())
        SetSidePageCaptions();
    // The visit's screens, once built (they take their captions when they are).
    if (VisitScreensBuilt()) {
        statusScreen_->SetCaptions();
        detailsScreen_->SetCaptions();
        activitiesScreen_->SetCaptions();
        entryScreen_->SetCaptions();
        deletionScreen_->SetCaptions();
    }
}

void TfrmMain::SetSidePageCaptions()
{
    connectedScreen_->SetCaptions();
    afterLoginScreen_->SetCaptions();
    connectingScreen_->SetCaptions();
    connFailScreen_->SetCaptions();
    const QString close = Translate(text::kClose);
    for (QPushButton* b : {btClose1, btClose3, btClose4, btClose5, btClose6})
        b->setText(close);

    // The intensity memo: a blank line between the lines, except in French.
    QStringList memo;
    for (int i = 1; i <= 3; ++i) {
        memo << Translate(text::kIntensity) + QStringLiteral(" %1").arg(i);
        if (i < 3 && WorkLanguage != QLatin1String("French"))
            memo << QStringLiteral(" ");
    }
    MemoInt->setPlainText(memo.join(QLatin1Char('\n')));
    QTextCursor caret = MemoInt->textCursor();
    caret.setPosition(std::min(1, static_cast<int>(MemoInt->toPlainText().size())));
    MemoInt->setTextCursor(caret);

    lbtr1->setText(Translate(text::kIntensity) + QStringLiteral(" 1"));
    lbtr2->setText(Translate(text::kIntensity) + QStringLiteral(" 2"));
    lbtr3->setText(Translate(text::kIntensity) + QStringLiteral(" 3"));
    btVNX->setText(Translate(text::kMemberPortal));
    btVNX1->setText(Translate(text::kMemberPortal));
    const QString mainMenu = Translate(text::kMainMenu);
    for (QPushButton* b : {btmainMenue3, btMainmenue2})
        b->setText(mainMenu);
}

void TfrmMain::OxletInstructions()
{
    checkinScreen_->ShowInstructions();
}

void TfrmMain::OxletInstructions1()
{
    checkinScreen_->ShowRetryInstructions();
    Connecting().ShowSynchronising(true);
}

void TfrmMain::SelectLanguageItem()
{
    int index = -1;
    for (int i = 0; i <= 5; ++i) {
        if (WorkLanguage == QLatin1String(kLanguageNames[i])) {
            index = i;
            break;
        }
    }
    cbLang->setCurrentIndex(index >= 0 && index < cbLang->count() ? index : -1);
}

void TfrmMain::cbLangCloseUp()
{
    if (bInit_)
        return;
    const int index = cbLang->currentIndex();
    if (index < 0 || index >= static_cast<int>(kLanguageNames.size()))
        return;
    BusyScope busy(*this);
    try {
        visit_->ReconnectDatabase();
    } catch (const std::exception& e) {
        LogError(lcUi,
                 QStringLiteral("texts of the new language not loaded: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    WorkLanguage = QLatin1String(kLanguageNames[index]);
    RestartTimer(60);
    SetCaptions();
    WriteSettingString(QStringLiteral("Settings"), QStringLiteral("WorkLang"), WorkLanguage);
    LogInfo(lcUi, QStringLiteral("language %1 chosen").arg(WorkLanguage));
}

void TfrmMain::btCloseClick()
{
    if (Busy()) {
        bCloseRequested_ = true;
        Tavo().StopSearching();
        return;
    }
    if (Tavo().FoundOnce())
        Tavo().StopSearching();
    close();
}

void TfrmMain::btLogoffClick()
{
    btStartClick();
}

void TfrmMain::btStartClick()
{
    if (Busy()) {
        // The running synchronisation ends first; the log-off follows it.
        bLogoffRequested_ = true;
        Tavo().StopSearching();
        return;
    }
    if (Tavo().FoundOnce())
        Tavo().StopSearching();
    RestartApp();
}

void TfrmMain::btShowTrStatusClick()
{
    StatusScreen().Refresh(Member().Train_.get(), Member().Today());
    RestartTimer(60);
    ShowPage(StatusScreen().Page());
    PCChange();
    StatusScreen().HoldGrid();
    RestartTimer(60);
}

void TfrmMain::btMainmenueClick()
{
    btShowTrStatusClick();
    RestartTimer(60);
    PCChange();
}

void TfrmMain::btTrainingDetailsClick()
{
    DetailsScreen().Refresh(Member().Train_.get(), Member().MFPID_);
    ShowPage(DetailsScreen().Page());
    RestartTimer(60);
    PCChange();
}

void TfrmMain::edweekClick()
{
    RestartTimer(58);
}

void TfrmMain::cbact1Click()
{
    RestartTimer(60);
}

} // namespace oxlet
