// libFuzzer target for the two parsers of outside text in discovery and unplug detection: the
// registry export file and the kernel uevent datagram. Each input is fed to both; discovery
// then runs every device-type search over whatever registry the file produced.
#include "DeviceDiscovery.h"
#include "linux/RegFileView.h"
#include "linux/Uevent.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    size_t badLines = 0;
    auto registry = rtx::ParseRegExport(bytes, &badLines);
    rtx::cDeviceDiscovery discovery(*registry);
    for (uint16_t type : {3, 7, 8, 9, 768, 4096, 4104, 4105, 65535}) {
        for (const rtx::cDeviceEntry& entry : discovery.Discover(type)) {
            if (entry.type != 3 && entry.type != 7 && entry.type != 8 && entry.type != 9 && entry.type != 768
                && entry.type != 4096 && entry.type != 4104 && entry.type != 4105)
                __builtin_trap(); // only the searched types can come out
        }
    }

    if (auto notification = rtx::ParseUevent(bytes.data(), bytes.size())) {
        const std::string& name = notification->deviceInterfaceName;
        if (!name.empty() && name.rfind("\\\\?\\USB#VID_", 0) != 0)
            __builtin_trap();
    }
    return 0;
}
