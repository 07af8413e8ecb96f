#pragma once
// A loopback TCP port in front of the test database server, for a station that must live with
// the server going away. While open it relays every connection to the server; Shut() drops
// every relayed connection at once (the server gone mid-visit) and from then on takes each new
// connection and answers nothing, as an unreachable host whose packets are dropped does: the
// client waits its connect time-out. Every connection taken is counted, relayed or not, so a
// test counts the station's connect attempts instead of timing them.
//
//   ServerDoor door(TestDb().port);
//   dm().cnctZVB.SetPort(door.Port());   // the station connects through the door
//   door.Shut();  ...  EXPECT_EQ(door.Connections(), before + 1);
//   door.Open();  // relays again

#include "LoopbackSockets.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace oxlet::test {

class ServerDoor {
public:
    explicit ServerDoor(int serverPort) : serverPort_(serverPort)
    {
        listen_ = ListenOnLoopback(16, port_);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("server door not set up");
        thread_ = std::thread([this] { Run(); });
    }

    ~ServerDoor()
    {
        stop_ = true;
        Wake();
        thread_.join();
        for (const Pair& p : pairs_) {
            ::close(p.station);
            if (p.server >= 0)
                ::close(p.server);
        }
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    ServerDoor(const ServerDoor&) = delete;
    ServerDoor& operator=(const ServerDoor&) = delete;

    int Port() const { return port_; }

    // The server goes away: every relayed connection is cut (done when this returns), new ones
    // get no answer.
    void Shut()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        shut_ = true;
        cutAll_ = true;
        Wake();
        cut_.wait(lock, [this] { return !cutAll_; });
    }
    // Connections are relayed to the server again (the silent ones taken meanwhile stay silent).
    void Open()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        shut_ = false;
    }
    // Connections taken since the door was made (each one a connect attempt of a client).
    int Connections() const { return connections_; }

private:
    struct Pair {
        int station = -1;
        int server = -1; // -1: a silent connection of a shut door
    };

    void Wake() { (void)!::write(wake_[1], "x", 1); }

    void Accept()
    {
        const int station = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (station < 0)
            return;
        ++connections_;
        bool shut = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            shut = shut_;
        }
        if (shut) {
            pairs_.push_back({station, -1});
            return;
        }
        const int server = ConnectToLoopback(serverPort_);
        if (server < 0) {
            ::close(station);
            return;
        }
        pairs_.push_back({station, server});
    }

    void CutRelayed()
    {
        std::vector<Pair> kept;
        for (const Pair& p : pairs_) {
            if (p.server >= 0) {
                ::close(p.station);
                ::close(p.server);
            } else {
                kept.push_back(p);
            }
        }
        pairs_ = std::move(kept);
    }

    void Run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (const Pair& p : pairs_) {
                fds.push_back({p.station, POLLIN, 0});
                fds.push_back({p.server, static_cast<short>(p.server >= 0 ? POLLIN : 0), 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[0].revents & POLLIN) {
                char drain[64];
                (void)!::read(wake_[0], drain, sizeof drain);
                bool cut = false;
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    cut = cutAll_;
                }
                if (cut) {
                    CutRelayed();
                    {
                        std::lock_guard<std::mutex> lock(mutex_);
                        cutAll_ = false;
                    }
                    cut_.notify_all();
                    continue; // the polled descriptors are stale now
                }
            }
            std::vector<Pair> kept;
            const std::size_t polled = (fds.size() - 2) / 2;
            for (std::size_t i = 0; i < polled; ++i) {
                const Pair p = pairs_[i];
                bool open = true;
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    if (p.server >= 0) {
                        open = RelayOnce(p.station, p.server);
                    } else {
                        char ignored[256]; // a silent door reads and answers nothing
                        open = ::read(p.station, ignored, sizeof ignored) > 0;
                    }
                }
                if (open && p.server >= 0 && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)))
                    open = RelayOnce(p.server, p.station);
                if (open) {
                    kept.push_back(p);
                } else {
                    ::close(p.station);
                    if (p.server >= 0)
                        ::close(p.server);
                }
            }
            if (fds[1].revents & POLLIN) {
                pairs_ = std::move(kept);
                Accept();
            } else {
                pairs_ = std::move(kept);
            }
        }
    }

    const int serverPort_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::mutex mutex_;
    std::condition_variable cut_;
    bool shut_ = false;
    bool cutAll_ = false;
    std::vector<Pair> pairs_; // the door's thread only
    std::thread thread_;
};

} // namespace oxlet::test
