// oxletsync --sync-once: one synchronisation without anybody at the window. The kiosk's visit
// does the work, the same steps its synchronisation button runs (or its check-in by number),
// so service staff and load tests exercise exactly what a member does, with no display.
#include "visit/SyncOnce.h"
#include "visit/Visit.h"

#include "data/DataModule.h"
#include "data/StationLog.h"
#include "model/CardioTraindata.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdlib>

namespace oxlet {

namespace {

QString Points(int tenths)
{
    return QStringLiteral("%1.%2").arg(tenths / 10).arg(std::abs(tenths % 10));
}

// What to do when a step failed, for the person at the terminal.
QString Advice(const QString& step, const QString& failure)
{
    // Conflicts and a node without quorum are the cluster's, not the logins'.
    if (failure.contains(QLatin1String("(error 1213)")) || failure.contains(QLatin1String("(error 1205)")))
        return QStringLiteral("another station kept changing the same member's programme and every retry met it; "
                              "run again");
    if (failure.contains(QLatin1String("(error 1047)")))
        return QStringLiteral("the database node has no quorum: start the cluster's missing nodes or list other "
                              "nodes (oxletsync --check)");
    if (step == QLatin1String("receiver"))
        return QStringLiteral("plug the receiver in and check that this user may open it (oxletsync --check)");
    if (step == QLatin1String("oxlet"))
        return QStringLiteral("bring the Oxlet to the receiver (awake, within a metre) and run again");
    if (step == QLatin1String("member"))
        return QStringLiteral("link the Oxlet to the member and give the member a current programme");
    if (step == QLatin1String("database"))
        return QStringLiteral("check the server and the logins (oxletsync --check)");
    return QStringLiteral("run again; the station's log has the details");
}

} // namespace

int RunSyncOnce(const QStringList& arguments, std::optional<int32_t> member, QTextStream& out)
{
    TdmData dm;
    if (!dm.DataModuleCreate(arguments)) {
        out << "database:  FAILED " << TdmData::kNoServerConnection << ": " << dm.ConnectFailureReason_ << '\n';
        out << "stored=0 credited=0.0 rewritten=no member=0\n";
        out.flush();
        return 1;
    }
    out << "database:  connected to " << dm.cnctZVB.CurrentNode().host << ':' << dm.cnctZVB.CurrentNode().port << " as "
        << dm.Server_.userName << (dm.bmasterDB_ ? " (master login)" : " (local login)");
    if (!dm.cnctZVB.NodeState().isEmpty())
        out << ", cluster node " << dm.cnctZVB.NodeState();
    out << '\n';
    out.flush();

    int code = 1;
    {
        Visit visit(dm);
        TSyncReport report;
        if (member) {
            LogInfo(lcService, QStringLiteral("check-in of member %1 by number").arg(*member));
            // The receiver is looked for as the kiosk does at its start; a check-in by number
            // needs none.
            const bool receiverReady = visit.DetectReceiver();
            visit.BeginCheckIn();
            visit.CheckInByNumber(*member, receiverReady);
            report = visit.Report();
        } else {
            LogInfo(lcService, QStringLiteral("one synchronisation"));
            auto attempt = [&visit] {
                if (visit.BeginSynchronisation() && visit.DetectReceiver())
                    visit.SynchroniseOnce();
            };
            attempt();
            // A receiver that did not answer its set-up (just plugged in, or still settling after
            // the previous program closed it) gets two more chances, as the kiosk looks for it
            // again by itself.
            for (int retry = 0;
                 retry < 2 && !visit.Report().receiverReady && visit.Report().failedStep == QLatin1String("receiver");
                 ++retry) {
                LogInfo(lcService, QStringLiteral("receiver not ready; looking again in a second"));
                for (int step = 0; step < 10; ++step) {
                    QThread::msleep(100);
                    QCoreApplication::processEvents(QEventLoop::AllEvents);
                }
                attempt();
            }
            report = visit.Report();
        }
        const TfrmTavo& tavo = visit.Tavo();
        const MemberSession& session = visit.Member();

        if (report.receiverReady)
            out << "receiver:  " << QString::fromLocal8Bit(tavo.USBDeviceInfo().DevDescr) << " on "
                << QString::fromLocal8Bit(tavo.USBDeviceInfo().PortName) << '\n';
        else if (!member)
            out << "receiver:  FAILED no receiver found\n";
        else
            out << "receiver:  none (not needed for a check-in by number)\n";

        if (!member) {
            if (report.oxletLinked)
                out << "oxlet:     linked Oxlet " << report.oxletSerial << " (" << report.trainingsOnOxlet
                    << " trainings, member " << report.oxletMember << " stored in it)\n";
            else if (report.failedStep == QLatin1String("oxlet"))
                out << "oxlet:     FAILED " << report.failure << '\n';
        }
        if (report.checkedIn)
            out << "member:    " << report.memberId << ' ' << session.FullName_ << " checked in";
        else if (report.failedStep == QLatin1String("member"))
            out << "member:    FAILED " << report.failure;
        if (report.checkedIn && session.Train_)
            out << " (programme " << session.Train_->ID_ << ')';
        if (report.checkedIn || report.failedStep == QLatin1String("member"))
            out << '\n';

        if (report.trainingsRead)
            out << "trainings: " << report.stored << " stored, " << Points(report.credited) << " points credited\n";
        else if (report.failedStep == QLatin1String("trainings"))
            out << "trainings: FAILED " << report.failure << '\n';
        else if (member && report.checkedIn)
            out << "trainings: not read (check-in by number reads no Oxlet)\n";

        if (report.rewritten)
            out << "rewrite:   Oxlet rewritten with the member's programme\n";
        else if (report.failedStep == QLatin1String("rewrite"))
            out << "rewrite:   FAILED " << report.failure << '\n';
        else if (report.checkedIn)
            out << "rewrite:   not needed\n";

        if (report.failedStep == QLatin1String("database"))
            out << "database:  FAILED " << report.failure << '\n';

        if (!report.Succeeded())
            out << "FAILED at step " << report.failedStep << ": " << report.failure << "; "
                << Advice(report.failedStep, report.failure) << '\n';
        out << "stored=" << report.stored << " credited=" << Points(report.credited)
            << " rewritten=" << (report.rewritten ? "yes" : "no") << " member=" << report.memberId << '\n';
        out.flush();
        code = report.Succeeded() ? 0 : 1;

        // Ends the Oxlet link; the visit's end closes the receiver, as the kiosk's close does.
        if (tavo.FoundOnce())
            visit.Tavo().StopSearching();
    }
    return code;
}

} // namespace oxlet
