#include "StartupPreparation.h"

#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "pages/PageKit.h"

#include <QFontDatabase>

#include <system_error>

namespace oxlet {

StartupPreparation::StartupPreparation(const QStringList& arguments)
    : pictures_({pages::picture::kLogo, pages::picture::kOxlet})
{
    // The receiver library's log goes where the engine would send it, set before any thread
    // that may read the environment starts.
    RouteReceiverLibraryLog(LogFolderOf(LoadStationConfig(StationConfigPath(arguments))));
    try {
        thread_ = std::thread([this] {
            // Qt's font database is shared by all threads and guarded: loading it here leaves
            // the window's first text only its own font to find.
            QFontDatabase::families();
            pictures_.Decode();
        });
    } catch (const std::system_error& e) {
        // No thread: the pictures are decoded here, the fonts by the first text as ever.
        LogWarning(lcUi, QStringLiteral("start-up preparation runs without a thread of its own: %1")
                             .arg(QString::fromLocal8Bit(e.what())));
        pictures_.Decode();
    }
}

void StartupPreparation::StartReceiverHandshake()
{
    if (handshake_.valid())
        return;
    try {
        handshake_ = oxlet::StartReceiverHandshake();
    } catch (const std::system_error& e) {
        LogWarning(
            lcUi,
            QStringLiteral("the receiver's handshake waits for the window: %1").arg(QString::fromLocal8Bit(e.what())));
    }
}

StartupPreparation::~StartupPreparation()
{
    if (thread_.joinable())
        thread_.join();
    if (handshake_.valid())
        handshake_.wait();
}

} // namespace oxlet
