// The whole station below the screens, on the demo: the demo database (db/demo rows and the
// training model's demo data, as scripts/demo loads them), tarnwave-sim playing the demo Oxlet
// from simulator/scenarios/demo.json, the real rtxTarnwave32 found through a registry export,
// and the watch engine. A synchronisation links the Oxlet, finds its member from the serial
// number, stores and credits the Oxlet's trainings, writes the programme onto the Oxlet, and
// every later synchronisation stores and credits nothing more.
#include "TavoHarness.h"

#include "data/DataModule.h"
#include "demo/DemoData.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "support/TestDatabase.h"
#include "watch/OxletTargets.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace oxlet;
using namespace oxlet::test;

namespace {

constexpr int32_t kDemoSerial = 7300451;
constexpr int32_t kDemoMember = 1001;

// The station's clock during these runs: the demo day (demo::DemoDay), in the afternoon.
TDateTime StationNow()
{
    return TDateTime::FromDateTime(2026, 12, 14, 14, 24, 0);
}
const QString kStationNowText = QStringLiteral("2026-12-14 14:24:00");

QString SourceDir()
{
    const QString fromEnv = qEnvironmentVariable("OXLET_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(OXLET_SOURCE_DIR_DEFAULT) : fromEnv;
}

QByteArray DemoScenarioText()
{
    QFile file(QDir(SourceDir()).filePath(QStringLiteral("simulator/scenarios/demo.json")));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return file.readAll();
}

// The demo members, their photos and linked Oxlets: the rows scripts/demo loads.
void LoadDemoRows()
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QDir(SourceDir()).filePath(QStringLiteral("scripts/db")), {QStringLiteral("demo"), TestDb().dir});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error("scripts/db demo failed: " + process.readAll().toStdString());
}

// Check-in, as far as this run needs it: the member whose linked Oxlet ("gadgets", Status 0)
// has this serial number; 0 when none is linked, or more than one.
int32_t MemberOfOxlet(TdmData& dm, int32_t serial)
{
    const TResultSet result =
        dm.cnctZVB.Select(QStringLiteral("SELECT ClientID FROM gadgets WHERE SerialNr = ? AND Status = 0"), {serial});
    return result.rows.size() == 1 ? result.rows[0].value(0).toInt() : 0;
}

// The member's visit: personal facts, the current programme and the cardio test it is based on.
std::unique_ptr<MemberSession> LoadMemberSession(TdmData& dm, int32_t member)
{
    auto session = std::make_unique<MemberSession>(&dm);
    session->SetClock(StationNow);
    session->MFPID_ = member;
    const TResultSet client = dm.cnctZVB.Select(
        QStringLiteral("SELECT FirstName, Interjection, LastName, BirthDate, Sex FROM Clients WHERE ID = ?"), {member});
    if (client.rows.size() != 1)
        throw std::runtime_error("member " + std::to_string(member) + " not found");
    const auto& row = client.rows[0];
    QStringList name;
    for (int column : {0, 1, 2})
        if (!row.value(column).toString().isEmpty())
            name << row.value(column).toString();
    session->FullName_ = name.join(QLatin1Char(' '));
    session->BirthDate_ = TDateTime::FromQDate(row.value(3).toDate());
    session->Sex_ = static_cast<uint8_t>(row.value(4).toInt());
    session->CreateMemberObjects();
    if (!session->Train_->ReadFromDB())
        throw std::runtime_error("programme of member " + std::to_string(member) + " not loaded");

    TDbQuery& q = dm.qCardio;
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idcardiotest = :testid")});
    q.ParamByName(QStringLiteral("testid")).SetAsInteger(session->Train_->TestID_);
    q.Open();
    const bool loaded =
        !q.IsEmpty() && session->CardioTest_->ReadFromCardioDB(&q) && session->Vtrel_->ReadFromCardioDB(&q);
    q.Close();
    if (!loaded)
        throw std::runtime_error("cardio test of member " + std::to_string(member) + " not loaded");
    // The coefficients of the member's gender and age, which the heart-rate zones come from.
    session->Vtrel_->MakeHRScores();
    return session;
}

// One training of the scenario, as the Oxlet holds it.
struct ScenarioTraining {
    QString start;
    int week = 0, hrAvg = 0, hrMax = 0, below = 0, in = 0, above = 0, energy = 0;
    std::vector<std::pair<int, int>> activities; // code, points
};

std::vector<ScenarioTraining> TrainingsOf(const QJsonObject& scenario)
{
    std::vector<ScenarioTraining> trainings;
    for (const QJsonValue value : scenario["oxlet"].toObject()["trainings"].toArray()) {
        const QJsonObject t = value.toObject();
        ScenarioTraining s;
        s.start = t["start"].toString();
        s.week = t["week"].toInt();
        s.hrAvg = t["hr_avg"].toInt();
        s.hrMax = t["hr_max"].toInt();
        s.below = t["time_below"].toInt();
        s.in = t["time_in"].toInt();
        s.above = t["time_above"].toInt();
        s.energy = t["energy"].toInt();
        for (const QJsonValue a : t["activities"].toArray())
            s.activities.emplace_back(a.toObject()["code"].toInt(), a.toObject()["points"].toInt());
        trainings.push_back(s);
    }
    return trainings;
}

// The programme counters a download credits.
struct Credits {
    std::array<int64_t, 13> points{}, collected{}, calories{}, timeInZone{}; // by week 1..12
    std::map<int, int64_t> perActivity;                                      // code
    std::map<std::pair<int, int>, int64_t> activityWeek;                     // code, week

    static Credits Of(const TCardioTraindata& t, const std::set<int>& codes)
    {
        Credits c;
        for (int week = 1; week <= 12; ++week) {
            c.points[week] = t.PWPointsAchieved_[week];
            c.collected[week] = t.CollectedFitUnits_[week];
            c.calories[week] = t.Calories_[week];
            c.timeInZone[week] = t.TimeInZone_[week];
            for (int code : codes)
                c.activityWeek[{code, week}] = t.PWActWeekPoints_[code][week];
        }
        for (int code : codes)
            c.perActivity[code] = t.PointsPerPWActivities_[code];
        return c;
    }

    // What storing these trainings adds (a new Oxlet counts energy in kcal: tenths stored).
    Credits Plus(const std::vector<ScenarioTraining>& trainings) const
    {
        Credits c = *this;
        for (const ScenarioTraining& t : trainings) {
            for (const auto& [code, points] : t.activities) {
                c.points[t.week] += points;
                c.collected[t.week] += points;
                c.perActivity[code] += points;
                c.activityWeek[{code, t.week}] += points;
            }
            c.calories[t.week] += t.energy * 10;
            c.timeInZone[t.week] += t.in;
        }
        return c;
    }
};

void ExpectCredits(const Credits& actual, const Credits& expected)
{
    EXPECT_EQ(actual.points, expected.points);
    EXPECT_EQ(actual.collected, expected.collected);
    EXPECT_EQ(actual.calories, expected.calories);
    EXPECT_EQ(actual.timeInZone, expected.timeInZone);
    EXPECT_EQ(actual.perActivity, expected.perActivity);
    EXPECT_EQ(actual.activityWeek, expected.activityWeek);
}

QJsonArray Ints(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

class DemoSyncTest : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        EnsureQtApp();
        LoadDemoRows();
        for (const demo::DemoMember& m : demo::WriteDemoData(*OpenAdminDataModule()))
            if (m.member == kDemoMember)
                demoMember_ = m;
        scenarioText_ = DemoScenarioText();
        scenario_ = QJsonDocument::fromJson(scenarioText_).object();
        trainings_ = TrainingsOf(scenario_);
        for (const ScenarioTraining& t : trainings_)
            for (const auto& activity : t.activities)
                codes_.insert(activity.first);
    }

    // A fresh engine, its receiver initialised, linked to the simulated Oxlet; no member yet.
    static std::unique_ptr<TfrmTavo> LinkOxlet()
    {
        auto tavo = std::make_unique<TfrmTavo>();
        tavo->SetTiming(FastTiming());
        tavo->Clock = StationNow;
        if (!tavo->InitReceiver())
            throw std::runtime_error("receiver not initialised");
        if (!tavo->ConnectTOOxlet())
            throw std::runtime_error("Oxlet not linked");
        return tavo;
    }

    // Links the Oxlet, finds its member and hands the engine the member's session.
    std::unique_ptr<TfrmTavo> CheckIn(std::unique_ptr<MemberSession>& session)
    {
        auto tavo = LinkOxlet();
        EXPECT_EQ(tavo->SN(), kDemoSerial);
        const int32_t member = MemberOfOxlet(dm(), tavo->SN());
        EXPECT_EQ(member, kDemoMember);
        EXPECT_EQ(tavo->MFPID(), member); // the demo Oxlet carries its member's own number
        session = LoadMemberSession(dm(), member);
        tavo->SetSession(session.get());
        return tavo;
    }

    Credits StoredCredits() { return Credits::Of(*LoadMemberSession(dm(), kDemoMember)->Train_, codes_); }

    static int MemberRows()
    {
        return RunRootSql("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = 1001").trimmed().toInt();
    }

    // Rows a synchronisation at the station's clock added.
    static QString RowsStoredNow()
    {
        return RunRootSql(
            "SELECT ClientID, TrainID, TestID, TraindateTime, Week, HRAverage, HRmax, TimeLo, TimeIn, TimeHi, "
            "Calories, Units1, Units2, Units3, Code1, Code2, Code3, EnterType, Oxlet FROM OxletTrainings "
            "WHERE EnteredAt = '"
            + kStationNowText + "' ORDER BY TraindateTime");
    }

    // The rows the scenario's trainings give, in RowsStoredNow's form.
    QString ExpectedRows() const
    {
        QString rows;
        for (const ScenarioTraining& t : trainings_) {
            QStringList columns{QString::number(kDemoMember), QString::number(demoMember_.programmeId),
                                QString::number(demoMember_.testId), t.start};
            for (int v : {t.week, t.hrAvg, t.hrMax, t.below, t.in, t.above, t.energy * 10})
                columns << QString::number(v);
            for (std::size_t k = 0; k < 3; ++k)
                columns << QString::number(k < t.activities.size() ? t.activities[k].second : 0);
            for (std::size_t k = 0; k < 3; ++k)
                columns << QString::number(k < t.activities.size() ? t.activities[k].first : 0);
            columns << QStringLiteral("0") << QString::number(kDemoSerial);
            rows += columns.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return rows;
    }

    static int Duplicates()
    {
        return RunRootSql("SELECT COUNT(*) FROM (SELECT Traindate, TrainTime FROM OxletTrainings WHERE ClientID = 1001 "
                          "GROUP BY Traindate, TrainTime HAVING COUNT(*) > 1) d")
            .trimmed()
            .toInt();
    }

    demo::DemoMember demoMember_;
    QByteArray scenarioText_;
    QJsonObject scenario_;
    std::vector<ScenarioTraining> trainings_;
    std::set<int> codes_;
};

} // namespace

TEST_F(DemoSyncTest, DemoPiecesFit)
{
    // The simulated Oxlet belongs to the demo member's current programme: same member, same
    // programme start, same base test, weeks within the programme.
    const QJsonObject personal = scenario_["oxlet"].toObject()["personal"].toObject();
    EXPECT_EQ(scenario_["oxlet"].toObject()["serial_number"].toInt(), kDemoSerial);
    EXPECT_EQ(personal["member_id"].toInt(), kDemoMember);
    ASSERT_EQ(demoMember_.member, kDemoMember);
    EXPECT_EQ(demoMember_.start, TDateTime::FromDate(2026, 10, 19));
    EXPECT_EQ(personal["start_date"].toString(), QStringLiteral("2026-10-19"));
    const auto session = LoadMemberSession(dm(), MemberOfOxlet(dm(), kDemoSerial));
    EXPECT_EQ(session->MFPID_, kDemoMember);
    EXPECT_EQ(session->Train_->ID_, demoMember_.programmeId);
    EXPECT_EQ(session->Train_->TestID_, demoMember_.testId);
    EXPECT_EQ(session->Train_->cardioTestbase_->TestDate_.DateOnly(), TDateTime::FromDate(2026, 10, 12));
    EXPECT_EQ(personal["test_date"].toString(), QStringLiteral("2026-10-12"));
    EXPECT_EQ(session->BirthDate_, TDateTime::FromDate(1984, 3, 15));
    EXPECT_EQ(personal["birth_date"].toString(), QStringLiteral("1984-03-15"));
    std::set<int> programmeActivities;
    for (int k = 0; k < 3; ++k)
        programmeActivities.insert(session->Train_->PWActivities_[k]);
    EXPECT_EQ(programmeActivities, codes_);

    ASSERT_EQ(trainings_.size(), 12u);
    int total = 0;
    for (const ScenarioTraining& t : trainings_) {
        EXPECT_GE(t.week, 5);
        EXPECT_LE(t.week, 8);
        for (const auto& activity : t.activities)
            total += activity.second;
    }
    EXPECT_EQ(total, 1535);
    // No demo training of the member's history has the start of an Oxlet training.
    EXPECT_EQ(Duplicates(), 0);
    EXPECT_GT(MemberRows(), 0);
    EXPECT_EQ(RowsStoredNow(), QString());

    // Another member's Oxlet, and a serial number linked to nobody.
    EXPECT_EQ(MemberOfOxlet(dm(), 7300454), 1004);
    EXPECT_EQ(MemberOfOxlet(dm(), 7300459), 0);
    RunRootSql("UPDATE gadgets SET Status = 1 WHERE SerialNr = 7300452");
    EXPECT_EQ(MemberOfOxlet(dm(), 7300452), 0); // unlinked Oxlets are not checked in
}

TEST_F(DemoSyncTest, SynchronisationStoresCreditsAndUploadsOnce)
{
    SimulatedOxlet oxlet(scenarioText_.toStdString());
    const int historyRows = MemberRows();
    const Credits before = StoredCredits();

    std::unique_ptr<MemberSession> session;
    auto tavo = CheckIn(session);
    ASSERT_EQ(tavo->TrainingsCount(), 12);
    ASSERT_TRUE(session->Train_->ISVantrelTraining()); // its trainings are credited as collected units

    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_TRUE(tavo->PointsRegistered());
    EXPECT_EQ(tavo->Log().Lines().count(QStringLiteral("Adding training")), 12);
    EXPECT_EQ(RowsStoredNow(), ExpectedRows());
    EXPECT_EQ(MemberRows(), historyRows + 12);
    EXPECT_EQ(Duplicates(), 0);
    const Credits expected = before.Plus(trainings_);
    ExpectCredits(Credits::Of(*session->Train_, codes_), expected);
    ExpectCredits(StoredCredits(), expected);
    // A few totals straight from the scenario: week 5 earned 95 + 40 + 120 + 80 + 45 points.
    EXPECT_EQ(expected.points[5] - before.points[5], 380);
    EXPECT_EQ(expected.perActivity.at(4) - before.perActivity.at(4), 40 + 120 + 130 + 55 + 35 + 125 + 140 + 60);

    // The full upload writes the programme onto the Oxlet.
    const QJsonObject memoryBefore = oxlet.Dump("memory").toObject();
    ASSERT_EQ(memoryBefore["personal"].toObject()["online_id"].toInt(), 0);
    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();
    const QJsonObject personal = memory["personal"].toObject();
    EXPECT_EQ(personal["online_id"].toInt(), demoMember_.programmeId);
    EXPECT_EQ(personal["member_id"].toInt(), kDemoMember);
    EXPECT_EQ(personal["birth_date"].toString(), QStringLiteral("1984-03-15"));
    EXPECT_EQ(personal["start_date"].toString(), QStringLiteral("2026-10-19"));
    EXPECT_EQ(personal["test_date"].toString(), QStringLiteral("2026-10-12"));
    EXPECT_EQ(personal["weight"].toInt(), 64);   // 64.5 kg on the test: a half goes to even
    EXPECT_EQ(personal["iant_hr"].toInt(), 171); // the test's deflection heart rate
    EXPECT_EQ(personal["fitness"].toInt(), 52);  // cardio score 5.2
    // VO2 at the deflection point (2.98 x 12 km/h + 4.25) x 64.5 kg = 2580.6 ml/min; 90% of the
    // deflection speed lies at 63 + 9 x 10.8 = 160 bpm on the test's regression line.
    EXPECT_EQ(personal["factor"].toInt(), 1452);

    const QJsonArray activities = memory["activities_new"].toArray();
    ASSERT_EQ(activities.size(), 3);
    // Points per six minutes: the programme's unit values 1.5, 1.4 and 1.5 per ten minutes.
    const int codes[] = {1, 4, 14};
    const int points[] = {9, 8, 9};
    for (int slot = 0; slot < 3; ++slot) {
        const QJsonObject entry = activities[slot].toObject();
        SCOPED_TRACE(slot);
        EXPECT_EQ(entry["code"].toInt(), codes[slot]);
        EXPECT_EQ(entry["points"].toInt(), points[slot]);
        EXPECT_EQ(entry["period"].toInt(), 360);
        EXPECT_EQ(entry["factor"].toInt(), 1452);
        uint8_t lo = 0, hi = 0;
        ASSERT_TRUE(session->Train_->Vtrelbase_->GetHRZoneForActivity(codes[slot], lo, hi));
        EXPECT_GT(lo, 90);
        EXPECT_GT(hi, lo);
        EXPECT_EQ(entry["lower"].toArray(), Ints({lo, lo, lo, lo}));
        EXPECT_EQ(entry["upper"].toArray(), Ints({hi, hi, hi, hi}));
    }
    const QJsonArray targets = memory["targets"].toArray();
    ASSERT_EQ(targets.size(), 12);
    EXPECT_EQ(targets[0].toArray(), Ints({21, 24, 15, 0})); // 60 units over three sessions: 35%, 40%, the rest
    for (int week = 1; week <= 12; ++week) {
        const watch::WeekTargets t = watch::SplitStandardWeek(session->Train_->FITTUnits_[week], 3);
        EXPECT_EQ(targets[week - 1].toArray(), Ints({t[0], t[1], t[2], t[3]})) << "week " << week;
    }
    EXPECT_EQ(session->Train_->FITTUnits_[12], 60 + 5 * 11);

    // A second synchronisation on a new engine: the Oxlet still holds the twelve trainings.
    tavo.reset();
    session.reset();
    tavo = CheckIn(session);
    ASSERT_EQ(tavo->TrainingsCount(), 12);
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->PointsRegistered());
    EXPECT_EQ(tavo->Log().Lines().count(QStringLiteral("Adding training")), 0);
    EXPECT_FALSE(tavo->Log().Contains(QStringLiteral("Erasing trainings")));
    EXPECT_EQ(MemberRows(), historyRows + 12);
    EXPECT_EQ(RowsStoredNow(), ExpectedRows());
    ExpectCredits(StoredCredits(), expected);
}

TEST_F(DemoSyncTest, LinkLostMidDownloadStoresNothingAndTheRetryStoresEveryTrainingOnce)
{
    SimulatedOxlet oxlet(scenarioText_.toStdString());
    const int historyRows = MemberRows();
    const Credits before = StoredCredits();

    std::unique_ptr<MemberSession> session;
    auto tavo = CheckIn(session);
    ASSERT_EQ(tavo->TrainingsCount(), 12);
    // Twelve records of 36 bytes come in nine chunks; the link goes after the third.
    oxlet.Command("lose-link-after 3");
    EXPECT_FALSE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->PointsRegistered());
    EXPECT_EQ(MemberRows(), historyRows);
    EXPECT_EQ(RowsStoredNow(), QString());
    ExpectCredits(Credits::Of(*session->Train_, codes_), before);
    ExpectCredits(StoredCredits(), before);

    // The member tries again: the Oxlet is found anew and its trainings read once more.
    ASSERT_TRUE(tavo->StopSearching());
    ASSERT_TRUE(tavo->ConnectTOOxlet());
    ASSERT_EQ(tavo->TrainingsCount(), 12);
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_TRUE(tavo->PointsRegistered());
    EXPECT_EQ(RowsStoredNow(), ExpectedRows());
    EXPECT_EQ(MemberRows(), historyRows + 12);
    EXPECT_EQ(Duplicates(), 0);
    ExpectCredits(StoredCredits(), before.Plus(trainings_));
}
