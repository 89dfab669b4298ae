// The start-up as a host sees it: the version handshake, hosts lacking entry points, the "Loading"
// line and a second call of REALPluginMain, each on a freshly loaded plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "tests/support/host_settings.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using zrk::testing::DebugLog;
using zrk::testing::HostAt;
using zrk::testing::Ok;
using zrk::testing::StartScenario;

std::vector<std::string> RegistrationNames(const zrkhost::model::Host& host) {
    std::vector<std::string> names;
    for (const auto& registration : host.registrations()) names.push_back(registration.name);
    return names;
}

TEST(StartupTest, ReportsTheSdkVersionDerivedFromTheHostVersion) {
    const struct {
        std::optional<double> host;
        int32_t sdk;
    } cases[] = {
        {std::nullopt, 9}, {0.0, 9},      {2011.99, 9},  {2012.0, 10},  {2012.99, 10},
        {2013.0, 11},      {2013.02, 11}, {2013.03, 12}, {2013.04, 13}, {2023.03, 13},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host ? std::to_string(*c.host) : "no version");
        auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, HostAt(c.host, DebugLog::kOff));
        auto& host = scenario.host();
        EXPECT_EQ(host.reportedSdkVersion(), c.sdk);
        EXPECT_EQ(host.askCount("REALGetRBVersion"), 1);
        EXPECT_EQ(host.askCount("RegisterPluginVersion"), 1);
        // RegisterPluginVersion comes before the first registration.
        ASSERT_FALSE(host.calls().empty());
        size_t report = 0;
        while (report < host.calls().size() && host.calls()[report].entry != "RegisterPluginVersion")
            ++report;
        for (size_t i = 0; i < report; ++i) EXPECT_NE(host.calls()[i].entry.rfind("PluginRegister", 0), 0u);
        EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
    }
}

TEST(StartupTest, NullResolverRegistersAndReportsNothing) {
    zrkhost::load::RunOptions options;
    options.nullResolver = true;
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, zrkhost::model::Settings{}, options);
    auto& host = scenario.host();
    EXPECT_TRUE(host.calls().empty());
    EXPECT_TRUE(host.asks().empty());
    EXPECT_TRUE(host.registrations().empty());
    EXPECT_TRUE(host.debugLines().empty());
}

TEST(StartupTest, HostWithoutVersionTakesTheOldestPaths) {
    zrkhost::model::Settings settings;
    settings.hostVersion = std::nullopt;
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
    auto& host = scenario.host();
    EXPECT_EQ(host.reportedSdkVersion(), 9);
    // No DesktopApplication extension, and extensions registered directly.
    EXPECT_EQ(RegistrationNames(host),
              (std::vector<std::string>{"NSApplicationZRK", "NSServiceProviderZRK", "NSDockTileZRK",
                                        "Application", "ConsoleApplication"}));
    EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
}

TEST(StartupTest, HostWithoutRegisterPluginVersionStillRegisters) {
    zrkhost::model::Settings settings;
    settings.withheld = {"RegisterPluginVersion"};
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
    auto& host = scenario.host();
    EXPECT_FALSE(host.reportedSdkVersion().has_value());
    EXPECT_EQ(host.registrations().size(), 6u);
    EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});  // records stamped with the derived 13
}

TEST(StartupTest, LoadingLineOnlyInDebugModeAndOutsideTheRuntime) {
    const std::string loading = "Loading NSApplication in Xojo 2023.03 and plugin SDK version 13...";
    const struct {
        bool debug;
        bool inRuntime;
        bool withheld;
        std::vector<std::string> lines;
    } cases[] = {
        {false, false, false, {}},
        {true, false, false, {loading}},
        {true, true, false, {}},
        {true, true, true, {loading}},  // a host without REALinRuntime counts as the IDE
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "debug " << c.debug << " runtime " << c.inRuntime << " withheld " << c.withheld);
        zrkhost::model::Settings settings = HostAt(2023.03, DebugLog{c.debug});
        settings.inRuntime = c.inRuntime;
        if (c.withheld) settings.withheld = {"REALinRuntime"};
        auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
        EXPECT_EQ(scenario.host().debugLines(), c.lines);
        // REALinRuntime is asked only in debug mode.
        EXPECT_EQ(scenario.host().askCount("REALinRuntime") > 0, c.debug);
    }
}

TEST(StartupTest, LoadingLineShowsTheVersionWithTwoDecimals) {
    zrkhost::model::Settings settings;
    settings.debug = true;
    settings.hostVersion = 2019.1;
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
    ASSERT_FALSE(scenario.host().debugLines().empty());
    EXPECT_EQ(scenario.host().debugLines().front(),
              "Loading NSApplication in Xojo 2019.10 and plugin SDK version 13...");
}

// After a completed start-up a further call changes nothing, whichever resolver it brings: the
// table keeps the first one, so user code still reaches the host through it.
TEST(StartupTest, SecondCallOfPluginMainDoesNothing) {
    for (zrk::HostResolver second : {&zrkhost::model::Host::Resolve, zrk::HostResolver{nullptr}}) {
        SCOPED_TRACE(second == nullptr ? "null resolver" : "same resolver");
        zrkhost::model::Settings settings;
        settings.hostVersion = 2019.01;  // the start-up withholds the last NSApplicationZRK method here
        auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
        auto& host = scenario.host();
        const auto callsAfterFirst = host.calls().size();
        const auto asksAfterFirst = host.asks().size();
        ASSERT_EQ(host.registrations().size(), 5u);
        const auto* application = static_cast<const zrk::ClassDefinition*>(host.registrations()[0].record);
        EXPECT_EQ(application->methodCount, 45u);

        scenario.plugin().main()(second);

        EXPECT_EQ(host.calls().size(), callsAfterFirst);
        EXPECT_EQ(host.asks().size(), asksAfterFirst);
        EXPECT_EQ(application->methodCount, 45u);

        // Creating a service provider needs entry points the start-up never bound.
        zrkhost::model::UserCode user(host);
        zrk::HostObject provider = Ok(user.CreateInstance("NSServiceProviderZRK"));
        ASSERT_EQ(host.raised().size(), 1u);
        EXPECT_EQ(host.raised()[0].className, "UnsupportedOperationException");
        if (provider != nullptr) Ok(user.DestroyInstance(provider));
        EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
    }
}

// A call without a resolver starts nothing, so it does not count as the start-up: a later call
// that brings one runs it in full.
TEST(StartupTest, CallWithResolverAfterANullOneStartsUpInFull) {
    zrkhost::load::RunOptions options;
    options.nullResolver = true;
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, zrkhost::model::Settings{}, options);
    auto& host = scenario.host();
    ASSERT_TRUE(host.registrations().empty());

    scenario.plugin().main()(&zrkhost::model::Host::Resolve);

    EXPECT_EQ(host.reportedSdkVersion(), 13);
    EXPECT_EQ(RegistrationNames(host),
              (std::vector<std::string>{"NSApplicationZRK", "NSServiceProviderZRK", "NSDockTileZRK",
                                        "ApplicationNSApplicationExtensionZRK",
                                        "ConsoleApplicationNSApplicationExtensionZRK",
                                        "DesktopApplicationNSApplicationExtensionZRK"}));
    EXPECT_EQ(host.EndScenario(), std::vector<std::string>{});
}

}  // namespace
