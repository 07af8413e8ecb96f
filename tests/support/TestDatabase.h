#pragma once
// The private MariaDB server of the tests, and a station data module connected to it.
//
// CTest starts the server (fixture "mariadb") and passes its folder in OXLET_TEST_DB_DIR; that
// folder holds conn.env (socket=, port=, local_password=, master_password=) and station.conf.
// A test binary registered with oxlet_add_tests(... DATABASE) gets both; without the variable
// the build tree's server folder (<build>/testdb) is used, so a test binary also runs by hand
// once "scripts/db start <build>/testdb" has run.
//
//   #include "support/TestDatabase.h"
//
//   class MyTest : public oxlet::test::StationDatabaseTest {};   // fresh database + dmData
//   TEST_F(MyTest, Something) {
//       oxlet::test::RunRootSql("INSERT INTO Clients (ID, LastName) VALUES (1001, 'Smit')");
//       dm().qClients.SetSQL("Select * FROM Clients Where ID = :id"); ...
//   }
//
// Or by hand: ResetDatabase(); auto dm = OpenStationDataModule();
//
// The station's logins hold only the rights the station uses. A fixture that writes more (demo
// programmes, cardio tests) does it through OpenAdminDataModule (login zvb_admin) or
// RunRootSql.
//
// A second server with TLS (fixture "mariadb_tls", "scripts/db start DIR --tls") serves tests
// registered with TLS_DATABASE: TlsTestDb() names its folder, its station.conf requires TLS.
//
// Everything here throws std::runtime_error with the reason when the server is not there.

#include "data/DataModule.h"
#include "data/StationConfig.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace oxlet::test {

struct TestDbInfo {
    QString dir; // OXLET_TEST_DB_DIR
    QString socket;
    int port = 0;
    QString localPassword;
    QString masterPassword;
    QString adminPassword;
    bool tls = false;    // the server serves TLS (its certificates in dir/tls)
    QString stationConf; // path of the station config for this server
    QString adminConf;   // the same with the login zvb_admin
};

// conn.env of $OXLET_TEST_DB_DIR, read once.
const TestDbInfo& TestDb();

// conn.env of $OXLET_TEST_TLS_DB_DIR, read once: the server started with --tls.
const TestDbInfo& TlsTestDb();

// The source tree (db/, scripts/): $OXLET_SOURCE_DIR, else the one this was built from.
QString TestSourceDir();
// Drops and re-creates database zvb from db/schema.sql and db/reference/*.sql
// (scripts/db reset) and re-grants the station's logins.
void ResetDatabase();

// Runs SQL as root over the socket, in database zvb; the output in batch form (tab-separated
// columns, no header line). Throws when the client reports an error.
QString RunRootSql(const QString& sql);

// Ends connection's open transaction on the server without the connection knowing, as a cluster
// node may when it undoes a transaction while the client is between statements and the answer
// saying so is lost: a ROLLBACK sent on its session behind its back. Throws when it cannot.
void EndTransactionUntold(TDbConnection& connection);

// The station config of the private server (logins and their passwords).
TStationConfig TestStationConfig();

// A data module connected to the private server in local mode: server argument
// "127.0.0.1:<port>", local login. Settings file and log folder lie in a temporary folder of
// the process (XDG_CONFIG_HOME points there). Throws when it cannot connect.
std::unique_ptr<TdmData> OpenStationDataModule();

// A data module on the private server with the login zvb_admin, which may write everything in
// zvb (for fixtures: demo programmes and tests). dmData keeps pointing to the module it pointed
// to before.
std::unique_ptr<TdmData> OpenAdminDataModule();

// A folder of the test process (removed at exit) used as XDG_CONFIG_HOME and log folder.
QString TestScratchFolder();

// Fixture: a fresh database and a connected data module for every test.
class StationDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    TdmData& dm() { return *dm_; }

    std::unique_ptr<TdmData> dm_;
};

} // namespace oxlet::test
