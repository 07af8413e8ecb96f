// The dataset layer against the private MariaDB server.
#include "data/DataModule.h"
#include "data/DataSet.h"
#include "support/TestDatabase.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <gtest/gtest.h>

using namespace oxlet;
using oxlet::test::RunRootSql;

namespace {

// Runs the dataset layer end to end on a real server: the tests write through queries, tables or
// the root helper, then compare what the dataset reports with what the server holds. SetUp resets
// the database and opens a new admin module, so a test cannot lean on rows left by another.
// Queries and tables share the module's one connection, and with it any open transaction. Root SQL
// runs in a session of its own, so it sees only committed rows and can kill the connection under
// test. The later tests use this to show which work survives a lost connection or transaction.
class DataSetTest : public test::StationDatabaseTest {
protected:
    // The layer itself, on any table: as zvb_admin, since the station's logins may write only the
    // tables the station writes.
    void SetUp() override
    {
        test::ResetDatabase();
        dm_ = test::OpenAdminDataModule();
    }

    // Returns a reference, so every query built on it in a test runs on the same connection and
    // inside the same transaction.
    TDbConnection& db() { return dm().cnctZVB; }

    // Trimmed so that expectations can be bare strings such as "2"; blanks at either end of a
    // stored value are lost as well.
    QString RootScalar(const QString& sql) { return RunRootSql(sql).trimmed(); }

    void AddClient(int id, const QString& lastName)
    {
        // Binding the name lets quotes and backslashes through unchanged. The insert joins a
        // transaction if one is open on db(); otherwise it is committed on its own.
        TDbQuery q(db(), "q");
        q.SetSQL("INSERT INTO Clients (ID, LastName) VALUES (:id, :name)");
        q.ParamByName("id").SetAsInteger(id);
        q.ParamByName("name").SetAsString(lastName);
        q.ExecSQL();
    }
};

TEST_F(DataSetTest, NamedParametersStayData)
{
    // Holds a closing quote, a statement end, a comment start, a backslash, a double quote, a
    // backtick and two things that look like parameter markers, :id and ?x.
    const QString hostile = QStringLiteral("Robert'); DROP TABLE Clients; -- \\' \" ` :id ?x");
    AddClient(1, hostile);
    AddClient(2, QStringLiteral("Smit"));

    TDbQuery q(db(), "q");
    q.SetSQL({"Select * FROM Clients", "Where LastName = :Name"});
    q.ParamByName("name").SetAsString(hostile); // names match without regard to case
    q.Open();
    // Exactly one of the two rows may match: the value has to be compared whole, as text.
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("id").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("LASTNAME").AsString(), hostile);

    // A classic injection matches nothing and the table is still there.
    q.Close();
    // Pasted into the SQL text, this value would make the condition LastName = 'x' OR '1'='1', and
    // both rows would come back instead of none.
    q.ParamByName("Name").SetAsString("x' OR '1'='1");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 0);
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "2");
    EXPECT_EQ(RootScalar("SELECT LastName FROM Clients WHERE ID = 1"),
              RunRootSql("SELECT LastName FROM Clients WHERE ID = 1").trimmed());
}

TEST_F(DataSetTest, ParameterUsedTwiceAndColonsInsideQuotes)
{
    // Only the second row fits gender 0 and age 35: the first ends at 29 and the third has gender
    // 1. SC1 therefore has to be 12.
    RunRootSql("INSERT INTO VO2Coeff (Gender, Agemin, Agemax, activity, SC1) VALUES "
               "(0, 20, 29, 1, 11), (0, 30, 39, 1, 12), (1, 30, 39, 1, 13)");
    TDbQuery q(db(), "q");
    q.SetSQL({"Select  * FROM VO2Coeff", "Where Gender = :gender AND :age >= Agemin and :age <= Agemax "});
    // :age stands twice in the text but is one parameter, so setting it once fills both places.
    EXPECT_EQ(q.ParamCount(), 2);
    q.ParamByName("gender").SetAsInteger(0);
    q.ParamByName("Age").SetAsInteger(35);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName("SC1").AsInteger(), 12);

    AddClient(1, "ok");
    TDbQuery t(db(), "t");
    // Colons within quotes, a line comment or a block comment start no parameter. The line comment
    // ends at \n, so the WHERE on the next line still counts and :real is the one marker left.
    t.SetSQL("SELECT '10:30' AS a, \":x\" AS b, LastName AS c FROM Clients -- :comment\n"
             "WHERE /* :block */ LastName = :real");
    EXPECT_EQ(t.ParamCount(), 1);
    EXPECT_EQ(t.FindParam("comment"), nullptr);
    t.ParamByName("real").SetAsString("ok");
    t.Open();
    ASSERT_EQ(t.RecordCount(), 1);
    EXPECT_EQ(t.FieldByName("a").AsString(), "10:30");
    EXPECT_EQ(t.FieldByName("b").AsString(), ":x");
    EXPECT_EQ(t.FieldByName("c").AsString(), "ok");

    // ParamByName throws for an unknown name, where FindParam above returns a null pointer.
    EXPECT_THROW(t.ParamByName("nothing"), EDatabaseError);
    TDbQuery positional(db(), "p");
    positional.SetSQL("SELECT * FROM Clients WHERE ID = ?");
    // A bare ? is accepted by SetSQL and refused at Open, since parameters are bound by name only.
    EXPECT_THROW(positional.Open(), EDatabaseError);
}

TEST_F(DataSetTest, AppendEditDeleteRoundTrip)
{
    TDbQuery q(db(), "q", "Select * FROM OxletTrainings Where ClientID = :ClientID");
    q.ParamByName("ClientID").SetAsInteger(1001);
    q.Open();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_TRUE(q.Eof());

    // One value feeds three columns: the date-time column takes all of it, the date column its day
    // and the time column 18:30:15.
    const TDateTime start = TDateTime::FromDateTime(2024, 3, 5, 18, 30, 15);
    q.Append();
    q.FieldByName("ClientID").SetAsInteger(1001);
    q.FieldByName("TrainID").SetAsInteger(7);
    q.FieldByName("TraindateTime").SetAsDateTime(start);
    q.FieldByName("Traindate").SetAsDate(start);
    q.FieldByName("TrainTime").SetAsTime(start);
    q.FieldByName("Units1").SetAsInteger(123);
    // Post leaves the cursor on the new row, so the key and the defaults the server filled in can
    // be read without reopening.
    q.Post();
    EXPECT_EQ(q.State(), TDataSetState::Browse);
    const int id = q.FieldByName("idOxletTrainings").AsInteger();
    EXPECT_GT(id, 0);                                  // auto-increment key read back
    EXPECT_EQ(q.FieldByName("Units2").AsInteger(), 0); // server default read back
    // Checked apart from the zero above, so that a stored 0 is told from a missing value.
    EXPECT_FALSE(q.FieldByName("Units2").IsNull());
    EXPECT_TRUE(q.FieldByName("EnteredAt").IsNull());

    // CONCAT_WS leaves out null columns, so a field that was not written would shorten the string
    // and fail the comparison.
    EXPECT_EQ(RootScalar(QStringLiteral(
                             "SELECT CONCAT_WS('|', ClientID, TrainID, TraindateTime, Traindate, TrainTime, Units1) "
                             "FROM OxletTrainings WHERE idOxletTrainings = %1")
                             .arg(id)),
              "1001|7|2024-03-05 18:30:15|2024-03-05|18:30:15|123");

    // Only Units1 and Code1 are set; TrainID is read back to show that an update keeps the values
    // of untouched columns.
    q.Edit();
    q.FieldByName("Units1").SetAsInteger(456);
    q.FieldByName("Code1").SetAsInteger(3);
    q.Post();
    EXPECT_EQ(
        RootScalar(QStringLiteral(
                       "SELECT CONCAT_WS('|', Units1, Code1, TrainID) FROM OxletTrainings WHERE idOxletTrainings = %1")
                       .arg(id)),
        "456|3|7");

    // A fresh read sees the same row, with its date, time and date-time parts.
    TDbQuery r(db(), "r", "Select * FROM OxletTrainings");
    r.Open();
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_EQ(r.FieldByName("TraindateTime").AsDateTime(), start);
    EXPECT_EQ(r.FieldByName("Traindate").AsDateTime(), start.DateOnly());
    // The two sides reach the fraction by different arithmetic, so they are compared with a
    // tolerance: 1e-9 of a day is about 0.09 milliseconds.
    EXPECT_NEAR(r.FieldByName("TrainTime").AsDateTime().Value(), start.TimeOfDay(), 1e-9);

    q.Delete();
    EXPECT_TRUE(q.IsEmpty());
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM OxletTrainings"), "0");
}

TEST_F(DataSetTest, CancelAndFailedPostWriteNothing)
{
    AddClient(1, "A");
    TDbQuery q(db(), "q", "Select * FROM Clients");
    q.Open();
    q.Edit();
    q.FieldByName("LastName").SetAsString("changed");
    // A pending value is readable from the dataset before Post; Cancel then brings back the old
    // one, and the server never sees the change.
    EXPECT_EQ(q.FieldByName("LastName").AsString(), "changed");
    q.Cancel();
    EXPECT_EQ(q.FieldByName("LastName").AsString(), "A");
    EXPECT_EQ(RootScalar("SELECT LastName FROM Clients"), "A");

    // A duplicate key: Post throws, the dataset stays in insert mode, nothing is written.
    q.Append();
    q.FieldByName("ID").SetAsInteger(1);
    EXPECT_THROW(q.Post(), EDatabaseError);
    EXPECT_EQ(q.State(), TDataSetState::Insert);
    q.Cancel();
    // Cancel drops the refused row from the dataset too, leaving only client 1.
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "1");

    // Setting a field outside edit mode is refused.
    EXPECT_THROW(q.FieldByName("LastName").SetAsString("x"), EDatabaseError);

    // The row vanished under us: the update says so instead of claiming success.
    q.Edit();
    // Deleted after Edit and from another session, so the dataset still holds the row when Post
    // sends its update.
    RunRootSql("DELETE FROM Clients WHERE ID = 1");
    q.FieldByName("LastName").SetAsString("late");
    EXPECT_THROW(q.Post(), EDatabaseError);
}

TEST_F(DataSetTest, BlobsRoundTrip)
{
    // Every byte value once, so that a text conversion or a stop at the zero byte would show.
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(static_cast<char>(i));
    QByteArray large(200000, '\0');
    // The product peaks at 199999 * 7919 = 1583792081, which fits a 32-bit int. With i above
    // 271181 it would overflow, so take care when enlarging the buffer.
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>((i * 7919) >> 3);

    struct Case {
        int client;
        // The explicit length 3 is needed: without it QByteArray would stop at the first zero byte
        // and be empty.
        QByteArray bytes;
    } cases[] = {{1, all}, {2, large}, {3, QByteArray("\0\0\0", 3)}};

    TDbQuery q(db(), "q", "Select * FROM Photos");
    q.Open();
    for (const Case& c : cases) {
        q.Append();
        q.FieldByName("ClientID").SetAsInteger(c.client);
        q.FieldByName("Image").SetAsBytes(c.bytes);
        q.Post();
    }
    // Client 4 gets a row whose Image is never set, for the null check at the end.
    q.Append();
    q.FieldByName("ClientID").SetAsInteger(4);
    q.Post();

    TDbQuery r(db(), "r", "Select Image from Photos Where ClientID = :clientID");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.client);
        // Closed before the parameter changes, so that Open runs the query again with the new
        // client.
        r.Close();
        r.ParamByName("clientID").SetAsInteger(c.client);
        r.Open();
        ASSERT_EQ(r.RecordCount(), 1);
        EXPECT_FALSE(r.FieldByName("Image").IsNull());
        EXPECT_EQ(r.FieldByName("Image").AsBytes(), c.bytes);
    }
    r.Close();
    r.ParamByName("clientID").SetAsInteger(4);
    r.Open();
    EXPECT_TRUE(r.FieldByName("Image").IsNull());
    // A null blob reads as empty bytes, so only IsNull tells it from a blob of length zero.
    EXPECT_TRUE(r.FieldByName("Image").AsBytes().isEmpty());
    // LENGTH counts bytes on the server. Had the upper 128 values been stored as two-byte UTF-8,
    // the length would be 384 instead of 256.
    EXPECT_EQ(
        RootScalar("SELECT MD5(Image) = MD5(UNHEX(HEX(Image))) AND LENGTH(Image) = 256 FROM Photos WHERE ClientID = 1"),
        "1");
}

TEST_F(DataSetTest, IndexFieldsOrderRowsAndLocateFindsThem)
{
    // Inserted out of order on purpose, so that the sequence read below can only come from the
    // index fields.
    RunRootSql("INSERT INTO CardioTest (ClientID, TestNumber, Coach) VALUES "
               "(2, 1, 'c'), (1, 3, 'b'), (2, 0, 'd'), (1, 1, 'a'), (1, 2, 'e')");
    TDbQuery& q = dm().qCardio;
    EXPECT_EQ(q.IndexFieldNames(), "ClientID;TestNumber");
    q.Open();
    QStringList order;
    for (q.First(); !q.Eof(); q.Next())
        order << QStringLiteral("%1/%2")
                     .arg(q.FieldByName("ClientID").AsInteger())
                     .arg(q.FieldByName("TestNumber").AsInteger());
    EXPECT_EQ(order.join(' '), "1/1 1/2 1/3 2/0 2/1");

    ASSERT_TRUE(q.Locate("ClientID;TestNumber", QVariantList{2, 0}));
    // RecNo counts from 1 in index order: 2/0 comes after the three rows of client 1, so it is row
    // 4.
    EXPECT_EQ(q.RecNo(), 4);
    EXPECT_EQ(q.FieldByName("Coach").AsString(), "d");
    EXPECT_FALSE(q.Locate("ClientID;TestNumber", QVariantList{3, 0}));
    EXPECT_EQ(q.RecNo(), 4); // a failed locate does not move

    q.Last();
    // Last sets Eof while the cursor stands on the last row. Prior therefore moves to the row
    // before it, 2/0 with coach d.
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.FieldByName("Coach").AsString(), "c");
    q.Prior();
    EXPECT_EQ(q.FieldByName("Coach").AsString(), "d");

    // A new index reorders the open dataset, without running the query again.
    q.SetIndexFieldNames("Coach DESC");
    q.First();
    EXPECT_EQ(q.FieldByName("Coach").AsString(), "e");

    // A row appended later takes its place in the order.
    q.SetIndexFieldNames("ClientID;TestNumber");
    q.Append();
    q.FieldByName("ClientID").SetAsInteger(1);
    q.FieldByName("TestNumber").SetAsInteger(0);
    q.Post();
    // 1/0 sorts ahead of 1/1, so the posted row becomes the first and the cursor goes with it.
    EXPECT_EQ(q.RecNo(), 1);

    // SQL without the first index column: ordered by the remaining one.
    q.Close();
    // ClientID is not selected here, so the index still set, ClientID;TestNumber, can sort by
    // TestNumber alone: 0, 1, 2, 3.
    q.SetSQL("Select TestNumber, Coach FROM CardioTest Where ClientID = :id");
    q.ParamByName("id").SetAsInteger(1);
    q.Open();
    QStringList coaches;
    for (q.First(); !q.Eof(); q.Next())
        coaches << q.FieldByName("Coach").AsString();
    EXPECT_EQ(coaches.join(','), ",a,e,b"); // the appended row has no coach
}

TEST_F(DataSetTest, FiltersSelectRowsInMemory)
{
    // ID 1 occurs in both locations, so the order expected below depends on Location first and ID
    // second.
    RunRootSql("INSERT INTO customactivities (ID, Location, ActName, InUse) VALUES "
               "(1, 3, 'x', 1), (2, 3, 'y', 0), (1, 4, 'z', 1), (5, 3, 'w', 1), (6, 4, 'v', 0)");
    TDbTable& t = dm().tCustAct;
    EXPECT_TRUE(t.Filtered());
    t.Open();
    QStringList names;
    for (t.First(); !t.Eof(); t.Next())
        names << t.FieldByName("ActName").AsString();
    EXPECT_EQ(names.join(','), "x,w,z"); // InUse=1, ordered by Location;ID

    // The cases cover keywords in mixed case, uneven spacing, brackets, text values and null
    // tests. For example, InUse = 0 or Location <> 3 keeps y, z and v, which makes 3.
    struct Case {
        const char* filter;
        int count;
    } cases[] = {
        {"InUse=1 AND Location =3", 2}, {"InUse=1 ANd Location=4", 1}, {"InUse = 0 or Location <> 3", 3},
        {"NOT (Location = 3)", 2},      {"ActName = 'w'", 1},          {"ActName IS NULL", 0},
        {"ID >= 2 AND ID < 6", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        // Replaces the table's preset filter and takes effect at once on the open rows, with no
        // Close and Open.
        t.SetFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(t.RecordCount(), c.count);
    }
    t.SetFiltered(false);
    // Rows hidden by a filter stay in the dataset, so switching it off shows all five again.
    EXPECT_EQ(t.RecordCount(), 5);

    t.SetFiltered(true);
    // A bad filter throws from SetFilter itself, be it an unknown field, broken syntax or text
    // after a complete condition.
    EXPECT_THROW(t.SetFilter("Nonsense = 1"), EDatabaseError);
    EXPECT_THROW(t.SetFilter("Location = = 3"), EDatabaseError);
    EXPECT_THROW(t.SetFilter("Location = 3; DROP TABLE customactivities"), EDatabaseError);
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM customactivities"), "5");
}

TEST_F(DataSetTest, CalculatedFieldsAreFilledPerRow)
{
    // Adds only rows the filter must hide. Rows 1 to 7, which the checks below count on, have to
    // be in the table after the reset.
    RunRootSql("INSERT INTO personalactivities (ID) VALUES (8), (9)");
    TDbTable& t = dm().tTrainSum1;
    std::vector<int> seenRecNo;
    bool writingDataFieldFailed = false;
    // The handler captures local variables by reference while the table belongs to the data
    // module, so it has to be removed before the test returns.
    t.SetOnCalcFields([&](TDbDataSet& ds) {
        const int id = ds.FieldByName("ID").AsInteger();
        seenRecNo.push_back(ds.RecNo());
        ds.FieldByName("Name").SetAsString(QStringLiteral("line %1").arg(id));
        ds.FieldByName("W1").SetAsString(QStringLiteral("123456789012345")); // 12 characters kept
        ds.FieldByName("W5").SetAsString(QStringLiteral("123456789012345")); // 20 characters allowed
        // Caught inside the handler so that Open can go on: during calculation only calculated
        // fields accept a value, and ID is a data field.
        try {
            ds.FieldByName("ID").SetAsInteger(0);
        } catch (const EDatabaseError&) {
            writingDataFieldFailed = true;
        }
    });
    t.Open();
    EXPECT_EQ(t.RecordCount(), 7); // the filter ID <= 7 hides 8 and 9
    // Open calls the handler once for each visible row, in order and with RecNo already set; the
    // filtered rows take no number.
    EXPECT_EQ(seenRecNo, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(writingDataFieldFailed);
    ASSERT_TRUE(t.Locate("ID", 3));
    EXPECT_EQ(t.FieldByName("name").AsString(), "line 3");
    EXPECT_EQ(t.FieldByName("W1").AsString(), "123456789012");
    EXPECT_EQ(t.FieldByName("W5").AsString(), "123456789012345");
    // The handler never sets Totals, and a calculated field without a value is null.
    EXPECT_TRUE(t.FieldByName("Totals").IsNull());
    // Declared fields only: the table's other columns are not fields of this dataset.
    EXPECT_FALSE(t.FindField("Description").has_value());
    EXPECT_EQ(t.FieldByName("ID").AsInteger(), 3);
    // Removed before Close, so that no later call can reach the locals that end with this test.
    t.SetOnCalcFields({});
    t.Close();
}

TEST_F(DataSetTest, DeclaredFieldMissingFromTheResultIsReported)
{
    TDbQuery& q = dm().qDelOxlet;
    // The query has its fields declared, TrainID among them, but this result supplies only two
    // columns.
    q.SetSQL("Select idOxletTrainings, ClientID FROM OxletTrainings");
    try {
        q.Open();
        FAIL() << "open succeeded";
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains("TrainID")) << e.Message().toStdString();
    }
    // A failed Open leaves the dataset closed, not half open.
    EXPECT_FALSE(q.Active());
}

TEST_F(DataSetTest, DetailTableFollowsItsMaster)
{
    AddClient(1001, "A");
    AddClient(1002, "B");
    RunRootSql("INSERT INTO gadgets (ClientID, SerialNr, Type, Status) VALUES "
               "(1001, 7300451, 1, 0), (1002, 7300452, 1, 0), (1002, 7300999, 1, 1)");
    dm().qClients.SetSQL("Select * FROM Clients");
    // The master opens first, so the detail table has a current client, 1001, to select by.
    dm().qClients.Open();
    TDbTable& g = dm().tgadgets;
    g.Open();
    EXPECT_EQ(g.RecordCount(), 1);
    EXPECT_EQ(g.FieldByName("SerialNr").AsInteger(), 7300451);

    // Moving the master is enough to refill the detail rows; nothing is called on g.
    dm().qClients.Next();
    EXPECT_EQ(g.RecordCount(), 2);
    EXPECT_EQ(g.FieldByName("Status").AsInteger(), 0); // ordered by ClientID;Type;Status

    g.Append();
    EXPECT_EQ(g.FieldByName("ClientID").AsInteger(), 1002); // link field filled from the master
    g.FieldByName("SerialNr").SetAsInteger(7300500);
    // The name differs in case from the column hardwareVersion, and writing finds it all the same.
    g.FieldByName("Hardwareversion").SetAsString("1.2");
    g.Post();
    EXPECT_EQ(RootScalar("SELECT CONCAT_WS('|', ClientID, hardwareVersion) FROM gadgets WHERE SerialNr = 7300500"),
              "1002|1.2");

    dm().qClients.Close();
    // With its master closed the detail table shows no rows and raises no error.
    EXPECT_EQ(g.RecordCount(), 0);
}

TEST_F(DataSetTest, UnicodeTextRoundTrips)
{
    // The last two symbols lie beyond U+FFFF: each takes two QChars in a QString and four bytes in
    // UTF-8.
    const QString text = QStringLiteral("Zażółć gęślą jaźń – Ærø – 𝄞 😀");
    AddClient(5, text);
    TDbQuery q(db(), "q", "Select LastName FROM Clients");
    q.Open();
    EXPECT_EQ(q.FieldByName("LastName").AsString(), text);
    // Stored as UTF-8 by the server, four-byte characters included.
    EXPECT_EQ(RootScalar("SELECT LOWER(HEX(LastName)) FROM Clients"), QString::fromLatin1(text.toUtf8().toHex()));
}

TEST_F(DataSetTest, TransactionsCommitOrRollBack)
{
    TDbQuery q(db(), "q", "INSERT INTO Clients (ID, LastName) VALUES (:id, 'T')");
    db().StartTransaction();
    EXPECT_TRUE(db().InTransaction());
    // A second start is refused and the first transaction stays open, as the inserts and the
    // rollback below show.
    EXPECT_THROW(db().StartTransaction(), EDatabaseError);
    for (int id : {1, 2}) {
        q.ParamByName("id").SetAsInteger(id);
        q.ExecSQL();
    }
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "0"); // not visible to others yet
    db().Rollback();
    EXPECT_FALSE(db().InTransaction());
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "0");

    db().StartTransaction();
    q.ParamByName("id").SetAsInteger(3);
    q.ExecSQL();
    // A second dataset on the same connection sees the uncommitted row 3, and its posted edit is
    // committed together with the insert.
    TDbQuery edit(db(), "e", "Select * FROM Clients");
    edit.Open();
    edit.Edit();
    edit.FieldByName("LastName").SetAsString("in transaction");
    edit.Post();
    db().Commit();
    EXPECT_EQ(RootScalar("SELECT CONCAT_WS('|', ID, LastName) FROM Clients"), "3|in transaction");
    // The commit above closed the transaction, so there is nothing left to commit.
    EXPECT_THROW(db().Commit(), EDatabaseError);
}

// Cuts the connection from the server's side. The client object is not told and finds out when it
// next uses the connection.
void KillStationConnection(TDbConnection& connection)
{
    const int64_t id = connection.ConnectionId();
    // ASSERT_GT needs a function returning void and leaves only this helper, so after a failure
    // the calling test runs on without a kill.
    ASSERT_GT(id, 0);
    RunRootSql(QStringLiteral("KILL %1").arg(id));
}

TEST_F(DataSetTest, ReadAfterTheServerKilledTheConnectionReconnects)
{
    AddClient(1, "A");
    KillStationConnection(db());
    // Taken before the read, so that the check below allows exactly one reconnect.
    const int before = db().ReconnectCount();
    TDbQuery q(db(), "q", "Select * FROM Clients");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(db().ReconnectCount(), before + 1);
}

TEST_F(DataSetTest, WriteOutsideATransactionAfterAKillIsSentOnce)
{
    KillStationConnection(db());
    // The first statement to meet the dead connection is this insert. It has to arrive, and only
    // once.
    AddClient(7, "once");
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients WHERE ID = 7"), "1");
}

TEST_F(DataSetTest, ConnectionLostInsideATransactionFailsVisibly)
{
    TDbQuery q(db(), "q", "INSERT INTO Clients (ID, LastName) VALUES (:id, 'T')");
    db().StartTransaction();
    q.ParamByName("id").SetAsInteger(1);
    q.ExecSQL();
    // The server discards the uncommitted row 1 along with the connection.
    KillStationConnection(db());

    q.ParamByName("id").SetAsInteger(2);
    EXPECT_THROW(q.ExecSQL(), EConnectionLost);
    // Nothing runs silently outside the lost transaction until the caller rolls back.
    TDbQuery read(db(), "r", "Select * FROM Clients");
    EXPECT_THROW(read.Open(), EConnectionLost);
    q.ParamByName("id").SetAsInteger(3);
    EXPECT_THROW(q.ExecSQL(), EConnectionLost);
    // The failed commit also ends the lost transaction, so the next StartTransaction needs no
    // Rollback first.
    EXPECT_THROW(db().Commit(), EConnectionLost);
    EXPECT_FALSE(db().InTransaction());
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "0");

    // The connection works again for the next unit of work.
    db().StartTransaction();
    // The same query object is used again, so it has to work on the new connection too.
    q.ParamByName("id").SetAsInteger(4);
    q.ExecSQL();
    db().Commit();
    EXPECT_EQ(RootScalar("SELECT GROUP_CONCAT(ID) FROM Clients"), "4");
}

TEST_F(DataSetTest, ATransactionTheServerEndedUntoldIsNeitherCommittedNorSplit)
{
    TDbQuery q(db(), "q", "INSERT INTO Clients (ID, LastName) VALUES (:id, 'T')");
    db().StartTransaction();
    q.ParamByName("id").SetAsInteger(1);
    q.ExecSQL();
    // Unlike after a kill, the connection still works, so the next insert raises no error and the
    // loss shows only at Commit.
    test::EndTransactionUntold(db());
    // The statements after the end are not committed one by one...
    q.ParamByName("id").SetAsInteger(2);
    q.ExecSQL();
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "0");
    // ...nor by the commit, which finds its transaction gone.
    EXPECT_THROW(db().Commit(), ETransactionEnded);
    // Drops row 2, which was sent after the transaction had ended; row 1 went with the transaction
    // itself.
    db().Rollback();
    EXPECT_EQ(RootScalar("SELECT COUNT(*) FROM Clients"), "0");

    // Run again whole it commits, and single statements commit on their own again.
    db().StartTransaction();
    for (int id : {1, 2}) {
        q.ParamByName("id").SetAsInteger(id);
        q.ExecSQL();
    }
    db().Commit();
    // Visible to root without a Commit, which shows that the connection has gone back to
    // committing each statement.
    AddClient(3, "alone");
    EXPECT_EQ(RootScalar("SELECT GROUP_CONCAT(ID ORDER BY ID) FROM Clients"), "1,2,3");
}

TEST_F(DataSetTest, RollbackAfterALostTransactionLeavesAWorkingConnection)
{
    TDbQuery q(db(), "q", "INSERT INTO Clients (ID, LastName) VALUES (:id, 'T')");
    db().StartTransaction();
    q.ParamByName("id").SetAsInteger(1);
    q.ExecSQL();
    KillStationConnection(db());
    TDbQuery read(db(), "r", "Select * FROM Clients");
    // The read finds the loss and does not reconnect quietly, because a transaction was open.
    EXPECT_THROW(read.Open(), EConnectionLost);
    // Rollback does not throw although the connection is gone. It clears the lost state, after
    // which the same query opens normally.
    db().Rollback();
    EXPECT_FALSE(db().InTransaction());
    read.Open();
    EXPECT_EQ(read.RecordCount(), 0);
}

} // namespace
