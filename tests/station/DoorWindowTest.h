#pragma once
// The station's window with its database connection through a ServerDoor (tests/support), so a
// test can take the server away mid-visit and count the connects the station makes.
#include "StationFixture.h"

#include "data/DataModule.h"
#include "data/Settings.h"
#include "support/ServerDoor.h"

#include <memory>

namespace oxlet::test {

class DoorWindowTest : public StationWindowTest {
protected:
    // The door in front of the test server; the window starts in the given language. A connect
    // that gets no answer gives up after a second.
    void SetUpDoor(const QString& language)
    {
        door_ = std::make_unique<ServerDoor>(TestDb().port);
        TDbConnection& c = dm().cnctZVB;
        c.Disconnect();
        c.SetPort(door_->Port());
        c.SetConnectTimeout(1);
        WriteSettingString(QStringLiteral("Settings"), QStringLiteral("Language"), language);
    }
    void TearDown() override
    {
        StationWindowTest::TearDown();
        door_.reset();
    }

    std::unique_ptr<ServerDoor> door_;
};

} // namespace oxlet::test
