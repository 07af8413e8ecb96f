// The functions a shared library exports, read from its dynamic symbol table with nm.
// Header-only so that the library tests, which build without Qt, can use it too.
#pragma once

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace oxlet_test {

// Empty when nm cannot be run, which fails any comparison with an expected interface.
inline std::set<std::string> exportedFunctions(const std::string& library)
{
    std::set<std::string> names;
    std::string cmd = "nm -D --defined-only --extern-only '" + library + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (in >> address >> type >> name)
            names.insert(name);
    }
    ::pclose(p);
    return names;
}

} // namespace oxlet_test
