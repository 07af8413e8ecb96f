// Which registry view a scan reads on this machine.
#include "../RegistryView.h"
#include "RegFileView.h"
#include "SysfsRegistryView.h"

#include <cstdlib>

namespace rtx {

std::unique_ptr<cRegistryView> MakeSystemRegistryView()
{
    if (const char* file = std::getenv("RTX_REGISTRY_FILE"); file && *file) {
        std::unique_ptr<cRegistryTree> tree = LoadRegExportFile(file);
        if (!tree)
            return std::make_unique<cRegistryTree>(); // unreadable file: nothing is found
        return tree;
    }
    const char* root = std::getenv("RTX_SYSFS_ROOT");
    return SynthesiseRegistryFromSysfs(root && *root ? root : "/sys");
}

} // namespace rtx
