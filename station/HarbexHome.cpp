// TfrmMain: building the window, start-up, the receiver search and the window's own events.
#include "HarbexHome.h"
#include "Texts.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/StationLog.h"
#include "data/Translations.h"
#include "model/CustomActivityFields.h"
#include "model/PersonalActivities.h"
#include "model/TextTables.h"
#include "model/VantrelData.h"
#include "model/WeeklySummaryFields.h"
#include "pages/PageKit.h"
#include "pages/Pages.h"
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
#include "widgets/NumEdit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>

#include <cmath>

namespace oxlet {

namespace {

constexpr int kWindowWidth = 1018;
constexpr int kWindowHeight = 662;
constexpr int kHeaderHeight = 71;
constexpr int kSmallScreenHeight = 780;

// The look of the controls. Labels take their colour from the palette, so that the screens
// can colour a text (warnings) by setting it.
const char* const kStyleSheet = R"(
QPushButton {
    background: #1b6a7a; color: white; border: none; border-radius: 8px; padding: 4px 12px;
}
QPushButton:hover { background: #21808f; }
QPushButton:pressed { background: #145662; }
QPushButton:disabled { background: #9fb8bd; }
QPushButton[role="primary"] { background: #e4572e; }
QPushButton[role="primary"]:hover { background: #ef6a43; }
QPushButton[role="primary"]:pressed { background: #c2441f; }
QPushButton[role="secondary"] {
    background: white; color: #1b6a7a; border: 2px solid #1b6a7a;
}
QPushButton[role="secondary"]:pressed { background: #dcebee; }
QPushButton[role="header"] { background: #37474f; color: white; }
QPushButton[role="header"]:pressed { background: #263238; }
QComboBox {
    background: white; color: #333333; border: 1px solid #90a4ae; border-radius: 6px; padding: 2px 8px;
}
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 28px; border: none; }
QComboBox::down-arrow { image: url(:/pictures/combo-arrow.png); width: 14px; height: 9px; }
QComboBox QAbstractItemView { background: white; color: #333333; selection-background-color: #1b6a7a; }
QLineEdit { background: white; color: #333333; border: 1px solid #90a4ae; border-radius: 4px; }
QTableView { background: white; color: #333333; gridline-color: #cfd8dc; border: 1px solid #b0bec5; }
QHeaderView::section {
    background: #eceff1; color: #37474f; border: none; border-right: 1px solid #cfd8dc;
    border-bottom: 1px solid #cfd8dc; padding: 2px;
}
QPlainTextEdit { background: white; color: #333333; border: 1px solid #b0bec5; }
QToolButton { background: #eceff1; border: 1px solid #90a4ae; }
)";

const QColor kDefaultTextColour(81, 81, 81);

QColor PixelOf(const QLabel* picture, int x, int y, const QColor& fallback)
{
    const QImage image = picture->pixmap().toImage();
    if (image.isNull() || !image.valid(x, y))
        return fallback;
    return image.pixelColor(x, y);
}

} // namespace

TStationTiming TStationTiming::Scaled(double factor) const
{
    auto scale = [factor](int ms) { return std::max(1, static_cast<int>(std::lround(ms * factor))); };
    TStationTiming t = *this;
    t.dongleMs = scale(dongleMs);
    t.restartStartMs = scale(restartStartMs);
    t.reconnectStartMs = scale(reconnectStartMs);
    t.reconnectMs = scale(reconnectMs);
    t.pointsMs = scale(pointsMs);
    t.stepMs = scale(stepMs);
    t.secondsScale = secondsScale * factor;
    return t;
}

TfrmMain::TfrmMain(TdmData& dm, const TfrmMainOptions& options, QWidget* parent)
    : QWidget(parent), dm_(dm), timing_(options.timing), screenHeight_(options.screenHeight),
      visit_(std::make_unique<Visit>(dm, VisitOptions{options.tavoTiming, options.clock}))
{
    visitScreensAfterPaint_ = options.visitScreensAfterFirstPaint;
    // The receiver's handshake mostly waits on the serial line: it runs while the window is
    // built (if the kiosk has not started it already), and FormCreate's receiver search takes
    // its answers.
    if (options.receiverHandshake.valid())
        Tavo().AdoptReceiverHandshake(options.receiverHandshake);
    else
        Tavo().StartReceiverHandshake();
    BuildWindow();
    FormCreate();
    // Touches reach the deepest widget under the finger; the window hears them all here.
    qApp->installEventFilter(this);
}

TfrmMain::~TfrmMain()
{
    FormDestroy();
}

void TfrmMain::BuildWindow()
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Oxlet-Sync Home "));
    kiosk_ = dm_.Config_.kiosk;
    // The header and the pages lie on one 1018 x 662 panel: the whole window, or in kiosk mode
    // the middle of the screen (PlaceContent).
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("pnContent"));
    content_->setGeometry(0, 0, kWindowWidth, kWindowHeight);
    if (kiosk_) {
        // No frame, no close button of a window manager: the whole screen is the station's.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        setWindowState(Qt::WindowFullScreen);
        setMinimumSize(kWindowWidth, kWindowHeight);
        content_->setAutoFillBackground(true);
    } else {
        setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                       | Qt::WindowCloseButtonHint);
        setFixedSize(kWindowWidth, kWindowHeight);
    }
    setFont(pages::ArialFont(8));
    setStyleSheet(QLatin1String(kStyleSheet));
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, kDefaultTextColour);
    setPalette(palette);

    pages::BuildHeaderPanel(*this, content_);
    PC = new QStackedWidget(content_);
    PC->setObjectName(QStringLiteral("PC"));
    PC->setGeometry(0, kHeaderHeight, kWindowWidth, kWindowHeight - kHeaderHeight);
    // The pages in their order in PC; the screen objects build their own. The side pages and
    // the visit's screens take their places among these when they are built.
    pages::BuildSetComPage(PC, *this);
    checkinScreen_ = new CheckInScreen(PC, this);
    // Above every page.
    countdown_ = new LogoffCountdown(content_, kHeaderHeight);

    TimerDongle.setInterval(timing_.dongleMs);
    TimerRestart.setInterval(timing_.restartStartMs);
    // The countdown reads when the restart timer expires: to the millisecond, not coarsely.
    TimerRestart.setTimerType(Qt::PreciseTimer);
    TimerCountdown.setTimerType(Qt::PreciseTimer);
    TimerCountdown.setSingleShot(true);
    TimerReconnect.setInterval(timing_.reconnectStartMs);
    TimerPoints.setInterval(timing_.pointsMs);
    ConnectHandlers();
    if (!visitScreensAfterPaint_)
        BuildVisitScreens();
}

namespace {

// Moves page, last added to pc, right after before.
void PlaceAfter(QStackedWidget* pc, QWidget* page, QWidget* before)
{
    pc->removeWidget(page);
    pc->insertWidget(pc->indexOf(before) + 1, page);
}

} // namespace

void TfrmMain::BuildSidePages()
{
    if (SidePagesBuilt())
        return;
    pages::BuildLoginPage(PC, *this);
    PlaceAfter(PC, tsLogin, tsSetCom);
    connectedScreen_ = new ConnectedScreen(PC, this);
    PlaceAfter(PC, connectedScreen_->Page(), tsLogin);
    pages::BuildPersInfoPage(PC, *this);
    PlaceAfter(PC, tsPersInfo, connectedScreen_->Page());
    pages::BuildInfoPage(PC, *this);
    PlaceAfter(PC, tsInfo, tsPersInfo);
    pages::BuildSelActPage(PC, *this);
    PlaceAfter(PC, tsSelAct, tsInfo);
    pages::BuildWebPage(PC, *this);
    PlaceAfter(PC, tswebp, checkinScreen_->Page());
    pages::BuildToConnectPage(PC, *this);
    PlaceAfter(PC, tsToConnect, tswebp);
    afterLoginScreen_ = new AfterLoginScreen(PC, this);
    PlaceAfter(PC, afterLoginScreen_->Page(), tsToConnect);
    connectingScreen_ = new ConnectingScreen(PC, this);
    PlaceAfter(PC, connectingScreen_->Page(), afterLoginScreen_->Page());
    connFailScreen_ = new ConnFailScreen(PC, this);
    PlaceAfter(PC, connFailScreen_->Page(), connectingScreen_->Page());
    if (kiosk_) {
        // A kiosk opens no desktop browser: nothing would come of the portal buttons.
        btVNX->hide();
        btVNX1->hide();
    }

    for (QPushButton* close : {btClose1, btClose3, btClose4, btClose5, btClose6})
        connect(close, &QPushButton::clicked, this, &TfrmMain::btCloseClick);
    connect(btConnectOxletToVnx, &QPushButton::clicked, this, &TfrmMain::btConnectOxletToVnxClick);
    for (QPushButton* portal : {btVNX, btVNX1})
        connect(portal, &QPushButton::clicked, this, &TfrmMain::btVNXClick);
    connect(btConnecttovnx, &QPushButton::clicked, this, [this] { RestartTimer(0); });
    for (QPushButton* menu : {btmainMenue3, btMainmenue2})
        connect(menu, &QPushButton::clicked, this, &TfrmMain::btMainmenueClick);
    connect(btChangeAct, &QPushButton::clicked, this, &TfrmMain::btChangeActClick);
    ConnectSideScreens();
    for (QWidget* page : {tsLogin, connectedScreen_->Page(), tsPersInfo, tsInfo, tsSelAct, tswebp, tsToConnect,
                          afterLoginScreen_->Page(), connectingScreen_->Page(), connFailScreen_->Page()})
        AllowConnectOnPress(page);

    // As the window's start leaves them (every page paints the same backdrop of its own): empty
    // link fields, no photo, no search under way, default text colours, captions in the
    // station's language.
    for (QLineEdit* edit : {edVnx, edDay, edMonth, edyear})
        edit->setText(QStringLiteral(" "));
    afterLoginScreen_->ShowPhoto(false);
    connectingScreen_->ShowSynchronising(false);
    for (QLabel* label : {lberrconnect1, lbTrainingselect}) {
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, kDefaultTextColour);
        label->setPalette(p);
    }
    SetSidePageCaptions();
}

void TfrmMain::BuildVisitScreens()
{
    if (statusScreen_)
        return;
    visitScreensAfterPaint_ = false;
    BuildSidePages();
    statusScreen_ = new TrainingStatusScreen(dm_, PC, this);
    detailsScreen_ = new TrainingDetailsScreen(dm_, PC, this);
    activitiesScreen_ = new ActivitiesScreen(dm_, PC, this);
    deletionScreen_ = new DeletionScreen(*visit_, PC, timing_.secondsScale, this);
    entryScreen_ = new HandEntryScreen(
        *visit_, PC,
        [this](QComboBox* box) {
            FillActivityBox(box);
            return ActCustom_;
        },
        this);
    // The pages keep the window's order, whenever they are built.
    PlaceAfter(PC, statusScreen_->Page(), afterLoginScreen_->Page());
    PlaceAfter(PC, detailsScreen_->Page(), statusScreen_->Page());
    PlaceAfter(PC, activitiesScreen_->Page(), detailsScreen_->Page());
    PlaceAfter(PC, deletionScreen_->Page(), connectingScreen_->Page());
    PlaceAfter(PC, entryScreen_->Page(), deletionScreen_->Page());

    // The status and details screens ask; the window's handlers answer and switch pages.
    TrainingStatusScreen& status = *statusScreen_;
    connect(&status, &TrainingStatusScreen::DetailsAsked, this, &TfrmMain::btTrainingDetailsClick);
    connect(&status, &TrainingStatusScreen::ActivitiesAsked, this, &TfrmMain::btChangeTrActClick);
    connect(&status, &TrainingStatusScreen::AddPointsAsked, this, &TfrmMain::btAddPointsClick);
    connect(&status, &TrainingStatusScreen::DeletePointsAsked, this, &TfrmMain::btDelPointsClick);
    connect(detailsScreen_, &TrainingDetailsScreen::MainMenuAsked, this, &TfrmMain::btMainmenueClick);
    SetPageShownStep(status.Page(), [this] { statusScreen_->Shown(Member().Train_.get()); });
    ActivitiesScreen& activities = *activitiesScreen_;
    connect(&activities, &ActivitiesScreen::LoadAsked, this, &TfrmMain::btSyncActClick);
    connect(&activities, &ActivitiesScreen::MainMenuAsked, this, &TfrmMain::btMainmenueClick);
    connect(&activities, &ActivitiesScreen::ActivityPicked, this, &TfrmMain::cbact1Click);
    // The hand entry and deletion screens likewise; the window keeps the restart delay and the
    // message time.
    HandEntryScreen& entry = *entryScreen_;
    connect(&entry, &HandEntryScreen::EnterAsked, this, &TfrmMain::btEnterClick);
    connect(&entry, &HandEntryScreen::MainMenuAsked, this, &TfrmMain::btMainmenueClick);
    connect(&entry, &HandEntryScreen::DayPicked, this, &TfrmMain::edweekClick);
    connect(&entry, &HandEntryScreen::ActivityPicked, this, &TfrmMain::cbact1Click);
    connect(&entry, &HandEntryScreen::MessageShown, this, [this] {
        TimerPoints.setInterval(timing_.pointsMs);
        TimerPoints.start();
    });
    connect(deletionScreen_, &DeletionScreen::DeleteAsked, this, &TfrmMain::btDelPoints1Click);
    connect(deletionScreen_, &DeletionScreen::MainMenuAsked, this, &TfrmMain::btMainmenueClick);
    for (QWidget* page :
         {status.Page(), detailsScreen_->Page(), activities.Page(), entry.Page(), deletionScreen_->Page()})
        AllowConnectOnPress(page);

    // The status grid's font on a small screen; captions in the chosen language.
    const int screenHeight = screenHeight_                      ? *screenHeight_
                             : QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size().height()
                                                                : kSmallScreenHeight;
    if (screenHeight < kSmallScreenHeight)
        status.Controls().dbgTrainsum1->setFont(pages::ArialFont(10));
    status.ShowPhoto(false);
    status.SetCaptions();
    detailsScreen_->SetCaptions();
    activities.SetCaptions();
    entry.SetCaptions();
    deletionScreen_->SetCaptions();
}

void TfrmMain::AllowConnectOnPress(QWidget* root)
{
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>())
        connect(button, &QAbstractButton::pressed, this, [this] { dm_.cnctZVB.AllowConnect(); });
}

void TfrmMain::ConnectHandlers()
{
    // Each press of a button is a new action of the member: after a failed connect the server
    // is tried once more for it, never again within it.
    dm_.cnctZVB.SetOneConnectPerAction(true);
    AllowConnectOnPress(this);

    connect(&TimerDongle, &QTimer::timeout, this, &TfrmMain::TimerDongleTimer);
    connect(&TimerRestart, &QTimer::timeout, this, &TfrmMain::TimerRestartTimer);
    connect(&TimerPoints, &QTimer::timeout, this, &TfrmMain::TimerPointsTimer);
    connect(&TimerCountdown, &QTimer::timeout, this, &TfrmMain::UpdateLogoffCountdown);
    // Some flows switch pages without PCChange; the countdown follows every switch.
    connect(PC, &QStackedWidget::currentChanged, this, [this] { UpdateLogoffCountdown(); });

    // The side pages' buttons are wired when those pages are built (BuildSidePages).
    for (QPushButton* close : {btCloseim, btClosenew, btClose})
        connect(close, &QPushButton::clicked, this, &TfrmMain::btCloseClick);
    for (QPushButton* logoff : {btStart, btLogoff3})
        connect(logoff, &QPushButton::clicked, this, &TfrmMain::btStartClick);
    connect(cbLang, &QComboBox::activated, this, [this] { cbLangCloseUp(); });

    connect(&TimerReconnect, &QTimer::timeout, this, &TfrmMain::TimerReconnectTimer);
    connect(Button2, &QPushButton::clicked, this, &TfrmMain::Button2Click);
    ConnectSynchronisationScreens();
}

void TfrmMain::AttachProgrammeFields()
{
    fieldsHolder_ = std::make_shared<TfrmMain*>(this);
    const std::weak_ptr<TfrmMain*> holder = fieldsHolder_;
    oxlet::AttachProgrammeFields(
        dm_,
        [holder]() -> const TCardioTraindata* {
            const auto form = holder.lock();
            return form ? (*form)->Member().Train_.get() : nullptr;
        },
        [holder](int column, const TColor& colour) {
            if (const auto form = holder.lock())
                (*form)->StatusScreen().SetColumnColour(column, colour);
        });
}

void TfrmMain::FormCreate()
{
    // Nothing pending from before.
    bInitial_ = false;
    visit_->SetReconnectDue(false);

    // Data and log folders. The log folder comes from the station config (the data module
    // set it); the data folder lies beside the installed program.
    DataFolder_ = QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/oxletsync"))
                  + QLatin1Char('/');
    LogFolder_ = LogFolder().isEmpty() ? DefaultLogFolder() : LogFolder();
    if (!QDir().mkpath(LogFolder_))
        LogWarning(lcUi, QStringLiteral("log folder %1 could not be created").arg(LogFolder_));

    // Header and warning colours from their sample pixels.
    repaint();
    ApplyColours();
    countdown_->SetAccentColour(HeaderColor_);

    QLabel* checkinBackground = checkinScreen_->Controls().Image4;
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, HeaderColor_);
    setPalette(windowPalette);
    checkinBackground->setGeometry(0, 0, pages::kPageWidth, pages::kPageHeight);
    Panel1->setGeometry(0, 0, content_->width(), kHeaderHeight);
    repaint();

    // The receiver page until a receiver is found.
    ShowPage(tsSetCom);
    bNoDongle_ = true;
    bSearchDongle_ = false;
    bInit_ = true;

    // Local settings.
    ComPort_ = ReadSettingInteger(QStringLiteral("Settings"), QStringLiteral("Comport"), 1);
    WorkLanguage = ReadSettingString(QStringLiteral("Settings"), QStringLiteral("Language"), QStringLiteral("Dutch"));

    // No member yet (BuildSidePages empties the link fields).
    Member().CardioTest_.reset();
    Member().Train_.reset();
    Member().Vtrel_.reset();
    LetPendingMessagesRun();

    // The visit's signals, the text-table handles and the activity holder.
    ConnectVisit();
    dm_.tCustAct.SetOnCalcFields(tCustActCalcFields);
    AttachProgrammeFields();
    tAct_ = TTxtTable::Open(QStringLiteral("A.hbx"), QStringLiteral(";"), true);
    tActNames_ = TTxtTable::Open(QStringLiteral("AN.hbx"), QStringLiteral(","), true);
    tcaps_ = TTxtTable::Open(QStringLiteral("Str.hbx"), QStringLiteral(";"), true);
    Activities_.reset(TpersonalActivities::CreateActivities());

    // The language chooser lists the first five languages by their own names.
    cbLang->clear();
    cbLang->addItems({QStringLiteral("English"), QStringLiteral("Deutsch"), QStringLiteral("Nederlands"),
                      QString::fromUtf8("Français"), QStringLiteral("Polski")});

    // Captions in the chosen language.
    SelectLanguageItem();
    SetCaptions();

    // The receiver, looked for now and by TimerDongle until found.
    TimerDongle.start();
    TimerRestart.start();
    if (FindReceiver()) {
        ShowPage(checkinScreen_->Page());
        RestartApp();
    }

    // Start-up done.
    bInit_ = false;
    LogInfo(lcUi, QStringLiteral("station window created (%1)")
                      .arg(bNoDongle_ ? QStringLiteral("no receiver yet") : QStringLiteral("receiver ready")));
}

QColor TfrmMain::ConfiguredColour(const QString& key, const QColor& sampled) const
{
    // A station config may set the colours ([Screen] HeaderColor, WarningColor as #rrggbb).
    if (dm_.Config_.path.isEmpty() || !dm_.Config_.fileFound)
        return sampled;
    const QSettings config(dm_.Config_.path, QSettings::IniFormat);
    const QString text = config.value(QStringLiteral("Screen/") + key).toString().trimmed();
    if (text.isEmpty())
        return sampled;
    const QColor colour = QColor::fromString(text);
    if (!colour.isValid()) {
        LogWarning(lcUi, QStringLiteral("colour %1=%2 in %3 is not a colour; the picture's colour is used")
                             .arg(key, text, dm_.Config_.path));
        return sampled;
    }
    return colour;
}

void TfrmMain::ApplyColours()
{
    HeaderColor_ = ConfiguredColour(QStringLiteral("HeaderColor"), PixelOf(Image1, 300, 10, QColor(244, 196, 48)));
    WarningColor_ = ConfiguredColour(QStringLiteral("WarningColor"), PixelOf(imred, 10, 10, QColor(198, 40, 40)));
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, HeaderColor_);
    Panel1->setPalette(panelPalette);
    QPalette detectPalette = lbDetect->palette();
    detectPalette.setColor(QPalette::WindowText, WarningColor_);
    lbDetect->setPalette(detectPalette);
}

void TfrmMain::FormActivate()
{
    repaint();
    // The header keeps its sampled (or configured) colour: our logo's sample is the header yellow.
    QPalette panelPalette = Panel1->palette();
    panelPalette.setColor(QPalette::Window, HeaderColor_);
    Panel1->setPalette(panelPalette);
    Panel1->setGeometry(0, 0, content_->width(), kHeaderHeight);
    PC->setGeometry(0, kHeaderHeight, content_->width(), content_->height() - kHeaderHeight);
    repaint();
    checkinScreen_->Controls().Image4->setGeometry(0, 0, PC->width(), PC->height());
}

void TfrmMain::FormClose()
{
    WriteSettingString(QStringLiteral("Settings"), QStringLiteral("Language"), WorkLanguage);
    LogInfo(lcUi, QStringLiteral("station window closed"));
}

void TfrmMain::FormDestroy()
{
    // No touch and no page switch of the pages going with the window reaches it any more.
    qApp->removeEventFilter(this);
    disconnect(PC, nullptr, this, nullptr);
    // The datasets' calculated fields no longer reach this window.
    fieldsHolder_.reset();
    // Freeing never stops the shutdown.
    try {
        TTxtTable::DestroyTable(tAct_);
        TTxtTable::DestroyTable(tActNames_);
        TTxtTable::DestroyTable(tcaps_);
        tAct_ = tActNames_ = tcaps_ = nullptr;
        Member().CardioTest_.reset();
        Member().Train_.reset();
        Member().Vtrel_.reset();
        Activities_.reset();
    } catch (...) {
    }
    TimerDongle.stop();
    TimerRestart.stop();
    TimerReconnect.stop();
    TimerPoints.stop();
    TimerCountdown.stop();
    // The engine stops every channel and closes the receiver (the member session is gone too).
    // The datasets' calculated fields stop reaching this window before its visit goes.
    fieldsHolder_.reset();
    visit_.reset();
}

bool TfrmMain::FindReceiver()
{
    lbDetect->setText(Translate(text::kSearchingReceiver));
    lbDetect->repaint();
    if (Tavo().DetectReceiver()) {
        WriteSettingInteger(QStringLiteral("Settings"), QStringLiteral("Comport"), ComPort_);
        bNoDongle_ = false;
        bSearchDongle_ = false;
        return true;
    }
    QPalette p = lbDetect->palette();
    p.setColor(QPalette::WindowText, WarningColor_);
    lbDetect->setPalette(p);
    lbDetect->setText(Translate(text::kNoReceiver));
    ShowPage(tsSetCom);
    RestartTimer(0);
    PCChange();
    bNoDongle_ = true;
    bSearchDongle_ = false;
    return false;
}

void TfrmMain::TimerDongleTimer()
{
    if (bSearchDongle_ || !bNoDongle_ || bInit_ || Busy() || ActivePage() != tsSetCom)
        return;
    bSearchDongle_ = true;
    bool found = false;
    try {
        found = FindReceiver();
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("receiver search failed: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    bSearchDongle_ = false;
    if (found) {
        LogInfo(lcUi, QStringLiteral("receiver found"));
        ShowPage(checkinScreen_->Page());
        TimerDongle.stop();
        RestartTimer(0);
        PCChange();
        // Idle, whatever led to the receiver page: a synchronisation that found no receiver has
        // connected the database and counts as started; the member presses the button again.
        RestartApp();
    }
}

void TfrmMain::LetPendingMessagesRun()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TfrmMain::WaitSteps(int n)
{
    for (int i = 0; i < n && !bCloseRequested_; ++i) {
        QThread::msleep(static_cast<unsigned long>(timing_.stepMs));
        LetPendingMessagesRun();
    }
}

TfrmMain::BusyScope::BusyScope(TfrmMain& form) : form_(form)
{
    ++form_.busyDepth_;
}

TfrmMain::BusyScope::~BusyScope()
{
    if (--form_.busyDepth_ == 0 && (form_.bCloseRequested_ || form_.bLogoffRequested_))
        QTimer::singleShot(0, &form_, [form = &form_] { form->RunDeferredClose(); });
}

void TfrmMain::RunDeferredClose()
{
    if (Busy())
        return;
    if (bCloseRequested_) {
        bCloseRequested_ = false;
        bLogoffRequested_ = false;
        btCloseClick();
    } else if (bLogoffRequested_) {
        bLogoffRequested_ = false;
        btStartClick();
    }
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        // A synchronisation or a load is running further up the stack: end it first.
        bCloseRequested_ = true;
        if (visit_)
            Tavo().StopSearching();
        event->ignore();
        return;
    }
    if (!bClosing_) {
        bClosing_ = true;
        FormClose();
    }
    event->accept();
}

void TfrmMain::paintEvent(QPaintEvent* event)
{
    PaintFrame(event);
    // The idle page is on the screen: the visit's screens follow as soon as this paint is done.
    if (visitScreensAfterPaint_) {
        visitScreensAfterPaint_ = false;
        QTimer::singleShot(0, this, &TfrmMain::BuildVisitScreens);
    }
}

void TfrmMain::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (kiosk_)
        PlaceContent();
    else if (const QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        move(available.center() - QPoint(width() / 2, height() / 2));
    }
    FormActivate();
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

} // namespace oxlet
