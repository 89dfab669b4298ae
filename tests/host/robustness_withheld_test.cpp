// Every host entry point withheld in turn, then all of them at once: the start-up completes, every
// member of every registered class and extension answers user code, and every raise completes,
// each with the neutral outcome a host without that entry point gets. Each scenario is compared
// with the same scenario on a complete host, and the reference host checks the references: only
// the release entry points themselves, when withheld, may leave the library's references held.
#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/entry_points.h"
#include "host/platform.h"
#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "simhost/text/declaration.h"
#include "tests/support/host_settings.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using zrk::testing::Ok;
using zrkhost::model::Host;
using zrkhost::model::HostObject;
using zrkhost::model::Reference;
using zrkhost::model::UserCode;
using zrkhost::model::Value;
using Lines = std::vector<std::string>;

// Every entry point a host offers: the two REALPluginMain asks for directly, then the lazily bound
// ones in the order of the generated list.
std::vector<std::string> AllEntryPoints() {
    std::vector<std::string> names = {zrk::kREALGetRBVersionName, zrk::kRegisterPluginVersionName};
    names.insert(names.end(), std::begin(zrk::kHostEntryNames), std::end(zrk::kHostEntryNames));
    return names;
}

struct Outcome {
    std::vector<std::string> registered;  // names, in order
    std::vector<std::string> answers;     // "Class.member -> result", every member in order
    std::vector<std::string> raised;      // "class: message", in order
    Lines lines;
    Lines faults;
    int64_t leftBlocks = 0;  // platform blocks and texts live beyond those of the modules the host keeps
    int64_t leftTexts = 0;
};

// A value of each declared type that is not empty, so that a member keeping it would show.
Value ArgumentFor(const std::string& type) {
    switch (zrkhost::text::TypeOf(type)) {
        case zrkhost::text::ValueType::kBoolean:
            return true;
        case zrkhost::text::ValueType::kInteger:
        case zrkhost::text::ValueType::kInt32:
            return int64_t{7};
        case zrkhost::text::ValueType::kDouble:
        case zrkhost::text::ValueType::kSingle:
            return 1.5;
        default:
            return Reference{};
    }
}

// Reads, assigns and calls every member of one method array as user code would.
void ExerciseMethods(UserCode& user, const std::string& owner, HostObject instance,
                     const zrk::MethodDefinition* methods, uint64_t count, Outcome& outcome) {
    for (uint64_t i = 0; methods != nullptr && i < count; ++i) {
        const zrk::MethodDefinition& m = methods[i];
        const std::string declaration = m.declaration;
        const zrkhost::text::Declaration parsed = zrkhost::text::ParseDeclaration(declaration);
        const bool propertyLike = declaration.find('(') == std::string::npos && !parsed.resultType.empty();
        Value result;
        if (propertyLike) {
            if (!m.setter.IsNull()) {
                instance ? Ok(user.SetProperty(instance, parsed.name, ArgumentFor(parsed.resultType)))
                         : Ok(user.SetSharedProperty(owner, parsed.name, ArgumentFor(parsed.resultType)));
            }
            result = instance ? Ok(user.GetProperty(instance, parsed.name))
                              : Ok(user.GetSharedProperty(owner, parsed.name));
        } else {
            std::vector<Value> arguments;
            for (const zrkhost::text::Parameter& p : parsed.parameters)
                arguments.push_back(ArgumentFor(p.type));
            result = instance ? Ok(user.CallMethod(instance, declaration, arguments))
                              : Ok(user.CallSharedMethod(owner, declaration, arguments));
        }
        outcome.answers.push_back(owner + "." + declaration + " -> " + user.host().Describe(result));
    }
}

void ExerciseProperties(UserCode& user, const std::string& owner, HostObject instance,
                        const zrk::PropertyDefinition* properties, uint64_t count, Outcome& outcome) {
    for (uint64_t i = 0; properties != nullptr && i < count; ++i) {
        const zrk::PropertyDefinition& p = properties[i];
        if (!p.setter.IsNull()) {
            instance ? Ok(user.SetProperty(instance, p.name, ArgumentFor(p.type)))
                     : Ok(user.SetSharedProperty(owner, p.name, ArgumentFor(p.type)));
        }
        const Value result =
            instance ? Ok(user.GetProperty(instance, p.name)) : Ok(user.GetSharedProperty(owner, p.name));
        outcome.answers.push_back(owner + "." + p.name + " -> " + user.host().Describe(result));
    }
}

std::string Shown(const zrkhost::model::RaisedException& raised) {
    return raised.className + ": " + (raised.message ? "\"" + raised.message->bytes + "\"" : "nil") +
           " ErrorNumber " + std::to_string(raised.errorNumber);
}

Outcome Exercise(double version, const std::set<std::string>& withheld) {
    zrkhost::model::Settings settings = zrk::testing::HostAt(version, zrk::testing::DebugLog::kOn);
    settings.withheld = withheld;
    zrkhost::load::Scenario scenario = zrk::testing::StartScenario(ZRK_TESTABLE_PLUGIN_PATH, settings);
    Outcome outcome;
    Host& host = scenario.host();
    UserCode user(host);
    // The registrations are copied first: user code does not register anything, but the list is
    // the host's own.
    const std::vector<zrkhost::model::Registration> registrations = host.registrations();
    const zrk::PlatformSeam* seam = scenario.plugin().seam();
    outcome.leftBlocks = seam->liveBlocks;
    outcome.leftTexts = seam->liveTexts;
    for (const zrkhost::model::Registration& r : registrations) {
        outcome.registered.push_back(r.name);
        if (r.kind != zrkhost::model::RegistrationKind::kModule) continue;
        outcome.leftBlocks -= 2;  // the module record and its method array
        outcome.leftTexts -=
            1 + static_cast<int64_t>(static_cast<const zrk::ModuleDefinition*>(r.record)->methodCount);
    }

    std::vector<HostObject> instances;
    for (const zrkhost::model::Registration& r : registrations) {
        if (r.kind == zrkhost::model::RegistrationKind::kClass) {
            const auto& c = *static_cast<const zrk::ClassDefinition*>(r.record);
            // Creating a service provider raises; the instance exists all the same.
            HostObject instance = Ok(user.CreateInstance(r.name));
            instances.push_back(instance);
            ExerciseProperties(user, r.name, instance, c.properties, c.propertyCount, outcome);
            ExerciseMethods(user, r.name, instance, c.methods, c.methodCount, outcome);
            ExerciseMethods(user, r.name, nullptr, c.sharedMethods, c.sharedMethodCount, outcome);
            ExerciseProperties(user, r.name, nullptr, c.sharedProperties, c.sharedPropertyCount, outcome);
        } else {
            // The accessor added to a host class, through the extension or the module that emulates it.
            const std::string extended = r.kind == zrkhost::model::RegistrationKind::kExtension
                                             ? r.name
                                             : r.name.substr(0, r.name.find("NSApplicationExtensionZRK"));
            outcome.answers.push_back(
                extended + ".NSApplicationZRK -> " +
                host.Describe(Ok(user.CallExtensionMethod(extended, "NSApplicationZRK"))));
        }
    }
    for (HostObject instance : instances) Ok(user.DestroyInstance(instance));
    for (const zrkhost::model::RaisedException& raised : host.raised())
        outcome.raised.push_back(Shown(raised));
    outcome.lines = host.debugLines();
    outcome.faults = host.EndScenario();
    return outcome;
}

// What a host without `entry` must get, from what the complete host got.
struct Expected {
    std::vector<std::string> registered;
    std::vector<std::string> raised;
};

Expected Without(const std::string& entry, double version, const Outcome& complete,
                 const std::vector<std::string>& kinds) {
    Expected expected;
    for (size_t i = 0; i < complete.registered.size(); ++i) {
        const bool lost = (entry == "PluginRegisterClass" && kinds[i] == "class") ||
                          (entry == "PluginRegisterClassExtension" && kinds[i] == "extension") ||
                          (entry == "PluginRegisterModule" && kinds[i] == "module");
        if (!lost) expected.registered.push_back(complete.registered[i]);
    }
    // Only members of the classes raise; without classes there is nothing to raise.
    const bool noRaise =
        entry == "PluginNewInstance" || entry == "RuntimeRaiseException" || entry == "PluginRegisterClass";
    // The message is built in one call from 2012 on, before that in two of which the first builds.
    const char* builder = version >= 2012.0 ? "REALBuildStringWithEncoding" : "REALBuildString";
    const bool nilMessage = entry == "REALSetPropValueString" || entry == builder;
    for (std::string raised : complete.raised) {
        if (noRaise) break;
        if (nilMessage) raised = raised.substr(0, raised.find(": ")) + ": nil ErrorNumber 0";
        expected.raised.push_back(raised);
    }
    return expected;
}

std::vector<std::string> KindsOf(double version) {
    zrkhost::load::Scenario scenario = zrk::testing::StartScenario(
        ZRK_TESTABLE_PLUGIN_PATH, zrk::testing::HostAt(version, zrk::testing::DebugLog::kOff));
    std::vector<std::string> kinds;
    for (const zrkhost::model::Registration& r : scenario.host().registrations()) {
        kinds.push_back(r.kind == zrkhost::model::RegistrationKind::kClass       ? "class"
                        : r.kind == zrkhost::model::RegistrationKind::kExtension ? "extension"
                                                                                 : "module");
    }
    return kinds;
}

// A member answer with the neutral value of a host that could not make it: an array that the host
// cannot create is nil.
bool SameOrNil(const std::string& got, const std::string& complete) {
    if (got == complete) return true;
    const size_t arrow = complete.find(" -> ");
    return got == complete.substr(0, arrow) + " -> nil";
}

bool IsSubsequence(const Lines& part, const Lines& whole) {
    size_t at = 0;
    for (const std::string& line : whole) {
        if (at < part.size() && part[at] == line) ++at;
    }
    return at == part.size();
}

// Faults a host without a release entry point must show: the references it could not take back.
bool IsUnreleasedBecauseWithheld(const std::string& fault, const std::set<std::string>& withheld) {
    if (fault.find("leaked") == std::string::npos && fault.find("still held") == std::string::npos)
        return false;
    return withheld.contains("REALUnlockString") || withheld.contains("REALUnlockObject");
}

// The start-up on an old host (strings in two calls, extensions registered directly) and on a host
// that emulates extensions.
constexpr double kVersions[] = {2012.5, 2023.03};

TEST(RobustnessWithheldTest, EachEntryPointWithheldGivesItsNeutralOutcome) {
    for (double version : kVersions) {
        const Outcome complete = Exercise(version, {});
        const std::vector<std::string> kinds = KindsOf(version);
        ASSERT_EQ(kinds.size(), complete.registered.size());
        ASSERT_FALSE(complete.raised.empty());  // the refusing constructors and terminate raise
        EXPECT_EQ(complete.faults, Lines{});
        for (const std::string& entry : AllEntryPoints()) {
            SCOPED_TRACE(entry + " withheld on " + std::to_string(version));
            const std::set<std::string> withheld{entry};
            const Outcome outcome = Exercise(version, withheld);
            if (entry == zrk::kREALGetRBVersionName) {
                // A host that cannot tell its version is the oldest host: exactly a 0.0 host.
                const Outcome oldest = Exercise(0.0, {});
                EXPECT_EQ(outcome.registered, oldest.registered);
                EXPECT_EQ(outcome.answers, oldest.answers);
                EXPECT_EQ(outcome.raised, oldest.raised);
                EXPECT_EQ(outcome.faults, Lines{});
                continue;
            }
            const Expected expected = Without(entry, version, complete, kinds);
            EXPECT_EQ(outcome.registered, expected.registered);
            EXPECT_EQ(outcome.raised, expected.raised);
            // Members of what was registered answer as on the complete host, or nil where the host
            // could not make the value.
            for (const std::string& answer : outcome.answers) {
                const std::string member = answer.substr(0, answer.find(" -> "));
                bool found = false;
                for (const std::string& c : complete.answers) {
                    if (c.substr(0, c.find(" -> ")) != member) continue;
                    found = true;
                    EXPECT_TRUE(SameOrNil(answer, c)) << answer << " vs " << c;
                    break;
                }
                EXPECT_TRUE(found) << answer;
            }
            for (const std::string& fault : outcome.faults) {
                EXPECT_TRUE(IsUnreleasedBecauseWithheld(fault, withheld)) << fault;
            }
            // A host that cannot take a module keeps none of it, so the library keeps nothing either.
            EXPECT_EQ(outcome.leftBlocks, 0);
            EXPECT_EQ(outcome.leftTexts, 0);
            // The raises' message strings and instances cannot go back to such a host, and it says so.
            const bool release = entry == "REALUnlockString" || entry == "REALUnlockObject";
            EXPECT_EQ(!outcome.faults.empty(), release);
            // Nothing the library writes depends on a missing entry point; with fewer registrations
            // fewer members announce themselves, in the same order.
            if (entry.rfind("PluginRegister", 0) == 0) {
                EXPECT_TRUE(IsSubsequence(outcome.lines, complete.lines));
            } else {
                EXPECT_EQ(outcome.lines, complete.lines);
            }
        }
    }
}

TEST(RobustnessWithheldTest, AHostWithoutAnyEntryPointLoadsTheLibraryAndRegistersNothing) {
    const std::vector<std::string> names = AllEntryPoints();
    const std::set<std::string> all(names.begin(), names.end());
    for (double version : kVersions) {
        SCOPED_TRACE(version);
        const Outcome outcome = Exercise(version, all);
        EXPECT_EQ(outcome.registered, std::vector<std::string>{});
        EXPECT_EQ(outcome.answers, std::vector<std::string>{});
        EXPECT_EQ(outcome.raised, std::vector<std::string>{});
        // A 0.0 host in debug mode, outside the runtime: the "Loading" line and nothing else.
        EXPECT_EQ(outcome.lines, Lines{"Loading NSApplication in Xojo 0.00 and plugin SDK version 9..."});
        EXPECT_EQ(outcome.faults, Lines{});
        EXPECT_EQ(outcome.leftBlocks, 0);
        EXPECT_EQ(outcome.leftTexts, 0);
    }
}

}  // namespace
