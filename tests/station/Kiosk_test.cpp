// The station in kiosk mode. The window offscreen on a 1280 x 720 screen (kiosk-screen.json):
// full screen and frameless, its 1018 x 662 panel in the middle, the header's colour across the
// top, no browser from the portal buttons. And the real program under the cage compositor with
// a headless output, as the kiosk unit runs it, photographed with grim.
#include "StationFixture.h"

#include "data/Settings.h"
#include "data/StationLog.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>

#include <csignal>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace oxlet;
using namespace oxlet::test;

namespace {

const QSize kScreen(1280, 720);
// (1280 - 1018) / 2, (720 - 662) / 2
const QRect kPanelInTheMiddle(131, 29, 1018, 662);
// The header band reaches down to the panel's header: 29 + 71.
constexpr int kBandBottom = 100;
const QColor kCalmFill(0xe4, 0xe9, 0xef);

QString LogText()
{
    QFile file(CurrentLogFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::string Rgb(const QColor& c)
{
    return c.name().toStdString();
}

// Stands in for the desktop's URL handlers: every address the station asks to open.
class OpenedAddresses : public QObject {
    Q_OBJECT

public:
    OpenedAddresses()
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
    }
    ~OpenedAddresses() override
    {
        for (const char* scheme : {"http", "https"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> urls;

public slots:
    void Open(const QUrl& url) { urls << url; }
};

class KioskWindowTest : public StationWindowTest {
protected:
    TfrmMain& OpenStation(bool kiosk)
    {
        dm().Config_.kiosk = kiosk;
        StartSimulator();
        TfrmMain& f = OpenWindow();
        EXPECT_TRUE(WaitUntil([&] { return f.windowHandle() && f.windowHandle()->isExposed(); }));
        return f;
    }
};

TEST_F(KioskWindowTest, FillsTheScreenWithoutAFrameWithThePanelInTheMiddle)
{
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry().size(), kScreen) << "kiosk-screen.json not in use";
    TfrmMain& f = OpenStation(true);
    EXPECT_TRUE(f.Kiosk());
    EXPECT_TRUE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(f.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(f.geometry(), QRect(QPoint(0, 0), kScreen));
    EXPECT_EQ(f.Content()->geometry(), kPanelInTheMiddle);
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    // The controls keep their names and places on the panel.
    auto* header = Control<QWidget>("Panel1");
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->mapTo(&f, QPoint(0, 0)), kPanelInTheMiddle.topLeft());
    EXPECT_EQ(header->size(), QSize(1018, 71));
    auto* sync = Control<QPushButton>("btSyncronizeNew");
    ASSERT_NE(sync, nullptr);
    EXPECT_TRUE(sync->isVisible());

    const QImage image = f.grab().toImage();
    ASSERT_EQ(image.size(), kScreen);
    // The header's colour as the header panel itself shows it (right of the logo).
    const QColor headerColour = image.pixelColor(kPanelInTheMiddle.x() + 500, kPanelInTheMiddle.y() + 5);
    EXPECT_NE(headerColour, kCalmFill);
    const struct {
        QPoint at;
        QColor colour;
    } pixels[] = {
        {{0, 0}, headerColour},
        {{1279, 0}, headerColour},
        {{0, kBandBottom - 1}, headerColour},
        {{1279, kBandBottom - 1}, headerColour},
        {{0, kBandBottom}, kCalmFill},
        {{1279, kBandBottom}, kCalmFill},
        {{0, 719}, kCalmFill},
        {{1279, 719}, kCalmFill},
        {{130, 400}, kCalmFill},  // just left of the panel
        {{1149, 400}, kCalmFill}, // just right of it
        {{640, 692}, kCalmFill},  // just below it
    };
    for (const auto& p : pixels)
        EXPECT_EQ(Rgb(image.pixelColor(p.at)), Rgb(p.colour)) << "at " << p.at.x() << "," << p.at.y();
    // The panel's page covers the fill.
    EXPECT_NE(Rgb(image.pixelColor(131, 400)), Rgb(kCalmFill));
    EXPECT_NE(Rgb(image.pixelColor(1148, 400)), Rgb(kCalmFill));
    Grab(QStringLiteral("kiosk-offscreen-tsCheckin"));

    // Closed as a window manager closes it: the station ends as by its close button.
    const qsizetype logBefore = LogText().size();
    f.windowHandle()->close();
    EXPECT_FALSE(f.isVisible());
    EXPECT_TRUE(LogText().mid(logBefore).contains(QLatin1String("station window closed")));
    const QSettings settings(SettingsFileName, QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/Language")).toString(), QStringLiteral("Dutch"));
}

TEST_F(KioskWindowTest, TheDesktopWindowStaysTheDefault)
{
    TfrmMain& f = OpenStation(false);
    EXPECT_FALSE(f.Kiosk());
    EXPECT_FALSE(f.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(f.windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(f.size(), QSize(1018, 662));
    EXPECT_EQ(f.minimumSize(), QSize(1018, 662));
    EXPECT_EQ(f.maximumSize(), QSize(1018, 662));
    EXPECT_EQ(f.Content()->geometry(), QRect(0, 0, 1018, 662));
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
}

TEST_F(KioskWindowTest, ThePortalOpensNoBrowserInAKiosk)
{
    const struct {
        bool kiosk;
        int opened;
        bool buttonsShown;
    } cases[] = {{false, 1, true}, {true, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kiosk ? "kiosk" : "desktop window");
        dm().Config_.portalAddress = QStringLiteral("https://portal.example/member");
        OpenedAddresses opened;
        TfrmMain& f = OpenStation(c.kiosk);
        auto* portal = Control<QPushButton>("btVNX");
        auto* portalOnWebPage = Control<QPushButton>("btVNX1");
        ASSERT_NE(portal, nullptr);
        ASSERT_NE(portalOnWebPage, nullptr);
        EXPECT_EQ(!portal->isHidden(), c.buttonsShown);
        EXPECT_EQ(!portalOnWebPage->isHidden(), c.buttonsShown);
        // A press that reaches the handler all the same.
        const qsizetype logBefore = LogText().size();
        f.btVNXClick();
        EXPECT_EQ(opened.urls.size(), c.opened);
        EXPECT_EQ(LogText().mid(logBefore).contains(
                      QLatin1String("member portal not opened: a kiosk station starts no browser")),
                  c.kiosk);
        CloseWindow();
        StopSimulator();
    }
}

// --- the real program under cage ---------------------------------------------------------------

class KioskCageTest : public StationWindowTest {
protected:
    // The user the kiosk session runs as: this one, or nobody when the tests run as root (cage
    // refuses root, as a kiosk unit runs it as a user of its own).
    void ChooseSessionUser()
    {
        asRoot_ = ::geteuid() == 0;
        uid_ = ::geteuid();
        gid_ = ::getegid();
        if (asRoot_) {
            const passwd* nobody = ::getpwnam("nobody");
            ASSERT_NE(nobody, nullptr) << "no user nobody to run cage as";
            uid_ = nobody->pw_uid;
            gid_ = nobody->pw_gid;
        }
    }

    // A folder of the session user's own, 0700.
    QString OwnFolder(const QString& path)
    {
        EXPECT_TRUE(QDir().mkpath(path));
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), 0700), 0);
        if (asRoot_) {
            EXPECT_EQ(::chown(QFile::encodeName(path).constData(), uid_, gid_), 0);
        }
        return path;
    }

    // As the receivers' udev rule does for the seat's user: the session user may open the
    // simulated receiver and read its registry export.
    void GiveReceiverToSessionUser()
    {
        if (!asRoot_)
            return;
        const QFileInfo link(QString::fromStdString(Sim().LinkPath()));
        const QByteArray folder = QFile::encodeName(link.absolutePath());
        const QByteArray device = QFile::encodeName(link.canonicalFilePath());
        const QByteArray registry = qgetenv("RTX_REGISTRY_FILE");
        ASSERT_FALSE(device.isEmpty()) << "the simulator's link leads nowhere";
        ASSERT_EQ(::chmod(folder.constData(), 0711), 0);
        ASSERT_EQ(::chmod(registry.constData(), 0644), 0);
        ASSERT_EQ(::chown(device.constData(), uid_, gid_), 0);
    }

    // The station program the session user can run: the built one, or as root a copy with its
    // library in the session's folder (the build may lie where nobody cannot reach).
    QString SessionProgram(const QString& session)
    {
        if (!asRoot_)
            return QStringLiteral(OXLETSYNC_PROGRAM);
        const QString bin = QDir(session).filePath(QStringLiteral("bin"));
        const QString lib = QDir(session).filePath(QStringLiteral("lib"));
        const QString program = QDir(bin).filePath(QStringLiteral("oxletsync"));
        const QString library = QDir(lib).filePath(QStringLiteral("librtxTarnwave32.so.2"));
        for (const QString& folder : {bin, lib})
            if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), 0755) != 0)
                return {};
        if (!QFile::copy(QStringLiteral(OXLETSYNC_PROGRAM), program)
            || !QFile::copy(QStringLiteral(RTX_LIBRARY_FILE), library)
            || ::chmod(QFile::encodeName(program).constData(), 0755) != 0
            || ::chmod(QFile::encodeName(library).constData(), 0644) != 0)
            return {};
        libraryPath_ = lib;
        return program;
    }

    bool asRoot_ = false;
    QString libraryPath_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// The oxletsync child of the cage process.
pid_t StationChild(qint64 cagePid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(cagePid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& pid : children.readAll().split(' ')) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(QString::fromLatin1(pid.trimmed())));
        if (!pid.trimmed().isEmpty() && comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "oxletsync")
            return static_cast<pid_t>(pid.trimmed().toLong());
    }
    return 0;
}

TEST_F(KioskCageTest, TheStationFillsCagesOutputAndEndsWithItsWindow)
{
    const QString cage = QStandardPaths::findExecutable(QStringLiteral("cage"));
    const QString grim = QStandardPaths::findExecutable(QStringLiteral("grim"));
    if (cage.isEmpty() || grim.isEmpty())
        GTEST_SKIP() << "cage or grim is not installed (scripts/setup installs both)";
    ChooseSessionUser();
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    ASSERT_TRUE(!asRoot_ || !setpriv.isEmpty()) << "setpriv (util-linux) is needed to run cage as nobody";

    QTemporaryDir scratch(QDir(QDir::tempPath()).filePath(QStringLiteral("oxlet-kiosk-XXXXXX")));
    ASSERT_TRUE(scratch.isValid());
    const QString session = OwnFolder(scratch.path());
    const QString runtime = OwnFolder(QDir(session).filePath(QStringLiteral("runtime")));
    const QString home = OwnFolder(QDir(session).filePath(QStringLiteral("home")));
    StartSimulator();
    GiveReceiverToSessionUser();
    const QString program = SessionProgram(session);
    ASSERT_FALSE(program.isEmpty());

    // The test server's config with a header colour to look for.
    const QString config = QDir(session).filePath(QStringLiteral("station.conf"));
    {
        QFile source(TestDb().stationConf);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QFile target(config);
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(source.readAll() + "\n[Screen]\nHeaderColor=#f4c430\n");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), 0600), 0);
    if (asRoot_) {
        ASSERT_EQ(::chown(QFile::encodeName(config).constData(), uid_, gid_), 0);
    }
    const QColor header(0xf4, 0xc4, 0x30);

    // As the kiosk unit starts it, on wlroots' headless output.
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), QStringLiteral("/usr/local/bin:/usr/bin:/bin"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QDir(home).filePath(QStringLiteral("state")));
    env.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    env.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    env.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("OXLETSYNC_KIOSK"), QStringLiteral("1"));
    env.insert(QStringLiteral("RTX_REGISTRY_FILE"), qEnvironmentVariable("RTX_REGISTRY_FILE"));
    if (!libraryPath_.isEmpty())
        env.insert(QStringLiteral("LD_LIBRARY_PATH"), libraryPath_);
    // As the unit, but the output turned by 180 degrees (-r -r), which grim turns back: on the
    // headless backend cage 0.1.4 offers a client that covers the whole output straight to the
    // output, the headless output refuses it, and the output keeps showing its old picture. A
    // turned output is composed anew each frame.
    QStringList command = {cage,
                           QStringLiteral("-d"),
                           QStringLiteral("-r"),
                           QStringLiteral("-r"),
                           QStringLiteral("--"),
                           program,
                           QStringLiteral("127.0.0.1:%1").arg(TestDb().port),
                           QStringLiteral("--config"),
                           config};
    if (asRoot_)
        command = QStringList{setpriv, QStringLiteral("--reuid=%1").arg(uid_), QStringLiteral("--regid=%1").arg(gid_),
                              QStringLiteral("--clear-groups")}
                  + command;

    QProcess kiosk;
    // Whatever fails on the way, no session outlives the test.
    const auto endSession = qScopeGuard([&kiosk] {
        if (kiosk.state() == QProcess::NotRunning)
            return;
        if (const pid_t station = StationChild(kiosk.processId()))
            ::kill(station, SIGTERM);
        if (!kiosk.waitForFinished(20000)) {
            kiosk.kill();
            kiosk.waitForFinished();
        }
    });
    kiosk.setProcessEnvironment(env);
    kiosk.setProcessChannelMode(QProcess::MergedChannels);
    kiosk.start(command.first(), command.mid(1));
    ASSERT_TRUE(kiosk.waitForStarted()) << kiosk.errorString().toStdString();
    QByteArray output;
    const QDeadlineTimer started(90000);
    while (!output.contains("station window created") && kiosk.state() == QProcess::Running && !started.hasExpired()) {
        kiosk.waitForReadyRead(500);
        output += kiosk.readAll();
    }
    output += kiosk.readAll();
    // cage makes its Wayland socket before it starts the program: without one it never started.
    const QStringList sockets = QDir(runtime).entryList({QStringLiteral("wayland-*")}, QDir::System);
    QStringList socketNames;
    for (const QString& name : sockets)
        if (!name.endsWith(QLatin1String(".lock")))
            socketNames << name;
    if (socketNames.isEmpty() && kiosk.state() != QProcess::Running)
        GTEST_SKIP() << "cage cannot start here: " << output.toStdString();
    ASSERT_TRUE(output.contains("station window created (receiver ready)")) << output.toStdString();
    ASSERT_EQ(socketNames.size(), 1) << socketNames.join(' ').toStdString();

    // Photographs of the output until the station covers its corners (cage's own is black).
    QProcessEnvironment grimEnv;
    grimEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    grimEnv.insert(QStringLiteral("WAYLAND_DISPLAY"), socketNames.first());
    const QString shot = QDir(session).filePath(QStringLiteral("output.png"));
    QImage image;
    auto cornersCovered = [&image] {
        if (image.isNull())
            return false;
        const int r = image.width() - 1, b = image.height() - 1;
        for (const QPoint corner : {QPoint(0, 0), QPoint(r, 0), QPoint(0, b), QPoint(r, b)})
            if (image.pixelColor(corner) == QColor(Qt::black))
                return false;
        return true;
    };
    const QDeadlineTimer painted(60000);
    int shots = 0;
    do {
        QProcess grimRun;
        grimRun.setProcessEnvironment(grimEnv);
        grimRun.setProcessChannelMode(QProcess::MergedChannels);
        grimRun.start(grim, {shot});
        ASSERT_TRUE(grimRun.waitForFinished(30000));
        ASSERT_EQ(grimRun.exitCode(), 0) << grimRun.readAll().toStdString();
        ++shots;
        image = QImage(shot).convertToFormat(QImage::Format_RGB32);
        // The session's lines (cage writes one per frame), so that a full pipe never holds
        // cage or the station up.
        kiosk.waitForReadyRead(0);
        output += kiosk.readAll();
    } while (!cornersCovered() && kiosk.state() == QProcess::Running && !painted.hasExpired());
    // Kept, as the station looked (or did not).
    const QString screens =
        qEnvironmentVariableIsEmpty("OXLET_WRITE_SCREENS")
            ? QDir(QDir::tempPath()).filePath(QStringLiteral("oxlet-screens"))
            : QDir(qEnvironmentVariable("OXLET_SOURCE_DIR")).filePath(QStringLiteral("docs/screens"));
    QDir().mkpath(screens);
    const QString kept = QDir(screens).filePath(QStringLiteral("kiosk-cage-tsCheckin.png"));
    QFile::remove(kept);
    EXPECT_TRUE(QFile::copy(shot, kept)) << kept.toStdString();

    ASSERT_TRUE(cornersCovered()) << "after " << shots << " screenshots the output's corners are still black\n"
                                  << (output += kiosk.readAll()).toStdString();

    // The station fills the output: the header's colour across the top at both edges down to
    // the panel's header, the calm fill below and beside the panel, nothing of cage showing.
    ASSERT_EQ(image.size(), kScreen);
    const struct {
        QPoint at;
        QColor colour;
    } pixels[] = {
        {{0, 0}, header},
        {{1279, 0}, header},
        {{0, kBandBottom - 1}, header},
        {{1279, kBandBottom - 1}, header},
        {{kPanelInTheMiddle.x() + 500, kPanelInTheMiddle.y() + 5}, header}, // the header panel itself
        {{0, kBandBottom}, kCalmFill},
        {{1279, 719}, kCalmFill},
        {{130, 400}, kCalmFill},
        {{1149, 400}, kCalmFill},
    };
    for (const auto& p : pixels)
        EXPECT_EQ(Rgb(image.pixelColor(p.at)), Rgb(p.colour)) << "at " << p.at.x() << "," << p.at.y();
    for (int y = 0; y < image.height(); ++y)
        for (const int x : {0, image.width() - 1}) {
            const QColor edge = image.pixelColor(x, y);
            if (edge != header && edge != kCalmFill) {
                ADD_FAILURE() << "the output's edge at " << x << "," << y << " is " << Rgb(edge);
                y = image.height();
                break;
            }
        }

    // The unit's stop: SIGTERM closes the window as its close button does, the station ends
    // with exit code 0 and cage with it.
    const pid_t station = StationChild(kiosk.processId());
    ASSERT_NE(station, 0) << "no oxletsync under cage";
    ASSERT_EQ(::kill(station, SIGTERM), 0);
    ASSERT_TRUE(kiosk.waitForFinished(30000)) << "cage did not end with the station";
    output += kiosk.readAll();
    EXPECT_EQ(kiosk.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kiosk.exitCode(), 0);
    EXPECT_TRUE(output.contains("kiosk mode: full screen without a frame")) << output.toStdString();
    EXPECT_TRUE(output.contains("station window closed")) << output.toStdString();
    EXPECT_TRUE(output.contains("station ended (exit code 0)")) << output.toStdString();
    EXPECT_FALSE(Sim().Status()["host_open"].toBool());
}

} // namespace

#include "Kiosk_test.moc"
