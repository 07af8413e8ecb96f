// bench_sync: one full synchronisation of an Oxlet holding 254 trainings (connect, download,
// store, credit, full upload) through the real receiver library against the simulator with
// line pacing on, on a private MariaDB server that the benchmark starts and stops itself.
//
// Prints:
//   figure sync_overhead_ratio X   wall time / the time the protocol itself takes: the Delay
//                                  pauses, for every wait the time until the timer tick took
//                                  the answer (line and radio pacing, timer periods), and the
//                                  receiver commands' exchanges over the paced line
//   figure db_ms_per_training X    writing, crediting and committing, per stored training
// and, for reference, the wall and protocol times (in all and per phase: connect, download with
// storing, upload) and the simulator's own download time.
#include "PrivateDatabase.h"
#include "data/DataModule.h"
#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "watch/Tavo.h"
#include "watch/TavoObserver.h"

#include <tarnwave_sim/simulator.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

using namespace oxlet;

namespace {

// Sets both the number of trainings generated and the number Run expects to find stored, so the
// two cannot drift apart.
constexpr int kTrainings = 254;

// Builds the simulator's scenario as JSON text. The member id 1001 and the start date 2014-01-06
// are the same as in the rows that Run inserts, so the Oxlet and the database describe one
// programme.
std::string Scenario()
{
    std::string trainings;
    for (int i = 0; i < kTrainings; ++i) {
        const int day = i / 2; // two trainings a day from 7 January 2014 on
        const QDate date = QDate(2014, 1, 7).addDays(day);
        // Weeks count from the programme's start on 6 January, one day before the first training,
        // hence day + 1. Day 5 (12 January) gives 6 / 7 + 1 = 1, day 6 (13 January) gives 7 / 7 +
        // 1 = 2; the last training, i = 253, has day 126 and week 19.
        const int week = (day + 1) / 7 + 1;
        // snprintf would cut a longer entry short and leave broken JSON. An entry takes under 300
        // bytes, the indentation inside the raw string included; enlarge the buffer when adding
        // fields.
        char text[400];
        // The comma goes before each entry but the first, which keeps the array valid. The
        // temporary behind constData() lives until the end of this statement, long enough for
        // snprintf to copy the date.
        std::snprintf(text, sizeof text,
                      R"(%s{"number": %d, "week": %d, "start": "%s %s", "hr_avg": 128, "hr_max": 166,
                       "time_below": 240, "time_in": 1500, "time_above": 90, "energy": 310,
                       "activities": [{"code": 5, "points": 42}, {"code": 14, "points": 17}]})",
                      i ? "," : "", i + 1, week, date.toString(Qt::ISODate).toUtf8().constData(),
                      i % 2 ? "18:15:00" : "07:30:00");
        trainings += text;
    }
    return R"({"oxlet": {"serial_number": 7300451, "software_version": "2.9",
               "personal": {"member_id": 1001, "start_date": "2014-01-06"},
               "trainings": [)"
           + trainings + R"(]},
             "pacing": {"line_timing": true}})";
}

// Milliseconds from the station's download request to the last download event, from the
// simulator's frame log.
long long SimulatorDownloadMs(tarnwave_sim::Simulator& sim)
{
    // The answer is "ok " followed by a JSON array, so substr(3) below leaves just the array.
    // Another answer gives -1, which the caller prints as the figure instead of failing the run.
    const std::string answer = sim.command("dump frames all json");
    if (answer.rfind("ok ", 0) != 0)
        return -1;
    const QJsonArray frames = QJsonDocument::fromJson(QByteArray::fromStdString(answer.substr(3))).array();
    long long requested = -1;
    long long last = -1;
    for (const QJsonValue v : frames) {
        const QJsonObject f = v.toObject();
        const int code = f.value(QStringLiteral("code")).toInt(-1);
        const long long t = static_cast<long long>(f.value(QStringLiteral("t_ms")).toDouble());
        const bool fromStation = f.value(QStringLiteral("dir")).toString() == QStringLiteral("in");
        // Only the first request counts, while the last matching event keeps overwriting its time.
        // With a request at 1200 ms and events at 1500 and 5200 ms the result is 4000.
        if (fromStation && code == 30 && requested < 0)
            requested = t;
        if (!fromStation && code == 69)
            last = t;
    }
    // Also -1 when either end is absent from the log or the last event lies before the request.
    return requested >= 0 && last >= requested ? last - requested : -1;
}

// Prepares database, member and simulator, times the three phases, and prints figures only after
// the result has been checked. The order of the local variables matters, because they are
// destroyed in reverse: the engine goes before the clock that observes it, the connection before
// the server, and the server before the temporary folder that holds its data.
int Run()
{
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    const QString dbDir = work.path() + QStringLiteral("/db");
    SetLogEcho(false);
    SetLogFolder(work.path() + QStringLiteral("/log"));

    const bench::PrivateDatabase db(dbDir);

    TdmData dm;
    // The fixture's rows need more than the station's rights; what is measured does not.
    if (!dm.DataModuleCreate(db.ServerArgument(), LoadStationConfig(db.AdminConf())))
        throw std::runtime_error("no database connection: " + dm.ConnectFailureReason_.toStdString());
    // The member and the programme are inserted by hand, since ReadFromDB below has to find a
    // programme for member 1001 or the run ends.
    dm.cnctZVB.Execute(
        QStringLiteral("INSERT INTO Clients (ID, FirstName, LastName, BirthDate, Sex) VALUES (?, ?, ?, ?, ?)"),
        {1001, QStringLiteral("Eva"), QStringLiteral("Boer"), QDate(1984, 3, 15), 1});
    dm.cnctZVB.Execute(
        QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID, TrainBegDate, TrainEndDate, "
                       "Weeks, Weeksessions, MoreActivities, IniitHardware) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {1001, 1, QDate(2014, 1, 6), QDate(2014, 3, 31), 12, 3, 85, QStringLiteral("00")});

    MemberSession session(&dm);
    session.MFPID_ = 1001;
    session.BirthDate_ = TDateTime::FromDate(1984, 3, 15);
    session.CreateMemberObjects();
    if (!session.Train_->ReadFromDB())
        throw std::runtime_error("programme not loaded");
    TCardioTraindata& t = *session.Train_;
    // Activity codes 5 and 14 are the two that every generated training carries.
    t.PWActivities_[0] = 5;
    t.PWActivities_[2] = 14;
    t.FITTUnitValue6_[5] = Real6::FromValue(1.5L);
    // Gives each of the twelve weeks its own value, from 110 in week 1 to 220 in week 12.
    for (int week = 1; week <= 12; ++week)
        t.FITTUnits_[week] = 100 + 10 * week;

    tarnwave_sim::SimulatorOptions options;
    options.linkPath = (work.path() + QStringLiteral("/tty")).toStdString();
    options.scenarioJson = Scenario();
    // The simulator has to be started before the registry export is written, because the export
    // names the port that linkPath() reports.
    auto sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);
    const QString reg = work.path() + QStringLiteral("/receivers.reg");
    bench::WriteReceiverRegistry(reg, QString::fromStdString(sim->linkPath()));
    ::setenv("RTX_REGISTRY_FILE", reg.toLocal8Bit().constData(), 1);

    ProtocolClock clock;
    TfrmTavo tavo(&session);
    tavo.SetObserver(&clock);
    if (!tavo.InitReceiver())
        throw std::runtime_error("receiver not found");

    QElapsedTimer wall;
    wall.start();
    // Each phase runs only if the one before succeeded. A single timer runs through all three, so
    // a phase's wall time is a difference: readings of 3000, 12000 and 20000 ms mean 3000 for
    // connecting, 9000 for the download and 8000 for the upload.
    const bool connected = tavo.ConnectTOOxlet();
    const qint64 connectMs = wall.elapsed();
    // The clock's account keeps growing, so a copy is taken at each boundary and the protocol time
    // of a phase is the difference between two copies.
    const auto afterConnect = clock.Time();
    const bool downloaded = connected && tavo.PerformGetTrainingData();
    const qint64 downloadMs = wall.elapsed() - connectMs;
    const auto afterDownload = clock.Time();
    const bool uploaded = downloaded && tavo.PerformWatchFullUpload();
    const qint64 wallMs = wall.elapsed();
    const auto protocolOf = [](const ProtocolClock::Account& p) { return p.ProtocolMs(); };
    // Goes to stderr and comes before the success check, so a failed run still shows where its
    // time went while stdout carries nothing but figures.
    std::fprintf(stderr,
                 "connect: wall %lld protocol %lld; download+store: wall %lld protocol %lld store %lld; "
                 "upload: wall %lld protocol %lld\n",
                 static_cast<long long>(connectMs), static_cast<long long>(protocolOf(afterConnect)),
                 static_cast<long long>(downloadMs),
                 static_cast<long long>(protocolOf(afterDownload) - protocolOf(afterConnect)),
                 static_cast<long long>(afterDownload.storeMs), static_cast<long long>(wallMs - connectMs - downloadMs),
                 static_cast<long long>(protocolOf(clock.Time()) - protocolOf(afterDownload)));
    // A true value here implies the other two. The message shows them as 0 or 1, so "connect 1,
    // download 1" means that the upload failed.
    if (!uploaded)
        throw std::runtime_error("synchronisation failed (connect " + std::to_string(connected) + ", download "
                                 + std::to_string(downloaded) + ")");
    const auto rows = dm.cnctZVB.Select(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings"));
    const int stored = rows.rows.at(0).at(0).toInt();
    // The table and the engine's own counter must both say 254; otherwise the times would belong
    // to a smaller job. The check also keeps the division by storedTrainings below away from zero.
    if (stored != kTrainings || tavo.LastDownload().storedTrainings != kTrainings)
        throw std::runtime_error("stored " + std::to_string(stored) + " of " + std::to_string(kTrainings)
                                 + " trainings");

    const qint64 protocolMs = clock.Time().ProtocolMs();
    // A wall time of 21000 ms against 20000 ms of protocol gives 1.050, that is, 5 per cent spent
    // outside the protocol.
    std::printf("figure sync_overhead_ratio %.3f\n", static_cast<double>(wallMs) / static_cast<double>(protocolMs));
    std::printf("figure db_ms_per_training %.3f\n",
                static_cast<double>(clock.Time().storeMs) / tavo.LastDownload().storedTrainings);
    std::printf("figure sync_wall_ms %lld\n", static_cast<long long>(wallMs));
    std::printf("figure sync_protocol_ms %lld\n", static_cast<long long>(protocolMs));
    std::printf("figure sync_delay_ms %lld\n", static_cast<long long>(clock.Time().delayMs));
    // Asks the running simulator for its frame log, so it has to come before sim->stop().
    std::printf("figure simulator_download_ms %lld\n", SimulatorDownloadMs(*sim));
    const auto phase = [](const char* name, qint64 wallOfPhase, qint64 protocolOfPhase) {
        std::printf("figure %s_wall_ms %lld\n", name, static_cast<long long>(wallOfPhase));
        std::printf("figure %s_protocol_ms %lld\n", name, static_cast<long long>(protocolOfPhase));
    };
    phase("connect", connectMs, protocolOf(afterConnect));
    phase("download", downloadMs, protocolOf(afterDownload) - protocolOf(afterConnect));
    // The upload gets what remains of the wall time, so the three phases add up exactly to
    // sync_wall_ms.
    phase("upload", wallMs - connectMs - downloadMs, protocolOf(clock.Time()) - protocolOf(afterDownload));
    std::printf("figure store_ms %lld\n", static_cast<long long>(afterDownload.storeMs));
    std::fflush(stdout);
    sim->stop();
    ::unsetenv("RTX_REGISTRY_FILE");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Catching here makes sure the stack is unwound, so the destructors in Run stop the database
    // server even after a failure; an uncaught exception may end the process without running them.
    try {
        return Run();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_sync: %s\n", e.what());
        return 1;
    }
}
