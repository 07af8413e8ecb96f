// oxlet-demo-data: writes the training model's demo rows (programmes, cardio tests, heart-rate
// models, coefficients, past trainings of members 1001-1004) into database zvb.
//
//   oxlet-demo-data --config DIR/admin.conf [host[:port]]
//
// Connects like the station (the config names the logins; a server argument selects local mode),
// but with a login that may write programmes and cardio tests, which the station's own may not
// (scripts/db writes DIR/admin.conf with the login zvb_admin). Everything is written in one
// transaction; on failure nothing changes.
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "demo/DemoData.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    oxlet::TdmData dm;
    dm.OnNoServerConnection = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    if (!dm.DataModuleCreate(app.arguments())) {
        std::fprintf(stderr, "oxlet-demo-data: no database connection: %s\n", qPrintable(dm.ConnectFailureReason_));
        return 1;
    }
    try {
        const auto members = oxlet::demo::WriteDemoData(dm);
        for (const auto& m : members) {
            const oxlet::DateParts d = m.start.DecodeDate();
            std::printf("  member %d: %s programme %d from %04d-%02d-%02d (week %d on %s), cardio test %d\n", m.member,
                        qPrintable(oxlet::demo::KindName(m.kind)), m.programmeId, d.year, d.month, d.day,
                        m.weekOnDemoDay, "2026-12-14", m.testId);
        }
        return 0;
    } catch (const std::exception& e) {
        oxlet::LogError(oxlet::lcModel, QStringLiteral("demo rows not written: %1").arg(QString::fromUtf8(e.what())));
        std::fprintf(stderr, "oxlet-demo-data: demo rows not written: %s\n", e.what());
        return 1;
    }
}
