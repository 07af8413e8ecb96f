// A registry view read from a Windows registry export (".reg") text file.
//
// Tests and the demo describe the machine's receivers in such a file and name it in
// RTX_REGISTRY_FILE. Only keys under HKEY_LOCAL_MACHINE are visible. Both the Unicode export
// ("Windows Registry Editor Version 5.00", UTF-16LE or UTF-8) and the older "REGEDIT4" form
// are read. A line that cannot be understood is skipped; a file that is not a registry export
// at all gives an empty view.
#pragma once

#include "../RegistryTree.h"

#include <memory>
#include <string>

namespace rtx {

// Parses the text of an export file (raw bytes as stored). Never fails: problems are
// counted in *badLines (when given) and the lines skipped.
std::unique_ptr<cRegistryTree> ParseRegExport(const std::string& fileBytes, size_t* badLines = nullptr);

// Reads and parses the file; nullptr when it cannot be read or is larger than a registry
// export plausibly is.
std::unique_ptr<cRegistryTree> LoadRegExportFile(const std::string& path);

} // namespace rtx
