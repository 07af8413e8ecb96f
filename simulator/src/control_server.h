// The control socket: a Unix stream socket that takes one command per line and gives one line
// of answer per command, in order. Several clients may be connected at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <poll.h>

namespace tarnwave_sim {

class ControlServer {
public:
    using ClientId = int;
    // Called for every complete line; the answer is given later with answer(), so a command
    // may wait for something to happen before it answers.
    using LineHandler = std::function<void(ClientId, const std::string& line)>;

    ControlServer() = default;
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    bool listen(const std::string& path, std::string& error);
    void setLineHandler(LineHandler h) { handler_ = std::move(h); }

    void addPollFds(std::vector<pollfd>& fds) const;
    void handlePoll(const std::vector<pollfd>& fds);
    void answer(ClientId client, const std::string& line);
    bool connected(ClientId client) const { return clients_.count(client) != 0; }

private:
    struct Client {
        std::string in;
        std::string out;
    };
    void drop(ClientId fd);

    int listenFd_ = -1;
    std::string path_;
    std::map<int, Client> clients_;
    LineHandler handler_;
};

} // namespace tarnwave_sim
