#pragma once
// The simulator's demo scenario (simulator/scenarios/demo.json) as JSON, for a benchmark to adjust.
// Throws std::runtime_error when the file cannot be read.

#include <QJsonObject>

namespace oxlet::bench {

QJsonObject DemoScenario();

} // namespace oxlet::bench
