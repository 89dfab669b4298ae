// The SDK version table, the part-name warning and a start-up without a resolver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "classes/class_records.h"
#include "diagnostics/debug_switch.h"
#include "entry/plugin_entry.h"
#include "entry/plugin_main.h"
#include "entry/plugin_version.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/platform.h"
#include "registration/definitions.h"
#include "registration/entry_point.h"

namespace {

// Null takes the variable out of the environment altogether. On Windows that is done by giving
// _putenv_s an empty string, which removes the name; elsewhere unsetenv does it, and the 1 passed
// to setenv lets a value already there be replaced.
void SetDebugEnvironment(const char* value) {
#if defined(_WIN32)
    _putenv_s("ZRKDEBUG", value != nullptr ? value : "");
#else
    if (value != nullptr) {
        setenv("ZRKDEBUG", value, 1);
    } else {
        unsetenv("ZRKDEBUG");
    }
#endif
}

TEST(SdkVersionTest, DerivedFromHostVersionAtItsBoundaries) {
    // The values sit on both sides of each step: 2013.02 still gives 11, 2013.03 gives 12 and
    // 2013.04 gives 13. 2011.9999 must stay at 9, which fails if the version is rounded to two
    // decimals before it is compared. 0.0 and 3000.0 pin the lowest and highest results.
    const struct {
        double host;
        int32_t sdk;
    } cases[] = {
        {0.0, 9},     {2011.5, 9},   {2011.99, 9},  {2011.9999, 9}, {2012.0, 10},  {2012.99, 10},
        {2013.0, 11}, {2013.02, 11}, {2013.03, 12}, {2013.04, 13},  {2023.03, 13}, {3000.0, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(zrk::PluginSdkVersionFor(c.host), c.sdk);
    }
}

TEST(StandardAccessorTest, OnlyAllBitsSetIsTheStandardAccessor) {
    EXPECT_TRUE(zrk::IsStandardAccessor(zrk::kStandardAccessor));
    EXPECT_FALSE(zrk::IsStandardAccessor(zrk::EntryPoint{}));
    EXPECT_FALSE(zrk::IsStandardAccessor(zrk::EntryPoint{~uintptr_t{0} - 1}));
    // With a 64-bit uintptr_t only the low half is set here, so a comparison cut down to 32 bits
    // would wrongly accept it.
    EXPECT_FALSE(zrk::IsStandardAccessor(zrk::EntryPoint{uintptr_t{0xFFFFFFFF}}));
    EXPECT_TRUE(zrk::EntryPoint{}.IsNull());
}

std::vector<std::string> InitLines(const char* partName) {
    std::vector<std::string> lines;
    // The lambda captures nothing and gets its vector through captureContext. The hook must be
    // cleared before the return, because the vector is a local and a later line would be pushed
    // into a dead object.
    zrk::TestSeam().captureLine = [](const char* line, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    };
    zrk::TestSeam().captureContext = &lines;
    zrk::testing::ResetHostEntryTable();
    zrk::PluginInit(partName);
    zrk::TestSeam().captureLine = nullptr;
    zrk::gpartname = nullptr;
    return lines;
}

TEST(PluginInitTest, EveryBlankInThePartNameIsWarnedAboutEvenWithDebugModeOff) {
    zrk::gDebugMode = false;
    EXPECT_EQ(InitLines("NSApplication"), std::vector<std::string>{});
    // The name holds two blanks, so the same line is expected twice, each time with the whole name
    // in it. The text is compared in full.
    const std::string warning = "ZRK Debug: Warning: plugin name containts space character NS App lication";
    EXPECT_EQ(InitLines("NS App lication"), (std::vector<std::string>{warning, warning}));
}

TEST(PluginInitTest, KeepsThePartNameAndTheVersionMarker) {
    zrk::testing::ResetHostEntryTable();
    zrk::PluginInit("NSApplication");
    EXPECT_STREQ(zrk::gpartname, "NSApplication");
    EXPECT_EQ(zrk::gVersionMarkerReference, zrk::kVersionMarker);
    EXPECT_EQ(std::string(zrk::kVersionMarker),
              std::string("$$ Plugin version: ") + ZRK_PLUGIN_VERSION + " (" + ZRK_PLUGIN_YEAR + ") $$");
    zrk::gpartname = nullptr;
}

// REALPluginMain without a resolver: the table is left with none (also when one was stored
// before), the SDK version is still derived, and nothing of the start-up runs, not even with
// ZRKDEBUG asking for the "Loading" line.
TEST(PluginMainTest, NullResolverIsStoredAndOnlyTheSdkVersionIsDerived) {
    // Static, so that the resolver lambda can count without a capture. A count still at 0
    // afterwards shows that the resolver stored earlier was not asked for anything.
    static int asks = 0;
    zrk::testing::ResetHostEntryTable();
    zrk::StoreHostResolver([](const char*) -> void* {
        ++asks;
        return nullptr;
    });
    std::vector<std::string> lines;
    zrk::TestSeam().captureLine = [](const char* line, void* context) {
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    };
    zrk::TestSeam().captureContext = &lines;
    SetDebugEnvironment("yes");
    zrk::gDebugMode = false;
    zrk::gHostVersion = 0.0;
    // Seeded with a value the derivation cannot give for host version 0.0, so that the 9 expected
    // below proves it was written anew.
    zrk::gPluginSdkVersion = 15;
    zrk::gpartname = nullptr;
    // A copy taken before the call, so that the method count and version can be compared with what
    // the start-up leaves behind.
    const zrk::ClassDefinition application = zrk::gNSApplicationClass;

    REALPluginMain(nullptr);

    SetDebugEnvironment(nullptr);
    zrk::TestSeam().captureLine = nullptr;
    EXPECT_EQ(zrk::StoredHostResolver(), nullptr);
    EXPECT_EQ(asks, 0);
    EXPECT_EQ(zrk::gHostVersion, 0.0);
    EXPECT_EQ(zrk::gPluginSdkVersion, 9);
    EXPECT_EQ(zrk::gpartname, nullptr);
    EXPECT_FALSE(zrk::gDebugMode);
    EXPECT_EQ(lines, std::vector<std::string>{});
    // Neither withheld nor stamped.
    EXPECT_EQ(zrk::gNSApplicationClass.methodCount, application.methodCount);
    EXPECT_EQ(zrk::gNSApplicationClass.version, application.version);
    zrk::gPluginSdkVersion = 15;
}

}  // namespace
