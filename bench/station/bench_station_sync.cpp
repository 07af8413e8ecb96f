// bench_station_sync: the member's press of the synchronisation button until the status screen
// shows, in the real window offscreen, with the station's own timings, through the real
// receiver library against the simulator with line pacing on, on a private MariaDB server with
// the demo data that the benchmark starts and stops itself. Two Oxlets of member 1001: the demo
// Oxlet (twelve trainings) and one holding 254 trainings.
//
// Prints, for each:
//   figure station_sync_overhead_ratio_<case> X   wall time / the protocol's own time, as the
//                                                 engine accounts it (pauses, waits until the
//                                                 tick took the answer, receiver exchanges)
// and the wall and protocol times; last the larger ratio as figure station_sync_overhead_ratio.
#include "HarbexHome.h"
#include "DemoScenario.h"
#include "PrivateDatabase.h"

#include "data/DataModule.h"
#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "screens/CheckInScreen.h"
#include "screens/TrainingStatusScreen.h"
#include "demo/DemoData.h"
#include "watch/TavoObserver.h"

#include <tarnwave_sim/simulator.h>

#include <QApplication>
#include <QDate>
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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace oxlet;

namespace {

// The demo scenario with the line's own timing on.
QJsonObject DemoScenario()
{
    QJsonObject scenario = bench::DemoScenario();
    QJsonObject pacing = scenario.value(QStringLiteral("pacing")).toObject();
    pacing[QStringLiteral("line_timing")] = true;
    scenario[QStringLiteral("pacing")] = pacing;
    return scenario;
}

// The demo Oxlet with 254 trainings of its programme (five a day from its start on).
QJsonObject FullOxletScenario()
{
    QJsonObject scenario = DemoScenario();
    QJsonObject oxlet = scenario.value(QStringLiteral("oxlet")).toObject();
    QJsonArray trainings;
    const QDate start(2026, 10, 19);
    for (int i = 0; i < 254; ++i) {
        const int day = i / 5;
        QJsonObject t;
        t[QStringLiteral("number")] = i + 1;
        t[QStringLiteral("week")] = day / 7 + 1;
        t[QStringLiteral("start")] = start.addDays(day).toString(Qt::ISODate)
                                     + QStringLiteral(" %1:10:00").arg(6 + 3 * (i % 5), 2, 10, QLatin1Char('0'));
        t[QStringLiteral("hr_avg")] = 128;
        t[QStringLiteral("hr_max")] = 166;
        t[QStringLiteral("time_below")] = 240;
        t[QStringLiteral("time_in")] = 1500;
        t[QStringLiteral("time_above")] = 90;
        t[QStringLiteral("energy")] = 310;
        t[QStringLiteral("activities")] =
            QJsonArray{QJsonObject{{"code", 1}, {"points", 42}}, QJsonObject{{"code", 14}, {"points", 17}}};
        trainings.append(t);
    }
    oxlet[QStringLiteral("trainings")] = trainings;
    scenario[QStringLiteral("oxlet")] = oxlet;
    return scenario;
}

double RunCase(const char* name, const QJsonObject& scenario, const bench::PrivateDatabase& db, const QString& work,
               int expectedRows)
{
    bench::RunDbScript(QStringLiteral("reset"), db.Dir());
    bench::RunDbScript(QStringLiteral("demo"), db.Dir());
    TdmData dm;
    // The fixture's rows need more than the station's rights; what is measured does not.
    if (!dm.DataModuleCreate(db.ServerArgument(), LoadStationConfig(db.AdminConf())))
        throw std::runtime_error("no database connection: " + dm.ConnectFailureReason_.toStdString());
    demo::WriteDemoData(dm);
    const int rowsBefore =
        dm.cnctZVB.Select(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings")).rows.at(0).at(0).toInt();

    tarnwave_sim::SimulatorOptions options;
    options.linkPath = (work + QStringLiteral("/tty-") + QLatin1String(name)).toStdString();
    options.scenarioJson = QJsonDocument(scenario).toJson(QJsonDocument::Compact).toStdString();
    auto sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);
    const QString reg = work + QStringLiteral("/receivers.reg");
    bench::WriteReceiverRegistry(reg, QString::fromStdString(sim->linkPath()));
    ::setenv("RTX_REGISTRY_FILE", reg.toLocal8Bit().constData(), 1);

    TfrmMainOptions windowOptions;
    windowOptions.clock = [] { return TDateTime::FromDateTime(2026, 12, 14, 14, 24, 0); };
    TfrmMain form(dm, windowOptions);
    form.Tavo().Clock = windowOptions.clock;
    form.show();
    QCoreApplication::processEvents();
    if (form.PC->currentWidget() != form.Checkin().Page())
        throw std::runtime_error("the station is not idle");

    ProtocolClock clock;
    form.Tavo().SetObserver(&clock);
    bool statusShown = false;
    qint64 statusMs = -1;
    QElapsedTimer wall;
    QObject::connect(form.PC, &QStackedWidget::currentChanged, &form, [&](int) {
        if (form.PC->currentWidget() == form.StatusScreen().Page() && !statusShown) {
            statusShown = true;
            statusMs = wall.elapsed();
        }
    });
    wall.start();
    form.Checkin().Controls().btSyncronizeNew->click();
    // The click runs the whole synchronisation; the status screen was shown within it.
    while ((!statusShown || form.Busy()) && wall.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    if (!statusShown)
        throw std::runtime_error(std::string(name) + ": the status screen was not shown");
    const qint64 protocolMs = clock.Time().ProtocolMs();
    const int stored =
        dm.cnctZVB.Select(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings")).rows.at(0).at(0).toInt() - rowsBefore;
    if (stored != expectedRows)
        throw std::runtime_error(std::string(name) + ": stored " + std::to_string(stored) + " trainings, not "
                                 + std::to_string(expectedRows));
    const double ratio = static_cast<double>(statusMs) / static_cast<double>(protocolMs);
    std::printf("figure station_sync_wall_ms_%s %lld\n", name, static_cast<long long>(statusMs));
    std::printf("figure station_sync_protocol_ms_%s %lld\n", name, static_cast<long long>(protocolMs));
    std::printf("figure station_sync_overhead_ratio_%s %.3f\n", name, ratio);
    std::fflush(stdout);
    form.close();
    form.Tavo().SetObserver(nullptr);
    sim->stop();
    ::unsetenv("RTX_REGISTRY_FILE");
    return ratio;
}

int Run()
{
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    qputenv("XDG_CONFIG_HOME", work.path().toLocal8Bit());
    const QString dbDir = work.path() + QStringLiteral("/db");
    // BENCH_VERBOSE=1 shows the station's log lines with their times, to see where time goes.
    SetLogEcho(!qEnvironmentVariableIsEmpty("BENCH_VERBOSE"));
    SetLogFolder(work.path() + QStringLiteral("/log"));
    const bench::PrivateDatabase db(dbDir);

    const double demoRatio = RunCase("demo", DemoScenario(), db, work.path(), 12);
    const double fullRatio = RunCase("254", FullOxletScenario(), db, work.path(), 254);
    std::printf("figure station_sync_overhead_ratio %.3f\n", std::max(demoRatio, fullRatio));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_station_sync: %s\n", e.what());
        return 1;
    }
}
