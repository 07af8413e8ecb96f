// The library shows exactly its documented interface and nothing else.
#include "support/ExportedSymbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using oxlet_test::exportedFunctions;

// Whole sets are compared, so the test fails both when a listed function loses its export and when
// an extra symbol, such as an internal helper, becomes visible in the dynamic table. Adding,
// renaming or removing an interface function therefore needs the same change in this list.
TEST(RtxTarnwaveExports, DynamicSymbolTableHoldsExactlyTheInterface)
{
    // The names must match exactly, and as plain C names: a function that lost its C linkage would
    // appear under a mangled name and count as one missing and one extra. The set sorts its
    // entries, so the order written here does not matter.
    const std::set<std::string> expected = {"TW_GetDriverInfo",
                                            "TW_OpenCOM",
                                            "TW_CloseCOM",
                                            "TW_InitHardware",
                                            "TW_ConfigRX",
                                            "TW_ConfigTX",
                                            "TW_GetInfo",
                                            "TW_GetState",
                                            "TW_GetErrorState",
                                            "TW_SetTestMode",
                                            "TW_SetLinkFailureLimit",
                                            "TW_SetSearchTimeout",
                                            "TW_SetPairingSensitivity",
                                            "TW_SetSearchRatio",
                                            "TW_SetConfigMem",
                                            "TWRX_ChannelReset",
                                            "TWRX_ChannelSetProfile",
                                            "TWRX_ChannelGetProfile",
                                            "TWRX_ChannelSetID",
                                            "TWRX_ChannelGetID",
                                            "TWRX_ChannelGetState",
                                            "TWRX_ChannelStart",
                                            "TWRX_ChannelStop",
                                            "TWRX_ChannelSendMessage",
                                            "TWRX_ChannelSendMessageData",
                                            "TWRX_ChannelRequestDownload",
                                            "TWRX_ChannelClear",
                                            "TWRX_GetData",
                                            "TWRX_GetMessageData",
                                            "TWRX_GetDownload"};
    // On a mismatch gtest prints both sets, and the difference between them is the missing or the
    // extra name.
    EXPECT_EQ(exportedFunctions(RTXTARNWAVE_LIBRARY), expected);
}

} // namespace
