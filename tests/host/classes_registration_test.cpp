// The whole start-up of the shipped plug-in, host version by host version, each on a freshly loaded
// image: what the host is told and what it receives, and not one diagnostic line, since this
// library's own tables are fault-free.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "tests/support/case_table.h"
#include "tests/support/golden.h"
#include "tests/support/host_settings.h"
#include "tests/support/scenario.h"

namespace {

using zrk::ClassDefinition;
using zrk::ModuleDefinition;
using zrk::testing::DebugLog;
using zrk::testing::HostAt;
using zrkhost::model::RegistrationKind;

// One host version and what start-up must look like on it. The rows sit on both sides of the
// versions where something changes, such as 2012.99 and 2013.0 for the way extensions arrive, or
// 2020.01 and 2020.02 for the folded flags.
struct HostCase {
    const char* label;
    std::optional<double> version;  // nullopt: the host has no REALGetRBVersion
    int32_t sdk;
    bool extensionsDirect;  // below 2013 and from 3000 on; emulated as modules in between
    bool desktopApplication;
    bool dateTimeOverload;  // the nextEventMatchingMask overload taking a DateTime, kept last
    uint32_t foldedFlags;   // "requestUserAttention" and "NSAppKitVersionNumber" as registered
};

// Printed by its label, so that test names stay the same from run to run.
void PrintTo(const HostCase& c, std::ostream* out) {
    *out << c.label;
}

// clang-format off
const HostCase kHosts[] = {
    {"NoVersion", std::nullopt, 9,  true,  false, false, 0x4},
    {"V2011_5",   2011.5,       9,  true,  false, false, 0x4},
    {"V2012_0",   2012.0,       10, true,  false, false, 0x4},
    {"V2012_99",  2012.99,      10, true,  false, false, 0x4},
    {"V2013_0",   2013.0,       11, false, false, false, 0x4},
    {"V2019_01",  2019.01,      13, false, false, false, 0x4},
    {"V2019_02",  2019.02,      13, false, false, true,  0x4},
    {"V2020_01",  2020.01,      13, false, false, true,  0x4},
    {"V2020_02",  2020.02,      13, false, false, true,  0x308},
    {"V2021_02",  2021.02,      13, false, false, true,  0x308},
    {"V2021_03",  2021.03,      13, false, true,  true,  0x308},
    {"V2023_03",  2023.03,      13, false, true,  true,  0x308},
    {"V3000_0",   3000.0,       13, true,  true,  true,  0x308},
};
// clang-format on

constexpr const char kDateOverload[] =
    "nextEventMatchingMask(mask as Integer, untilDate as date, mode as String, dequeueFlag as boolean) as "
    "NSEventZRK";
// Differs from the overload above in the type of `untilDate` alone, so the two can be told apart
// only by comparing the whole declaration.
constexpr const char kDateTimeOverload[] =
    "nextEventMatchingMask(mask as Integer, untilDate as dateTime, mode as String, dequeueFlag as boolean) "
    "as "
    "NSEventZRK";

// A registration reduced to what can be compared across hosts. The defaulted equality lets whole
// vectors be compared, which checks order and count together.
struct ExpectedRegistration {
    RegistrationKind kind;
    std::string name;
    std::string entry;  // the host entry point it arrives through
    friend bool operator==(const ExpectedRegistration&, const ExpectedRegistration&) = default;
};

// Lets a failed vector comparison print entry point and name instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ExpectedRegistration& r) {
    return out << r.entry << "(" << r.name << ")";
}

// Builds the expected list in registration order: the three classes first, then one record per
// application class. V2012_99 gives five, the last two being extensions; V2023_03 gives six, the
// last three being modules named after the class they extend, such as
// "DesktopApplicationNSApplicationExtensionZRK".
std::vector<ExpectedRegistration> ExpectedRegistrations(const HostCase& c) {
    std::vector<ExpectedRegistration> expected = {
        {RegistrationKind::kClass, "NSApplicationZRK", "PluginRegisterClass"},
        {RegistrationKind::kClass, "NSServiceProviderZRK", "PluginRegisterClass"},
        {RegistrationKind::kClass, "NSDockTileZRK", "PluginRegisterClass"},
    };
    std::vector<std::string> extended = {"Application", "ConsoleApplication"};
    if (c.desktopApplication) extended.push_back("DesktopApplication");
    for (const std::string& name : extended) {
        if (c.extensionsDirect) {
            expected.push_back({RegistrationKind::kExtension, name, "PluginRegisterClassExtension"});
        } else {
            expected.push_back(
                {RegistrationKind::kModule, name + "NSApplicationExtensionZRK", "PluginRegisterModule"});
        }
    }
    return expected;
}

// How many members of a section the reviewed listing of the newest host shows for a class: the
// count the tables give, so that a new row changes the golden and not this test.
uint64_t ReviewedCount(const std::string& className, const std::string& section) {
    // This is the listing of 2023.03 whatever host the test runs on, so callers correct for
    // members that an older host does not get.
    std::ifstream file(zrk::testing::GoldenPath("classes_2023.03.txt"));
    EXPECT_TRUE(file) << "no reviewed listing";
    bool inside = false;
    // A line that starts without a space opens a new block and settles whether it is the wanted
    // class; the space after the name keeps a longer class name with the same beginning from
    // matching. Indented lines count only inside that block, and an empty line leaves the state
    // alone.
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line[0] != ' ') {
            inside = line.rfind("Class " + className + " ", 0) == 0;
        } else if (inside && line.rfind("  " + section + " (", 0) == 0) {
            // Skips two spaces, the section name and " (" to reach the number: for "Methods" that
            // is 7 + 4 = 11 characters. std::stoull stops at the first character that is not a
            // digit.
            return std::stoull(line.substr(section.size() + 4));
        }
    }
    // A section that the listing does not show counts as having no members.
    return 0;
}

// Cuts the fixed suffix off an emulation module's name:
// "ConsoleApplicationNSApplicationExtensionZRK" gives "ConsoleApplication". The name must end in
// that suffix; this is not checked here.
std::string ExtendedClassOf(const std::string& moduleName) {
    return moduleName.substr(0, moduleName.size() - std::string("NSApplicationExtensionZRK").size());
}

// Gives each test a scenario of its own for the host in its parameter, started with debug lines
// off. A test may call Start again to repeat the start-up in another mode.
class ClassesAcrossHostsTest : public ::testing::TestWithParam<HostCase> {
  protected:
    void SetUp() override { Start(DebugLog::kOff); }

    // The reset is needed because emplace evaluates its argument before it destroys the old value:
    // without it the new scenario would start while the previous one is still alive. References
    // and record pointers taken from host() before this call must not be used after it.
    void Start(DebugLog debug) {
        scenario_.reset();
        scenario_.emplace(zrk::testing::StartScenario(ZRK_PLUGIN_PATH, HostAt(GetParam().version, debug)));
    }

    zrkhost::model::Host& host() { return scenario_->host(); }

    // Gives the first registration of that name. A missing one is recorded with ADD_FAILURE, since
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value; the null
    // result lets the caller stop.
    const zrkhost::model::Registration* Find(const std::string& name) {
        for (const auto& r : host().registrations()) {
            if (r.name == name) return &r;
        }
        ADD_FAILURE() << name << " was not registered";
        return nullptr;
    }

    std::optional<zrkhost::load::Scenario> scenario_;
};

TEST_P(ClassesAcrossHostsTest, RegistersEverythingInOrderThroughTheRightEntryPoints) {
    const HostCase& c = GetParam();
    EXPECT_EQ(host().reportedSdkVersion(), c.sdk);

    std::vector<ExpectedRegistration> received;
    for (const auto& r : host().registrations()) {
        // The entry is derived from the record's kind here. The calls the host really saw are
        // compared on their own further down, so a record arriving through the wrong entry point
        // fails there.
        const char* entry = r.kind == RegistrationKind::kClass       ? "PluginRegisterClass"
                            : r.kind == RegistrationKind::kExtension ? "PluginRegisterClassExtension"
                                                                     : "PluginRegisterModule";
        received.push_back({r.kind, r.name, entry});
    }
    EXPECT_EQ(received, ExpectedRegistrations(c));

    // The calls the host saw, in order: the version report first, then one call per registration.
    std::vector<std::string> registrationCalls;
    bool reportedBeforeRegistering = false;
    for (const auto& call : host().calls()) {
        // Holds only if no registration has been seen yet when the version report arrives. A
        // second report after a registration would turn it false again.
        if (call.entry == "RegisterPluginVersion") reportedBeforeRegistering = registrationCalls.empty();
        if (call.entry.rfind("PluginRegister", 0) == 0) registrationCalls.push_back(call.entry);
    }
    EXPECT_TRUE(reportedBeforeRegistering);
    std::vector<std::string> expectedCalls;
    for (const auto& r : ExpectedRegistrations(c)) expectedCalls.push_back(r.entry);
    EXPECT_EQ(registrationCalls, expectedCalls);

    // Every record the host received carries the SDK version it was told.
    for (const auto& r : host().registrations()) {
        // `record` carries no type, so the kind decides the cast. Extensions use the same record
        // type as classes; modules have their own.
        const uint32_t version = r.kind == RegistrationKind::kModule
                                     ? static_cast<const ModuleDefinition*>(r.record)->version
                                     : static_cast<const ClassDefinition*>(r.record)->version;
        EXPECT_EQ(version, static_cast<uint32_t>(c.sdk)) << r.name;
    }
}

TEST_P(ClassesAcrossHostsTest, ClassRecordsArriveAdaptedToTheHost) {
    const HostCase& c = GetParam();
    // Find records which class is missing, and the ASSERT below ends the test before a null record
    // is read.
    const auto* app = Find("NSApplicationZRK");
    const auto* provider = Find("NSServiceProviderZRK");
    const auto* tile = Find("NSDockTileZRK");
    ASSERT_TRUE(app && provider && tile);

    const auto& nsApp = *static_cast<const ClassDefinition*>(app->record);
    EXPECT_EQ(nsApp.flags, 0x4u);
    EXPECT_EQ(nsApp.dataSize, 16u);
    // The count comes from the reviewed listing, while flags and data size are fixed here.
    EXPECT_EQ(nsApp.propertyCount, ReviewedCount("NSApplicationZRK", "Properties"));
    EXPECT_EQ(nsApp.constantCount, ReviewedCount("NSApplicationZRK", "Constants"));
    EXPECT_EQ(nsApp.sharedMethodCount, ReviewedCount("NSApplicationZRK", "Shared methods"));
    // Hosts before the DateTime overload get every method but that one.
    ASSERT_EQ(nsApp.methodCount, ReviewedCount("NSApplicationZRK", "Methods") - (c.dateTimeOverload ? 0 : 1));
    EXPECT_STREQ(nsApp.methods[nsApp.methodCount - 1].declaration,
                 c.dateTimeOverload ? kDateTimeOverload : kDateOverload);
    // Index 44 holds the date overload on each host in the table, whether or not the dateTime one
    // follows, so dropping the last row does not shift the rows before it.
    EXPECT_STREQ(nsApp.methods[44].declaration, kDateOverload);

    // The declaration is pinned before the flags are read: if a new row shifts the table, the
    // failure names the member instead of reporting a wrong flag.
    ASSERT_STREQ(nsApp.methods[22].declaration, "requestUserAttention(type as integer) as integer");
    EXPECT_EQ(nsApp.methods[22].flags, c.foldedFlags);
    ASSERT_STREQ(nsApp.sharedMethods[2].declaration, "NSAppKitVersionNumber as double");
    EXPECT_EQ(nsApp.sharedMethods[2].flags, c.foldedFlags);
    // No other flag word of the class carries the folded pattern, so none other changes.
    for (uint64_t i = 0; i < nsApp.methodCount; ++i) {
        // Row 22 is left out because its flags may be 0x308, which the check below would refuse.
        if (i != 22) {
            EXPECT_TRUE(nsApp.methods[i].flags == 0x4 || nsApp.methods[i].flags == 0x200) << i;
        }
    }

    const auto& nsProvider = *static_cast<const ClassDefinition*>(provider->record);
    EXPECT_EQ(nsProvider.flags, 0x200u);
    EXPECT_EQ(nsProvider.dataSize, 16u);
    EXPECT_EQ(nsProvider.methodCount, ReviewedCount("NSServiceProviderZRK", "Methods"));
    EXPECT_EQ(nsProvider.eventCount, ReviewedCount("NSServiceProviderZRK", "Events"));
    // The count is asserted before the first element is read; the same goes for the attribute
    // count below.
    ASSERT_EQ(nsProvider.sharedPropertyCount, 1u);
    const zrk::PropertyDefinition& debugging = nsProvider.sharedProperties[0];
    EXPECT_STREQ(debugging.name, "Debugging");
    EXPECT_STREQ(debugging.type, "Boolean");
    EXPECT_EQ(debugging.flags, 0x26u);
    ASSERT_EQ(debugging.attributeCount, 1u);
    EXPECT_STREQ(debugging.attributes[0].name, "Hidden");
    EXPECT_STREQ(debugging.attributes[0].value, "");

    const auto& nsTile = *static_cast<const ClassDefinition*>(tile->record);
    EXPECT_EQ(nsTile.flags, 0x200u);
    EXPECT_EQ(nsTile.dataSize, 16u);
    EXPECT_EQ(nsTile.methodCount, ReviewedCount("NSDockTileZRK", "Methods"));
    EXPECT_EQ(nsTile.propertyCount, ReviewedCount("NSDockTileZRK", "Properties"));
}

TEST_P(ClassesAcrossHostsTest, TheAccessorArrivesAsExtensionOrAsModule) {
    const HostCase& c = GetParam();
    const auto& provider = *static_cast<const ClassDefinition*>(Find("NSServiceProviderZRK")->record);
    // Method table of the first extension seen other than ConsoleApplication; it stays null until
    // then and on hosts that use modules.
    const zrk::MethodDefinition* desktopMethods = nullptr;

    for (const auto& r : host().registrations()) {
        if (r.kind == RegistrationKind::kExtension) {
            const auto& extension = *static_cast<const ClassDefinition*>(r.record);
            const uint32_t flags = r.name == "ConsoleApplication" ? 0x8 : 0x200;
            EXPECT_EQ(extension.flags, flags) << r.name;
            ASSERT_EQ(extension.methodCount, 1u) << r.name;
            EXPECT_STREQ(extension.methods[0].declaration, "NSApplicationZRK as NSApplicationZRK");
            EXPECT_EQ(extension.methods[0].flags, flags) << r.name;
            // Both counts are unsigned, so a sum of 0 shows in one check that neither kind of
            // property is there.
            EXPECT_EQ(extension.propertyCount + extension.sharedPropertyCount, 0u) << r.name;
            if (r.name != "ConsoleApplication") {
                // Application and DesktopApplication hand over one and the same method record.
                if (desktopMethods != nullptr) {
                    // Compares the addresses, not the contents: a second table with equal rows
                    // would fail. It needs two such extensions, so in this table only V3000_0
                    // reaches it.
                    EXPECT_EQ(extension.methods, desktopMethods);
                }
                desktopMethods = extension.methods;
            }
        } else if (r.kind == RegistrationKind::kModule) {
            const auto& module = *static_cast<const ModuleDefinition*>(r.record);
            const std::string extended = ExtendedClassOf(r.name);
            EXPECT_STREQ(module.name, r.name.c_str());
            EXPECT_EQ(module.flags, 0x4u) << r.name;
            ASSERT_EQ(module.methodCount, 1u) << r.name;
            // The emulated method names its receiver as an `extends ref` parameter, where the
            // direct extension declares no parameter at all.
            EXPECT_EQ(std::string(module.methods[0].declaration),
                      "NSApplicationZRK(extends ref as " + extended + ") as NSApplicationZRK");
            // These are the flags of the direct extension with 0x10 added: 0x8 becomes 0x18 and
            // 0x200 becomes 0x210.
            EXPECT_EQ(module.methods[0].flags, extended == "ConsoleApplication" ? 0x18u : 0x210u) << r.name;
            EXPECT_EQ(module.methods[0].setter.Bits(), 0u);
            // The module's only property is the very record of NSServiceProviderZRK.Debugging.
            ASSERT_EQ(module.propertyCount, 1u) << r.name;
            // An address comparison again. Equal copies would not do, because the property must be
            // the same one that the class holds.
            EXPECT_EQ(module.properties, provider.sharedProperties) << r.name;
            EXPECT_EQ(module.constantCount + module.enumCount + module.delegateCount, 0u) << r.name;
        }
    }
    // Makes sure the extension branch above really ran on the hosts that should take it; with no
    // extension registered, the loop alone would pass.
    if (c.extensionsDirect && c.desktopApplication) {
        EXPECT_NE(desktopMethods, nullptr);
    }
}

TEST_P(ClassesAcrossHostsTest, WritesNoLineAndLeavesTheHostWithoutFaults) {
    EXPECT_EQ(host().debugLines(), std::vector<std::string>{});
    // This run has to be ended before Start below, which destroys the scenario and with it the
    // host being checked.
    EXPECT_EQ(host().EndScenario(), std::vector<std::string>{});

    // The same start-up in debug mode on a fresh image: the "Loading" line alone, which also shows
    // that the lines of this plug-in do reach the host when there are any.
    Start(DebugLog::kOn);
    char loading[128];
    // A host without a version appears as 0.0, so NoVersion expects "0.00" and SDK 9 in the line,
    // and V2019_01 expects "2019.01" and 13.
    std::snprintf(loading, sizeof loading, "Loading NSApplication in Xojo %.2f and plugin SDK version %d...",
                  GetParam().version.value_or(0.0), GetParam().sdk);
    EXPECT_EQ(host().debugLines(), std::vector<std::string>{loading});
    EXPECT_EQ(host().EndScenario(), std::vector<std::string>{});
}

// GoogleTest takes only letters, digits and underscores in such names, and each must be unique
// within the suite, hence labels like V2019_01.
INSTANTIATE_TEST_SUITE_P(Hosts, ClassesAcrossHostsTest, ::testing::ValuesIn(kHosts),
                         zrk::testing::LabelName<HostCase>);

}  // namespace
