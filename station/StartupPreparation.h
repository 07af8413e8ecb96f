#pragma once
// What the kiosk's first paint needs besides the database, prepared on threads of their own
// while the data module loads its driver and connects and the window is built:
// - Qt's font database (the first text drawn would otherwise load it) and the idle page's
//   pictures, started with the preparation;
// - the receiver's handshake (mostly waits on the serial line), started by
//   StartReceiverHandshake once the database driver has loaded (loading both at once slowed
//   both); the window's engine takes its answers (TfrmMainOptions::receiverHandshake), and
//   nothing else calls the receiver library until then.
// Made first thing in the kiosk's start, kept until the window is built.

#include "pages/PicturePreload.h"
#include "watch/ReceiverHandshake.h"

#include <QStringList>

#include <future>
#include <thread>

namespace oxlet {

class StartupPreparation {
public:
    // arguments: the program's, for the station config (where the receiver library logs).
    explicit StartupPreparation(const QStringList& arguments);
    ~StartupPreparation();
    StartupPreparation(const StartupPreparation&) = delete;
    StartupPreparation& operator=(const StartupPreparation&) = delete;

    // Starts the receiver's handshake (once).
    void StartReceiverHandshake();
    // For the window's engine; invalid when the handshake was not (or could not be) started.
    std::shared_future<ReceiverHandshake> Handshake() const { return handshake_; }

private:
    std::shared_future<ReceiverHandshake> handshake_;
    pages::PicturePreload pictures_;
    std::thread thread_;
};

} // namespace oxlet
