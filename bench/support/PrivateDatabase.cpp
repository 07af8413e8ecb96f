/*
 * Runs a MariaDB server for a benchmark through the scripts/db helper, with start in the
 * constructor and stop in the destructor. The folder is the only state: port and configuration
 * paths are derived from it on request, and since a failed start throws, an object exists only for
 * a server that came up. A separate function writes the registry text that leads to a simulator's
 * port.
 */
#include "PrivateDatabase.h"

#include <QFile>
#include <QProcess>

#include <stdexcept>

namespace oxlet::bench {

QString RunDbScript(const QString& command, const QString& dir)
{
    QProcess p;
    p.start(QStringLiteral(OXLET_SOURCE_DIR "/scripts/db"), {command, dir});
    // waitForFinished is false when the script could not be started as well as after 180 seconds,
    // so both end in the exception, as a non-zero exit code does.
    if (!p.waitForFinished(180000) || p.exitCode() != 0)
        throw std::runtime_error("scripts/db " + command.toStdString()
                                 + " failed: " + p.readAllStandardError().toStdString());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

PrivateDatabase::PrivateDatabase(QString dir) : dir_(std::move(dir))
{
    RunDbScript(QStringLiteral("start"), dir_);
}

PrivateDatabase::~PrivateDatabase()
{
    // An exception must not leave a destructor, least of all while another one unwinds the stack,
    // so a failed stop is dropped.
    try {
        RunDbScript(QStringLiteral("stop"), dir_);
    } catch (...) {
    }
}

int PrivateDatabase::Port() const
{
    QFile env(dir_ + QStringLiteral("/conn.env"));
    if (!env.open(QIODevice::ReadOnly))
        throw std::runtime_error("no conn.env");
    // mid(5) cuts off the key: "port=3307" gives 3307.
    for (const QByteArray& line : env.readAll().split('\n'))
        if (line.startsWith("port="))
            return line.mid(5).trimmed().toInt();
    throw std::runtime_error("no port in conn.env");
}

QString PrivateDatabase::ServerArgument() const
{
    return QStringLiteral("127.0.0.1:%1").arg(Port());
}

QString PrivateDatabase::StationConf() const
{
    return dir_ + QStringLiteral("/station.conf");
}

QString PrivateDatabase::AdminConf() const
{
    return dir_ + QStringLiteral("/admin.conf");
}

void WriteReceiverRegistry(const QString& file, const QString& port)
{
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the registry export");
    const QString key =
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2047&PID_08BB\\BENCH01");
    f.write(QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n"
                           "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
                           "\"\\\\Device\\\\USBSER000\"=\"%1\"\r\n\r\n"
                           "[%2]\r\n\"DeviceDesc\"=\"Tarnwave USB Receiver\"\r\n\r\n"
                           "[%2\\Device Parameters]\r\n\"PortName\"=\"%1\"\r\n")
                .arg(port, key)
                .toUtf8());
}

} // namespace oxlet::bench
