#pragma once
// A loopback TCP relay between the station and the database server that can cut a connection
// at one exact moment: after the server has answered the next request, before the answer
// reaches the station. That is a connection lost while COMMIT is under way with the server
// having committed, which no fault of the server itself can produce on demand.

#include "../support/LoopbackSockets.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace oxlet::test {

class TcpCutter {
public:
    explicit TcpCutter(int serverPort) : serverPort_(serverPort)
    {
        listen_ = ListenOnLoopback(8, port_);
        if (::pipe2(wake_, O_CLOEXEC) != 0)
            throw std::runtime_error("relay not set up");
        thread_ = std::thread([this] { Run(); });
    }

    ~TcpCutter()
    {
        stop_ = true;
        (void)!::write(wake_[1], "x", 1);
        thread_.join();
        for (const Pair& p : pairs_) {
            ::close(p.station);
            ::close(p.server);
        }
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    int Port() const { return port_; }

    // The next request any station connection sends goes to the server; the server's answer
    // is swallowed and both sides of that connection are closed.
    void CutAfterNextReply() { CutAfterReplyTo(1); }
    // The same for the n-th request from now; the ones before it are relayed as usual.
    void CutAfterReplyTo(int n)
    {
        passBeforeCut_ = n - 1;
        armed_ = true;
    }
    int Cuts() const { return cuts_; }

private:
    struct Pair {
        int station = -1;
        int server = -1;
        bool cutOnAnswer = false;
    };

    void Accept()
    {
        const int station = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (station < 0)
            return;
        const int server = ConnectToLoopback(serverPort_);
        if (server < 0) {
            ::close(station);
            return;
        }
        pairs_.push_back({station, server, false});
    }

    void Run()
    {
        while (!stop_) {
            std::vector<pollfd> fds{{wake_[0], POLLIN, 0}, {listen_, POLLIN, 0}};
            for (const Pair& p : pairs_) {
                fds.push_back({p.station, POLLIN, 0});
                fds.push_back({p.server, POLLIN, 0});
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                Accept();
            std::vector<Pair> kept;
            for (std::size_t i = 0; i < pairs_.size() && 2 + 2 * i + 1 < fds.size(); ++i) {
                Pair p = pairs_[i];
                bool open = true;
                if (fds[2 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    if (armed_ && passBeforeCut_-- <= 0) {
                        armed_ = false;
                        p.cutOnAnswer = true;
                    }
                    open = RelayOnce(p.station, p.server);
                }
                if (open && (fds[3 + 2 * i].revents & (POLLIN | POLLHUP | POLLERR))) {
                    if (p.cutOnAnswer) {
                        char answer[65536];
                        (void)!::read(p.server, answer, sizeof answer); // never delivered
                        open = false;
                        ++cuts_;
                    } else {
                        open = RelayOnce(p.server, p.station);
                    }
                }
                if (open) {
                    kept.push_back(p);
                } else {
                    ::close(p.station);
                    ::close(p.server);
                }
            }
            // Connections accepted in this round were not polled yet; keep them.
            for (std::size_t i = (fds.size() - 2) / 2; i < pairs_.size(); ++i)
                kept.push_back(pairs_[i]);
            pairs_ = std::move(kept);
        }
    }

    const int serverPort_;
    int listen_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> armed_{false};
    std::atomic<int> passBeforeCut_{0};
    std::atomic<int> cuts_{0};
    std::vector<Pair> pairs_; // relay thread only
    std::thread thread_;
};

} // namespace oxlet::test
