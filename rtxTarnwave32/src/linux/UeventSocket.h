// The sockets the unplug detector reads device events from.
//
// - The kernel's uevent broadcast (netlink, NETLINK_KOBJECT_UEVENT, group 1). Only datagrams
//   sent by the kernel itself (sender port 0) are taken.
// - Optionally a Unix datagram socket bound at a path, carrying uevents in the kernel's own
//   text, so tests and the simulator can report an unplug where no real device exists. The
//   socket is made readable and writable by its owner only, and a datagram is taken only from
//   a sender running as the same user or as root.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rtx {

class cUeventSocket {
public:
    static cUeventSocket OpenKernel();
    static cUeventSocket OpenLocal(const std::string& path);

    cUeventSocket() = default;
    ~cUeventSocket();
    cUeventSocket(cUeventSocket&& other) noexcept;
    cUeventSocket& operator=(cUeventSocket&& other) noexcept;

    bool Valid() const { return fd_ >= 0; }
    int Descriptor() const { return fd_; }

    enum class Receive { Datagram, Rejected, Nothing };
    // Takes one waiting datagram without blocking. Rejected: it came from a sender we do not
    // accept, or was longer than the buffer (the rest is lost, so it is not looked at).
    Receive Take(std::vector<char>& datagram);

private:
    int fd_ = -1;
    bool kernel_ = false;
    std::string boundPath_;
    unsigned long boundInode_ = 0;
};

} // namespace rtx
