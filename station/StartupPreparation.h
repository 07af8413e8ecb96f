#pragma once
// What the kiosk's first paint needs besides the database, started before the data module loads
// its driver and connects, each on a thread of its own:
// - the receiver's handshake (mostly waits on the serial line); the window's engine takes its
//   answers (TfrmMainOptions::receiverHandshake), and nothing else calls the receiver library
//   until then;
// - the font database (the first text drawn would otherwise load it) and the idle page's
//   pictures.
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

    // For the window's engine; invalid when the handshake could not be started.
    std::shared_future<ReceiverHandshake> Handshake() const { return handshake_; }

private:
    std::shared_future<ReceiverHandshake> handshake_;
    pages::PicturePreload pictures_;
    std::thread thread_;
};

} // namespace oxlet
