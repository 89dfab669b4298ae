// Loading plug-ins by path: what the host refuses, that an image really goes away, and that a run
// looks the same whichever way the debug lines are captured.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "simhost/load/plugin.h"
#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using zrk::testing::Ok;
using zrkhost::load::Plugin;
using zrkhost::load::Scenario;
using Lines = std::vector<std::string>;

// Only builds the path and creates nothing; a test that writes the file also removes it. The run's
// random seed comes first, so seed 7 and "-missing.so" give "7-missing.so", and the same name
// gives the same path throughout a run.
std::string TempPath(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + name))
        .string();
}

TEST(SimhostPluginTest, LoadRefusesWhatIsNotAFreshPlugin) {
    const std::string text = TempPath("-not-a-library.so");
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before Load opens the path.
    std::ofstream(text) << "not a library\n";
    // Kept in scope to the end of the test: the last case needs this image still resident to be
    // refused as already loaded.
    auto first = Plugin::Load(ZRK_TESTABLE_PLUGIN_PATH);
    ASSERT_TRUE(first.ok());

    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {TempPath("-missing.so"), "no such file"},
        {text, "not a loadable library"},
        {ZRK_NOT_A_PLUGIN_PATH, "no REALPluginMain"},
        {ZRK_TESTABLE_PLUGIN_PATH, "already loaded in this process"},
    };
    // Each refusal must carry the bad-input exit code, name its own reason and stay on one line.
    // The reason is looked for as a part of the sentence, so the wording around it may change
    // without breaking the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        auto refused = Plugin::Load(c.path);
        ASSERT_FALSE(refused.ok());
        const std::string& error = refused.error().sentence;
        EXPECT_EQ(refused.error().exitCode, zrkhost::text::kExitBadInput) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    EXPECT_FALSE(Plugin::IsResident(ZRK_NOT_A_PLUGIN_PATH));  // refused and let go again
    std::filesystem::remove(text);
}

// Runs on both plug-ins, because each must unload completely. An image that stayed resident would
// show twice: IsResident would still be true, and the second Load would be refused as already
// loaded in this process.
TEST(SimhostPluginTest, UnloadingLeavesNoImageBehind) {
    for (const char* path : {ZRK_PLUGIN_PATH, ZRK_TESTABLE_PLUGIN_PATH}) {
        SCOPED_TRACE(path);
        auto plugin = Plugin::Load(path);
        ASSERT_TRUE(plugin.ok()) << plugin.error().sentence;
        EXPECT_TRUE(Plugin::IsResident(path));
        EXPECT_NE(plugin->main(), nullptr);
        // Only the test plug-in exports its seam.
        EXPECT_EQ(plugin->seam() != nullptr, std::string(path) == ZRK_TESTABLE_PLUGIN_PATH);
        // The result is kept rather than dropped, because unloading can fail and then says why;
        // the residency check after it asks about the path, not about this object.
        zrkhost::text::Result<void> unloaded = plugin->Unload();
        EXPECT_TRUE(unloaded.ok()) << unloaded.error().sentence;
        EXPECT_FALSE(Plugin::IsResident(path));
        // A fresh image loads again, with its tables as they were at load.
        auto again = Plugin::Load(path);
        EXPECT_TRUE(again.ok()) << again.error().sentence;
    }
}

// Keeps the order in which the host lists its registrations, so a comparison of two results also
// catches a changed order.
Lines RegistrationNames(const zrkhost::model::Host& host) {
    Lines names;
    for (const auto& r : host.registrations()) names.push_back(r.name);
    return names;
}

// The same start-up, seen through the seam, through standard error, and from the production
// plug-in, which has no seam: every way must give the same lines and the same registrations.
TEST(SimhostPluginTest, EveryCaptureSeesTheSameRun) {
    struct Way {
        const char* label;
        const char* path;
        bool captureStandardError;
    };
    const Way ways[] = {
        {"seam", ZRK_TESTABLE_PLUGIN_PATH, false},
        {"standard error", ZRK_TESTABLE_PLUGIN_PATH, true},
        {"production plug-in", ZRK_PLUGIN_PATH, false},
    };
    // Filled by the first way and compared with by the later ones. Being optional, they tell "not
    // yet recorded" apart from a run that gave no lines.
    std::optional<Lines> firstLines;
    std::optional<Lines> firstNames;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.label);
        zrkhost::model::Settings settings;
        // The comparison is about debug lines, so the run has to produce some; the assertion below
        // stops the test if none were captured, before front() is called on an empty list.
        settings.debug = true;
        zrkhost::load::RunOptions options;
        options.captureStandardError = way.captureStandardError;
        // Declared inside the loop, so one scenario is gone before the next starts. The first two
        // ways use the same path, and Plugin::Load refuses an image that is still resident. `host`
        // and `user` depend on the scenario and must not outlive it.
        Scenario scenario = zrk::testing::StartScenario(way.path, settings, options);
        zrkhost::model::Host& host = scenario.host();
        zrkhost::model::UserCode user(host);
        ASSERT_FALSE(host.debugLines().empty());
        EXPECT_EQ(host.debugLines().front(),
                  "Loading NSApplication in Xojo 2023.03 and plugin SDK version 13...");
        EXPECT_EQ(RegistrationNames(host), (Lines{"NSApplicationZRK", "NSServiceProviderZRK", "NSDockTileZRK",
                                                  "ApplicationNSApplicationExtensionZRK",
                                                  "ConsoleApplicationNSApplicationExtensionZRK",
                                                  "DesktopApplicationNSApplicationExtensionZRK"}));
        // Recorded before an instance is created, so only the lines of the start-up are compared
        // between the ways.
        if (!firstLines) {
            firstLines = host.debugLines();
            firstNames = RegistrationNames(host);
        } else {
            EXPECT_EQ(host.debugLines(), *firstLines);
        }
        // Lines written from user code are captured the same way as those of the start-up.
        zrk::HostObject tile = Ok(user.CreateInstance("NSDockTileZRK"));
        EXPECT_EQ(host.debugLines().back(), "ZRK Debug: NSDockTileConstructor");
        Ok(user.DestroyInstance(tile));
        EXPECT_EQ(host.EndScenario(), Lines{});
    }
}

TEST(SimhostPluginTest, RealPluginAnswersUserCodeWithoutFaults) {
    Scenario scenario = zrk::testing::StartScenario(ZRK_PLUGIN_PATH, zrkhost::model::Settings{});
    zrkhost::model::Host& host = scenario.host();
    zrkhost::model::UserCode user(host);
    zrk::HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    zrkhost::model::Value windows = Ok(user.CallMethod(app, "windows"));
    // The bound is the last index, one less than the number of elements: an empty array has bound
    // -1, and -1 + 1 = 0 elements.
    EXPECT_EQ(host.Describe(windows), "array#1 kind 4 bound -1 (0 elements)");
    // An empty reference stands for a missing window, and the method answers -1 instead of
    // failing. int64_t is spelled out so that the expected Value holds that type.
    EXPECT_EQ(Ok(user.CallMethod(app, "runModalForWindow", {zrkhost::model::Reference{}})),
              zrkhost::model::Value{int64_t{-1}});
    EXPECT_EQ(host.Describe(Ok(user.CallSharedMethod("NSApplicationZRK", "NSAppKitVersionNumber"))), "0.0");
    Ok(user.SetProperty(app, "Handle", int64_t{9}));
    Ok(user.CallMethod(app, "Constructor"));
    // Read after all the calls above, so they raised exactly one exception between them. The size
    // is asserted first because element 0 is read next.
    ASSERT_EQ(host.raised().size(), 1u);
    EXPECT_EQ(host.raised()[0].className, "UnsupportedOperationException");
    // An exception raised to user code is an answer, not a breach of the host's rules, so it does
    // not appear among the faults.
    EXPECT_EQ(host.EndScenario(), Lines{});
}

}  // namespace
