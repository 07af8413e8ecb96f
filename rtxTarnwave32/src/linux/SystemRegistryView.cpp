// Which registry view a scan reads on this machine.
#include "../RegistryView.h"
#include "RegFileView.h"
#include "SysfsRegistryView.h"

#include <cstdlib>

namespace rtx {

// The two test hooks are read with secure_getenv: a process started with raised rights ignores
// them, so they can never point it at someone else's file.
std::unique_ptr<cRegistryView> MakeSystemRegistryView()
{
    if (const char* file = ::secure_getenv("RTX_REGISTRY_FILE"); file && *file) {
        std::unique_ptr<cRegistryTree> tree = LoadRegExportFile(file);
        if (!tree)
            return std::make_unique<cRegistryTree>(); // unreadable file: nothing is found
        return tree;
    }
    const char* root = ::secure_getenv("RTX_SYSFS_ROOT");
    return SynthesiseRegistryFromSysfs(root && *root ? root : "/sys");
}

} // namespace rtx
