// The member's check-in by the Oxlet's serial number and by member number, against the linked
// devices of "gadgets", the demo members and the simulated demo Oxlet (serial 7300451, which
// carries member 1001 and twelve trainings).
#include "StationFixture.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace oxlet;
using namespace oxlet::test;

namespace {

constexpr int kDemoSerial = 7300451;

class CheckInTest : public StationWindowTest {
protected:
    // The window started with the simulated receiver, and the Oxlet linked by the engine.
    TfrmMain& LinkedWindow(const std::string& scenario = DemoScenario())
    {
        StartSimulator(scenario);
        TfrmMain& f = OpenWindow();
        EXPECT_TRUE(f.Tavo().ConnectTOOxlet());
        EXPECT_EQ(f.Tavo().SN(), kDemoSerial);
        EXPECT_EQ(f.Tavo().MFPID(), 1001);
        return f;
    }
    // Replaces the links of the demo Oxlet by these rows (idgadgets, ClientID, LinkType).
    static void LinkDemoOxlet(std::initializer_list<std::array<int, 3>> rows)
    {
        QString sql = QStringLiteral("DELETE FROM gadgets WHERE SerialNr = %1;").arg(kDemoSerial);
        for (const auto& r : rows)
            sql += QStringLiteral("INSERT INTO gadgets (idgadgets, ClientID, SerialNr, Status, LinkType) "
                                  "VALUES (%1, %2, %3, 0, %4);")
                       .arg(r[0])
                       .arg(r[1])
                       .arg(kDemoSerial)
                       .arg(r[2]);
        RunRootSql(sql);
    }
    int OxletTrainings() { return Sim().Dump("trainings").toArray().size(); }
    int OxletMember() { return Sim().Dump("memory").toObject()["personal"].toObject()["member_id"].toInt(); }
    QString CheckinText() { return Control<QLabel>("LbCheckin")->text(); }
};

TEST_F(CheckInTest, TheOxletChecksInItsMemberAndStoresItsVersions)
{
    // The device row holds a belt already; the demo Oxlet has none paired, so it stays.
    RunRootSql("UPDATE gadgets SET beltSerialNr = 4242, hardwareVersion = NULL, SoftwareVersion = NULL "
               "WHERE idgadgets = 1001");
    TfrmMain& f = LinkedWindow();
    ASSERT_TRUE(f.CheckInByOxlet());
    EXPECT_FALSE(f.CurrentVisit().LoggingIn());
    EXPECT_EQ(f.Member().MFPID_, 1001);
    EXPECT_FALSE(f.Member().FullName_.isEmpty());
    EXPECT_EQ(CheckinText(), FormatText(Text(884), f.Member().FullName_));
    ASSERT_NE(f.Member().Train_, nullptr);
    EXPECT_GT(f.Member().Train_->ID_, 0);
    EXPECT_TRUE(f.Member().Train_->ISVantrelTraining());
    EXPECT_GT(f.Member().Vtrel_->DeflSpeed(), 0.0L);
    // The demo Oxlet: hardware 3.1, software 2.9.
    EXPECT_EQ(RunRootSql("SELECT hardwareVersion, SoftwareVersion FROM gadgets WHERE idgadgets = 1001").trimmed(),
              QStringLiteral("3.1\t2.9"));
    EXPECT_EQ(RunRootSql("SELECT beltSerialNr FROM gadgets WHERE idgadgets = 1001").trimmed(), QStringLiteral("4242"));
    // The photo of the demo member is shown.
    EXPECT_TRUE(Control<QLabel>("imPhoto")->isVisibleTo(f.StatusScreen().Page()));
    f.ShowPage(f.Checkin().Page());
    Grab(QStringLiteral("tsCheckin-greeting-nl"));
}

TEST_F(CheckInTest, ABeltPairedWithTheOxletIsStoredWithTheDevice)
{
    RunRootSql("UPDATE gadgets SET beltSerialNr = 4242 WHERE idgadgets = 1001");
    auto scenario = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
    auto oxlet = scenario["oxlet"].toObject();
    auto personal = oxlet["personal"].toObject();
    personal["belt_id"] = 81234;
    oxlet["personal"] = personal;
    scenario["oxlet"] = oxlet;
    TfrmMain& f = LinkedWindow(QJsonDocument(scenario).toJson().toStdString());
    ASSERT_TRUE(f.CheckInByOxlet());
    EXPECT_EQ(RunRootSql("SELECT beltSerialNr FROM gadgets WHERE idgadgets = 1001").trimmed(), QStringLiteral("81234"));
}

TEST_F(CheckInTest, OfTwoLinkedRowsTheOneOfTheOxletsMemberIsTaken)
{
    LinkDemoOxlet({{{5001, 1002, 0}}, {{5002, 1001, 0}}});
    TfrmMain& f = LinkedWindow();
    ASSERT_TRUE(f.CheckInByOxlet());
    EXPECT_EQ(f.Member().MFPID_, 1001);
    EXPECT_FALSE(RunRootSql("SELECT hardwareVersion FROM gadgets WHERE idgadgets = 5002").trimmed().isEmpty());
    EXPECT_EQ(RunRootSql("SELECT hardwareVersion FROM gadgets WHERE idgadgets = 5001").trimmed(),
              QStringLiteral("NULL"));
}

TEST_F(CheckInTest, AnOxletLinkedToAnotherMemberFollowsItsLinkType)
{
    const struct {
        int linkType;
        bool checkedIn;
        bool relinked;
    } cases[] = {
        {0, false, false}, // must carry the linked member's number: refused
        {1, true, true},   // the link decides; the synchronisation re-initialises the Oxlet
        {2, true, false},  // the link decides, the Oxlet is left as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.linkType);
        LinkDemoOxlet({{{5001, 1002, c.linkType}}});
        TfrmMain& f = LinkedWindow();
        const int trainingsBefore = OxletTrainings();
        ASSERT_GT(trainingsBefore, 0);
        EXPECT_EQ(f.CheckInByOxlet(), c.checkedIn);
        if (c.checkedIn) {
            EXPECT_EQ(f.Member().MFPID_, 1002);
            EXPECT_EQ(f.Tavo().MFPID(), 1002);
        } else {
            // Registered to member 1002, the Oxlet carries 1001: not the wearer's to use.
            EXPECT_EQ(CheckinText(), Text(1744));
        }
        EXPECT_EQ(f.Tavo().Relinked(), c.relinked);
        // The check-in itself writes and erases nothing: the trainings are not stored yet.
        EXPECT_EQ(OxletMember(), 1001);
        EXPECT_EQ(OxletTrainings(), trainingsBefore);
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(CheckInTest, AReLinkedOxletsTrainingsAreStoredAsThePreviousWearersBeforeItIsRewrittenAndErased)
{
    LinkDemoOxlet({{{5001, 1002, 1}}});
    const auto sql = [](const QString& query) { return RunRootSql(query).simplified(); };
    const auto rows = [&](int member) {
        return sql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1").arg(member)).toInt();
    };
    const auto programmes = [&] {
        return sql("SELECT ClientID, HEX(FITUnits) FROM CardioTrainings WHERE ClientID IN (1001, 1002) "
                   "ORDER BY ClientID");
    };
    const int rows1001 = rows(1001);
    const int rows1002 = rows(1002);
    const QString programmesBefore = programmes();
    const int lastRow = sql("SELECT MAX(idOxletTrainings) FROM OxletTrainings").toInt();
    StartSimulator();
    TfrmMain& f = OpenWindow();
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.Member().MFPID_, 1002);
    // Member 1001 recorded them: they are hers, kept outside every programme and its credit, and
    // nothing of them reaches member 1002.
    EXPECT_EQ(rows(1001), rows1001 + 12);
    EXPECT_EQ(rows(1002), rows1002);
    EXPECT_EQ(sql(QStringLiteral("SELECT DISTINCT ClientID, TrainID, TestID, Week FROM OxletTrainings "
                                 "WHERE idOxletTrainings > %1")
                      .arg(lastRow)),
              QStringLiteral("1001 0 0 0"));
    EXPECT_EQ(programmes(), programmesBefore);
    EXPECT_EQ(Control<QLabel>("lbAfter1")->text(), Text(888));
    EXPECT_EQ(Control<QLabel>("lbAfter4")->text(), Text(903));
    EXPECT_EQ(OxletMember(), 1002);
    EXPECT_EQ(Sim().Dump("memory").toObject()["personal"].toObject()["start_date"].toString(),
              QStringLiteral("2026-11-02"));
    EXPECT_EQ(OxletTrainings(), 0);
}

TEST_F(CheckInTest, UnknownOxletsAndMembersAreRefusedWith863)
{
    const struct {
        const char* what;
        const char* sql;
    } cases[] = {
        {"not linked", "DELETE FROM gadgets WHERE SerialNr = 7300451"},
        {"only an unlinked row", "UPDATE gadgets SET Status = 1 WHERE SerialNr = 7300451"},
        {"member missing", "UPDATE gadgets SET ClientID = 9999, LinkType = 2 WHERE SerialNr = 7300451"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinkDemoOxlet({{{1001, 1001, 0}}});
        RunRootSql(QString::fromLatin1(c.sql));
        TfrmMain& f = LinkedWindow();
        EXPECT_FALSE(f.CheckInByOxlet());
        EXPECT_FALSE(f.CurrentVisit().LoggingIn());
        EXPECT_EQ(CheckinText(), Text(863));
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(CheckInTest, AMemberWithoutProgrammeIsToldSoAndTheSearchStops)
{
    RunRootSql("DELETE FROM CardioTrainings WHERE ClientID = 1001");
    TfrmMain& f = LinkedWindow();
    EXPECT_FALSE(f.CheckInByOxlet());
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_EQ(CheckinText(), FormatText(Text(871), f.Member().FullName_));
    EXPECT_FALSE(f.Tavo().FoundOnce());
}

TEST_F(CheckInTest, PhotosShowOnlyForAReadablePicture)
{
    const struct {
        const char* what;
        const char* sql;
        bool shown;
    } cases[] = {
        {"demo photo", "SELECT 1", true},
        {"no photo row", "DELETE FROM Photos WHERE ClientID = 1001", false},
        {"empty image", "INSERT INTO Photos (ClientID, Image) VALUES (1001, NULL)", false},
        {"corrupt image", "UPDATE Photos SET Image = X'89504E470D0A1A0A00000000DEADBEEF' WHERE ClientID = 1001", false},
    };
    StartSimulator();
    TfrmMain& f = OpenWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunRootSql(QString::fromLatin1(c.sql));
        ASSERT_TRUE(f.LoadMemberByID(1001));
        EXPECT_EQ(Control<QLabel>("imPhoto")->isVisibleTo(f.StatusScreen().Page()), c.shown);
        EXPECT_EQ(Control<QLabel>("imPhoto1")->isVisibleTo(f.AfterLogin().Page()), c.shown);
    }
    QFile log(CurrentLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("photo of member 1001 is not a picture"));
}

TEST_F(CheckInTest, LoadMemberByNumber)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    EXPECT_FALSE(f.LoadMemberByID(424242));
    EXPECT_EQ(CheckinText(), Text(863));
    ASSERT_TRUE(f.LoadMemberByID(1002));
    EXPECT_EQ(f.Member().MFPID_, 1002);
    EXPECT_TRUE(f.Member().Train_->ISTMVTraining());
    EXPECT_EQ(CheckinText(), FormatText(Text(884), f.Member().FullName_));
}

TEST(MemberFullNameTest, ParticleSitsBetweenNamesWithSingleBlanks)
{
    const struct {
        const char* first;
        const char* particle;
        const char* last;
        const char* full;
    } cases[] = {
        {"Anna", "", "Jansen", "Anna Jansen"},
        {"Anna", "van", "Dijk", "Anna van Dijk"},
        {"Anna", "  de", "Vries", "Anna de Vries"},
        {"Anna", "van der", "Berg", "Anna van der Berg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemberFullName(c.first, c.particle, c.last), QLatin1String(c.full));
}

} // namespace
