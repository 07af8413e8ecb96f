// The ledger on a Galera cluster (scripts/cluster; scripts/test starts one and names its folder in
// OXLET_TEST_CLUSTER): stations on two nodes writing for the same member at the same time. A row
// lock taken on one node does not hold on another, so these are what the unique key, the
// programme row's change counter and the retried transaction are there for. Skipped without a
// cluster.
#include "demo/DemoData.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "model/TrainingLedger.h"
#include "support/ChildProcess.h"
#include "support/TestDatabase.h"

#include "data/DataModule.h"
#include "data/DbConnection.h"
#include "data/StationConfig.h"
#include "data/TransactionRetry.h"

#include <QDir>
#include <QFile>
#include <QTime>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <vector>

namespace oxlet {
namespace {

using namespace oxlet::test;

constexpr int32_t kMember = 1001; // a demo member with a Vantrel programme

struct Node {
    QString socket;
    int port = 0;
};

class ClusterLedgerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = qEnvironmentVariable("OXLET_TEST_CLUSTER");
        if (dir_.isEmpty())
            GTEST_SKIP() << "no Galera cluster: OXLET_TEST_CLUSTER is not set (scripts/test starts one)";
        QFile env(QDir(dir_).filePath(QStringLiteral("conn.env")));
        ASSERT_TRUE(env.open(QIODevice::ReadOnly)) << "cannot read " << env.fileName().toStdString();
        std::map<QString, QString> values;
        for (const QByteArray& line : env.readAll().split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0)
                values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
        }
        for (int k = 1; values.count(QStringLiteral("node%1_port").arg(k)) != 0; ++k)
            nodes_.push_back(
                {values[QStringLiteral("node%1_socket").arg(k)], values[QStringLiteral("node%1_port").arg(k)].toInt()});
        ASSERT_GE(nodes_.size(), 2u) << "the cluster has fewer than two nodes";

        const ChildResult reset = RunChild(QDir(TestSourceDir()).filePath(QStringLiteral("scripts/cluster")),
                                           {QStringLiteral("reset"), dir_}, {}, true, 120000);
        ASSERT_TRUE(reset.finished && reset.exitCode == 0) << reset.output.toStdString();

        qputenv("XDG_CONFIG_HOME", TestScratchFolder().toLocal8Bit());
        TStationConfig config = LoadStationConfig(QDir(dir_).filePath(QStringLiteral("station.conf")));
        ASSERT_TRUE(config.fileFound);
        config.logFolder = QDir(TestScratchFolder()).filePath(QStringLiteral("log"));
        for (std::size_t k = 0; k < 2; ++k) {
            stations_[k] = std::make_unique<TdmData>();
            ASSERT_TRUE(stations_[k]->DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(nodes_[k].port), config))
                << stations_[k]->ConnectFailureReason_.toStdString();
            ASSERT_EQ(stations_[k]->cnctZVB.NodeState(), QStringLiteral("Synced, Primary"));
        }
        {
            // The demo members and programmes go in as the administration: a station may not write them.
            TStationConfig adminConfig = LoadStationConfig(QDir(dir_).filePath(QStringLiteral("admin.conf")));
            ASSERT_TRUE(adminConfig.fileFound);
            adminConfig.logFolder = config.logFolder;
            TdmData admin;
            ASSERT_TRUE(admin.DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(nodes_[0].port), adminConfig))
                << admin.ConnectFailureReason_.toStdString();
            for (const demo::DemoMember& m : demo::WriteDemoData(admin))
                if (m.member == kMember)
                    member_ = m;
        }
        ASSERT_EQ(member_.member, kMember);
        for (std::size_t k = 0; k < 2; ++k) {
            sessions_[k] = std::make_unique<MemberSession>(stations_[k].get());
            sessions_[k]->SetClock([] { return demo::DemoDay() + 0.4; });
            sessions_[k]->MFPID_ = kMember;
            sessions_[k]->CreateMemberObjects();
            // Read causally: the second node has the demo rows the first one committed.
            ASSERT_TRUE(sessions_[k]->Train_->ReadFromDB());
            ASSERT_EQ(sessions_[k]->Train_->ID_, member_.programmeId);
        }
    }

    void TearDown() override
    {
        RetryPolicy().beforeRetry = nullptr;
        for (auto& s : sessions_)
            s.reset();
        for (auto& s : stations_)
            s.reset();
    }

    // SQL as root on node k (0-based), waiting for the cluster's earlier commits first.
    QString OnNode(std::size_t k, const QString& sql)
    {
        const ChildResult run =
            RunChild(QStringLiteral("mariadb"),
                     {QStringLiteral("--no-defaults"), QStringLiteral("-S"), nodes_[k].socket, QStringLiteral("-u"),
                      QStringLiteral("root"), QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("zvb")},
                     (QStringLiteral("SET SESSION wsrep_sync_wait = 1; ") + sql).toUtf8() + "\n", false, 60000);
        if (!run.finished || run.exitCode != 0)
            throw std::runtime_error("node SQL failed: " + run.errors.toStdString());
        return QString::fromUtf8(run.output).trimmed();
    }

    TrainingLedger& Ledger(std::size_t k) { return sessions_[k]->Ledger(); }
    TCardioTraindata& Programme(std::size_t k) { return *sessions_[k]->Train_; }

    TDateTime Day() const { return member_.start.DateOnly() + 8.0; }

    // A training of week 2 on Day() at 17:minute; points 0 credit nothing.
    DownloadedTraining Training(int minute, int32_t points) const
    {
        DownloadedTraining t;
        t.number = minute;
        t.week = 2;
        t.date = Day();
        t.hour = 17;
        t.minute = minute;
        t.time = TDateTime::FromDateTime(1899, 12, 30, t.hour, t.minute, 0);
        t.units = {points, 0, 0};
        t.codes = {points != 0 ? 5 : 0, 0, 0};
        return t;
    }

    DownloadSource Source() const
    {
        DownloadSource s;
        s.owner = kMember;
        s.oxlet = 7300451;
        s.enteredAt = demo::DemoDay();
        return s;
    }

    QString OxletRowsOnDay(std::size_t node)
    {
        return OnNode(node,
                      QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 0 "
                                     "AND Traindate = '%2' AND TrainTime >= '17:00:00' AND TrainTime < '18:00:00'")
                          .arg(kMember)
                          .arg(Day().ToQDate().toString(Qt::ISODate)));
    }

    QString dir_;
    std::vector<Node> nodes_;
    std::unique_ptr<TdmData> stations_[2];
    std::unique_ptr<MemberSession> sessions_[2];
    demo::DemoMember member_;
};

TEST_F(ClusterLedgerTest, TwoStationsOnTwoNodesStoringTheSameZeroPointTrainingsStoreEachOnce)
{
    const std::vector<DownloadedTraining> trainings{Training(10, 0), Training(20, 0)};
    std::vector<int> codes;
    RetryPolicy().beforeRetry = [&](int, int code) { codes.push_back(code); };
    // The second station stores the same download on its node while the first one's transaction
    // is open, ready to commit.
    DownloadOutcome second;
    int commits = 0;
    Ledger(0).BeforeCommit = [&] {
        if (++commits == 1)
            second = Ledger(1).StoreDownload(trainings, Source(), nullptr);
    };
    const DownloadOutcome first = Ledger(0).StoreDownload(trainings, Source(), nullptr);
    Ledger(0).BeforeCommit = nullptr;

    EXPECT_EQ(second.storedTrainings, 2);
    // The first station's commit met the second's on certification, and its second run found
    // both trainings stored.
    EXPECT_EQ(codes, std::vector<int>{1213});
    EXPECT_EQ(commits, 2);
    EXPECT_TRUE(first.stored);
    EXPECT_EQ(first.storedTrainings, 0);
    for (std::size_t node = 0; node < nodes_.size(); ++node) {
        SCOPED_TRACE(node);
        EXPECT_EQ(OxletRowsOnDay(node), QStringLiteral("2"));
    }
}

TEST_F(ClusterLedgerTest, AConflictOnTheProgrammeRowWithAnotherNodeIsRetriedAndBothCreditsCount)
{
    std::vector<int> codes;
    RetryPolicy().beforeRetry = [&](int, int code) { codes.push_back(code); };
    const int32_t collected = Programme(0).CollectedFitUnits_[2];
    const int32_t oxletPoints = Programme(0).PWPointsAchieved_[2];
    // While the first station's download is ready to commit, a hand entry of the same member is
    // saved on the other node.
    int commits = 0;
    Ledger(0).BeforeCommit = [&] {
        if (++commits > 1)
            return;
        HandEntry entry;
        entry.week = 2;
        entry.date = Day();
        entry.time = TDateTime::FromDateTime(1899, 12, 30, 17, 45, 0);
        entry.codes = {5, 0, 0};
        entry.points = {70, 0, 0};
        entry.enteredAt = demo::DemoDay();
        ASSERT_TRUE(Ledger(1).StoreHandEntry(entry));
    };
    const DownloadOutcome outcome = Ledger(0).StoreDownload({Training(30, 80)}, Source(), nullptr);
    Ledger(0).BeforeCommit = nullptr;

    EXPECT_EQ(codes, std::vector<int>{1213});
    EXPECT_EQ(commits, 2);
    EXPECT_EQ(outcome.storedTrainings, 1);
    EXPECT_EQ(outcome.creditedPoints, 80);
    // Both writes count in the programme, read on either node: the download's 80 points in the
    // Oxlet's week total, both in the week's collected total.
    for (std::size_t node = 0; node < 2; ++node) {
        SCOPED_TRACE(node);
        ASSERT_TRUE(Programme(node).ReadFromDB());
        EXPECT_EQ(Programme(node).PWPointsAchieved_[2], oxletPoints + 80);
        EXPECT_EQ(Programme(node).CollectedFitUnits_[2], collected + 150);
    }
    // The download's row and the hand entry's, once each.
    EXPECT_EQ(OxletRowsOnDay(1), QStringLiteral("1"));
    EXPECT_EQ(OnNode(1, QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 2 AND "
                                       "Traindate = '%2' AND TrainTime = '17:45:00'")
                            .arg(kMember)
                            .arg(Day().ToQDate().toString(Qt::ISODate))),
              QStringLiteral("1"));
}

TEST_F(ClusterLedgerTest, ANodeThatIsNotSyncedIsSkippedForTheNextOneOfTheList)
{
    OnNode(0, QStringLiteral("SET GLOBAL wsrep_desync = ON"));
    TDbConnection c(QStringLiteral("list"));
    c.SetServers({{QStringLiteral("127.0.0.1"), nodes_[0].port}, {QStringLiteral("127.0.0.1"), nodes_[1].port}});
    c.SetUsername(stations_[0]->cnctZVB.Username());
    c.SetPassword(LoadStationConfig(QDir(dir_).filePath(QStringLiteral("station.conf"))).localPassword.value_or(""));
    std::string failure;
    try {
        c.Connect();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    OnNode(0, QStringLiteral("SET GLOBAL wsrep_desync = OFF"));
    EXPECT_EQ(failure, std::string());
    EXPECT_EQ(c.ConnectAttempts(), 2);
    EXPECT_EQ(c.CurrentNode().port, nodes_[1].port);
    EXPECT_EQ(c.NodeState(), QStringLiteral("Synced, Primary"));
    EXPECT_EQ(c.Select(QStringLiteral("SELECT @@SESSION.wsrep_sync_wait")).rows.front().value(0).toInt(), 1);
}

} // namespace
} // namespace oxlet
