// bench_soak: a kiosk day after day in one process. The real window offscreen, the real receiver
// library against the simulator, a private MariaDB with the demo data; 500 visits in a row, each
// a synchronisation with two new trainings, the status and details screens, a hand entry every
// tenth visit, and the log-off.
//
// Prints after visits 50, 100, ..., 500 the resident memory, open descriptors and threads, then
//   figure soak_rss_growth_kb X    resident memory after the last visit minus after visit 50
//   figure soak_fd_growth X        descriptors after the last visit minus after visit 50
//   figure soak_thread_growth X    threads likewise
//   figure soak_visit_ratio X      mean visit time of the last 50 visits / of the first 50
// and, starting fresh processes the same way on the same (offscreen) display,
//   figure startup_ratio X         start to the idle, painted station window / to an empty window
//
// BENCH_SOAK_VISITS=N runs N visits instead (a multiple of 50, at least 100) for a quick look.
// BENCH_STARTUP_ONLY=1 times the start-up alone; BENCH_VERBOSE=1 echoes the station log (also
// of the started windows). BENCH_STATION_WRAPPER="valgrind --tool=callgrind" starts the station's
// start-up children under that command, to see where their time goes (the figure then means
// nothing).
#include "HarbexHome.h"
#include "StartupPreparation.h"
#include "DemoScenario.h"
#include "PrivateDatabase.h"

#include "data/DataModule.h"
#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "demo/DemoData.h"
#include "widgets/SpinButton.h"

#include <tarnwave_sim/simulator.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

using namespace oxlet;

namespace {

constexpr int kCheckpoint = 50;

struct ProcessFigures {
    long rssKb = 0;
    int descriptors = 0;
    int threads = 0;
};

ProcessFigures Measure()
{
    ProcessFigures figures;
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                figures.rssKb = line.mid(6).trimmed().split(' ').value(0).toLong();
    figures.descriptors = static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
    figures.threads =
        static_cast<int>(QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
    return figures;
}

QJsonObject Scenario()
{
    QJsonObject scenario = bench::DemoScenario();
    // The radio's pace is not what grows; at a tenth of it the 500 visits take minutes, not hours.
    QJsonObject pacing = scenario.value(QStringLiteral("pacing")).toObject();
    pacing[QStringLiteral("line_timing")] = false;
    pacing[QStringLiteral("link_delay_ms")] = 30;
    pacing[QStringLiteral("packet_interval_ms")] = 50;
    pacing[QStringLiteral("reply_latency_ms")] = 2;
    pacing[QStringLiteral("chunk_interval_ms")] = 1;
    scenario[QStringLiteral("pacing")] = pacing;
    return scenario;
}

// Two trainings no earlier visit had: visit v trains at 06:00 on day v / 40 of the programme's
// weeks 1 to 12, a few minutes apart from every other visit.
QByteArray TrainingsOfVisit(int visit)
{
    QJsonArray trainings;
    const QDateTime programmeStart(QDate(2026, 10, 19), QTime(6, 0));
    for (int k = 0; k < 2; ++k) {
        const QDateTime start = programmeStart.addDays(visit / 40).addSecs(60 * (2 * (visit % 40) + k) * 7);
        QJsonObject t;
        t[QStringLiteral("number")] = k + 1;
        t[QStringLiteral("week")] = static_cast<int>(programmeStart.date().daysTo(start.date()) / 7 + 1);
        t[QStringLiteral("start")] = start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        t[QStringLiteral("hr_avg")] = 130;
        t[QStringLiteral("hr_max")] = 160;
        t[QStringLiteral("time_below")] = 120;
        t[QStringLiteral("time_in")] = 900;
        t[QStringLiteral("time_above")] = 60;
        t[QStringLiteral("energy")] = 250;
        t[QStringLiteral("activities")] = QJsonArray{QJsonObject{{"code", 1}, {"points", 20}}};
        trainings.append(t);
    }
    return QJsonDocument(trainings).toJson(QJsonDocument::Compact);
}

class Kiosk {
public:
    explicit Kiosk(TfrmMain& form) : form_(form), pages_(Find<QStackedWidget>("PC")) {}

    template <typename T>
    T* Find(const char* name)
    {
        T* found = form_.findChild<T*>(QLatin1String(name));
        if (!found)
            throw std::runtime_error(std::string("no control ") + name);
        return found;
    }
    QString Page() const { return pages_->currentWidget() ? pages_->currentWidget()->objectName() : QString(); }
    void Click(const char* name) { Find<QPushButton>(name)->click(); }
    // Lets the window work until it shows page and nothing runs.
    void WaitFor(const char* page, const char* during)
    {
        QElapsedTimer waited;
        waited.start();
        while ((Page() != QLatin1String(page) || form_.Busy()) && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        if (Page() != QLatin1String(page))
            throw std::runtime_error(std::string(during) + ": page " + Page().toStdString() + " instead of " + page);
    }
    void HandEntry()
    {
        Click("btAddPoints");
        WaitFor("tsAddman", "hand entry");
        Find<QComboBox>("ComboBox1")->setCurrentIndex(2);
        for (int i = 0; i < 20; ++i)
            Find<TSpinButton>("SpinButton2")->UpButton()->click();
        Click("btEnter");
        Click("btMainmenue");
    }

private:
    TfrmMain& form_;
    QStackedWidget* pages_;
};

double Mean(const std::vector<double>& values, std::size_t from, std::size_t count)
{
    return std::accumulate(values.begin() + from, values.begin() + from + count, 0.0) / static_cast<double>(count);
}

int RunSoak(const QString& work, int visits)
{
    const bench::PrivateDatabase db(work + QStringLiteral("/db"));
    bench::RunDbScript(QStringLiteral("reset"), db.Dir());
    bench::RunDbScript(QStringLiteral("demo"), db.Dir());
    TdmData dm;
    // The fixture's rows need more than the station's rights; what is measured does not.
    if (!dm.DataModuleCreate(db.ServerArgument(), LoadStationConfig(db.AdminConf())))
        throw std::runtime_error("no database connection: " + dm.ConnectFailureReason_.toStdString());
    demo::WriteDemoData(dm);

    tarnwave_sim::SimulatorOptions options;
    options.linkPath = (work + QStringLiteral("/tty")).toStdString();
    options.scenarioJson = QJsonDocument(Scenario()).toJson(QJsonDocument::Compact).toStdString();
    auto sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);
    const QString reg = work + QStringLiteral("/receivers.reg");
    bench::WriteReceiverRegistry(reg, QString::fromStdString(sim->linkPath()));
    ::setenv("RTX_REGISTRY_FILE", reg.toLocal8Bit().constData(), 1);

    TfrmMainOptions windowOptions;
    windowOptions.clock = [] { return TDateTime::FromDateTime(2026, 12, 14, 14, 24, 0); };
    // The station's own pauses and waits at a tenth too (as the tests run them): what grows over
    // visits is the same, and the 500 visits fit in a coffee break.
    windowOptions.timing = TStationTiming{}.Scaled(0.1);
    windowOptions.tavoTiming = TavoTiming{}.Scaled(0.1);
    TfrmMain form(dm, windowOptions);
    form.show();
    Kiosk kiosk(form);
    kiosk.WaitFor("tsCheckin", "start");

    std::vector<double> visitMs;
    std::vector<ProcessFigures> checkpoints;
    const auto stored = [&] {
        return dm.cnctZVB.Select(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE EnterType <> 2"))
            .rows.at(0)
            .at(0)
            .toInt();
    };
    const int storedBefore = stored();
    for (int visit = 1; visit <= visits; ++visit) {
        const std::string answer = sim->command("trainings " + TrainingsOfVisit(visit).toStdString());
        if (answer.rfind("ok", 0) != 0)
            throw std::runtime_error("simulator: " + answer);
        QElapsedTimer timer;
        timer.start();
        kiosk.Click("btSyncronizeNew");
        kiosk.WaitFor("tsTrainStatus", "synchronisation");
        kiosk.Click("btTrainDetNew");
        kiosk.WaitFor("tsShowTrainDet", "details");
        kiosk.Click("btMainmenue");
        if (visit % 10 == 0)
            kiosk.HandEntry();
        kiosk.Click("btLogoff3");
        kiosk.WaitFor("tsCheckin", "log-off");
        visitMs.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (visit % kCheckpoint == 0) {
            QCoreApplication::processEvents();
            checkpoints.push_back(Measure());
            const ProcessFigures& f = checkpoints.back();
            // The mean of the stretch shows a trend that one visit's time hides.
            std::printf("visit %d: rss %ld KB, %d descriptors, %d threads, last visit %.0f ms, mean of the last %d "
                        "%.0f ms\n",
                        visit, f.rssKb, f.descriptors, f.threads, visitMs.back(), kCheckpoint,
                        Mean(visitMs, visitMs.size() - kCheckpoint, kCheckpoint));
            std::fflush(stdout);
        }
    }
    const int storedRows = stored() - storedBefore;
    if (storedRows != 2 * visits)
        throw std::runtime_error("stored " + std::to_string(storedRows) + " trainings, not "
                                 + std::to_string(2 * visits));

    const ProcessFigures& first = checkpoints.front();
    const ProcessFigures& last = checkpoints.back();
    std::printf("figure soak_rss_growth_kb %ld\n", last.rssKb - first.rssKb);
    std::printf("figure soak_fd_growth %d\n", last.descriptors - first.descriptors);
    std::printf("figure soak_thread_growth %d\n", last.threads - first.threads);
    std::printf("figure soak_visit_ratio %.3f\n",
                Mean(visitMs, visitMs.size() - kCheckpoint, kCheckpoint) / Mean(visitMs, 0, kCheckpoint));
    std::fflush(stdout);
    form.close();
    sim->stop();
    ::unsetenv("RTX_REGISTRY_FILE");
    return 0;
}

// --- start-up: child processes ------------------------------------------------------------------

// Reports the end of the first paint of window on stdout and quits. The window's own paint
// event comes first and its children are painted after it in the same pass, so the report waits
// for the event loop to come back: the whole window has been drawn by then.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window, std::function<bool()> ready = {}) : window_(window), ready_(std::move(ready))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == window_ && (!ready_ || ready_()) && !done_) {
            done_ = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    std::printf("painted\n");
                    std::fflush(stdout);
                    QCoreApplication::quit();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QWidget* window_;
    std::function<bool()> ready_;
    bool done_ = false;
};

int StartEmptyWindow()
{
    QWidget window;
    window.resize(1018, 662);
    FirstPaint paint(&window);
    window.show();
    return QApplication::exec();
}

int StartStation(const QStringList& arguments)
{
    // As the kiosk starts: data module from the arguments, the window, shown.
    StartupPreparation preparation(arguments);
    TdmData dm;
    preparation.StartReceiverHandshake();
    if (!dm.DataModuleCreate(arguments))
        return 2;
    // As main() builds the kiosk's window.
    TfrmMainOptions options;
    options.visitScreensAfterFirstPaint = true;
    options.receiverHandshake = preparation.Handshake();
    TfrmMain form(dm, options);
    auto* pages = form.findChild<QStackedWidget*>(QStringLiteral("PC"));
    FirstPaint paint(&form, [&] {
        return pages && pages->currentWidget() && pages->currentWidget()->objectName() == QLatin1String("tsCheckin")
               && !form.Busy();
    });
    form.show();
    // A paint that came before the window was idle is followed by the next one.
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &form, [&] { form.update(); });
    repaint.start(5);
    return QApplication::exec();
}

// Milliseconds from starting the child until it reported its first paint.
double TimeStart(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString program = QCoreApplication::applicationFilePath();
    QStringList programArguments = arguments;
    const QStringList wrapper = QProcess::splitCommand(environment.value(QStringLiteral("BENCH_STATION_WRAPPER")));
    if (!wrapper.isEmpty() && arguments.value(0) == QLatin1String("--start-station")) {
        programArguments = wrapper.mid(1) + QStringList{program} + arguments;
        program = wrapper.first();
    }
    QElapsedTimer timer;
    timer.start();
    child.start(program, programArguments);
    while (child.state() != QProcess::NotRunning || child.bytesAvailable() > 0) {
        child.waitForReadyRead(50);
        if (child.readAll().contains("painted"))
            break;
        if (timer.elapsed() > 60000)
            throw std::runtime_error("a child window never painted");
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    child.waitForFinished(10000);
    return ms;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int RunStartup(const QString& work)
{
    const bench::PrivateDatabase db(work + QStringLiteral("/startdb"));
    bench::RunDbScript(QStringLiteral("reset"), db.Dir());
    bench::RunDbScript(QStringLiteral("demo"), db.Dir());
    tarnwave_sim::SimulatorOptions options;
    options.linkPath = (work + QStringLiteral("/tty-start")).toStdString();
    options.scenarioJson = QJsonDocument(Scenario()).toJson(QJsonDocument::Compact).toStdString();
    auto sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);
    const QString reg = work + QStringLiteral("/receivers-start.reg");
    bench::WriteReceiverRegistry(reg, QString::fromStdString(sim->linkPath()));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("RTX_REGISTRY_FILE"), reg);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), work);
    environment.insert(QStringLiteral("XDG_STATE_HOME"), work + QStringLiteral("/state"));
    const QStringList station{QStringLiteral("--start-station"), db.ServerArgument(), QStringLiteral("--config"),
                              db.StationConf()};
    std::vector<double> stationMs;
    std::vector<double> emptyMs;
    // Alternating, so a slow moment of the machine hits both alike.
    for (int run = 0; run < 5; ++run) {
        emptyMs.push_back(TimeStart({QStringLiteral("--start-empty")}, environment));
        stationMs.push_back(TimeStart(station, environment));
    }
    auto list = [](const std::vector<double>& values) {
        QStringList text;
        for (double v : values)
            text << QString::number(v, 'f', 0);
        return text.join(QLatin1Char(' ')).toStdString();
    };
    std::printf("startup runs (ms): empty %s; station %s\n", list(emptyMs).c_str(), list(stationMs).c_str());
    std::printf("figure startup_empty_ms %.0f\n", Median(emptyMs));
    std::printf("figure startup_station_ms %.0f\n", Median(stationMs));
    std::printf("figure startup_ratio %.3f\n", Median(stationMs) / Median(emptyMs));
    std::fflush(stdout);
    sim->stop();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    try {
        if (arguments.value(1) == QLatin1String("--start-empty"))
            return StartEmptyWindow();
        if (arguments.value(1) == QLatin1String("--start-station")) {
            SetLogEcho(!qEnvironmentVariableIsEmpty("BENCH_VERBOSE"));
            QStringList rest = arguments;
            rest.removeAt(1);
            return StartStation(rest);
        }
        QTemporaryDir work;
        if (!work.isValid())
            throw std::runtime_error("no temporary folder");
        qputenv("XDG_CONFIG_HOME", work.path().toLocal8Bit());
        SetLogEcho(!qEnvironmentVariableIsEmpty("BENCH_VERBOSE"));
        SetLogFolder(work.path() + QStringLiteral("/log"));
        int visits = qEnvironmentVariableIntValue("BENCH_SOAK_VISITS");
        if (visits < 2 * kCheckpoint || visits % kCheckpoint != 0)
            visits = 500;
        // BENCH_STARTUP_ONLY=1 skips the visits and times the start-up alone.
        if (qEnvironmentVariableIsEmpty("BENCH_STARTUP_ONLY"))
            RunSoak(work.path(), visits);
        return RunStartup(work.path());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_soak: %s\n", e.what());
        return 1;
    }
}
