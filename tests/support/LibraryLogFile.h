#pragma once
// What a receiver library writes to the file RTX_LOG_FILE names while `act` runs. `act` gets a
// port path, in a fresh folder, where no port exists.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace oxlet_test {

inline std::string libraryLogWhile(const std::function<void(const std::string& missingPort)>& act)
{
    char dir[] = "/tmp/library-log-XXXXXX";
    if (!::mkdtemp(dir))
        throw std::runtime_error("no temporary folder");
    const std::string file = std::string(dir) + "/library.log";
    ::setenv("RTX_LOG_FILE", file.c_str(), 1);
    act(std::string(dir) + "/no-port");
    ::unsetenv("RTX_LOG_FILE");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::remove(file.c_str());
    ::rmdir(dir);
    return text.str();
}

} // namespace oxlet_test
