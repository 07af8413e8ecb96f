// The real bridge backend: libftdi1 is loaded at run time and, with no bridge device attached,
// every open fails cleanly.
#include "tarnwave/Bridge.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool libftdiInstalled()
{
    void* h = ::dlopen("libftdi1.so.2", RTLD_NOW | RTLD_LOCAL);
    if (h)
        ::dlclose(h);
    return h != nullptr;
}

TEST(FtdiBridge, LoadsLibftdiAndFindsNoDeviceWhereNoneIsAttached)
{
    if (!libftdiInstalled())
        GTEST_SKIP() << "libftdi1 is not installed";
    EXPECT_TRUE(tarnwave::ftdiLibraryLoaded());
    auto bridge = tarnwave::makeFtdiBridge();
    bridge->registerDeviceId(0x0403, 0xDB6C);
    for (bool bySerial : {false, true}) {
        SCOPED_TRACE(bySerial ? "by serial number" : "by description");
        tarnwave::BridgeStatus status = tarnwave::BridgeStatus::Ok;
        EXPECT_EQ(bridge->open("No such receiver", bySerial, 115200, status), nullptr);
        EXPECT_NE(status, tarnwave::BridgeStatus::Ok);
    }
    EXPECT_FALSE(bridge->firstDeviceAttached());
}

} // namespace
