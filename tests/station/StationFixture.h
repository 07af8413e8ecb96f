#pragma once
// The real station window against the private MariaDB server with the demo data, the real
// receiver library and tarnwave-sim playing the demo Oxlet. Offscreen; timers and waits run
// fast. Controls are found by their objectName, as a tool would find them.
//
//   class MyTest : public oxlet::test::StationWindowTest {};
//   TEST_F(MyTest, Something) {
//       StartSimulator();            // the receiver and the demo Oxlet
//       TfrmMain& f = OpenWindow();  // runs the window's start-up
//       Click("btSyncronizeNew"); ...
//   }

#include "HarbexHome.h"
#include "TavoHarness.h"
#include "screens/DeletionScreen.h"
#include "screens/HandEntryScreen.h"
#include "screens/ActivitiesScreen.h"
#include "screens/AfterLoginScreen.h"
#include "screens/CheckInScreen.h"
#include "screens/ConnFailScreen.h"
#include "screens/ConnectedScreen.h"
#include "screens/ConnectingScreen.h"
#include "screens/TrainingDetailsScreen.h"
#include "screens/TrainingStatusScreen.h"
#include "support/TestDatabase.h"

#include <QPushButton>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include <QProcessEnvironment>

namespace oxlet::test {

// The station's clock in these tests: the demo day, in the afternoon.
TDateTime StationNow();

// The demo members, their photos and linked Oxlets, and the demo database's marker: the rows
// scripts/demo loads (scripts/db demo).
void LoadDemoRows();

// Creates the QApplication of the test process once (before anything else creates a
// QCoreApplication).
void EnsureWidgetApp();

// The demo scenario of the simulator (simulator/scenarios/demo.json).
std::string DemoScenario();

// The station's timings for tests: every period and wait at this fraction.
TStationTiming FastStationTiming(double factor = 0.02);

// The environment of an oxletsync process started by a test: no display, receiver registry or
// config from the caller, and its settings and log under the folder home.
QProcessEnvironment StationProcessEnvironment(const QString& home);

class StationWindowTest : public StationDatabaseTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The simulated receiver with this scenario (default: the demo Oxlet).
    void StartSimulator(const std::string& scenario = DemoScenario());
    void StopSimulator();
    SimulatedOxlet& Sim() { return *sim_; }

    TfrmMain& OpenWindow(TfrmMainOptions options = DefaultOptions());
    static TfrmMainOptions DefaultOptions();
    TfrmMain& Form() { return *form_; }
    void CloseWindow();

    template <class T = QWidget>
    T* Control(const char* name)
    {
        T* control = form_->findChild<T*>(QLatin1String(name));
        if (!control)
            ADD_FAILURE() << "no control named " << name;
        return control;
    }
    // Clicks a button as a member would (it must be visible and enabled).
    void Click(const char* name);
    // Picks the entries at these positions in the activity page's three lists.
    void Choose(int a, int b, int c);
    QString PageName() const;

    // Lets events run until the condition holds or the time is up.
    static bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = 10000);

    // A translated text as the screens show it, read straight from the database.
    static QString Text(int id, const QString& language = QStringLiteral("Dutch"));

    // Writes the window as it looks now to docs/screens/NAME.png when OXLET_WRITE_SCREENS is
    // set, else to the build folder; returns the file written. A file that could not be written
    // fails the test.
    QString Grab(const QString& name);

    std::unique_ptr<SimulatedOxlet> sim_;
    std::unique_ptr<TfrmMain> form_;
};

} // namespace oxlet::test
