// A fault at every allocation of the start-up, the way SQLite proves its out-of-memory handling:
// on every host version, with debug mode off and on, the start-up runs with the first platform
// allocation refused, then the second, and so on, until a run completes with none refused. Each
// refused allocation costs exactly the one extension whose module needed it, with one line; the
// classes and the other modules are registered whole, nothing built for the failed module is left
// behind (the live blocks and texts are exactly those of the modules the host keeps), the host
// finds no reference fault, and user code still reaches the accessor of every kept module.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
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

const std::vector<std::string> kAllocationLines = {
    "ZRK Debug: Warning: Failed to allocate memory for module definition.",
    "ZRK Debug: Warning: Failed to allocate memory for method definitions.",
    "ZRK Debug: Warning: Failed to allocate memory for method declaration.",
    "ZRK Debug: Warning: Failed to allocate memory for module name.",
};

bool IsModule(const std::string& name) {
    return name.ends_with("NSApplicationExtensionZRK");
}

struct StartUp {
    Lines lines;
    std::vector<std::string> registered;
    int64_t allocations = 0;  // asked for during the start-up, the refused one included
    int64_t liveBlocks = 0;
    int64_t liveTexts = 0;
    int64_t keptBlocks = 0;                // what the registered modules hold: record and method array
    int64_t keptTexts = 0;                 // their names and declarations
    std::vector<std::string> unreachable;  // kept modules whose accessor user code cannot call
    Lines faults;
};

StartUp StartWith(std::optional<double> version, bool debug, int64_t refused) {
    zrkhost::load::RunOptions options;
    options.refuseAllocation = refused;
    zrkhost::load::Scenario scenario = zrk::testing::StartScenario(
        ZRK_TESTABLE_PLUGIN_PATH, zrk::testing::HostAt(version, zrk::testing::DebugLog{debug}), options);
    const zrk::PlatformSeam& seam = *scenario.plugin().seam();
    zrkhost::model::Host& host = scenario.host();
    zrkhost::model::UserCode user(host);
    StartUp result;
    result.allocations = seam.allocations;
    result.liveBlocks = seam.liveBlocks;
    result.liveTexts = seam.liveTexts;
    result.lines = host.debugLines();
    for (const zrkhost::model::Registration& r : host.registrations()) {
        result.registered.push_back(r.name);
        if (r.kind != zrkhost::model::RegistrationKind::kModule) continue;
        const auto* module = static_cast<const zrk::ModuleDefinition*>(r.record);
        result.keptBlocks += 2;
        result.keptTexts += 1 + static_cast<int64_t>(module->methodCount);
        const std::string extended =
            r.name.substr(0, r.name.size() - std::string("NSApplicationExtensionZRK").size());
        zrkhost::text::Result<zrkhost::model::Value> reached =
            user.CallExtensionMethod(extended, "NSApplicationZRK");
        if (!reached) {
            EXPECT_EQ(RefusalOf(reached), extended + " has no extension method \"NSApplicationZRK\"");
            result.unreachable.push_back(extended);
        }
    }
    result.faults = host.EndScenario();
    return result;
}

TEST(RobustnessAllocationTest, EveryAllocationOfTheStartUpRefusedInTurn) {
    const std::optional<double> versions[] = {std::nullopt, 2012.99, 2013.0,  2019.01,
                                              2021.03,      2023.03, 2999.99, 3000.0};
    for (const std::optional<double>& version : versions) {
        for (bool debug : {false, true}) {
            SCOPED_TRACE("host " + (version ? std::to_string(*version) : std::string("without version")) +
                         (debug ? ", debug" : ""));
            const StartUp complete = StartWith(version, debug, 0);
            EXPECT_EQ(complete.faults, Lines{});
            EXPECT_EQ(complete.liveBlocks, complete.keptBlocks);
            EXPECT_EQ(complete.liveTexts, complete.keptTexts);
            const auto modules =
                std::count_if(complete.registered.begin(), complete.registered.end(), IsModule);

            int64_t refused = 1;
            for (;; ++refused) {
                SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
                const StartUp run = StartWith(version, debug, refused);
                if (run.allocations < refused) {
                    // Nothing was refused: the complete start-up again.
                    EXPECT_EQ(run.lines, complete.lines);
                    EXPECT_EQ(run.registered, complete.registered);
                    EXPECT_EQ(run.faults, Lines{});
                    break;
                }
                // Exactly one line more than the complete start-up, and it names the allocation.
                ASSERT_EQ(run.lines.size(), complete.lines.size() + 1);
                Lines rest = run.lines;
                const auto extra = std::find_first_of(rest.begin(), rest.end(), kAllocationLines.begin(),
                                                      kAllocationLines.end());
                ASSERT_NE(extra, rest.end());
                rest.erase(extra);
                EXPECT_EQ(rest, complete.lines);
                // Exactly one module fewer; everything else registered in order.
                ASSERT_EQ(run.registered.size() + 1, complete.registered.size());
                const auto differs =
                    std::mismatch(run.registered.begin(), run.registered.end(), complete.registered.begin());
                EXPECT_TRUE(IsModule(*differs.second)) << *differs.second;
                EXPECT_TRUE(std::equal(differs.first, run.registered.end(), differs.second + 1));
                EXPECT_EQ(std::count_if(run.registered.begin(), run.registered.end(), IsModule), modules - 1);
                // Nothing of the failed module is left; the kept ones answer user code.
                EXPECT_EQ(run.liveBlocks, run.keptBlocks);
                EXPECT_EQ(run.liveTexts, run.keptTexts);
                EXPECT_EQ(run.unreachable, std::vector<std::string>{});
                EXPECT_EQ(run.faults, Lines{});
            }
            // The sweep refused every allocation the complete start-up makes, and no more.
            EXPECT_EQ(refused - 1, complete.allocations);
        }
    }
}

}  // namespace
