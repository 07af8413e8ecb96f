// bench_screens: the training status and training details screens of a member with many stored
// trainings (two activities each), built and laid out offscreen: the handler, the events it
// leaves, and the window rendered once. One Vantrel and one REZ member (the demo programmes), on
// a private MariaDB server that the benchmark starts and stops itself.
//
// Prints (each the median of fifteen runs: the screens now take milliseconds, and a busy
// machine shows in fewer):
//   figure status_ms X                               status screen, Vantrel, 10 000 trainings
//   figure status_ms_rez X                           the same for the REZ member
//   figure status_chart_ms X                         status screen, Vantrel, then its chart shown
//   figure details_ms X                              details screen, Vantrel, 10 000 trainings
//   figure details_ms_rez X                          the same for the REZ member
//   figure details_ms_per_1000_trainings_at_1000 X   details (Vantrel) per 1000 trainings, at 1000
//   figure details_ms_per_1000_trainings_at_10000 X  the same at 10 000
//   figure details_scale_ratio X                     details (Vantrel) at 10 000 / at 1000 trainings
// The details screen reads its trainings a page at a time, so it should cost the same for both.
#include "HarbexHome.h"
#include "PrivateDatabase.h"
#include "data/DataModule.h"
#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "demo/DemoData.h"
#include "screens/TrainingDetailsScreen.h"
#include "screens/TrainingStatusScreen.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

using namespace oxlet;

namespace {

constexpr int kRuns = 15;

// Stored trainings first..last (numbers) of a member's programme, one an hour from 2014 on, each
// with points for two activities, written by the server from a number sequence.
void AddTrainings(TdmData& dm, int member, int programme, int first, int last, int code1, int code2)
{
    dm.cnctZVB.Execute(
        QStringLiteral(
            "INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Traindate, TrainTime, Training, "
            "Week, HRAverage, HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Code1, Units2, Code2, "
            "EnterType, EnteredAt, Oxlet) "
            "SELECT ?, ?, TIMESTAMPADD(HOUR, seq, '2014-01-06'), DATE(TIMESTAMPADD(HOUR, seq, '2014-01-06')), "
            "TIME(TIMESTAMPADD(HOUR, seq, '2014-01-06')), seq, 1 + seq MOD 12, 128, 166, 240, 1500, 90, "
            "3100, 42, ?, 17, ?, seq MOD 3, TIMESTAMPADD(HOUR, seq, '2014-01-06'), 7300451 "
            "FROM seq_%1_to_%2")
            .arg(first)
            .arg(last),
        {member, programme, code1, code2});
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Milliseconds to run a screen's handler, let the events it left run and render the window.
template <class Show>
double Measure(TfrmMain& f, Show show)
{
    // Two runs unmeasured first: the server has just written thousands of rows, and the first
    // reads after that find its caches cold.
    for (int i = 0; i < 2; ++i) {
        show();
        QCoreApplication::processEvents();
        f.grab();
    }
    std::vector<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer clock;
        clock.start();
        show();
        QCoreApplication::processEvents();
        const QPixmap shot = f.grab();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (shot.isNull())
            throw std::runtime_error("the window did not render");
    }
    return Median(times);
}

void CheckIn(TfrmMain& f, int member)
{
    f.Member().MFPID_ = member;
    f.Member().CreateMemberObjects();
    if (!f.Member().Train_->ReadFromDB())
        throw std::runtime_error("programme not loaded");
    f.bInitial_ = false;
}

// Lines of the details grid.
int DetailsRows(TfrmMain& f)
{
    return f.DetailsScreen().Controls().sgCardioresults->model()->rowCount();
}

// The details grid shows the first page of newest trainings (three lines each) and has more.
void CheckFirstPage(TfrmMain& f, const char* what)
{
    const QAbstractItemModel* model = f.DetailsScreen().Controls().sgCardioresults->model();
    if (DetailsRows(f) != 150 || !model->canFetchMore({}))
        throw std::runtime_error(std::string(what) + " details grid has " + std::to_string(DetailsRows(f))
                                 + " rows and " + (model->canFetchMore({}) ? "more" : "no more"));
}

int Run(int argc, char** argv)
{
    QTemporaryDir work;
    if (!work.isValid())
        throw std::runtime_error("no temporary folder");
    const QString dbDir = work.path() + QStringLiteral("/db");
    ::setenv("XDG_CONFIG_HOME", (work.path() + QStringLiteral("/config")).toLocal8Bit().constData(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("RTX_REGISTRY_FILE", (work.path() + QStringLiteral("/none.reg")).toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    SetLogEcho(false);
    SetLogFolder(work.path() + QStringLiteral("/log"));

    const bench::PrivateDatabase db(dbDir);
    bench::RunDbScript(QStringLiteral("demo"), dbDir);

    TdmData dm;
    // The fixture's rows need more than the station's rights; what is measured does not.
    if (!dm.DataModuleCreate(db.ServerArgument(), LoadStationConfig(db.AdminConf())))
        throw std::runtime_error("no database connection: " + dm.ConnectFailureReason_.toStdString());
    const auto members = demo::WriteDemoData(dm);
    dm.cnctZVB.Execute(QStringLiteral("DELETE FROM OxletTrainings"), {});
    const demo::DemoMember& vantrel = members.at(0);
    const demo::DemoMember& rez = members.at(1);

    TfrmMainOptions options;
    options.clock = [] { return demo::DemoDay() + 0.6; };
    TfrmMain f(dm, options);
    f.show();
    QCoreApplication::processEvents();
    dm.cnctZVB.Connect();

    CheckIn(f, vantrel.member);
    AddTrainings(dm, vantrel.member, vantrel.programmeId, 1, 1000, 1, 4);
    const double details1000 = Measure(f, [&] { f.btTrainingDetailsClick(); });
    CheckFirstPage(f, "1000 trainings:");

    AddTrainings(dm, vantrel.member, vantrel.programmeId, 1001, 10000, 1, 4);
    const double status = Measure(f, [&] { f.btShowTrStatusClick(); });
    const double statusChart = Measure(f, [&] {
        f.btShowTrStatusClick();
        f.StatusScreen().ShowChart(true);
    });
    const double details = Measure(f, [&] { f.btTrainingDetailsClick(); });
    CheckFirstPage(f, "10 000 trainings:");

    CheckIn(f, rez.member);
    AddTrainings(dm, rez.member, rez.programmeId, 1, 10000, 20, 21);
    const double statusRez = Measure(f, [&] { f.btShowTrStatusClick(); });
    const double detailsRez = Measure(f, [&] { f.btTrainingDetailsClick(); });
    CheckFirstPage(f, "REZ:");

    std::printf("figure status_ms %.1f\n", status);
    std::printf("figure status_ms_rez %.1f\n", statusRez);
    std::printf("figure status_chart_ms %.1f\n", statusChart);
    std::printf("figure details_ms %.1f\n", details);
    std::printf("figure details_ms_rez %.1f\n", detailsRez);
    std::printf("figure details_ms_per_1000_trainings_at_1000 %.2f\n", details1000);
    std::printf("figure details_ms_per_1000_trainings_at_10000 %.2f\n", details / 10.0);
    std::printf("figure details_scale_ratio %.2f\n", details / details1000);
    f.close();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_screens: %s\n", e.what());
        return 1;
    }
}
