// A host exception raised by the loaded plug-in, as user code meets it: creating an
// NSServiceProviderZRK is refused, on hosts that build strings in one call or in two, that lack the
// exception class or PluginNewInstance, and every reference the plug-in took is released once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "tests/support/host_settings.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using ::testing::IsEmpty;
using zrk::testing::DebugLog;
using zrk::testing::HostAt;
using zrk::testing::Ok;

constexpr char kMessage[] = "This class is only supported on Mac Cocoa target.";

// One host and what creating the service provider must do on it. `calls` is compared as a whole
// list, in order, with what the host saw after start-up, so an extra, missing or reordered call
// fails the row.
struct RaiseCase {
    const char* label;
    zrkhost::model::Settings settings;
    std::optional<std::string> raisedClass;  // nullopt: nothing is raised
    std::vector<std::string> calls;          // what the refusal asks of the host
};

// `raise` is the shared tail of six calls, from making the exception to the two releases. The
// one-call host puts one call before it (7 in all), the two-call host two (8). On the host without
// the class the first PluginNewInstance yields nothing usable, so a second one, the first of
// `raise`, makes the RuntimeException.
std::vector<RaiseCase> RaiseCases() {
    zrkhost::model::Settings noClass = HostAt(2023.03, DebugLog::kOff);
    noClass.missingClasses = {"UnsupportedOperationException"};
    zrkhost::model::Settings noInstances = HostAt(2023.03, DebugLog::kOff);
    noInstances.withheld = {"PluginNewInstance"};
    const std::vector<std::string> raise = {"PluginNewInstance",       "REALSetPropValueString",
                                            "REALSetPropValueInteger", "RuntimeRaiseException",
                                            "REALUnlockObject",        "REALUnlockString"};
    // `build` is taken by value, so the append changes only this copy and `raise` can serve three
    // rows.
    auto after = [&](std::vector<std::string> build, std::vector<std::string> rest) {
        build.insert(build.end(), rest.begin(), rest.end());
        return build;
    };
    return {
        {"one-call build", HostAt(2023.03, DebugLog::kOff), "UnsupportedOperationException",
         after({"REALBuildStringWithEncoding"}, raise)},
        {"two-call build", HostAt(2011.99, DebugLog::kOff), "UnsupportedOperationException",
         after({"REALBuildString", "REALSetStringEncoding"}, raise)},
        {"host without the class", noClass, "RuntimeException",
         after({"REALBuildStringWithEncoding", "PluginNewInstance"}, raise)},
        {"host without PluginNewInstance",
         noInstances,
         std::nullopt,
         {"REALBuildStringWithEncoding", "REALUnlockString"}},
    };
}

TEST(BridgeExceptionTest, RefusedCreationRaisesThroughTheHost) {
    for (const RaiseCase& c : RaiseCases()) {
        SCOPED_TRACE(c.label);
        zrkhost::load::Scenario scenario = zrk::testing::StartScenario(ZRK_PLUGIN_PATH, c.settings);
        zrkhost::model::Host& host = scenario.host();
        zrkhost::model::UserCode user(host);
        // Starting the scenario already made host calls; counting them here keeps them out of the
        // comparison below.
        const size_t startupCalls = host.calls().size();

        // Creation goes through Ok in each row: a refusal shows up in host.raised(), not as a
        // failed creation.
        Ok(user.CreateInstance("NSServiceProviderZRK"));

        std::vector<std::string> calls;
        for (size_t i = startupCalls; i < host.calls().size(); ++i) calls.push_back(host.calls()[i].entry);
        EXPECT_EQ(calls, c.calls);
        if (c.raisedClass) {
            // An ASSERT, since the next lines index the first element.
            ASSERT_EQ(host.raised().size(), 1u);
            EXPECT_EQ(host.raised()[0].className, *c.raisedClass);
            EXPECT_EQ(host.raised()[0].message,
                      (zrkhost::model::StringValue{kMessage, zrkhost::text::kEncodingUTF8}));
            EXPECT_EQ(host.raised()[0].errorNumber, 0);
        } else {
            EXPECT_THAT(host.raised(), IsEmpty());
        }
        EXPECT_THAT(host.debugLines(), IsEmpty());
        // Comes last, after the releases. In the row without PluginNewInstance the message string
        // has already been built when making the exception fails, so it must be unlocked there
        // too.
        EXPECT_THAT(host.EndScenario(), IsEmpty());
    }
}

// The host throws a native exception into the plug-in while the refusal's message is built: the
// plug-in catches it at its boundary and raises the fitting host exception first; the refusal then
// goes on with a nil "Message". The exceptions cross the image boundary in both directions.
TEST(BridgeExceptionTest, NativeExceptionFromTheHostIsCaughtInsideThePlugin) {
    // The text of std::bad_alloc::what() differs between standard libraries, so the expected
    // message is put together from the one in use. Only the thrown integer adds a debug line of
    // its own.
    const struct {
        const char* label;
        std::function<void()> throwIt;
        const char* firstClass;
        std::string firstMessage;
        std::vector<std::string> lines;
    } cases[] = {
        {"bad_alloc",
         [] { throw std::bad_alloc(); },
         "OutOfMemoryException",
         std::string("Failed to allocate memory: ") + std::bad_alloc().what(),
         {"ZRK Debug: NSServiceProviderConstructor", "ZRK Debug: Constructor"}},
        {"a thrown integer",
         [] { throw 7; },
         "RuntimeException",
         "Sorry, but there was an unnamed C++ Exception.",
         {"ZRK Debug: NSServiceProviderConstructor", "ZRK Debug: Constructor",
          "ZRK Debug: Unnamed C++ Exception."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Lets the first string build throw and no later one: 1 > 0 throws and leaves 0, then 0 >
        // 0 is false. The exception raised for the native one needs a string for its own message,
        // so a hook that kept throwing would break that raise as well. The hook holds this counter
        // and `c` by reference; both are declared before the scenario and outlive it.
        int throwsLeft = 1;
        zrkhost::model::Settings settings = HostAt(2023.03, DebugLog::kOn);
        settings.onBuildString = [&] {
            if (throwsLeft-- > 0) c.throwIt();
        };
        zrkhost::load::Scenario scenario = zrk::testing::StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
        zrkhost::model::Host& host = scenario.host();
        zrkhost::model::UserCode user(host);
        // Debug mode is on from the start here, so lines written at start-up are counted first and
        // cut off below.
        const size_t startupLines = host.debugLines().size();

        Ok(user.CreateInstance("NSServiceProviderZRK"));

        ASSERT_EQ(host.raised().size(), 2u);
        EXPECT_EQ(host.raised()[0].className, c.firstClass);
        EXPECT_EQ(host.raised()[0].message,
                  (zrkhost::model::StringValue{c.firstMessage, zrkhost::text::kEncodingUTF8}));
        EXPECT_EQ(host.raised()[1].className, "UnsupportedOperationException");
        // nullopt rather than an empty string: the build of this message was the one that threw,
        // and the refusal is still raised without it.
        EXPECT_EQ(host.raised()[1].message, std::nullopt);
        const std::vector<std::string> lines(host.debugLines().begin() + startupLines,
                                             host.debugLines().end());
        EXPECT_EQ(lines, c.lines);
        EXPECT_THAT(host.EndScenario(), IsEmpty());
    }
}

}  // namespace
