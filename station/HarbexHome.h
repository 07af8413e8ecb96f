#pragma once
// TfrmMain: the station's one window. It shows the member's visit (Visit: member session,
// engine, synchronisation report and retry state, in station/visit) and delegates its steps.
//
// The window is a fixed 1018 x 662 kiosk: a header panel and the page control PC, whose pages
// are the screens. In kiosk mode ([Screen] Kiosk) it fills the screen without a frame, the
// 1018 x 662 panel in the middle (KioskFrame.cpp). Pages change only by the program (ShowPage, then PCChange, as every flow
// does).
//
// Long steps wait on the GUI thread by letting pending events run; the flags bInit_,
// bInitial_ and the visit's LoggingIn and ReconnectDue guard against re-entry, and BusyScope
// marks a running synchronisation, load or dialog so that a timer or a close request waits for
// its end.
//
// The handlers live in one file per concern: HarbexHome.cpp (start-up, receiver, window
// events), ScreenFlow.cpp (page controller, timers, captions, language, the status and details
// screens' handlers), CheckIn.cpp (member check-in), Synchronisation.cpp (the synchronisation's
// pages), Activities.cpp (the activity change), ManualEntry.cpp and DeleteTraining.cpp (the hand
// entry and deletion handlers). The screens of status, details, check-in, the page after it,
// connecting, failure, the link page, activities, hand entry and deletion are objects of their
// own (screens/); the window owns them, delegates to them and switches to their pages.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "MainControls.h"
#include "model/MemberSession.h"
#include "visit/Visit.h"
#include "watch/Tavo.h"
#endif

#include <QColor>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace oxlet {

class TdmData;
class TTxtTable;
class TpersonalActivities;
class DeletionScreen;
class HandEntryScreen;
class LogoffCountdown;
class ActivitiesScreen;
class AfterLoginScreen;
class CheckInScreen;
class ConnFailScreen;
class ConnectedScreen;
class ConnectingScreen;
class TrainingDetailsScreen;
class TrainingStatusScreen;

// Periods of the main window's timers and waits, in milliseconds; tests scale them down.
struct TStationTiming {
    int dongleMs = 5000;         // TimerDongle: receiver search
    int restartStartMs = 15000;  // TimerRestart before any screen set it
    int reconnectStartMs = 5000; // TimerReconnect before PCChange sets it
    int reconnectMs = 7000;      // TimerReconnect as PCChange arms it
    int pointsMs = 5000;         // TimerPoints
    int stepMs = 100;            // one step of a wait (sleep, then let pending events run)
    int failPageSteps = 70;      // steps on the failure page (7 s)
    double secondsScale = 1.0;   // factor on the seconds of RestartTimer and message times

    TStationTiming Scaled(double factor) const;
};

struct TfrmMainOptions {
    TStationTiming timing;
    std::optional<TavoTiming> tavoTiming; // the engine's periods and limits
    std::function<TDateTime()> clock;     // the station's clock (default: now)
    std::optional<int> screenHeight;      // instead of the primary screen's height
    // The kiosk paints its idle page first and builds the screens of a visit (status, details,
    // activities, hand entry, deletion) and the other pages the idle page does not show (login,
    // online connection, link, info, activity choice, portal, to-connect, after check-in,
    // connecting, failure) right after that first paint; any earlier use builds them at once.
    // Off: they are built with the window.
    bool visitScreensAfterFirstPaint = false;
    // The receiver's handshake, when the kiosk started it before the window (see
    // StartupPreparation); else the window starts it as it is built.
    std::shared_future<ReceiverHandshake> receiverHandshake;
};

class TfrmMain : public QWidget, public TfrmMainControls {
    Q_OBJECT

public:
    // Builds the window and runs FormCreate (receiver search included).
    explicit TfrmMain(TdmData& dm, const TfrmMainOptions& options = {}, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // Full screen and frameless under the kiosk compositor (the station config's kiosk mode).
    bool Kiosk() const { return kiosk_; }
    // The 1018 x 662 panel that holds the header and PC.
    QWidget* Content() const { return content_; }

    // --- start-up and receiver ----------------------------------------------------------------
    void FormCreate();
    void FormActivate();
    void FormClose();
    void FormDestroy();
    bool FindReceiver();
    void TimerDongleTimer();

    // --- screen flow --------------------------------------------------------------------------
    void ShowPage(QWidget* page);
    QWidget* ActivePage() const;
    // The step PCChange runs whenever this page is showing (a screen that refreshes itself).
    void SetPageShownStep(QWidget* page, std::function<void()> step);
    void PCChange();
    // Whether the user may switch pages now.
    bool PCChanging() const;
    void RestartApp();
    void RestartTimer(int secs);
    void RestartTimer1(int secs);
    void TimerRestartTimer();
    void TimerPointsTimer();
    // The countdown in the last seconds before the restart timer ends a visit: shown, counted
    // down or hidden as the restart timer and the page stand now.
    void UpdateLogoffCountdown();
    // A touch on the window during a visit: the visit's restart delay begins again.
    void KeepVisit();
    LogoffCountdown& Countdown() const { return *countdown_; }
    void SetCaptions();
    void OxletInstructions();
    void OxletInstructions1();
    void SelectLanguageItem();
    void cbLangCloseUp();
    void btCloseClick();
    void btLogoffClick();
    void btStartClick();
    void edweekClick();
    void cbact1Click();

    // --- member check-in ----------------------------------------------------------------------
    bool CheckInByOxlet();
    bool LoadMemberByID(int32_t id);
    // True when an Oxlet is linked and "gadgets" links its serial number to the checked-in
    // member; otherwise logged, and nothing of this member may be written to it.
    bool LinkedOxletIsMembers();
    void btConnectOxletToVnxClick();
    void btVNXClick();

    // --- synchronisation -----------------------------------------------------------------------
    void btSyncronizeClick();
    void Syncronize();
    void btConnectOxlet1Click();
    void TimerReconnectTimer();
    void btConnectOxletClick();
    void btLinkNewOxletClick();
    void Button2Click();
    void CheckInByNumber(int32_t id);
    // How Button2Click asks for the member number (tests answer it); nullopt: cancelled.
    std::function<std::optional<QString>()> AskMemberNumber;
    // What the last synchronisation or check-in by number came to.
    const TSyncReport& LastSync() const { return visit_->Report(); }

    // --- training status and details (ScreenFlow.cpp; the screens in screens/) ---------------------
    void btShowTrStatusClick();
    void btMainmenueClick();
    void btTrainingDetailsClick();
    // The visit's screens: built on first use when the window defers them.
    TrainingStatusScreen& StatusScreen()
    {
        BuildVisitScreens();
        return *statusScreen_;
    }
    TrainingDetailsScreen& DetailsScreen()
    {
        BuildVisitScreens();
        return *detailsScreen_;
    }
    bool VisitScreensBuilt() const { return statusScreen_ != nullptr; }
    // The pages the idle page does not need besides the visit's screens (login, online
    // connection, link, info, activity choice, portal, to-connect, after check-in, connecting,
    // failure): built with the visit's screens.
    bool SidePagesBuilt() const { return tsLogin != nullptr; }
    // The screens of the check-in and synchronisation, named after their pages; all but the
    // check-in's are built on first use when the window defers them.
    CheckInScreen& Checkin() const { return *checkinScreen_; }
    AfterLoginScreen& AfterLogin()
    {
        BuildSidePages();
        return *afterLoginScreen_;
    }
    ConnectingScreen& Connecting()
    {
        BuildSidePages();
        return *connectingScreen_;
    }
    ConnFailScreen& ConnFail()
    {
        BuildSidePages();
        return *connFailScreen_;
    }
    ConnectedScreen& Connected()
    {
        BuildSidePages();
        return *connectedScreen_;
    }
    // The activities screen (tsNewSelAct).
    ActivitiesScreen& NewSelAct()
    {
        BuildVisitScreens();
        return *activitiesScreen_;
    }

    // --- manual training entry (ManualEntry.cpp; the screen in screens/) --------------------------
    void btAddPointsClick();
    // Rebuilds the day list of the chosen week; a new week selects its last day.
    void edweekChange();
    void btminus1Click();
    void btplus1Click();
    void bminustrtimehrClick();
    void bplustrtimehrClick();
    void bminustrtimeminClick();
    void bplustrtimeminClick();
    // The activity-time spins; tag 1 to 3 is the activity row.
    void SpinButton1DownClick(int tag);
    void SpinButton1UpClick(int tag);
    void SpinButton2DownClick(int tag);
    void SpinButton2UpClick(int tag);
    void btEnterClick();
    HandEntryScreen& EntryScreen()
    {
        BuildVisitScreens();
        return *entryScreen_;
    }

    // --- deleting hand-entered points (DeleteTraining.cpp; the screen in screens/) -----------------
    void btDelPointsClick();
    void btDelPoints1Click();
    // The yes/no question (dialog "smoothdialog1"): mrYes or mrNo; no answer within 10 s
    // (times secondsScale) is mrNo.
    int AskYesNo(const QString& question);
    static constexpr int mrYes = 6;
    static constexpr int mrNo = 7;
    DeletionScreen& DeleteScreen()
    {
        BuildVisitScreens();
        return *deletionScreen_;
    }

    // --- activities -----------------------------------------------------------------------------
    void btChangeTrActClick();
    void btSyncActClick();
    // The activities screen's message, hidden again by TimerPoints after the given time.
    void ShowActivityMessage(const QString& text, int milliseconds);
    void btChangeActClick();
    // Fills an activity box of the member's programme (the activities screen's list), whose
    // custom identifiers go to ActCustom_.
    void FillActivityBox(QComboBox* box);
    // Saves Train_ through the member's ledger; false (logged) when it was not saved.
    bool SaveProgramme();

    // Lets pending events run (the window repaints, timers and clicks are served).
    void LetPendingMessagesRun();
    // n steps of the station's wait step, letting pending events run in each.
    void WaitSteps(int n);

    // The member's visit, its member session and its watch-link engine.
    Visit& CurrentVisit() const { return *visit_; }
    MemberSession& Member() const { return visit_->Member(); }
    TfrmTavo& Tavo() const { return visit_->Tavo(); }
    TdmData& Data() const { return dm_; }
    const TStationTiming& Timing() const { return timing_; }

    // Marks a synchronisation, a member load or a dialog: the restart timer leaves the visit
    // alone meanwhile, and a close or log-off asked for during it runs when it ends.
    class BusyScope {
    public:
        explicit BusyScope(TfrmMain& form);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        TfrmMain& form_;
    };
    bool Busy() const { return busyDepth_ > 0; }
    // A close asked for while busy; the running step checks it to end early.
    bool CloseRequested() const { return bCloseRequested_; }

    // --- fields of the window and the visit ---------------------------------------------------
    bool bInit_ = true;
    bool bNoDongle_ = true;
    bool bSearchDongle_ = false;
    bool bInitial_ = false;

    // Identifier of the custom activity at each position of the manual entry's activity boxes
    // (0: the empty entry); as long as the location's list of activities in use.
    std::vector<int32_t> ActCustom_{0};

    QString DataFolder_;
    QString LogFolder_;
    int32_t ComPort_ = 1;
    QColor HeaderColor_;
    QColor WarningColor_;

    std::unique_ptr<TpersonalActivities> Activities_;
    TTxtTable* tAct_ = nullptr;
    TTxtTable* tActNames_ = nullptr;
    TTxtTable* tcaps_ = nullptr;

    QTimer TimerDongle;
    QTimer TimerRestart;
    QTimer TimerReconnect;
    QTimer TimerPoints;
    // Shows and counts down the log-off warning.
    QTimer TimerCountdown;

signals:
    // A page was shown and PCChange ran for it.
    void PageShown(QWidget* page);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Every touch or press on this window or its popups keeps a visit (KeepVisit).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildWindow();
    // Builds and wires the side pages and the visit's screens once (status, details,
    // activities, hand entry, deletion); later calls return at once.
    void BuildVisitScreens();
    // Builds and wires the side pages once, each in its place in PC; later calls return at once.
    void BuildSidePages();
    // Their captions in the station's language.
    void SetSidePageCaptions();
    // Each press of a button under root lets the next connect to the server be tried.
    void AllowConnectOnPress(QWidget* root);
    // Kiosk mode: the panel in the middle of the window.
    void PlaceContent();
    // The window's own surface; in kiosk mode the header's colour across the top of the screen
    // and a calm fill elsewhere.
    void PaintFrame(QPaintEvent* event);
    // Hooks the data module's calculated fields to this window's programme and status screen.
    void AttachProgrammeFields();
    // What a check-in by Oxlet and by number begin with: no member, no greeting, no buttons.
    void PrepareCheckIn();
    // The check-in and activities screens ask; the window's handlers answer.
    void ConnectSynchronisationScreens();
    // The side pages' screens likewise, when they are built.
    void ConnectSideScreens();
    // The failure path of an attempt: instructions on tsCheckin and a new attempt 7 s later.
    void ScheduleReconnect();
    // The end every synchronisation takes, whatever happened in it.
    void EndOfSynchronisation();
    // Why the last attempt or check-in failed and what to do, on the check-in page (a server
    // gone, an Oxlet of another member, a programme without a start date, ...); nothing for an
    // Oxlet that did not answer (its retry instructions show) or a missing receiver (its page).
    void ShowFailureCause();
    // After the member was checked in: the hints, the end-date warning and the status screen.
    void ShowVisitStart(int32_t memberId);
    // The window's part of the visit's steps, connected to its signals.
    void ConnectVisit();
    void ShowPhoto(const QByteArray& image);
    void ShowMemberLoading();
    void ShowMemberNotLoaded();
    void ShowCheckInFailed();
    void ShowTrainingsNotRead();
    void ShowOxletRewritten();
    // A close or log-off was asked for during the running synchronisation.
    bool StopAsked() const { return bCloseRequested_ || bLogoffRequested_; }
    void ConnectHandlers();
    void ApplyColours();
    QColor ConfiguredColour(const QString& key, const QColor& sampled) const;
    void RunDeferredClose();
    void ShowPhotos(bool shown);
    // Whether the restart timer, expiring now, would end the visit.
    bool RestartEndsVisit() const;
    // The pages of a member's visit, where the log-off warning shows and a touch keeps the visit.
    bool IsVisitPage(const QWidget* page) const;

    TdmData& dm_;
    TStationTiming timing_;
    std::optional<int> screenHeight_;
    std::unique_ptr<Visit> visit_;
    bool kiosk_ = false;
    QWidget* content_ = nullptr;
    // Children of the window, built in BuildWindow.
    TrainingStatusScreen* statusScreen_ = nullptr;
    TrainingDetailsScreen* detailsScreen_ = nullptr;
    HandEntryScreen* entryScreen_ = nullptr;
    DeletionScreen* deletionScreen_ = nullptr;
    CheckInScreen* checkinScreen_ = nullptr;
    AfterLoginScreen* afterLoginScreen_ = nullptr;
    ConnectingScreen* connectingScreen_ = nullptr;
    ConnFailScreen* connFailScreen_ = nullptr;
    ConnectedScreen* connectedScreen_ = nullptr;
    ActivitiesScreen* activitiesScreen_ = nullptr;
    LogoffCountdown* countdown_ = nullptr;
    // While it lives, the datasets' calculated fields reach this window (a newer window's hook
    // is left alone when this one goes).
    std::shared_ptr<TfrmMain*> fieldsHolder_;
    std::map<QWidget*, std::function<void()>> pageShownSteps_;
    int busyDepth_ = 0;
    bool bCloseRequested_ = false;
    bool bLogoffRequested_ = false;
    bool bClosing_ = false;
    // The visit's screens are still to be built after the window's first paint.
    bool visitScreensAfterPaint_ = false;
};

} // namespace oxlet
