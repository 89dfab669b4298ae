// Where the memory zrkhost shares with the child that runs the plug-in cannot be had, the plug-in
// runs in zrkhost's own process: every command then says what it says with the child, the phase it
// names included.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/run_zrkhost.h"

namespace zrk::testing {
namespace {

#if defined(ZRK_NO_SHARED_MEMORY_PATH)
TEST(ZrkhostIsolatedTest, WithoutSharedMemoryEachCommandRunsInProcessAlike) {
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int exitCode;
    } cases[] = {
        {"list", WithPlugin({"list"}), {}, 0},
        {"a host without REALGetRBVersion, which the plug-in asks for",
         WithPlugin({"list", "--host-version", "none"}),
         {},
         0},
        {"call, a phase for each statement",
         WithPlugin(
             {"call", "--ignore-scope", "new NSDockTileZRK", ".badgeLabel = \"Hello\"", ".badgeLabel"}),
         {},
         0},
        {"doc", WithPlugin({"doc"}), {}, 0},
        {"an exception escaping REALPluginMain",
         {"list", "--plugin", ZRK_FAULTY_PLUGIN_PATH},
         {"ZRK_FIXTURE_FAULT=main-throw"},
         1},
        // The line names the statement the phase holds, not "the plug-in".
        {"an exception escaping a statement",
         {"call", "--plugin", ZRK_FAULTY_PLUGIN_PATH, "FaultyZRK.crash"},
         {"ZRK_FIXTURE_FAULT=member-throw"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RunOptions options;
        options.setEnv = c.env;
        Outcome isolated = RunZrkhost(c.args, options);
        std::vector<std::string> argv = {ZRK_NO_SHARED_MEMORY_PATH, ZRKHOST_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        Outcome inProcess = RunProgram(argv, options);
        ASSERT_NE(inProcess.exitCode, 125) << inProcess.err;
        EXPECT_EQ(isolated.exitCode, c.exitCode) << isolated.err;
        EXPECT_EQ(inProcess.signal, 0);
        EXPECT_EQ(inProcess.exitCode, isolated.exitCode);
        EXPECT_EQ(inProcess.out, isolated.out);
        EXPECT_EQ(inProcess.err, isolated.err);
    }
}
#endif

}  // namespace
}  // namespace zrk::testing
