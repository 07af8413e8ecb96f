// Read-only view of the registry keys that device discovery reads.
//
// Discovery's rules are written against the Windows registry (the serial port map, the USB
// enumeration tree and the enumeration lists of the serial and HID driver services). On Linux
// the same keys are synthesised from sysfs or read from a registry export file; both appear to
// discovery through this interface, so the rules run unchanged over either.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rtx {

// One value of a key: its name and its data as text (the bytes up to the first NUL).
struct cRegistryValue {
    std::string name;
    std::string data;
};

class cRegistryView {
public:
    virtual ~cRegistryView() = default;

    // Key paths are relative to the local-machine root, parts separated by backslashes, and
    // are looked up without regard to case, as the registry does.

    // The names of the key's direct subkeys in enumeration order; nullopt when the key does
    // not exist.
    virtual std::optional<std::vector<std::string>> SubkeyNames(const std::string& keyPath) const = 0;

    // The key's values in enumeration order; nullopt when the key does not exist.
    virtual std::optional<std::vector<cRegistryValue>> Values(const std::string& keyPath) const = 0;

    // One named value's data at full length; nullopt when the key or the value is missing.
    // Value names are matched without regard to case, as the registry does.
    virtual std::optional<std::string> Value(const std::string& keyPath, const std::string& valueName) const = 0;
};

// The view discovery uses on this machine: the registry export file named by the environment
// variable RTX_REGISTRY_FILE when it is set, otherwise the view synthesised from sysfs (root
// from RTX_SYSFS_ROOT, default "/sys"). Built afresh for every call, so each scan sees the
// devices present at that moment.
std::unique_ptr<cRegistryView> MakeSystemRegistryView();

} // namespace rtx
