/*
 * Runs the whole simulator on one thread: a poll loop waits on a wake pipe, the pty and the
 * control clients, then runs due timers and tests pending waits. Host bytes go from the pty into
 * the receiver, and its frames come back through a port writer. Control lines are split into words
 * and change the receiver, the pty or the engine's lists of waiters and triggers. A trigger counts
 * good frames as they pass and, once its count is full, has the scheduler feed its stored command
 * to the same command handler. start() must succeed before run().
 */
#include "engine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tarnwave_sim {
namespace {

// Splits on whitespace, so runs of blanks count as one separator and a blank line gives an empty
// vector. The original spacing is lost; rest() is there for commands that need it.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> out;
    std::string w;
    while (in >> w)
        out.push_back(w);
    return out;
}

// Whole decimal number in [min, max], or false.
bool number(const std::string& text, long long min, long long max, long long& out)
{
    // Without this check an empty text would pass as 0, because strtoll would stop on the
    // terminator straight away.
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    // Base 0 lets the prefix choose the base: "16" and "0x10" both give 16, and "010" gives 8.
    // Text such as "12x" leaves end on the x and is refused, and overflow shows up in errno, which
    // is why errno is cleared first. On failure out keeps its old value.
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0' || v < min || v > max)
        return false;
    out = v;
    return true;
}

// Turns pairs of hex digits into bytes, so "0aFF" gives 10 and 255. An odd length is refused and
// an empty text gives no bytes but succeeds. After a failure on a bad digit, out holds the bytes
// read up to there.
bool hexBytes(const std::string& text, std::vector<std::uint8_t>& out)
{
    if (text.size() % 2 != 0)
        return false;
    out.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned v = 0;
        // The conversion alone would accept a blank, a sign or a single digit within the pair;
        // testing both characters makes sure that exactly two hex digits were used.
        if (std::sscanf(text.c_str() + i, "%2x", &v) != 1 || !std::isxdigit(static_cast<unsigned char>(text[i]))
            || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        out.push_back(static_cast<std::uint8_t>(v));
    }
    return true;
}

// Gives the line from the word after the first skipWords words to its end, with inner spacing
// kept. For "trainings  [1, 2]" and 1, the first pass stops at the blank after "trainings" and the
// last search finds the bracket, giving "[1, 2]". Too few words give an empty string.
std::string rest(const std::string& line, std::size_t skipWords)
{
    std::size_t pos = 0;
    for (std::size_t i = 0; i < skipWords; ++i) {
        pos = line.find_first_not_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
        pos = line.find_first_of(" \t", pos);
        if (pos == std::string::npos)
            return {};
    }
    pos = line.find_first_not_of(" \t", pos);
    return pos == std::string::npos ? std::string() : line.substr(pos);
}

} // namespace

// The callbacks set here hold this, so the engine must stay at one address while the receiver
// lives. They also use pty_, which is already constructed when the body runs, though not yet open.
Engine::Engine(Scenario scenario, std::string linkPath, std::string controlPath)
    : scenario_(std::move(scenario)), linkPath_(std::move(linkPath)), controlPath_(std::move(controlPath))
{
    receiver_ = std::make_unique<Receiver>(scheduler_, scenario_, scheduler_.now());
    receiver_->setLogSink([this](const std::string& text) { log(text); });
    // Returns false without touching the pty when no host has the port open or the pty is
    // unplugged, so nothing is queued for a host that is not there.
    receiver_->setPortWriter([this](const std::vector<std::uint8_t>& bytes) {
        return receiver_->hostOpen() && pty_.isOpen() && pty_.write(bytes);
    });
    // Host frames count as the receiver takes them in, its own frames as it sends them.
    receiver_->log().setObserver([this](const LoggedFrame& frame, std::uint64_t) {
        // The log also carries frames to the host; letting them through here would count them
        // twice, since the sent observer below reports them. A note marks a frame that is not
        // good, and such frames count in neither direction.
        if (frame.direction == Direction::FromHost && frame.note.empty())
            frameSeen(Direction::FromHost, frame.bytes);
    });
    receiver_->output().setSentObserver([this](const std::vector<std::uint8_t>& bytes, const std::string& note) {
        if (note.empty())
            frameSeen(Direction::ToHost, bytes);
    });
}

void Engine::log(const std::string& text) const
{
    // One line per event on standard error; standard output carries only the "ready" line.
    std::fprintf(stderr, "tarnwave-sim: %s\n", text.c_str());
}

Engine::~Engine()
{
    if (wakeRead_ >= 0)
        ::close(wakeRead_);
    if (wakeWrite_ >= 0)
        ::close(wakeWrite_);
}

bool Engine::start(std::string& error)
{
    int pipeFds[2];
    // The pipe exists to wake poll() from another thread. Both ends are non-blocking: the loop
    // reads until nothing is left, and a writer must not hang on a full pipe.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0) {
        error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    if (!pty_.open(linkPath_, error))
        return false;
    if (!controlServer_.listen(controlPath_, error)) {
        // A failed start must not leave the pty open. The pipe ends stay open until the destructor
        // closes them.
        pty_.close();
        return false;
    }
    // The client id is kept with the answer callback, so a command that answers later, such as
    // "wait", still reaches the client that asked.
    controlServer_.setLineHandler([this](ControlServer::ClientId client, const std::string& line) {
        control(line, [this, client](const std::string& answer) { controlServer_.answer(client, answer); });
    });
    return true;
}

void Engine::requestStop()
{
    // The flag is set before the byte is written. In the other order the loop could drain the
    // byte, still see false and go back to sleep. A write that fails because the pipe is full does
    // no harm, as unread bytes already wake the loop.
    stop_ = true;
    if (wakeWrite_ >= 0) {
        const char b = 1;
        [[maybe_unused]] auto n = ::write(wakeWrite_, &b, 1);
    }
}

void Engine::run()
{
    while (!stop_)
        pollOnce();
    // Waits still open are answered here, since no later round of the loop will test their
    // conditions.
    for (auto& w : waiters_)
        w.answer("error simulator stopping");
    waiters_.clear();
    pty_.close();
}

// One round of the loop. The descriptor order is fixed: the wake pipe is 0, the pty watch is 1 if
// the pty is open, the master is 2 if a host also has it open, and the control descriptors follow
// from controlFirst. The two flags are kept because servicing an event can change the state they
// were taken from.
void Engine::pollOnce()
{
    std::vector<pollfd> fds;
    fds.push_back({wakeRead_, POLLIN, 0});
    const bool watching = pty_.isOpen();
    if (watching)
        fds.push_back({pty_.watchFd(), POLLIN, 0});
    // The master is watched only while the host has the port open: bytes of a host that has
    // just reopened wait until its open is seen.
    const bool master = watching && receiver_->hostOpen();
    // POLLOUT is asked for only while output is pending; an idle pty is nearly always writable and
    // would make poll() return at once in each round.
    if (master)
        fds.push_back({pty_.masterFd(), static_cast<short>(POLLIN | (pty_.hasPending() ? POLLOUT : 0)), 0});
    const std::size_t controlFirst = fds.size();
    controlServer_.addPollFds(fds);

    int timeoutMs = 1000;
    // The sleep ends at the earliest of one second from now, the next timer and the nearest wait
    // deadline. With a timer 2.3 ms ahead and a deadline 40 ms ahead, the wait is 2.3 ms and
    // poll() gets 3. A time already past gives 0, so poll() does not block.
    TimePoint next = scheduler_.now() + std::chrono::seconds(1);
    if (auto due = scheduler_.nextDue(); due && *due < next)
        next = *due;
    for (const auto& w : waiters_)
        if (w.deadline < next)
            next = w.deadline;
    const auto wait = next - scheduler_.now();
    // Round up: waking before a timer is due would only spin.
    timeoutMs =
        wait <= Duration::zero() ? 0 : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());

    const int rc = ::poll(fds.data(), fds.size(), timeoutMs);
    // A signal that interrupts poll() does not end the round: due timers and waits are still
    // served below, while the descriptors are skipped because rc is negative.
    if (rc < 0 && errno != EINTR)
        return;
    if (rc > 0) {
        if (fds[0].revents) {
            char drain[64];
            // Reads until the pipe is empty. A byte left behind would keep the descriptor readable
            // and the loop would never sleep.
            while (::read(wakeRead_, drain, sizeof drain) > 0) {
            }
        }
        // The watch goes before the master, so opens and closes are known before bytes are read
        // for the receiver.
        if (watching && fds[1].revents)
            serviceWatch();
        if (master && fds[2].revents)
            serviceMaster(fds[2].revents);
        std::vector<pollfd> controlFds(fds.begin() + static_cast<std::ptrdiff_t>(controlFirst), fds.end());
        controlServer_.handlePoll(controlFds);
    }
    // Timers run before the waits are tested, so a condition that a timer has just made true is
    // answered in this round and not after another sleep.
    scheduler_.runDue();
    checkWaiters();
}

// Turns the count of open descriptors into one open and one close for the receiver: only the steps
// from 0 to 1 and from 1 to 0 matter. A host that opens the port twice and closes it once is still
// connected. A close seen at count 0 is ignored, so the count cannot go negative.
void Engine::serviceWatch()
{
    const auto events = pty_.takeWatchEvents();
    for (auto event = events.begin(); event != events.end(); ++event) {
        if (*event == PtyLink::WatchEvent::Opened) {
            if (++hostOpenCount_ == 1 && !receiver_->hostOpen()) {
                log("host opened the port");
                receiver_->hostOpened();
            }
        } else if (hostOpenCount_ > 0 && --hostOpenCount_ == 0) {
            // Take what the host wrote before it closed, then mark the port closed. A host that
            // has opened the port again since may have written already: its bytes are the new
            // host's and wait for the open.
            const bool reopened = std::find(event + 1, events.end(), PtyLink::WatchEvent::Opened) != events.end();
            if (!reopened)
                receiver_->hostBytes(pty_.read().data);
            hostClosed();
        }
    }
}

void Engine::serviceMaster(short revents)
{
    if (revents & POLLOUT)
        pty_.writePending();
    // Hang-up and error also lead to a read, so bytes that are still waiting are taken in.
    if (revents & (POLLIN | POLLPRI | POLLHUP | POLLERR)) {
        auto r = pty_.read();
        // The receiver hears of the flush before it gets the bytes of the same read, so the flush
        // is not applied after them.
        if (r.hostFlushedInput)
            receiver_->hostFlushedInput();
        receiver_->hostBytes(r.data);
    }
}

// Also called by "unplug", where several descriptors may still be counted; the count is therefore
// set to 0 outright. A second call does nothing more, because the receiver already counts the port
// as closed.
void Engine::hostClosed()
{
    hostOpenCount_ = 0;
    if (!receiver_->hostOpen())
        return;
    log("host closed the port");
    // Output still queued is dropped before the receiver learns of the close, and the purge below
    // then removes what had already reached the port.
    pty_.dropPending();
    receiver_->hostClosed();
    // Frames the host left unread would greet the next host; a fresh line has none.
    if (pty_.isOpen() && !pty_.discardUnreadInput())
        log("could not purge the port; the next host may read old frames");
}

// The condition is tested before the deadline, so a wait that comes true in the round where it
// also expires is answered "ok".
void Engine::checkWaiters()
{
    const TimePoint now = scheduler_.now();
    for (std::size_t i = 0; i < waiters_.size();) {
        if (waiters_[i].done()) {
            // The callback is moved out and its entry erased before it is called. It may run any
            // code, including a new wait that grows the vector and would invalidate a reference
            // into it. The index stays put because the next entry has moved into this place.
            auto answer = std::move(waiters_[i].answer);
            waiters_.erase(waiters_.begin() + static_cast<std::ptrdiff_t>(i));
            answer("ok");
        } else if (now >= waiters_[i].deadline) {
            auto answer = std::move(waiters_[i].answer);
            waiters_.erase(waiters_.begin() + static_cast<std::ptrdiff_t>(i));
            answer("error timeout");
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------- control commands

void Engine::control(const std::string& line, std::function<void(const std::string&)> answer)
{
    const auto args = words(line);
    if (args.empty()) {
        answer("error empty command");
        return;
    }
    const std::string& cmd = args[0];
    Receiver& rx = *receiver_;
    long long n = 0;
    const auto usage = [&](const char* text) { answer(std::string("error usage: ") + text); };

    // Exceptions from the commands, such as a JSON parse error in "trainings", become an "error"
    // answer here and do not end the poll loop.
    try {
        if (cmd == "ping") {
            answer("ok pong");
        } else if (cmd == "status") {
            auto j = rx.statusJson();
            j["link"] = linkPath_;
            j["pty"] = pty_.isOpen() ? pty_.slavePath() : std::string();
            j["plugged"] = pty_.isOpen();
            answer("ok " + j.dump());
        } else if (cmd == "range") {
            if (args.size() < 2 || args.size() > 3 || (args[1] != "in" && args[1] != "out"))
                return usage("range in|out [SERIAL]");
            Oxlet* oxlet = &rx.oxlet();
            if (args.size() == 3) {
                // The pointer is set inside the condition, so an unknown serial number leaves it
                // null and takes the usage path. Without a serial number the command applies to
                // the default Oxlet.
                if (!number(args[2], 0, 0xFFFFFF, n) || !(oxlet = rx.oxletBySerial(static_cast<std::uint32_t>(n))))
                    return usage("range in|out [SERIAL]: no Oxlet with that serial number");
            }
            rx.setOxletInRange(*oxlet, args[1] == "in");
            answer("ok");
        } else if (cmd == "trainings") {
            // The JSON may contain blanks, so it is taken from the raw line and not from the
            // words. With no text, "[]" is parsed, which replaces the trainings with an empty list
            // and answers "ok 0".
            const std::string text = rest(line, 1);
            auto trainings = trainingsFromJson(nlohmann::json::parse(text.empty() ? "[]" : text));
            const auto count = trainings.size();
            rx.replaceTrainings(std::move(trainings));
            answer("ok " + std::to_string(count));
        } else if (cmd == "drop" || cmd == "corrupt") {
            if (args.size() < 2 || !number(args[1], 0, 1000000, n))
                return usage("drop|corrupt N [code ...]");
            // A fresh fault is built and put in place only after all codes have parsed. A bad code
            // therefore leaves the old fault as it was, and codes from an earlier command do not
            // add up with the new ones.
            FrameFault fault;
            fault.remaining = static_cast<unsigned>(n);
            for (std::size_t i = 2; i < args.size(); ++i) {
                long long code = 0;
                if (!number(args[i], 0, 255, code))
                    return usage("drop|corrupt N [code ...]");
                fault.codes.insert(static_cast<std::uint8_t>(code));
            }
            (cmd == "drop" ? rx.output().dropFault() : rx.output().corruptFault()) = fault;
            answer("ok");
        } else if (cmd == "delay-replies") {
            if (args.size() != 2 || !number(args[1], 0, 600000, n))
                return usage("delay-replies MS");
            rx.output().setReplyDelay(std::chrono::milliseconds(n));
            answer("ok");
        } else if (cmd == "error-next" || cmd == "fail-messages") {
            if (args.size() > 2 || (args.size() == 2 && !number(args[1], 0, 1000000, n)))
                return usage("error-next|fail-messages [N]");
            const unsigned count = args.size() == 2 ? static_cast<unsigned>(n) : 1;
            if (cmd == "error-next")
                rx.errorNextCommands(count);
            else
                rx.failNextMessages(count);
            answer("ok");
        } else if (cmd == "leave-range-after-blocks") {
            if (args.size() != 2 || !number(args[1], 1, 100000, n))
                return usage("leave-range-after-blocks N");
            rx.leaveRangeAfterBlocks(static_cast<int>(n));
            answer("ok");
        } else if (cmd == "lose-link-after") {
            if (args.size() != 2 || !number(args[1], 0, 100000, n))
                return usage("lose-link-after N");
            rx.chunkFaults().loseLinkAfter = static_cast<int>(n);
            answer("ok");
        } else if (cmd == "skip-chunks" || cmd == "repeat-chunks" || cmd == "reorder-chunks") {
            // The list replaces the earlier one, so the command without indexes clears that fault.
            std::vector<unsigned> list;
            for (std::size_t i = 1; i < args.size(); ++i) {
                if (!number(args[i], 0, 100000, n))
                    return usage("skip-chunks|repeat-chunks|reorder-chunks I [I ...]");
                list.push_back(static_cast<unsigned>(n));
            }
            auto& f = rx.chunkFaults();
            (cmd == "skip-chunks" ? f.skip : cmd == "repeat-chunks" ? f.repeat : f.reorder) = list;
            answer("ok");
        } else if (cmd == "on") {
            answer(arm(line, args));
        } else if (cmd == "triggers") {
            // A trigger can show "seen" equal to "count" with "fired" still false: it is marked
            // fired when its command has answered, and only then are the position, time and answer
            // listed.
            nlohmann::json list = nlohmann::json::array();
            for (const auto& t : triggers_) {
                nlohmann::json e{{"id", t.id},       {"dir", t.direction == Direction::FromHost ? "in" : "out"},
                                 {"match", t.match}, {"count", t.count},
                                 {"seen", t.seen},   {"command", t.command},
                                 {"fired", t.fired}};
                if (t.fired) {
                    e["log_position"] = t.logPosition;
                    e["t_ms"] = t.firedAtMs;
                    e["answer"] = t.answer;
                }
                list.push_back(std::move(e));
            }
            answer("ok " + list.dump());
        } else if (cmd == "hold") {
            rx.output().hold();
            answer("ok");
        } else if (cmd == "release") {
            answer("ok " + std::to_string(rx.output().release()));
        } else if (cmd == "clear-faults") {
            // Removing the triggers also cancels those whose count is full but whose command has
            // not run yet; the scheduled call looks up the id and finds nothing.
            triggers_.clear();
            rx.output().release();
            rx.output().dropFault() = {};
            rx.output().corruptFault() = {};
            rx.output().setReplyDelay(Duration::zero());
            rx.errorNextCommands(0);
            rx.failNextMessages(0);
            rx.leaveRangeAfterBlocks(-1);
            rx.chunkFaults() = {};
            answer("ok");
        } else if (cmd == "pacing") {
            if (args.size() != 3)
                return usage(
                    "pacing line|full-length on|off, pacing baud|link-delay|packet-interval|reply-latency|chunk-interval N");
            const std::string& key = args[1];
            if (key == "line" || key == "full-length") {
                if (args[2] != "on" && args[2] != "off")
                    return usage("pacing line|full-length on|off");
                if (key == "line")
                    rx.output().setLineTiming(args[2] == "on");
                else
                    rx.pacing().downloadFullLength = args[2] == "on";
                return answer("ok");
            }
            // The limits depend on the key: a packet interval must be at least 1, and a baud rate
            // may go up to 4000000 where the other values stop at 600000.
            if (!number(args[2], key == "packet-interval" ? 1 : 0, key == "baud" ? 4000000 : 600000, n))
                return usage("pacing KEY N");
            const auto v = static_cast<unsigned>(n);
            // A baud rate below 300 fails this test, matches none of the other keys and so ends in
            // the usage error, just like an unknown key.
            if (key == "baud" && v >= 300)
                rx.output().setBaud(v);
            else if (key == "link-delay")
                rx.pacing().linkDelayMs = v;
            else if (key == "packet-interval")
                rx.pacing().packetIntervalMs = v;
            else if (key == "reply-latency")
                rx.pacing().replyLatencyMs = v;
            else if (key == "chunk-interval")
                rx.pacing().chunkIntervalMs = v;
            else
                return usage("pacing baud|link-delay|packet-interval|reply-latency|chunk-interval N");
            answer("ok");
        } else if (cmd == "notice") {
            rx.sendStartupNotice();
            answer("ok");
        } else if (cmd == "inject") {
            std::vector<std::uint8_t> payload;
            if (args.size() < 2 || args.size() > 3 || !number(args[1], 0, 255, n)
                || (args.size() == 3 && !hexBytes(args[2], payload)) || payload.size() > kMaxReplyPayload)
                return usage("inject CODE [HEXPAYLOAD]");
            rx.inject(static_cast<std::uint8_t>(n), payload);
            answer("ok");
        } else if (cmd == "inject-raw") {
            std::vector<std::uint8_t> bytes;
            if (args.size() != 2 || !hexBytes(args[1], bytes) || bytes.size() > 4096)
                return usage("inject-raw HEXBYTES");
            rx.injectRaw(std::move(bytes));
            answer("ok");
        } else if (cmd == "stall") {
            if (args.size() != 2 || !number(args[1], 1, 10000, n))
                return usage("stall MS");
            // Answered first, so the one who asked goes on while the simulator stands still.
            answer("ok");
            std::this_thread::sleep_for(std::chrono::milliseconds(n));
        } else if (cmd == "unplug") {
            // The receiver is told of the close while the pty is still open, so pending output and
            // unread frames can still be dropped from it.
            if (rx.hostOpen())
                hostClosed();
            pty_.close();
            log("unplugged");
            answer("ok");
        } else if (cmd == "plug") {
            if (pty_.isOpen())
                return answer("error already plugged in");
            std::string error;
            if (!pty_.open(linkPath_, error))
                return answer("error " + error);
            log("plugged in again at " + pty_.slavePath());
            answer("ok " + pty_.slavePath());
        } else if (cmd == "dump") {
            answer(dump(args));
        } else if (cmd == "clear-frames") {
            rx.log().clear();
            answer("ok");
        } else if (cmd == "wait") {
            wait(args, std::move(answer));
        } else if (cmd == "quit") {
            answer("ok");
            requestStop();
        } else {
            answer("error unknown command: " + cmd);
        }
    } catch (const std::exception& e) {
        answer(std::string("error ") + e.what());
    }
}

std::string Engine::dump(const std::vector<std::string>& args)
{
    Receiver& rx = *receiver_;
    if (args.size() < 2)
        return "error usage: dump memory|clock|trainings [SERIAL] [hex|json] | dump frames [in|out|all] [hex|json]";
    const std::string& what = args[1];
    // The format is looked for in the last word, so it works with or without a serial number or
    // direction before it; anything else there means JSON.
    const std::string format =
        args.size() > 2 && (args.back() == "hex" || args.back() == "json") ? args.back() : "json";
    // memory, clock and trainings of the first Oxlet, or of the one named by its serial number
    Oxlet* chosen = &rx.oxlet();
    if (what != "frames" && args.size() > 2 && args[2] != "hex" && args[2] != "json") {
        unsigned long serial = 0;
        try {
            serial = std::stoul(args[2], nullptr, 0);
        } catch (const std::exception&) {
            return "error no Oxlet " + args[2];
        }
        chosen = rx.oxletBySerial(static_cast<std::uint32_t>(serial));
        if (!chosen)
            return "error no Oxlet " + args[2];
    }
    Oxlet& oxlet = *chosen;
    if (what == "memory") {
        if (format == "hex") {
            const auto& m = oxlet.memory();
            return "ok " + toHex(std::vector<std::uint8_t>(m.begin(), m.end()));
        }
        return "ok " + oxlet.memoryJson().dump();
    }
    if (what == "clock") {
        const auto& c = oxlet.clock();
        if (format == "hex") {
            if (!c.set)
                return "ok unset";
            char text[16];
            std::snprintf(text, sizeof text, "%08X", c.packed);
            return std::string("ok ") + text;
        }
        return "ok " + oxlet.clockJson().dump();
    }
    if (what == "trainings") {
        if (format == "hex") {
            std::vector<std::uint8_t> all;
            for (const auto& t : oxlet.trainings()) {
                const auto r = packTraining(t);
                all.insert(all.end(), r.begin(), r.end());
            }
            return "ok " + toHex(all);
        }
        nlohmann::json list = nlohmann::json::array();
        for (const auto& t : oxlet.trainings())
            list.push_back(trainingToJson(t));
        return "ok " + list.dump();
    }
    if (what == "frames") {
        // The direction is optional: "dump frames hex" has "hex" as its third word, which is no
        // direction, so the frames from the host are given.
        std::string which = "in";
        if (args.size() > 2 && (args[2] == "in" || args[2] == "out" || args[2] == "all"))
            which = args[2];
        if (format == "hex")
            return "ok " + rx.log().hex(which);
        return "ok " + rx.log().json(which).dump();
    }
    return "error unknown dump: " + what;
}

void Engine::wait(const std::vector<std::string>& args, std::function<void(const std::string&)> answer)
{
    // wait CONDITION [ARG] [TIMEOUT_MS]: answers "ok" once the condition holds, or
    // "error timeout". The default timeout is 10 s.
    const auto usage = [&] {
        answer("error usage: wait open|closed|linked|unlinked|idle [MS], wait downloads N [MS], "
               "wait command CODE [MS], wait fired ID [MS]");
    };
    if (args.size() < 2)
        return usage();
    // The conditions keep this plain pointer. That holds because the receiver is created once in
    // the constructor and waiters_, declared after it, is destroyed first.
    Receiver* rx = receiver_.get();
    const std::string& what = args[1];
    std::function<bool()> done;
    std::size_t timeoutIndex = 2;
    long long n = 0;
    if (what == "open") {
        done = [rx] { return rx->hostOpen(); };
    } else if (what == "closed") {
        done = [rx] { return !rx->hostOpen(); };
    } else if (what == "linked") {
        done = [rx] { return rx->linked(); };
    } else if (what == "unlinked") {
        done = [rx] { return !rx->linked(); };
    } else if (what == "idle") {
        done = [rx] { return !rx->downloadRunning(); };
    } else if (what == "drained") {
        done = [rx] { return rx->output().drained(); };
    } else if (what == "downloads") {
        if (args.size() < 3 || !number(args[2], 0, 1000000, n))
            return usage();
        timeoutIndex = 3;
        // Compares the running total, not the downloads since the wait began: with two already
        // completed, "wait downloads 2" is answered at once.
        done = [rx, n] { return rx->downloadsCompleted() >= static_cast<unsigned long long>(n); };
    } else if (what == "fired") {
        if (args.size() < 3 || !number(args[2], 1, 1000000, n))
            return usage();
        timeoutIndex = 3;
        const int id = static_cast<int>(n);
        if (!trigger(id))
            return answer("error no trigger " + args[2]);
        // Looks the trigger up by id at each test, as the vector may have moved or been cleared.
        // If the trigger is removed during the wait, the condition stays false and the wait ends
        // in a timeout.
        done = [this, id] {
            const Trigger* t = trigger(id);
            return t && t->fired;
        };
    } else if (what == "command") {
        if (args.size() < 3 || !number(args[2], 0, 255, n))
            return usage();
        timeoutIndex = 3;
        // A good frame with that code from the host in the frame log, that is since the start
        // or the last "clear-frames".
        const auto code = static_cast<std::uint8_t>(n);
        auto log = &rx->log();
        // The position is shared so that it survives between calls and copies of the condition.
        // Each test goes on where the last one stopped instead of reading the whole log again, and
        // begins at 0 if the log has become shorter than the position.
        auto scanned = std::make_shared<std::size_t>(0);
        done = [log, code, scanned] {
            const auto& frames = log->frames();
            if (*scanned > frames.size())
                *scanned = 0;
            for (; *scanned < frames.size(); ++*scanned) {
                const auto& f = frames[*scanned];
                if (f.direction == Direction::FromHost && f.note.empty() && f.bytes.size() > 1 && f.bytes[1] == code)
                    return true;
            }
            return false;
        };
    } else {
        return usage();
    }
    long long timeoutMs = 10000;
    if (args.size() > timeoutIndex && !number(args[timeoutIndex], 0, 3600000, timeoutMs))
        return usage();
    // A condition that already holds is answered here, without becoming a waiter. Even a timeout
    // of 0 therefore gets this test before it can expire.
    if (done()) {
        answer("ok");
        return;
    }
    waiters_.push_back(
        Waiter{std::move(done), std::move(answer), scheduler_.now() + std::chrono::milliseconds(timeoutMs)});
}

// ---------------------------------------------------------------- triggers

// on in|out CODE[:INDEX=VALUE|:INDEX>=VALUE] N COMMAND...   (CODE * matches any code)
// INDEX counts payload bytes from 0 (a message frame's message code is payload byte 1, a
// download event's tag too). Host frames count as the receiver takes them in, its own as it
// puts them on the line. The command runs once, on this thread, as the first thing after the
// frame that completes the count: before the receiver answers a host frame (message outcomes
// wait the reply latency), and before the receiver sends anything more.
std::string Engine::arm(const std::string& line, const std::vector<std::string>& args)
{
    const std::string usageText = "error usage: on in|out CODE|*[:INDEX=VALUE|:INDEX>=VALUE] N COMMAND...";
    if (args.size() < 5 || (args[1] != "in" && args[1] != "out"))
        return usageText;
    Trigger t;
    t.direction = args[1] == "in" ? Direction::FromHost : Direction::ToHost;
    t.match = args[2];
    const std::string& sel = args[2];
    const auto colon = sel.find(':');
    long long v = 0;
    // Without a colon, substr takes the whole selector. For "*" the value v stays 0, and the code
    // is then not compared.
    if (sel.substr(0, colon) == "*")
        t.anyCode = true;
    else if (!number(sel.substr(0, colon), 0, 255, v))
        return usageText;
    t.code = static_cast<std::uint8_t>(v);
    if (colon != std::string::npos) {
        const std::string cond = sel.substr(colon + 1);
        const auto ge = cond.find(">=");
        const auto eq = cond.find('=');
        if (eq == std::string::npos)
            return usageText;
        // For "33:1>=5" the condition is "1>=5": ">=" is at 1 and "=" at 2, so the index is the
        // text before 1 and the value starts at 3. For "1=5" the value starts at 2. Testing for
        // ">=" first keeps the ">" out of the index.
        const std::size_t opEnd = ge != std::string::npos ? ge + 2 : eq + 1;
        const std::size_t opStart = ge != std::string::npos ? ge : eq;
        long long index = 0;
        if (!number(cond.substr(0, opStart), 0, 63, index) || !number(cond.substr(opEnd), 0, 255, v))
            return usageText;
        t.payloadIndex = static_cast<int>(index);
        t.atLeast = ge != std::string::npos;
        t.value = static_cast<std::uint8_t>(v);
    }
    if (!number(args[3], 1, 1000000, v))
        return usageText;
    t.count = static_cast<unsigned>(v);
    // Skips "on", the direction, the selector and the count. The command keeps its own spacing and
    // is not checked beyond its first word; an unknown one gives its error when the trigger runs.
    t.command = rest(line, 4);
    const std::string& action = args[4];
    if (action == "on" || action == "wait" || action == "quit")
        return "error a trigger cannot run " + action;
    // Ids are not used again, even after "clear-faults", so a leftover wait or scheduled call for
    // a removed trigger cannot hit a newer one.
    t.id = nextTriggerId_++;
    triggers_.push_back(t);
    return "ok " + std::to_string(t.id);
}

// The pointer is good only until triggers_ changes, since adding or clearing entries can
// invalidate it. Callers that act later keep the id and ask again.
Engine::Trigger* Engine::trigger(int id)
{
    for (auto& t : triggers_)
        if (t.id == id)
            return &t;
    return nullptr;
}

void Engine::frameSeen(Direction direction, const std::vector<std::uint8_t>& bytes)
{
    // Only good frames count: a dropped or corrupted frame does not reach the other side whole.
    if (bytes.size() < 4)
        return;
    // Byte 1 holds the code, byte 2 the payload length, and the payload starts at byte 3. Payload
    // index 1 is therefore byte 4, and it must lie within both the stated length and the bytes at
    // hand, or the frame does not count.
    const std::size_t payloadLength = bytes[2];
    for (auto& t : triggers_) {
        // A trigger that has reached its count is passed over from then on, which is what makes it
        // run once.
        if (t.seen >= t.count || t.direction != direction || (!t.anyCode && bytes[1] != t.code))
            continue;
        if (t.payloadIndex >= 0) {
            const auto index = static_cast<std::size_t>(t.payloadIndex);
            if (index >= payloadLength || 3 + index >= bytes.size())
                continue;
            const std::uint8_t b = bytes[3 + index];
            if (t.atLeast ? b < t.value : b != t.value)
                continue;
        }
        if (++t.seen < t.count)
            continue;
        t.logPosition = receiver_->log().added();
        t.firedAtMs = receiver_->log().msSinceStart(scheduler_.now());
        const int id = t.id;
        // The command is handed to the scheduler, not run here, because it may clear triggers_
        // while this loop is still walking through it.
        scheduler_.at(scheduler_.now(), [this, id] {
            Trigger* armed = trigger(id);
            if (!armed)
                return; // cleared meanwhile
            // A copy is needed: "clear-faults" as the command destroys the trigger while its text
            // is still in use. The lookup in the callback then finds nothing, and no result is
            // recorded.
            const std::string command = armed->command;
            control(command, [this, id](const std::string& answer) {
                if (Trigger* done = trigger(id)) {
                    done->fired = true;
                    done->answer = answer;
                    log("trigger " + std::to_string(id) + " ran \"" + done->command + "\": " + answer);
                }
            });
        });
    }
}

} // namespace tarnwave_sim
