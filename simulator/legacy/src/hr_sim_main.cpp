// tarnwave-hr-sim: the heart-rate receiver stand-in as a program, for trying a host against it
// by hand. It makes the receiver's line at --link PATH, prints "ready PATH", plays the belts
// given with --belt CH:BPM once a second (heart rate, then one beat interval), and takes
// commands on standard input, one per line:
//   belt CH BPM      put a belt on a channel (or change its rate)
//   out CH           the belt leaves range: "no heart rate" events
//   unplug | plug    pull the receiver out, put it back
//   quit
// A host opens it as a bridge device with TARNWAVE_BRIDGE_MAP="DESCRIPTION=PATH", or as a
// serial device by PATH.
#include "legacy_sim/HeartRateReceiver.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

void usage()
{
    std::cerr << "usage: tarnwave-hr-sim --link PATH [--channels N] [--revision HEX] [--no-beats]"
                 " [--belt CH:BPM]...\n";
}

} // namespace

int main(int argc, char** argv)
{
    legacy_sim::HeartRateReceiver::Settings settings;
    std::string link;
    std::map<int, int> belts; // channel -> beats per minute; 0 = out of range
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        try {
            if (a == "--link") {
                link = value();
            } else if (a == "--channels") {
                settings.channelCount = static_cast<std::uint8_t>(std::stoi(value()));
            } else if (a == "--revision") {
                settings.hardwareRevision = static_cast<std::uint16_t>(std::stoul(value(), nullptr, 16));
            } else if (a == "--no-beats") {
                settings.beatData = false;
            } else if (a == "--belt") {
                std::string v = value();
                auto colon = v.find(':');
                if (colon == std::string::npos)
                    throw std::invalid_argument(v);
                belts[std::stoi(v.substr(0, colon))] = std::stoi(v.substr(colon + 1));
            } else {
                usage();
                return 2;
            }
        } catch (const std::exception&) {
            std::cerr << "tarnwave-hr-sim: bad value for " << a << "\n";
            return 2;
        }
    }
    if (link.empty() || settings.channelCount == 0 || settings.channelCount > 126) {
        usage();
        return 2;
    }

    legacy_sim::HeartRateReceiver receiver(settings, link);
    std::cout << "ready " << link << std::endl;

    std::mutex beltLock;
    std::atomic<bool> stop{false};
    std::thread player([&] {
        while (!stop) {
            {
                std::lock_guard lock(beltLock);
                for (auto [channel, bpm] : belts) {
                    if (channel < 0 || channel >= settings.channelCount)
                        continue;
                    if (bpm <= 1) {
                        receiver.heartRate(static_cast<std::uint8_t>(channel), 0);
                        continue;
                    }
                    receiver.heartRate(static_cast<std::uint8_t>(channel), static_cast<std::uint8_t>(bpm));
                    if (settings.beatData)
                        receiver.beat(static_cast<std::uint16_t>((60 * 1024 / bpm) & 0x3FF));
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    });

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd;
        in >> cmd;
        int channel = -1, bpm = -1;
        if (cmd == "quit")
            break;
        if (cmd == "unplug") {
            receiver.unplug();
        } else if (cmd == "plug") {
            receiver.plug();
        } else if (cmd == "belt" && (in >> channel >> bpm) && bpm >= 0 && bpm <= 255) {
            std::lock_guard lock(beltLock);
            belts[channel] = bpm;
        } else if (cmd == "out" && (in >> channel)) {
            std::lock_guard lock(beltLock);
            belts[channel] = 0;
        } else if (!cmd.empty()) {
            std::cout << "error unknown command: " << line << std::endl;
            continue;
        }
        if (!cmd.empty())
            std::cout << "ok" << std::endl;
    }
    stop = true;
    player.join();
    return 0;
}
