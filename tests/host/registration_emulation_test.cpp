// The emulation of the accessor extensions inside a real start-up: the testable plug-in, freshly
// loaded for each scenario, with one allocation refused through its platform seam. Only the
// extension whose module needed that allocation goes missing, with its line; the classes and the
// other modules arrive whole, nothing built for the failed one is left behind, and user code
// reaches the accessor through every module that was registered.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/platform.h"
#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "tests/support/host_settings.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using Lines = std::vector<std::string>;
using zrk::testing::RefusalOf;

constexpr const char* kAllocationLines[] = {
    "ZRK Debug: Warning: Failed to allocate memory for module definition.",
    "ZRK Debug: Warning: Failed to allocate memory for method definitions.",
    "ZRK Debug: Warning: Failed to allocate memory for method declaration.",
    "ZRK Debug: Warning: Failed to allocate memory for module name.",
};
constexpr int64_t kAllocationsPerModule = std::size(kAllocationLines);

struct StartUp {
    Lines lines;
    std::vector<std::string> registered;
    std::vector<std::string> faults;
    int64_t allocations = 0;
    int64_t liveBlocks = 0;
    int64_t liveTexts = 0;
    std::vector<std::string> reachable;  // extended classes whose accessor user code can call
};

// One start-up on a fresh image with allocation `refused` (counted from 1; 0 refuses none).
StartUp StartWith(double hostVersion, int64_t refused, const std::vector<std::string>& extended) {
    zrkhost::load::RunOptions options;
    options.refuseAllocation = refused;
    zrkhost::load::Scenario scenario = zrk::testing::StartScenario(
        ZRK_TESTABLE_PLUGIN_PATH, zrk::testing::HostAt(hostVersion, zrk::testing::DebugLog::kOff), options);
    const zrk::PlatformSeam& seam = *scenario.plugin().seam();
    zrkhost::model::Host& host = scenario.host();
    zrkhost::model::UserCode user(host);
    StartUp result;
    result.lines = host.debugLines();
    for (const zrkhost::model::Registration& r : host.registrations()) result.registered.push_back(r.name);
    result.allocations = seam.allocations;
    result.liveBlocks = seam.liveBlocks;
    result.liveTexts = seam.liveTexts;
    for (const std::string& name : extended) {
        zrkhost::text::Result<zrkhost::model::Value> reached =
            user.CallExtensionMethod(name, "NSApplicationZRK");
        if (reached) {
            result.reachable.push_back(name);
        } else {
            EXPECT_EQ(RefusalOf(reached), name + " has no extension method \"NSApplicationZRK\"");
        }
    }
    result.faults = host.EndScenario();
    return result;
}

TEST(RegistrationEmulationTest, ARefusedAllocationCostsOnlyTheExtensionThatNeededIt) {
    const struct {
        double hostVersion;
        std::vector<std::string> extended;  // in registration order
    } hosts[] = {
        {2013.0, {"Application", "ConsoleApplication"}},
        {2021.03, {"Application", "ConsoleApplication", "DesktopApplication"}},
    };
    const std::vector<std::string> classes = {"NSApplicationZRK", "NSServiceProviderZRK", "NSDockTileZRK"};
    for (const auto& h : hosts) {
        SCOPED_TRACE(h.hostVersion);
        // Every allocation of the start-up belongs to a module the host keeps: record, method
        // array, the one declaration and the name, extension after extension.
        const StartUp whole = StartWith(h.hostVersion, 0, h.extended);
        const int64_t modules = static_cast<int64_t>(h.extended.size());
        EXPECT_EQ(whole.allocations, modules * kAllocationsPerModule);
        EXPECT_EQ(whole.lines, Lines{});
        EXPECT_EQ(whole.reachable, h.extended);
        EXPECT_EQ(whole.faults, Lines{});

        for (int64_t k = 1; k <= whole.allocations; ++k) {
            SCOPED_TRACE("allocation " + std::to_string(k));
            const StartUp run = StartWith(h.hostVersion, k, h.extended);
            const size_t failed = static_cast<size_t>((k - 1) / kAllocationsPerModule);
            std::vector<std::string> registered = classes;
            std::vector<std::string> reachable;
            for (size_t i = 0; i < h.extended.size(); ++i) {
                if (i == failed) continue;
                registered.push_back(h.extended[i] + "NSApplicationExtensionZRK");
                reachable.push_back(h.extended[i]);
            }
            EXPECT_EQ(run.lines, Lines{kAllocationLines[(k - 1) % kAllocationsPerModule]});
            EXPECT_EQ(run.registered, registered);
            EXPECT_EQ(run.reachable, reachable);
            // What is still live is exactly what the registered modules hold: two blocks and two
            // texts each.
            EXPECT_EQ(run.liveBlocks, 2 * (modules - 1));
            EXPECT_EQ(run.liveTexts, 2 * (modules - 1));
            EXPECT_EQ(run.faults, Lines{});
        }
    }
}

}  // namespace
