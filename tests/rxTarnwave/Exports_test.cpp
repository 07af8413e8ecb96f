// The library shows exactly its documented interface and nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

namespace {

std::set<std::string> exportedFunctions(const std::string& library) {
    std::set<std::string> names;
    std::string cmd = "nm -D --defined-only --extern-only '" + library + "'";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return names;
    char line[512];
    while (std::fgets(line, sizeof line, p)) {
        std::istringstream in(line);
        std::string address, type, name;
        if (in >> address >> type >> name) names.insert(name);
    }
    ::pclose(p);
    return names;
}

TEST(RxTarnwaveExports, DynamicSymbolTableHoldsExactlyTheInterface) {
    const std::set<std::string> expected = {
        "TW_OpenCOM", "TW_CloseCOM", "TW_InitHardware", "TW_UpdateHardware", "TW_GetErrorState",
        "TW_SetTestMode", "TW_SetID", "TW_GetID", "TW_SetID24", "TW_GetID24", "TW_StartChannel",
        "TW_StopChannel", "TW_GetAverageHeartrate", "TW_GetHeartbeat", "TW_SetPowerdownDelay",
        "TW_GetNumberOfChannels", "TW_GetHWRev", "TW_GetSWRev", "TW_GetSubID", "TW_SetSubID",
        "TW_GetSerialNumber"};
    EXPECT_EQ(exportedFunctions(RXTARNWAVE_LIBRARY), expected);
}

}  // namespace
