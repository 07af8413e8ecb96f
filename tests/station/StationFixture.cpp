/*
 * Builds the surroundings a station window test runs in and drives the window from the test's own
 * thread. SetUp creates the application, the database and the demo rows; a test then starts the
 * simulator, opens the window, clicks controls and lets events run until a condition holds.
 * TearDown undoes this in reverse. Nothing in the window moves on unless the test processes
 * events, which is what OpenWindow, WaitUntil and Grab do.
 */
#include "StationFixture.h"

#include "data/Settings.h"
#include "demo/DemoData.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStackedWidget>
#include <QThread>

#include <stdexcept>

namespace oxlet::test {

namespace {

QString SourceDir()
{
    const QString fromEnv = qEnvironmentVariable("OXLET_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(OXLET_SOURCE_DIR_DEFAULT) : fromEnv;
}

} // namespace

void LoadDemoRows()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(SourceDir()).filePath(QStringLiteral("scripts/db")), {QStringLiteral("demo"), TestDb().dir});
    // A script that cannot start, runs over two minutes, crashes or returns non-zero ends here.
    // The merged channels put its error output into the exception too.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("scripts/db demo failed: " + process.readAll().toStdString());
}

TDateTime StationNow()
{
    // Fixed, so dates in the tests keep their meaning on any day: a programme ending 2026-12-01
    // has ended.
    return TDateTime::FromDateTime(2026, 12, 14, 14, 24, 0);
}

void EnsureWidgetApp()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv, so they must live as long as it does; hence
    // static.
    static int argc = 1;
    static char name[] = "station_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

std::string DemoScenario()
{
    QFile file(QDir(SourceDir()).filePath(QStringLiteral("simulator/scenarios/demo.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return file.readAll().toStdString();
}

QProcessEnvironment StationProcessEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "RTX_REGISTRY_FILE", "OXLETSYNC_CONFIG"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), QDir(home).filePath(QStringLiteral("state")));
    return env;
}

TStationTiming FastStationTiming(double factor)
{
    TStationTiming timing = TStationTiming{}.Scaled(factor);
    // Set after scaling, so the step is 5 ms whatever the factor.
    timing.stepMs = 5;
    return timing;
}

void StationWindowTest::SetUp()
{
    EnsureWidgetApp();
    StationDatabaseTest::SetUp();
    LoadDemoRows();
    demo::WriteDemoData(*OpenAdminDataModule());
    // Every test starts without local settings.
    QFile::remove(DefaultSettingsFileName());
    SettingsFileName = DefaultSettingsFileName();
}

void StationWindowTest::TearDown()
{
    // The window was built on dm() and talks to the simulator, so it goes before both.
    CloseWindow();
    StopSimulator();
    StationDatabaseTest::TearDown();
}

void StationWindowTest::StartSimulator(const std::string& scenario)
{
    sim_ = std::make_unique<SimulatedOxlet>(scenario);
}

void StationWindowTest::StopSimulator()
{
    sim_.reset();
}

TfrmMainOptions StationWindowTest::DefaultOptions()
{
    TfrmMainOptions options;
    options.timing = FastStationTiming();
    options.tavoTiming = FastTiming();
    options.clock = StationNow;
    return options;
}

TfrmMain& StationWindowTest::OpenWindow(TfrmMainOptions options)
{
    form_ = std::make_unique<TfrmMain>(dm(), options);
    // The receiver side gets the same clock as the window, before the first events run.
    form_->Tavo().Clock = options.clock;
    form_->show();
    QCoreApplication::processEvents();
    return *form_;
}

void StationWindowTest::CloseWindow()
{
    if (!form_)
        return;
    // close() runs the window's own close handling; reset() then destroys it whatever close()
    // answered.
    form_->close();
    form_.reset();
}

void StationWindowTest::Click(const char* name)
{
    auto* button = Control<QPushButton>(name);
    // A failed ASSERT leaves only Click; the calling test carries on.
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible()) << name << " is not visible";
    ASSERT_TRUE(button->isEnabled()) << name << " is not enabled";
    button->click();
}

void StationWindowTest::Choose(int a, int b, int c)
{
    // Position 0 means no activity: Choose(3, 0, 0) fills only the first.
    Control<QComboBox>("cbact1")->setCurrentIndex(a);
    Control<QComboBox>("cbact2")->setCurrentIndex(b);
    Control<QComboBox>("cbact3")->setCurrentIndex(c);
}

QString StationWindowTest::PageName() const
{
    return form_->PC->currentWidget()->objectName();
}

bool StationWindowTest::WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // timeout of 0. A handler that blocks can overrun the limit.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

QString StationWindowTest::Text(int id, const QString& language)
{
    QString text = RunRootSql(QStringLiteral("SELECT %1 FROM strings WHERE idstrings = %2").arg(language).arg(id));
    // Only the final line end is cut; trimming would also lose spaces belonging to the text.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text;
}

QString StationWindowTest::Grab(const QString& name)
{
    const bool toDocs = !qEnvironmentVariableIsEmpty("OXLET_WRITE_SCREENS");
    const QString folder = toDocs ? QDir(SourceDir()).filePath(QStringLiteral("docs/screens"))
                                  : QDir(QDir::tempPath()).filePath(QStringLiteral("oxlet-screens"));
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    QCoreApplication::processEvents();
    // Without this, a picture from an earlier run could pass the checks below.
    QFile::remove(file);
    if (!form_->grab().save(file) || !QFileInfo(file).isFile() || QFileInfo(file).size() == 0)
        ADD_FAILURE() << "the screenshot " << file.toStdString() << " was not written";
    return file;
}

} // namespace oxlet::test
