// The training ledger against the private server, without the radio and the window: each kind
// of write undone whole when the connection dies inside its transaction, and a download that
// meets trainings already stored.
#include "demo/DemoData.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "model/TrainingLedger.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace oxlet {
namespace {

using namespace oxlet::test;

constexpr int32_t kVantrelMember = 1001; // a demo member whose programme takes hand entries

class TrainingLedgerTest : public StationDatabaseTest {
public:
    // Public for the table of cases, whose steps get the fixture passed in.
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        for (const demo::DemoMember& m : demo::WriteDemoData(*OpenAdminDataModule()))
            if (m.member == kVantrelMember)
                member_ = m;
        ASSERT_EQ(member_.member, kVantrelMember);
        ASSERT_EQ(member_.kind, demo::ProgrammeKind::Vantrel);
        session_ = std::make_unique<MemberSession>(&dm());
        session_->SetClock([] { return demo::DemoDay() + 0.4; });
        session_->MFPID_ = kVantrelMember;
        session_->CreateMemberObjects();
        ASSERT_TRUE(session_->Train_->ReadFromDB());
        ASSERT_EQ(session_->Train_->ID_, member_.programmeId);
    }

    TrainingLedger& Ledger() { return session_->Ledger(); }
    TCardioTraindata& Programme() { return *session_->Train_; }

    // The member's rows and the programme's stored counters, as the server holds them.
    QString Stored()
    {
        return RunRootSql(QStringLiteral("SELECT COUNT(*), IFNULL(SUM(Units1 + Units2 + Units3), 0) FROM "
                                         "OxletTrainings WHERE ClientID = %1")
                              .arg(kVantrelMember))
               + RunRootSql(QStringLiteral("SELECT MD5(FITUnits) FROM CardioTrainings WHERE IDcardioTrainings = %1")
                                .arg(member_.programmeId));
    }

    // Week 2 of the programme, its second day, at 18:33:00 (the demo's trainings start on the
    // hour and the half hour).
    TDateTime Day() const { return member_.start.DateOnly() + 8.0; }
    static TDateTime Time() { return TDateTime::FromDateTime(1899, 12, 30, 18, 33, 0); }

    HandEntry Entry() const
    {
        HandEntry e;
        e.week = 2;
        e.date = Day();
        e.time = Time();
        e.codes = {5, 0, 0};
        e.points = {120, 0, 0};
        e.enteredAt = demo::DemoDay();
        return e;
    }

    DownloadedTraining Download(int minute) const
    {
        DownloadedTraining t;
        t.number = 1;
        t.week = 2;
        t.date = Day();
        t.hour = 18;
        t.minute = minute;
        t.time = TDateTime::FromDateTime(1899, 12, 30, t.hour, t.minute, 0);
        t.energyTenths = 3500;
        t.timeIn = 1800;
        t.units = {80, 0, 0};
        t.codes = {5, 0, 0};
        return t;
    }

    DownloadSource Source() const
    {
        DownloadSource s;
        s.owner = kVantrelMember;
        s.oxlet = 7300451;
        s.enteredAt = demo::DemoDay();
        return s;
    }

    void KillTheConnection() { RunRootSql(QStringLiteral("KILL %1").arg(dm().cnctZVB.ConnectionId())); }

    demo::DemoMember member_;
    std::unique_ptr<MemberSession> session_;
};

TEST_F(TrainingLedgerTest, AConnectionKilledInsideAnyWriteLeavesDatabaseAndMemoryAsBefore)
{
    const struct {
        const char* what;
        std::function<void(TrainingLedgerTest&)> prepare;
        std::function<void(TrainingLedgerTest&)> write;
    } cases[] = {
        {"a download", [](TrainingLedgerTest&) {},
         [](TrainingLedgerTest& t) { t.Ledger().StoreDownload({t.Download(41)}, t.Source(), nullptr); }},
        {"a hand entry", [](TrainingLedgerTest&) {},
         [](TrainingLedgerTest& t) { t.Ledger().StoreHandEntry(t.Entry()); }},
        {"the deletion of a hand entry",
         [](TrainingLedgerTest& t) { ASSERT_TRUE(t.Ledger().StoreHandEntry(t.Entry())); },
         [](TrainingLedgerTest& t) {
             const int32_t row =
                 RunRootSql(QStringLiteral("SELECT MAX(idOxletTrainings) FROM OxletTrainings WHERE EnterType = 2"))
                     .trimmed()
                     .toInt();
             t.Ledger().DeleteHandEntry(row);
         }},
        // A credit made in memory and not saved yet stays in memory, and does not reach the row.
        {"a programme save", [](TrainingLedgerTest& t) { TrainingLedger::CreditHandEntry(t.Programme(), 5, 2, 70); },
         [](TrainingLedgerTest& t) {
             if (!t.Ledger().SaveProgramme())
                 throw std::runtime_error("not saved");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        const QString stored = Stored();
        const TCardioTraindata::Counters inMemory = TCardioTraindata::Counters::Of(Programme());
        bool killed = false;
        Ledger().BeforeProgrammeSave = [&] {
            KillTheConnection();
            killed = true;
        };
        EXPECT_ANY_THROW(c.write(*this));
        Ledger().BeforeProgrammeSave = nullptr;
        EXPECT_TRUE(killed);
        EXPECT_EQ(Stored(), stored);
        EXPECT_TRUE(TCardioTraindata::Counters::Of(Programme()) == inMemory);

        // The same write goes through on the next try, once.
        c.write(*this);
        EXPECT_NE(Stored(), stored);
    }
}

TEST_F(TrainingLedgerTest, ADownloadStoresAndCreditsOnlyStartsNotStoredYet)
{
    // A hand entry at 18:33 is a training of that start already.
    ASSERT_TRUE(Ledger().StoreHandEntry(Entry()));
    const int32_t before = Programme().PWPointsAchieved_[2];

    const DownloadOutcome first = Ledger().StoreDownload({Download(33), Download(47)}, Source(), nullptr);
    EXPECT_TRUE(first.stored);
    EXPECT_TRUE(first.committed);
    EXPECT_EQ(first.storedTrainings, 1);
    EXPECT_EQ(first.creditedPoints, 80);
    EXPECT_TRUE(first.pointsRegistered);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], before + 80);
    const QString stored = Stored();

    // The same download again adds no row and no point, in memory or on the server.
    const DownloadOutcome again = Ledger().StoreDownload({Download(33), Download(47)}, Source(), nullptr);
    EXPECT_TRUE(again.stored);
    EXPECT_EQ(again.storedTrainings, 0);
    EXPECT_EQ(again.creditedPoints, 0);
    EXPECT_FALSE(again.pointsRegistered);
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], before + 80);
    EXPECT_TRUE(Ledger().IsDuplicateTraining(Day(), TDateTime::FromDateTime(1899, 12, 30, 18, 47, 0)));
}

} // namespace
} // namespace oxlet
