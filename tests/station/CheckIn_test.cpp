// The member's check-in by the Oxlet's serial number and by member number, against the linked
// devices of "gadgets", the demo members and the simulated demo Oxlet (serial 7300451, which
// carries member 1001 and twelve trainings).
#include "StationFixture.h"

#include "data/DataModule.h"
#include "data/DbConnection.h"
#include "data/StationConfig.h"
#include "data/TransactionRetry.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"

#include <QImage>
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Each test first shapes the database rows with root SQL, then starts the simulator, opens the
// window and runs a check-in, either through the linked Oxlet or by member number. The outcome is
// read in up to three places: the window's member, visit and labels, the rows in the database, and
// the simulator's dump of what the device itself holds. The rows have to be in place before the
// check-in reads them. Tests that loop over cases with a linked Oxlet close the window and stop
// the simulator after each case, so that the next one links afresh. The name formatting at the end
// needs none of this.
constexpr int kDemoSerial = 7300451;

// The helpers keep the two sides of a check-in apart: LinkDemoOxlet sets what the database says
// about the Oxlet, while OxletMember and OxletTrainings read what the device carries. A test can
// so tell a changed link from a write to the device.
class CheckInTest : public StationWindowTest {
protected:
    // The window started with the simulated receiver, and the Oxlet linked by the engine.
    TfrmMain& LinkedWindow(const std::string& scenario = DemoScenario())
    {
        StartSimulator(scenario);
        TfrmMain& f = OpenWindow();
        // EXPECT rather than ASSERT, because the fatal googletest macros return without a value
        // and cannot stand in a function that returns a reference.
        EXPECT_TRUE(f.Tavo().ConnectTOOxlet());
        EXPECT_EQ(f.Tavo().SN(), kDemoSerial);
        // This is the number on the device, whatever gadgets says: it is 1001 here even when the
        // row links member 1002. A check-in over link type 1 or 2 changes it afterwards.
        EXPECT_EQ(f.Tavo().MFPID(), 1001);
        return f;
    }
    // Replaces the links of the demo Oxlet by these rows (idgadgets, ClientID, LinkType).
    static void LinkDemoOxlet(std::initializer_list<std::array<int, 3>> rows)
    {
        // The old rows go first, so repeated calls in a loop do not pile up links or meet an
        // idgadgets already in use. The row {5001, 1002, 1} becomes device row 5001 of member 1002
        // with link type 1; Status is fixed at 0, a linked row.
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
    // A missing key at any level ends as 0 here, since Qt's JSON conversions fall back to an empty
    // object or zero.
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
    // Fatal, because the next lines dereference Train_.
    ASSERT_NE(f.Member().Train_, nullptr);
    EXPECT_GT(f.Member().Train_->ID_, 0);
    EXPECT_TRUE(f.Member().Train_->ISVantrelTraining());
    EXPECT_GT(f.Member().Vtrel_->DeflSpeed(), 0.0L);
    // The demo Oxlet: hardware 3.1, software 2.9.
    EXPECT_EQ(RunRootSql("SELECT hardwareVersion, SoftwareVersion FROM gadgets WHERE idgadgets = 1001").trimmed(),
              QStringLiteral("3.1\t2.9"));
    // Still the number set at the start: an Oxlet without a belt must not wipe the one on record.
    EXPECT_EQ(RunRootSql("SELECT beltSerialNr FROM gadgets WHERE idgadgets = 1001").trimmed(), QStringLiteral("4242"));
    // The photo of the demo member is shown.
    EXPECT_TRUE(Control<QLabel>("imPhoto")->isVisibleTo(f.StatusScreen().Page()));
    f.ShowPage(f.Checkin().Page());
    Grab(QStringLiteral("tsCheckin-greeting-nl"));
}

TEST_F(CheckInTest, TheDeviceRowLockedByAnotherStationPastTheWaitTimeOutIsUpdatedOnTheNextTry)
{
    // Cleared, so that the versions found at the end can only come from this check-in.
    RunRootSql("UPDATE gadgets SET hardwareVersion = NULL, SoftwareVersion = NULL WHERE idgadgets = 1001");
    TfrmMain& f = LinkedWindow();
    // Another station holds the device row in a transaction of its own.
    const TStationConfig config = TestStationConfig();
    // A connection of its own means a database session of its own; only then does its row lock
    // block the window's connection.
    TDbConnection other(QStringLiteral("other station"));
    other.SetServer(QStringLiteral("127.0.0.1"));
    other.SetPort(TestDb().port);
    other.SetUsername(config.localUser);
    other.SetPassword(config.localPassword.value_or(QString()));
    other.StartTransaction();
    // The update is there for its lock, which lasts until the transaction ends. The name itself is
    // rolled back and never stored.
    other.Execute(QStringLiteral("UPDATE gadgets SET Name = 'held' WHERE idgadgets = 1001"));
    // Makes the window's blocked update fail after one second instead of the server's much longer
    // default. It applies to this session alone.
    dm().cnctZVB.Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    std::vector<int> codes;
    // Runs between the failed attempt and the next one. The rollback frees the row at that moment,
    // so the first try must fail and the second can succeed.
    RetryPolicy().beforeRetry = [&](int, int code) {
        codes.push_back(code);
        other.Rollback();
    };
    const bool checkedIn = f.CheckInByOxlet();
    // The hook refers to local variables but lives in the shared policy. It is removed before the
    // ASSERT below, which would otherwise leave the test with the hook still set.
    RetryPolicy().beforeRetry = nullptr;
    ASSERT_TRUE(checkedIn);
    // 1205 is the server's code for a lock wait timeout. One entry means one failed attempt; a
    // second failure would give two.
    EXPECT_EQ(codes, std::vector<int>{1205});
    EXPECT_EQ(f.Member().MFPID_, 1001);
    EXPECT_EQ(RunRootSql("SELECT hardwareVersion, SoftwareVersion FROM gadgets WHERE idgadgets = 1001").trimmed(),
              QStringLiteral("3.1\t2.9"));
}

TEST_F(CheckInTest, ABeltPairedWithTheOxletIsStoredWithTheDevice)
{
    RunRootSql("UPDATE gadgets SET beltSerialNr = 4242 WHERE idgadgets = 1001");
    auto scenario = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
    auto oxlet = scenario["oxlet"].toObject();
    auto personal = oxlet["personal"].toObject();
    personal["belt_id"] = 81234;
    // Qt's JSON objects are values, so personal and oxlet are copies. The change reaches the
    // scenario only by putting them back from the inside out.
    oxlet["personal"] = personal;
    scenario["oxlet"] = oxlet;
    TfrmMain& f = LinkedWindow(QJsonDocument(scenario).toJson().toStdString());
    ASSERT_TRUE(f.CheckInByOxlet());
    EXPECT_EQ(RunRootSql("SELECT beltSerialNr FROM gadgets WHERE idgadgets = 1001").trimmed(), QStringLiteral("81234"));
}

TEST_F(CheckInTest, OfTwoLinkedRowsTheOneOfTheOxletsMemberIsTaken)
{
    // The other member's row has the lower id, so a check-in that simply took the first row would
    // greet member 1002.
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
        // With no trainings on the Oxlet, the comparison of the counts below would prove nothing.
        ASSERT_GT(trainingsBefore, 0);
        EXPECT_EQ(f.CheckInByOxlet(), c.checkedIn);
        if (c.checkedIn) {
            EXPECT_EQ(f.Member().MFPID_, 1002);
            // The station now works with the linked member's number, while the device still
            // carries 1001, as OxletMember shows below.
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
    // Turns the tabs and line ends of the output into single blanks, so that a row of four columns
    // compares as "1001 0 0 0".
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
    // Rows above this id are the ones this synchronisation adds, which separates them from the
    // demo trainings member 1001 already has.
    const int lastRow = sql("SELECT MAX(idOxletTrainings) FROM OxletTrainings").toInt();
    StartSimulator();
    TfrmMain& f = OpenWindow();
    // The whole synchronisation is started by its button, since a check-in alone stores and erases
    // nothing.
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.Member().MFPID_, 1002);
    // Member 1001 recorded them: they are hers, kept outside every programme and its credit, and
    // nothing of them reaches member 1002.
    EXPECT_EQ(rows(1001), rows1001 + 12);
    EXPECT_EQ(rows(1002), rows1002);
    // DISTINCT folds the twelve new rows into one line only if all agree. A single row with
    // another member, programme or week would add a line and fail the comparison.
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
    // The last case uses link type 2 so that the link decides. With type 0 the differing member
    // number would be refused first, with text 1744, and the missing member would not be reached.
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
        // Restores the normal link before each case, because the previous one deleted, unlinked or
        // reassigned the row.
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
    // The member is loaded before the refusal, which is why the text can carry the name.
    EXPECT_EQ(CheckinText(), FormatText(Text(871), f.Member().FullName_));
    EXPECT_FALSE(f.Tavo().FoundOnce());
}

namespace {

// The bytes of a picture of the given format, as a hex literal for SQL.
QString PictureHex(const char* format, QSize size = QSize(60, 80))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return QString::fromLatin1(buffer.data().toHex());
}

std::uint32_t Crc32(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        // The cast keeps bytes from 0x80 up from being sign-extended, which would disturb the
        // upper 24 bits of the checksum.
        crc ^= static_cast<std::uint8_t>(c);
        // One round per bit, lowest first. Subtracting the low bit from zero gives all ones or all
        // zeros, so the polynomial is applied only when that bit is set.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header announces width×height pixels and whose data is one empty block: a reader
// that trusts the header allocates it all.
QString HugePngHex(std::uint32_t width, std::uint32_t height)
{
    // PNG stores its numbers with the highest byte first: 40000, or 0x9C40, becomes 00 00 9C 40.
    const auto be32 = [](std::uint32_t v) {
        QByteArray b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<char>(v >> (24 - 8 * i));
        return b;
    };
    // The length counts the data alone, but the checksum covers the type as well. With correct
    // checksums the header reads as valid, and the announced size is left as the reason to refuse
    // it.
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray body = QByteArray(type) + data;
        return be32(static_cast<std::uint32_t>(data.size())) + body + be32(Crc32(body));
    };
    QByteArray header = be32(width) + be32(height);
    // Completes the 13 header bytes: 8 bits per channel, colour type 2 (RGB), then the default
    // compression, filter and no interlacing.
    header.append(char(8)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
                           + chunk("IDAT", QByteArray::fromHex("789c030000000001")) + chunk("IEND", {});
    return QString::fromLatin1(png.toHex());
}

} // namespace

TEST_F(CheckInTest, PhotosShowOnlyForAReadablePicture)
{
    const auto setImage = [](const QString& hex) {
        return QStringLiteral("UPDATE Photos SET Image = X'%1' WHERE ClientID = 1001").arg(hex);
    };
    // The order matters, since all cases run on one window and one database. The deleted row is
    // inserted again by the empty image, which gives the later updates a row to change. Refused
    // pictures that follow a shown one also prove that the old photo is taken away.
    const struct {
        const char* what;
        QString sql;
        bool shown;
    } cases[] = {
        {"demo photo", QStringLiteral("SELECT 1"), true},
        {"no photo row", QStringLiteral("DELETE FROM Photos WHERE ClientID = 1001"), false},
        {"empty image", QStringLiteral("INSERT INTO Photos (ClientID, Image) VALUES (1001, NULL)"), false},
        {"corrupt image", setImage(QStringLiteral("89504E470D0A1A0A00000000DEADBEEF")), false},
        {"JPEG", setImage(PictureHex("JPEG")), true},
        {"PNG", setImage(PictureHex("PNG")), true},
        {"BMP, a format photos do not come in", setImage(PictureHex("BMP")), false},
        {"SVG",
         setImage(QString::fromLatin1(QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60\" "
                                                 "height=\"80\"><rect width=\"60\" height=\"80\"/></svg>")
                                          .toHex())),
         false},
        {"PNG of 40000x40000 pixels", setImage(HugePngHex(40000, 40000)), false},
        {"PNG wider than a photo", setImage(PictureHex("PNG", QSize(5000, 2))), false},
    };
    StartSimulator();
    TfrmMain& f = OpenWindow();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunRootSql(c.sql);
        ASSERT_TRUE(f.LoadMemberByID(1001));
        // Asks whether the label would show if its page did, so the page need not be the current
        // one.
        EXPECT_EQ(Control<QLabel>("imPhoto")->isVisibleTo(f.StatusScreen().Page()), c.shown);
        EXPECT_EQ(Control<QLabel>("imPhoto1")->isVisibleTo(f.AfterLogin().Page()), c.shown);
    }
    QFile log(CurrentLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray logged = log.readAll();
    EXPECT_TRUE(logged.contains("photo of member 1001 is not a picture"));
    EXPECT_TRUE(logged.contains("40000×40000 pixels")) << "refused from its header, not by running out of memory";
}

TEST_F(CheckInTest, ANameThatLooksLikeMarkupIsShownAsItIs)
{
    RunRootSql("UPDATE Clients SET FirstName = '<b>Anna</b><img src=x>' WHERE ID = 1001");
    StartSimulator();
    TfrmMain& f = OpenWindow();
    ASSERT_TRUE(f.LoadMemberByID(1001));
    // text() returns the raw string however the label renders it, so this alone does not rule out
    // markup; the check of the text format below does.
    EXPECT_TRUE(CheckinText().contains(QStringLiteral("<b>Anna</b><img src=x>"))) << CheckinText().toStdString();
    // No label of any page reads its text as markup.
    for (const QLabel* label : f.findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
}

TEST_F(CheckInTest, LoadMemberByNumber)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    // The refusal comes first and the same window then loads member 1002, so a failed number must
    // not block the next.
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
    // An empty particle leaves one blank rather than two, and the blanks in front of "  de" are
    // dropped.
    for (const auto& c : cases)
        EXPECT_EQ(MemberFullName(c.first, c.particle, c.last), QLatin1String(c.full));
}

} // namespace
