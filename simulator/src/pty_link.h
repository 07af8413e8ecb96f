// The receiver's end of the serial line: a pseudo-terminal whose slave the host opens through
// a symlink, as it would open the receiver's serial device.
//
// Seeing the host open the port: the slave device node is watched with inotify (IN_OPEN), which
// reports every open of it, also through the symlink, the moment it happens and before the host
// has sent a byte. A host that waits for the start-up notice before it talks (as hosts of this
// receiver do) therefore still gets it; IN_CLOSE reports its close. The simulator keeps a slave
// descriptor of its own, opened before the watch starts, so the master never hangs up and
// purging the line raises no event of ours: inotify merges identical events that follow each
// other unread, so events of our own could not be told from the host's. The master runs in
// packet mode so that the host purging its input is seen too: the notice is then sent again, so
// the purge cannot swallow it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarnwave_sim {

class PtyLink {
public:
    PtyLink() = default;
    ~PtyLink();
    PtyLink(const PtyLink&) = delete;
    PtyLink& operator=(const PtyLink&) = delete;

    // Creates the pty (raw 8N1, 115200) and the symlink; replaces a stale symlink at that path
    // but refuses to replace anything else.
    bool open(const std::string& linkPath, std::string& error);
    // "Unplug": closes the master (the host's descriptor hangs up) and removes the symlink.
    void close();
    bool isOpen() const { return master_ >= 0; }

    int masterFd() const { return master_; }
    int watchFd() const { return inotify_; }
    const std::string& slavePath() const { return slavePath_; }

    enum class WatchEvent { Opened, Closed };
    // Reads the pending inotify events: only the host's, none of our own descriptor.
    std::vector<WatchEvent> takeWatchEvents();
    // Throws away bytes written for an earlier host that it never read, so a host that opens
    // the port finds a fresh line.
    bool discardUnreadInput();

    struct ReadResult {
        std::vector<std::uint8_t> data;
        bool hostFlushedInput = false;
    };
    ReadResult read();
    // Non-blocking; what cannot be written now stays queued (bounded) for writePending().
    bool write(const std::vector<std::uint8_t>& bytes);
    bool writePending();
    bool hasPending() const { return !pending_.empty(); }
    void dropPending() { pending_.clear(); }

private:
    int master_ = -1;
    int inotify_ = -1;
    int holder_ = -1; // our own slave descriptor
    std::string linkPath_;
    std::string slavePath_;
    std::vector<std::uint8_t> pending_;
};

} // namespace tarnwave_sim
