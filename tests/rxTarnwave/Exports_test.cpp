// The library shows exactly its documented interface and nothing else.
#include "support/ExportedSymbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using oxlet_test::exportedFunctions;

// The comparison works in both directions: an interface function that drops out of the library
// fails it, and so does an internal helper that becomes visible by accident.
TEST(RxTarnwaveExports, DynamicSymbolTableHoldsExactlyTheInterface)
{
    // Being a set, the list may stand in any order, and a name entered twice counts once. A
    // function added to or removed from the interface needs the same change here.
    const std::set<std::string> expected = {"TW_OpenCOM",
                                            "TW_CloseCOM",
                                            "TW_InitHardware",
                                            "TW_UpdateHardware",
                                            "TW_GetErrorState",
                                            "TW_SetTestMode",
                                            "TW_SetID",
                                            "TW_GetID",
                                            "TW_SetID24",
                                            "TW_GetID24",
                                            "TW_StartChannel",
                                            "TW_StopChannel",
                                            "TW_GetAverageHeartrate",
                                            "TW_GetHeartbeat",
                                            "TW_SetPowerdownDelay",
                                            "TW_GetNumberOfChannels",
                                            "TW_GetHWRev",
                                            "TW_GetSWRev",
                                            "TW_GetSubID",
                                            "TW_SetSubID",
                                            "TW_GetSerialNumber"};
    // Equality is asked for, not inclusion. On a mismatch the test framework prints both sets, so
    // the odd name can be found by comparing them.
    EXPECT_EQ(exportedFunctions(RXTARNWAVE_LIBRARY), expected);
}

} // namespace
