#pragma once
// A benchmark's own MariaDB server (scripts/db in a folder of the benchmark), and a registry
// export that names a simulator's port as a Tarnwave receiver. Everything throws
// std::runtime_error with the reason.

#include <QString>

namespace oxlet::bench {

// scripts/db COMMAND DIR; its standard output.
QString RunDbScript(const QString& command, const QString& dir);

// A server started in dir now and stopped when this goes away.
class PrivateDatabase {
public:
    explicit PrivateDatabase(QString dir);
    ~PrivateDatabase();
    PrivateDatabase(const PrivateDatabase&) = delete;
    PrivateDatabase& operator=(const PrivateDatabase&) = delete;

    const QString& Dir() const { return dir_; }
    int Port() const;
    // "127.0.0.1:<port>": the station's server argument (local login).
    QString ServerArgument() const;
    QString StationConf() const;
    // The same server with the login zvb_admin, which may also write the fixtures' programmes,
    // cardio tests and members (the station's logins may not).
    QString AdminConf() const;

private:
    QString dir_;
};

// Writes a registry export with one Tarnwave receiver on this port.
void WriteReceiverRegistry(const QString& file, const QString& port);

} // namespace oxlet::bench
