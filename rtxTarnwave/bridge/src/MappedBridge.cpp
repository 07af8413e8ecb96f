// Bridge backend that serves bridge devices from serial paths (pseudo-terminals in tests):
// a device "is attached" while its path exists.
#include "tarnwave/Bridge.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <utility>
#include <vector>

namespace tarnwave {
namespace {

using Map = std::vector<std::pair<std::string, std::string>>;

// Splits "name=path;name=path" into pairs in text order, keeping duplicates. An entry counts only
// with text on both sides of its first '=': "a=/x;=y;b=;c=/z=1" gives a with "/x" and c with
// "/z=1", while "=y" and "b=" are skipped.
Map parseMap(const std::string& text)
{
    Map map;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find(';', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string entry = text.substr(pos, end - pos);
        std::size_t eq = entry.find('=');
        if (eq != std::string::npos && eq > 0 && eq + 1 < entry.size())
            map.emplace_back(entry.substr(0, eq), entry.substr(eq + 1));
        // Steps past the ';'. After the last entry, end equals the text size, so pos exceeds it
        // and the loop ends; an empty text gives one empty entry, which is skipped.
        pos = end + 1;
    }
    return map;
}

bool pathExists(const std::string& path)
{
    struct stat st;
    // Any stat failure counts as absence. stat follows symbolic links, so a link whose target is
    // gone is absent too.
    return ::stat(path.c_str(), &st) == 0;
}

// Reports a vanished path as a device that is gone, like an unplugged bridge.
class MappedLine final : public LinePort {
public:
    MappedLine(std::unique_ptr<LinePort> line, std::string path) : line_(std::move(line)), path_(std::move(path)) {}
    ReadStatus read(std::uint8_t* b, std::size_t c, std::size_t& r, int t) override
    {
        ReadStatus s = line_->read(b, c, r, t);
        // The path is looked up only after an I/O error. While it still exists, the error is
        // passed on unchanged.
        if (s == ReadStatus::IoError && !pathExists(path_))
            return ReadStatus::DeviceGone;
        return s;
    }
    bool write(const std::uint8_t* d, std::size_t n) override { return line_->write(d, n); }
    bool setDtr(bool on) override { return line_->setDtr(on); }
    bool setRts(bool on) override { return line_->setRts(on); }
    bool purgeReceive() override { return line_->purgeReceive(); }
    std::string describe() const override { return "bridge " + line_->describe(); }

private:
    std::unique_ptr<LinePort> line_;
    std::string path_;
};

class MappedBridge final : public Bridge {
public:
    // fixedMap empty: read TARNWAVE_BRIDGE_MAP at every call, so a test may change it.
    explicit MappedBridge(std::string fixedMap, bool fromEnvironment)
        : fixedMap_(std::move(fixedMap)), fromEnvironment_(fromEnvironment)
    {
    }

    std::unique_ptr<LinePort> open(const std::string& key, bool bySerialNumber, std::uint32_t baud,
                                   BridgeStatus& status) override
    {
        // Serial numbers and other keys share one map, told apart by prefix: key "A1" looks for
        // "serial:A1" when opened by serial number, else for "A1".
        const std::string wanted = bySerialNumber ? "serial:" + key : key;
        for (const auto& [name, path] : currentMap()) {
            if (name != wanted)
                continue;
            // The first entry with the wanted name decides. If its path is missing, the search
            // ends as NotFound, even when a later duplicate has an existing path; an existing path
            // that cannot be opened gives IoError instead.
            if (!pathExists(path))
                break;
            std::string error;
            auto line = openSerialLine(path, baud, error);
            if (!line) {
                status = BridgeStatus::IoError;
                return nullptr;
            }
            status = BridgeStatus::Ok;
            return std::make_unique<MappedLine>(std::move(line), path);
        }
        status = BridgeStatus::NotFound;
        return nullptr;
    }

    bool firstDeviceAttached() override
    {
        Map map = currentMap();
        if (map.empty())
            return false;
        std::string error;
        // Attached here means that the first entry's path can be opened, not merely that it
        // exists. The probing line is a temporary, destroyed before the function returns.
        return openSerialLine(map.front().second, 115200, error) != nullptr;
    }

    void registerDeviceId(std::uint16_t, std::uint16_t) override {}
    std::string name() const override { return "mapped"; }

private:
    Map currentMap() const
    {
        if (!fromEnvironment_)
            return parseMap(fixedMap_);
        // secure_getenv also returns null when the process runs with raised privileges, such as
        // set-user-ID. Like an unset variable, that gives an empty map, in which no device is
        // found.
        const char* env = ::secure_getenv("TARNWAVE_BRIDGE_MAP");
        return parseMap(env ? env : "");
    }

    std::string fixedMap_;
    bool fromEnvironment_;
};

} // namespace

std::unique_ptr<Bridge> makeMappedBridge(const std::string& map)
{
    return std::make_unique<MappedBridge>(map, false);
}

std::unique_ptr<Bridge> makeEnvironmentMappedBridge()
{
    return std::make_unique<MappedBridge>(std::string(), true);
}

} // namespace tarnwave
