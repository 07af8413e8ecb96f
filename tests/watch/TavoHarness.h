#pragma once
// What the engine tests share: a Qt application object, fast engine timings, and a simulated
// receiver with its Oxlet (the tarnwave-sim program on a pseudo-terminal) that the real
// rtxTarnwave32 library finds through a registry export naming the simulator's port.

#include "watch/Tavo.h"

#include <tarnwave_sim/simulator.h>

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <string>

namespace oxlet::test {

// Creates the process's QCoreApplication once.
void EnsureQtApp();

// A tenth of the station's periods and limits: waits of 10 ms instead of 100 ms.
TavoTiming FastTiming();

class SimulatedOxlet {
public:
    // scenario: the simulator's scenario text. deviceType: how the receiver is listed for the
    // library's discovery (9, 8 or 3).
    explicit SimulatedOxlet(const std::string& scenario, uint16_t deviceType = 9);
    ~SimulatedOxlet();

    // One control command; throws when the simulator answers with an error.
    std::string Command(const std::string& line);
    // "dump WHAT json" parsed.
    QJsonValue Dump(const std::string& what);
    QJsonObject Status();
    // Frames the station sent with this receiver command code.
    int FramesFromStation(int commandCode);

    const std::string& LinkPath() const { return sim_->linkPath(); }

private:
    QTemporaryDir dir_;
    std::unique_ptr<tarnwave_sim::Simulator> sim_;
};

// The engine with fast timings, its receiver initialised, linked to the simulated Oxlet.
std::unique_ptr<TfrmTavo> ConnectedEngine(MemberSession* session = nullptr);

} // namespace oxlet::test
