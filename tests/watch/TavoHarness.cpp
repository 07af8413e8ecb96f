/*
 * Starts the simulator as a child process, writes a registry export naming its port and points
 * RTX_REGISTRY_FILE at that export, so that an engine made afterwards can discover the receiver. A
 * SimulatedOxlet therefore has to exist before ConnectedEngine is called. The variable belongs to
 * the whole process and is removed by the destructor, so only one simulated receiver should live
 * at a time. Queries to the simulator pass through Command, which turns a refusal into an
 * exception.
 */
#include "TavoHarness.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace oxlet::test {

namespace {

// Type 9, the harness's default, has no case of its own and takes the default branch, as does any
// unlisted number.
QString ProductKey(uint16_t deviceType)
{
    switch (deviceType) {
    case 8:
        return QStringLiteral("VID_2047&PID_08B4");
    case 3:
        return QStringLiteral("VID_2047&PID_0921");
    default:
        return QStringLiteral("VID_2047&PID_08BB");
    }
}

// A registry export as a PC with one Tarnwave receiver on the simulator's port keeps it.
QString RegistryExport(uint16_t deviceType, const QString& port)
{
    const QString device = QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\%1\\SIM0001")
                               .arg(ProductKey(deviceType));
    // The two-argument arg fills all places in one pass, so percent signs within the inserted text
    // are not replaced again, and the three mentions of the port stay identical.
    return QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                          "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
                          "\"\\\\Device\\\\USBSER000\"=\"%1\"\r\n\r\n"
                          "[%2]\r\n"
                          "\"DeviceDesc\"=\"Tarnwave USB Receiver\"\r\n"
                          "\"FriendlyName\"=\"Tarnwave USB Receiver (%1)\"\r\n\r\n"
                          "[%2\\Device Parameters]\r\n"
                          "\"PortName\"=\"%1\"\r\n")
        .arg(port, device);
}

// Cuts off "ok" and the separator after it: "ok 5" gives "5", a bare "ok" gives an empty string.
std::string Answer(const std::string& line, const std::string& answer)
{
    if (answer.rfind("ok", 0) != 0)
        throw std::runtime_error("simulator: " + line + " -> " + answer);
    return answer.size() > 3 ? answer.substr(3) : std::string();
}

} // namespace

void EnsureQtApp()
{
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps references to argc and argv, so they must outlive this call.
    static int argc = 1;
    static char name[] = "station_watch_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

TavoTiming FastTiming()
{
    return TavoTiming{}.Scaled(0.1);
}

SimulatedOxlet::SimulatedOxlet(const std::string& scenario, uint16_t deviceType)
{
    EnsureQtApp();
    if (!dir_.isValid())
        throw std::runtime_error("no temporary folder");
    tarnwave_sim::SimulatorOptions options;
    options.linkPath = (dir_.path() + QStringLiteral("/tty")).toStdString();
    options.scenarioJson = scenario;
    // The simulator comes first because the export below needs its link path.
    sim_ = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);

    const QString regFile = dir_.path() + QStringLiteral("/receivers.reg");
    QFile file(regFile);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the registry export");
    file.write(RegistryExport(deviceType, QString::fromStdString(sim_->linkPath())).toUtf8());
    file.close();
    ::setenv("RTX_REGISTRY_FILE", regFile.toLocal8Bit().constData(), 1);
}

SimulatedOxlet::~SimulatedOxlet()
{
    if (sim_)
        sim_->stop();
    ::unsetenv("RTX_REGISTRY_FILE");
}

std::string SimulatedOxlet::Command(const std::string& line)
{
    return Answer(line, sim_->command(line));
}

QJsonValue SimulatedOxlet::Dump(const std::string& what)
{
    const std::string text = Command("dump " + what + " json");
    // The brackets let a bare value parse as a document: 7 becomes [7], and element 0 is the 7
    // again. Text that does not parse yields an undefined value.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString("[" + text + "]"));
    return doc.array().at(0);
}

QJsonObject SimulatedOxlet::Status()
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Command("status"))).object();
}

int SimulatedOxlet::FramesFromStation(int commandCode)
{
    int count = 0;
    // A frame without a numeric code reads as -1, so it is not mistaken for code 0.
    for (const QJsonValue frame : Dump("frames in").toArray())
        if (frame.toObject().value(QStringLiteral("code")).toInt(-1) == commandCode)
            ++count;
    return count;
}

std::unique_ptr<TfrmTavo> ConnectedEngine(MemberSession* session)
{
    auto tavo = std::make_unique<TfrmTavo>(session);
    // Set before the receiver is initialised, so that both steps below run with the short periods.
    tavo->SetTiming(FastTiming());
    if (!tavo->InitReceiver())
        throw std::runtime_error("receiver not initialised");
    if (!tavo->ConnectTOOxlet())
        throw std::runtime_error("Oxlet not connected");
    return tavo;
}

} // namespace oxlet::test
