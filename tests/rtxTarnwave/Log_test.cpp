// The library's failure lines go to the file the host names, tagged with the library's name.
#include "rtxTarnwave.h"
#include "support/LibraryLogFile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RtxTarnwaveLog, FailuresGoToTheFileNamedByTheEnvironment)
{
    std::string port;
    const std::string text = oxlet_test::libraryLogWhile([&](const std::string& missingPort) {
        port = missingPort;
        EXPECT_FALSE(TW_OpenCOM(port.c_str(), 115200, 0, 0));
    });
    // An open reads the variable again: later lines go back to standard error.
    EXPECT_FALSE(TW_OpenCOM(nullptr, 115200, 0, 0));
    EXPECT_NE(text.find(" rtxTarnwave: cannot open " + port + ": "), std::string::npos) << text;
}

} // namespace
