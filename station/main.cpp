// oxletsync: the self-service station. The data module connects first, then the main window
// finds its receiver and waits for a member; the event loop runs until the window closes.
//
//   oxletsync [host[:port]] [--config FILE]
//   oxletsync --sync-once [--member N | --oxlet] [host[:port]] [--config FILE]
//   oxletsync --check [host[:port]] [--config FILE]
//   oxletsync --tour DIR [host[:port]] [--config FILE]
//
// SIGTERM and SIGINT close the window as its close button does, so systemd stops a kiosk
// cleanly (language stored, Oxlet link stopped, receiver closed, exit code 0).
#include "HarbexHome.h"
#include "ServiceCommands.h"
#include "StartupPreparation.h"
#include "VisitHeartbeat.h"

#include "data/DataModule.h"
#include "data/StationHeartbeat.h"
#include "data/StationLog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr const char* kVersion = "1.30";
int gSignalFds[2] = {-1, -1};

void PrintUsage()
{
    std::printf("Usage: oxletsync [host[:port]] [--config FILE]\n"
                "       oxletsync --sync-once [--member N | --oxlet] [host[:port]] [--config FILE]\n"
                "       oxletsync --check [host[:port]] [--config FILE]\n"
                "       oxletsync --status [host[:port]] [--config FILE]\n"
                "       oxletsync --tour DIR [host[:port]] [--config FILE]\n"
                "\n"
                "The Oxlet station: members synchronise their Oxlet at the receiver.\n"
                "\n"
                "  host[:port]     database server (local login); without it the master server\n"
                "                  and login of the station config are used\n"
                "  --config FILE   station config (default $OXLETSYNC_CONFIG, else\n"
                "                  /etc/oxletsync/station.conf)\n"
                "  --sync-once     one synchronisation without the window: link the Oxlet at the\n"
                "                  receiver (--oxlet, the default) or check member N in by number\n"
                "                  (--member N), store and credit, rewrite when needed; one line\n"
                "                  per step, last \"stored=N credited=P rewritten=yes|no member=ID\";\n"
                "                  exit code 0 only on success\n"
                "  --check         check the installation: config, database with both logins,\n"
                "                  receiver, log folder; exit code 0 only when all pass\n"
                "  --status        every station's heartbeat: version, last synchronisation,\n"
                "                  last failure, receiver; stations silent for 15 minutes are\n"
                "                  marked SILENT (exit code 1)\n"
                "  --tour DIR      play a member's visit through the window offscreen and write a\n"
                "                  numbered PNG of every screen to DIR\n"
                "  --help          this text\n"
                "  --version       the station's version\n");
}

enum class Command { Kiosk, SyncOnce, Check, Status, Tour };

struct CommandLine {
    Command command = Command::Kiosk;
    std::optional<int32_t> member;
    bool oxlet = false;
    QString tourFolder;
};
CommandLine gCommandLine;

// The options of the service commands, taken out of the arguments (see AnswerWithoutStarting).
bool IsServiceOption(const std::string& arg)
{
    return arg == "--sync-once" || arg == "--check" || arg == "--status" || arg == "--oxlet" || arg == "--member"
           || arg == "--tour" || arg.rfind("--member=", 0) == 0 || arg.rfind("--tour=", 0) == 0;
}

// Reads the service commands' options into gCommandLine; a message and false when they do not
// go together.
bool ReadServiceOptions(int argc, char** argv)
{
    int commands = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        std::optional<std::string> value;
        if (arg == "--member" || arg == "--tour") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "oxletsync: %s needs a value\n", arg.c_str());
                return false;
            }
            value = argv[++i];
        } else if (arg.rfind("--member=", 0) == 0 || arg.rfind("--tour=", 0) == 0) {
            value = arg.substr(arg.find('=') + 1);
        }
        if (arg == "--sync-once") {
            gCommandLine.command = Command::SyncOnce;
            ++commands;
        } else if (arg == "--check") {
            gCommandLine.command = Command::Check;
            ++commands;
        } else if (arg == "--status") {
            gCommandLine.command = Command::Status;
            ++commands;
        } else if (arg.rfind("--tour", 0) == 0) {
            gCommandLine.command = Command::Tour;
            gCommandLine.tourFolder = QString::fromLocal8Bit(value->c_str());
            ++commands;
        } else if (arg == "--oxlet") {
            gCommandLine.oxlet = true;
        } else if (arg.rfind("--member", 0) == 0) {
            bool ok = false;
            const int number = QString::fromLocal8Bit(value->c_str()).toInt(&ok);
            if (!ok || number <= 0) {
                std::fprintf(stderr, "oxletsync: --member needs a member number, not \"%s\"\n", value->c_str());
                return false;
            }
            gCommandLine.member = number;
        }
    }
    if (commands > 1) {
        std::fprintf(stderr, "oxletsync: give one of --sync-once, --check, --status, --tour\n");
        return false;
    }
    if ((gCommandLine.member || gCommandLine.oxlet) && gCommandLine.command != Command::SyncOnce) {
        std::fprintf(stderr, "oxletsync: --member and --oxlet go with --sync-once\n");
        return false;
    }
    if (gCommandLine.member && gCommandLine.oxlet) {
        std::fprintf(stderr, "oxletsync: give --member N or --oxlet, not both\n");
        return false;
    }
    if (gCommandLine.command == Command::Tour && gCommandLine.tourFolder.isEmpty()) {
        std::fprintf(stderr, "oxletsync: --tour needs a folder\n");
        return false;
    }
    return true;
}

// The program's arguments without the service commands' options and their values.
QStringList WithoutServiceOptions(const QStringList& arguments)
{
    QStringList kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const std::string arg = arguments[i].toStdString();
        if (i > 0 && IsServiceOption(arg)) {
            if (arg == "--member" || arg == "--tour")
                ++i;
            continue;
        }
        kept.append(arguments[i]);
    }
    return kept;
}

// Answers --help and --version, refuses unknown options. -1: go on.
int AnswerWithoutStarting(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        }
        if (arg == "--version") {
            std::printf("oxletsync %s\n", kVersion);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--config") {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "oxletsync: --config needs a file name\n");
                return 2;
            }
            ++i;
        } else if (arg.rfind("--config=", 0) == 0) {
        } else if (IsServiceOption(arg)) {
            if (arg == "--member" || arg == "--tour")
                ++i;
        } else if (arg.rfind("-", 0) == 0 && arg.find(':') == std::string::npos) {
            // Qt's own options (-platform, -style, ...) are taken by QApplication.
            if (arg.rfind("--", 0) == 0) {
                std::fprintf(stderr, "oxletsync: unknown option %s (see --help)\n", arg.c_str());
                return 2;
            }
        }
    }
    if (!ReadServiceOptions(argc, argv))
        return 2;
    return -1;
}

// The service commands: no window on a display, output on stdout.
int RunServiceCommand(const QStringList& arguments)
{
    QTextStream out(stdout);
    const QStringList kept = WithoutServiceOptions(arguments);
    try {
        switch (gCommandLine.command) {
        case Command::SyncOnce:
            return oxlet::RunSyncOnce(kept, gCommandLine.member, out);
        case Command::Check:
            return oxlet::RunInstallationCheck(kept, out);
        case Command::Status:
            return oxlet::RunStationStatus(kept, out);
        case Command::Tour:
            return oxlet::RunDemoTour(kept, gCommandLine.tourFolder, out);
        case Command::Kiosk:
            break;
        }
    } catch (const std::exception& e) {
        out.flush();
        oxlet::LogError(oxlet::lcService,
                        QStringLiteral("stopped by an error: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    return 1;
}

void OnSignal(int)
{
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] ssize_t n = ::write(gSignalFds[0], &byte, 1);
}

bool InstallSignalHandlers()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalFds) != 0)
        return false;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// The start-up failure box closes by itself: nobody may be at a kiosk to press OK.
void ShowStartupFailure(const QString& text, const QString& detail)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Oxlet Sync"), text, QMessageBox::Ok);
    if (!detail.isEmpty())
        box.setInformativeText(detail);
    bool ok = false;
    int timeoutMs = qEnvironmentVariableIntValue("OXLETSYNC_MESSAGE_TIMEOUT_MS", &ok);
    if (!ok || timeoutMs <= 0)
        timeoutMs = 30000;
    QTimer::singleShot(timeoutMs, &box, &QMessageBox::accept);
    box.exec();
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's own messages, from the first one on, take the station's log path.
    oxlet::InstallLogHandler();
    if (const int answered = AnswerWithoutStarting(argc, argv); answered >= 0)
        return answered;

    // One synchronisation and the stations' status need no window and no display: no platform
    // plugin is loaded.
    if (gCommandLine.command == Command::SyncOnce || gCommandLine.command == Command::Status) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("oxletsync"));
        QCoreApplication::setApplicationVersion(QLatin1String(kVersion));
        return RunServiceCommand(QCoreApplication::arguments());
    }

    // The other service commands never show a window: the offscreen platform needs no display.
    if (gCommandLine.command != Command::Kiosk)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("oxletsync"));
    QApplication::setApplicationDisplayName(QStringLiteral("Oxlet Sync"));
    QApplication::setApplicationVersion(QLatin1String(kVersion));
    if (gCommandLine.command != Command::Kiosk)
        return RunServiceCommand(QApplication::arguments());

    if (!InstallSignalHandlers())
        oxlet::LogWarning(oxlet::lcUi, QStringLiteral("SIGTERM and SIGINT cannot close the window cleanly"));
    bool stopAsked = false;
    oxlet::TfrmMain* form = nullptr;
    QSocketNotifier signalNotifier(gSignalFds[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char byte = 0;
        [[maybe_unused]] ssize_t n = ::read(gSignalFds[1], &byte, 1);
        oxlet::LogInfo(oxlet::lcUi, QStringLiteral("stop signal received"));
        stopAsked = true;
        if (form)
            form->btCloseClick();
    });

    try {
        // Fonts, pictures and the receiver get ready while the data module connects.
        oxlet::StartupPreparation preparation(QApplication::arguments());
        oxlet::TdmData dm;
        preparation.StartReceiverHandshake();
        QString failure;
        dm.OnNoServerConnection = [&failure](const QString& text) { failure = text; };
        if (!dm.DataModuleCreate(QApplication::arguments())) {
            const QString reason = dm.ConnectFailureReason_;
            oxlet::LogError(oxlet::lcUi, QStringLiteral("%1: %2").arg(failure, reason));
            // Server, user and error are in the log line above; a member in front of the kiosk
            // reads only what to do.
            ShowStartupFailure(failure.isEmpty() ? oxlet::TdmData::kNoServerConnection : failure,
                               QStringLiteral("Please tell the staff. The details are in the station's log."));
            return 1;
        }

        // The idle page on the screen first; the visit's screens right after its first paint.
        oxlet::TfrmMainOptions options;
        options.visitScreensAfterFirstPaint = true;
        options.receiverHandshake = preparation.Handshake();
        oxlet::TfrmMain window(dm, options);
        form = &window;
        if (stopAsked) {
            window.btCloseClick();
            return 0;
        }
        // The station's row for the centre's staff (oxletsync --status); never in a visit's way.
        oxlet::THeartbeatTarget target;
        target.host = dm.Server_.host;
        target.port = dm.Server_.port;
        target.servers = dm.Server_.servers;
        target.userName = dm.Server_.userName;
        target.password = dm.Server_.password.value_or(QString());
        target.tls = dm.Config_.tls;
        oxlet::StationHeartbeat heartbeat(target, dm.Config_.stationName, QLatin1String(kVersion));
        oxlet::ReportVisitsToHeartbeat(window, heartbeat);
        if (window.Kiosk())
            oxlet::LogInfo(oxlet::lcUi, QStringLiteral("kiosk mode: full screen without a frame; a closed window ends "
                                                       "the station and its unit starts it again"));
        window.show();
        const int code = app.exec();
        form = nullptr;
        // The kiosk compositor does not pass the station's exit code on: the log keeps it.
        oxlet::LogInfo(oxlet::lcUi, QStringLiteral("station ended (exit code %1)").arg(code));
        return code;
    } catch (const std::exception& e) {
        // Whatever escaped the event loop ends the program quietly, with a line in the log.
        oxlet::LogError(oxlet::lcUi, QStringLiteral("stopped by an error: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        oxlet::LogError(oxlet::lcUi, QStringLiteral("stopped by an unknown error"));
    }
    return 0;
}
