// The device end of a pseudo-terminal: the host library opens path() as its serial port, the
// stand-in reads the host's bytes and writes its own on the master side. The stand-in can be
// "unplugged" (the master closes, the host's reads fail) and "plugged" back on a new pty.
// An optional link path (a symlink kept pointing at the current pty) gives hosts a stable name,
// as a USB bridge device's description is.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace legacy_sim {

class PtyEndpoint {
public:
    using ByteHandler = std::function<void(const std::uint8_t* bytes, std::size_t count)>;

    explicit PtyEndpoint(ByteHandler onHostBytes, std::string linkPath = {});
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    std::string path() const;
    const std::string& linkPath() const { return linkPath_; }
    // Writes to the host; false while unplugged.
    bool write(const std::vector<std::uint8_t>& bytes);
    void unplug();
    void plug();
    bool plugged() const;

private:
    void open();
    void closeLocked();
    void readLoop();

    ByteHandler onHostBytes_;
    std::string linkPath_;
    mutable std::mutex mutex_; // guards the descriptors and path
    std::mutex writeMutex_;
    int master_ = -1;
    int slaveHold_ = -1; // keeps the line alive while the host has it closed
    std::string path_;
    int wakePipe_[2] = {-1, -1};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace legacy_sim
