// RegisterModule: a table of module records broken one way each with the exact lines each must
// produce, then the defaults a module receives (member group, flags, version) by host version.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "diagnostics/debug_switch.h"
#include "host/globals.h"
#include "registration/register_module.h"
#include "tests/registration/class_under_test.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::AttributeDefinition;
using zrk::MethodDefinition;
using zrk::testing::ChangedAfterRegistration;
using zrk::testing::InProcessHost;
using zrk::testing::ModuleUnderTest;
using zrk::testing::NoopEntry;
using zrkhost::model::RegistrationKind;
using Lines = std::vector<std::string>;

// Zero-initialized entry, so its pointers are null. One row below points the module's attribute
// list at it and expects no debug line.
AttributeDefinition gBrokenAttribute[1] = {};
// Only the address matters: it gives a record a non-null structures pointer while the structure
// count stays 0.
int gStructure = 0;

struct ModuleCase {
    const char* label;
    void (*breakIt)(ModuleUnderTest&);
    Lines lines;
    std::optional<uint32_t> lastMethodFlags = {};  // what the last method leaves with, where it matters
};

const ModuleCase kModuleCases[] = {
    {"well formed", [](ModuleUnderTest&) {}, {}},
    {"wrong version",
     [](ModuleUnderTest& m) { m.record.version = 14; },
     {"Error: The module Tools has the wrong kCurrentREALControlVersion: 14 vs. 15"}},
    {"no name", [](ModuleUnderTest& m) { m.record.name = nullptr; }, {"Error: A module without name."}},
    {"properties missing",
     [](ModuleUnderTest& m) { m.record.properties = nullptr; },
     {"Error: The module Tools has the wrong propertyCount value: 1",
      "ZRK Debug: Error: property array is nil while count is not zero!"}},
    {"methods missing",
     [](ModuleUnderTest& m) {
         m.record.methods = nullptr;
         m.record.methodCount = 0x100000002;
     },
     {"Error: The module Tools has the wrong methodCount value: 2",
      "Error: method count out of range for Tools: 2.",
      "ZRK Debug: Error: method array is nil while count is not zero!"}},
    {"one method missing",
     [](ModuleUnderTest& m) { m.record.methods = nullptr; },
     {"Error: The module Tools has the wrong methodCount value: 1", "Error: method Tools.0 is NULL.",
      "ZRK Debug: Error: method array is nil while count is not zero!"}},
    {"structures without count",
     [](ModuleUnderTest& m) { m.record.structures = &gStructure; },
     {"Error: The module Tools has the wrong structureCount value: 0"}},
    {"enums missing",
     [](ModuleUnderTest& m) {
         m.record.enums = nullptr;
         m.record.enumCount = 3;
     },
     {"Error: The module Tools has the wrong enumCount value: 3",
      "ZRK Debug: Error: enum array is nil while count is not zero!"}},
    {"attributes missing",
     [](ModuleUnderTest& m) { m.record.attributes = nullptr; },
     {"Error: The module Tools has the wrong attributeCount value: 1"}},
    {"module attributes are only counted",
     [](ModuleUnderTest& m) {
         m.record.attributes = gBrokenAttribute;
         m.record.attributeCount = 1;
     },
     {}},
    {"delegates missing",
     [](ModuleUnderTest& m) { m.record.delegates = nullptr; },
     {"Error: The module Tools has the wrong delegateCount value: 1"}},
    {"constants have no pair rule",
     [](ModuleUnderTest& m) { m.record.constants = nullptr; },
     {"Error: Constant Tools.0 is NULL."}},
    {"1001 methods",
     [](ModuleUnderTest& m) {
         m.methods.resize(1001, m.methods.front());
         m.methods.back().function = {};
         m.Bind();
     },
     {"Error: The module Tools has the wrong methodCount value: 1001",
      "Error: The method Tools.go has nil function."}},
    // Up to the limit a method without a group joins the default group; beyond it nothing is read.
    {"10000 methods",
     [](ModuleUnderTest& m) {
         m.methods.resize(10000, m.methods.front());
         m.methods.back().function = {};
         m.methods.back().flags = 0x200;
         m.Bind();
     },
     {"Error: The module Tools has the wrong methodCount value: 10000",
      "Error: The method Tools.go has nil function."},
     0x240},
    {"10001 methods",
     [](ModuleUnderTest& m) {
         m.methods.resize(10001, m.methods.front());
         m.methods.back().flags = 0x200;
         m.Bind();
     },
     {"Error: The module Tools has the wrong methodCount value: 10001",
      "Error: method count out of range for Tools: 10001."},
     0x200},
    {"10000 properties",
     [](ModuleUnderTest& m) {
         m.properties.resize(10000, m.properties.front());
         m.properties.back().getter = {};
         m.Bind();
     },
     {"Error: The module Tools has the wrong propertyCount value: 10000",
      "Error: The property Tools.Level has nil getter."}},
    {"10001 properties",
     [](ModuleUnderTest& m) {
         m.properties.resize(10001, m.properties.front());
         m.properties.back().getter = {};
         m.Bind();
     },
     {"Error: The module Tools has the wrong propertyCount value: 10001",
      "Error: property count out of range for Tools: 10001."}},
    {"member faults in check order",
     [](ModuleUnderTest& m) {
         m.methods[0].function = {};
         m.properties[0].getter = {};
         m.constants[0].declaration = nullptr;
         m.delegates[0].flags = 0;
     },
     {"Error: The method Tools.go has nil function.", "Error: The property Tools.Level has nil getter.",
      "Error: The constant Tools.0 has nil declaration.",
      "Warning: The delegate Tools.Callback(x as Integer) has 0 for flags."}},
    {"console-safe members of a desktop module",
     [](ModuleUnderTest& m) {
         m.record.flags = 0x200;
         m.methods[0].flags = 0x4;
         m.properties[0].flags = 0x26;
     },
     {"ZRK Debug: Console-safe method in console-unsafe module:  Tools, go",
      "ZRK Debug: Console-safe property in console-unsafe module:  Tools, Level"}},
    {"Debugging is not exempt in a module",
     [](ModuleUnderTest& m) {
         m.record.flags = 0x200;
         m.properties[0] = {.name = "Debugging", .type = "Boolean", .flags = 0x26, .getter = NoopEntry};
     },
     {"ZRK Debug: Console-safe property in console-unsafe module:  Tools, Debugging"}},
    {"members with a target bit besides console-safe",
     [](ModuleUnderTest& m) {
         m.record.flags = 0x200;
         m.methods[0].flags = 0x214;
         m.properties[0].flags = 0x10C;
     },
     {}},
    {"console-safe module",
     [](ModuleUnderTest& m) {
         m.record.flags = 0x4;
         m.methods[0].flags = 0x4;
     },
     {}},
    {"module without flags",
     [](ModuleUnderTest& m) {
         m.record.flags = 0;
         m.methods[0].flags = 0x4;
     },
     {}},
    {"console-unsafe module without a name",
     [](ModuleUnderTest& m) {
         m.record.name = nullptr;
         m.record.flags = 0x8;
         m.methods[0] = {.function = NoopEntry, .flags = 0x4};
     },
     {"Error: A module without name.", "Error: The method (null).0 has nil declaration.",
      "ZRK Debug: Console-safe method in console-unsafe module:  (null), (null)"}},
    {"steps in order",
     [](ModuleUnderTest& m) {
         m.record.version = 0;
         m.record.flags = 0x200;
         m.record.properties = nullptr;
         m.record.enums = nullptr;
         m.record.delegates = nullptr;
         m.methods[0].flags = 0x4;
         m.methods[0].declaration = nullptr;
         m.constants[0].declaration = nullptr;
     },
     {"Error: The module Tools has the wrong kCurrentREALControlVersion: 0 vs. 15",
      "Error: The module Tools has the wrong propertyCount value: 1",
      "Error: The module Tools has the wrong enumCount value: 1",
      "Error: The module Tools has the wrong delegateCount value: 1",
      "Error: The method Tools.0 has nil declaration.", "Error: The constant Tools.0 has nil declaration.",
      "ZRK Debug: Console-safe method in console-unsafe module:  Tools, (null)",
      "ZRK Debug: Error: property array is nil while count is not zero!",
      "ZRK Debug: Error: enum array is nil while count is not zero!"}},
};

TEST(RegisterModuleTest, EachFaultGivesItsLinesAndTheModuleIsRegisteredAllTheSame) {
    for (const ModuleCase& c : kModuleCases) {
        SCOPED_TRACE(c.label);
        ModuleUnderTest tools;
        c.breakIt(tools);
        InProcessHost host;
        ASSERT_FALSE(zrk::gDebugMode);  // definition diagnostics are never gated

        zrk::RegisterModule(&tools.record);

        EXPECT_EQ(host->debugLines(), c.lines);
        if (c.lastMethodFlags) {
            EXPECT_EQ(tools.methods.back().flags, *c.lastMethodFlags);
        }
        ASSERT_EQ(host->registrations().size(), 1u);
        EXPECT_EQ(host->registrations()[0].kind, RegistrationKind::kModule);
        EXPECT_EQ(host->registrations()[0].record, &tools.record);
        EXPECT_EQ(tools.record.version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        EXPECT_EQ(ChangedAfterRegistration(host.host()), Lines{});
    }
}

TEST(RegisterModuleTest, NothingIsRegisteredWithoutARecordOrAPartName) {
    {
        InProcessHost host;
        zrk::RegisterModule(nullptr);
        EXPECT_EQ(host->debugLines(), Lines{"Error: A module registered is nil."});
        EXPECT_TRUE(host->calls().empty());
    }
    // The cast is needed because a bare nullptr beside a string literal would leave the list
    // without one common element type.
    for (const char* name : {"Tools", static_cast<const char*>(nullptr)}) {
        ModuleUnderTest tools;
        tools.record.name = name;
        // These flags are picked so that a default would show: in a normal registration on a
        // 2023.03 host, module flags 0 become 0x4 and method flags 0x200 become 0x240.
        tools.record.flags = 0;
        tools.methods[0].flags = 0x200;
        InProcessHost host({}, {.partName = nullptr});
        zrk::RegisterModule(&tools.record);
        // One line is expected even when the module has no name either, so the part name is
        // checked first and stops everything after it. The conditional keeps a null pointer out of
        // the string concatenation.
        EXPECT_EQ(host->debugLines(),
                  Lines{std::string("Error: gpartname is nil!? ") + (name ? name : "(null)")});
        EXPECT_TRUE(host->calls().empty());
        EXPECT_EQ(tools.record.flags, 0u);  // no default given either
        EXPECT_EQ(tools.methods[0].flags, 0x200u);
    }
}

// 15 and the SDK version of this host are accepted; any other value is reported; every module
// leaves with the SDK version.
TEST(RegisterModuleTest, VersionsAcceptedAndStamped) {
    const struct {
        double hostVersion;
        uint32_t version;
        bool reported;
    } cases[] = {
        {2023.03, 15, false}, {2023.03, 13, false}, {2023.03, 14, true}, {2023.03, 10, true},
        {2012.5, 10, false},  {2012.5, 13, true},   {2012.5, 0, true},   {2012.5, 0xFFFFFFFF, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.hostVersion) + " " + std::to_string(c.version));
        ModuleUnderTest tools;
        tools.record.version = c.version;
        InProcessHost host({.hostVersion = c.hostVersion});
        zrk::RegisterModule(&tools.record);
        const Lines expected =
            c.reported ? Lines{"Error: The module Tools has the wrong kCurrentREALControlVersion: " +
                               std::to_string(static_cast<int32_t>(c.version)) + " vs. 15"}
                       : Lines{};
        EXPECT_EQ(host->debugLines(), expected);
        EXPECT_EQ(tools.record.version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        EXPECT_EQ(host->EndScenario(), Lines{});
    }
}

// The group default comes before the flag rewriting; module and delegate flags are not rewritten.
TEST(RegisterModuleTest, MembersGetTheDefaultGroupAndTheModuleItsFlags) {
    const struct {
        double hostVersion;
        uint32_t module, method, property, enumeration, delegate;
        uint32_t moduleAfter, methodAfter, propertyAfter, enumerationAfter;
    } cases[] = {
        {2023.03, 0x0, 0x200, 0x2, 0x0, 0x200, 0x4, 0x240, 0x42, 0x40},
        {2023.03, 0x200, 0x210, 0x22, 0x10, 0x308, 0x200, 0x210, 0x22, 0x10},
        {2023.03, 0x4, 0x280, 0x26, 0xF0, 0x0, 0x4, 0x280, 0x26, 0xF0},
        {2023.03, 0x8, 0x308, 0x40002, 0x100, 0x8, 0x8, 0x348, 0x46, 0x140},
        {2019.02, 0x308, 0x308, 0x40002, 0x308, 0x308, 0x308, 0x44, 0x46, 0x348},
        {2019.02, 0x0, 0x318, 0x30C, 0x0, 0x8, 0x4, 0x14, 0x44, 0x40},
        {2010.0, 0x0, 0x40000, 0x40200, 0x0, 0x8, 0x4, 0x40, 0x240, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.hostVersion << std::hex << " method 0x" << c.method);
        ModuleUnderTest tools;
        tools.record.flags = c.module;
        tools.methods[0].flags = c.method;
        tools.properties[0].flags = c.property;
        tools.enums[0].flags = c.enumeration;
        tools.delegates[0].flags = c.delegate;
        InProcessHost host({.hostVersion = c.hostVersion});

        zrk::RegisterModule(&tools.record);
        EXPECT_EQ(tools.record.flags, c.moduleAfter);
        EXPECT_EQ(tools.methods[0].flags, c.methodAfter);
        EXPECT_EQ(tools.properties[0].flags, c.propertyAfter);
        EXPECT_EQ(tools.enums[0].flags, c.enumerationAfter);
        EXPECT_EQ(tools.delegates[0].flags, c.delegate);

        // Registered again, the module ends as after the first time.
        zrk::RegisterModule(&tools.record);
        EXPECT_EQ(tools.record.flags, c.moduleAfter);
        EXPECT_EQ(tools.methods[0].flags, c.methodAfter);
        EXPECT_EQ(tools.properties[0].flags, c.propertyAfter);
        EXPECT_EQ(tools.enums[0].flags, c.enumerationAfter);
        EXPECT_EQ(host->registrations().size(), 2u);
        EXPECT_EQ(host->EndScenario(), Lines{});  // the second pass changed nothing the host had
    }
}

}  // namespace
