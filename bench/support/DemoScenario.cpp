/*
 * Reads the demo scenario from the source tree afresh on each call; text that is not valid JSON
 * gives an empty object.
 */
#include "DemoScenario.h"

#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

namespace oxlet::bench {

QJsonObject DemoScenario()
{
    QFile file(QStringLiteral(OXLET_SOURCE_DIR "/simulator/scenarios/demo.json"));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("no demo scenario");
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace oxlet::bench
