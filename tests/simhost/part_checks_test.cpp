// The NSApplication part's own conventions: checked where the image is this part, silent for any
// other plug-in, and never among the host's faults.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/part_checks.h"

namespace {

using zrkhost::model::Host;
using Lines = std::vector<std::string>;

// The literal is split after \x7f because a hex escape takes in as many hex digits as follow it,
// and the E of ELF is one. The marker has other bytes on both sides, so it has to be found inside
// the image, not at its start or end.
constexpr const char* kMarked =
    "\x7f"
    "ELF...$$ Plugin version: 23.5 (2023) $$...";

// Every case registers one class record with a new host and then compares two separate lists: the
// faults of the part's conventions and the host's own. A fault that turned up in the wrong list
// would fail the case twice, once as missing and once as unexpected.
TEST(PartChecksTest, ConventionsHoldForThisPartOnly) {
    const struct {
        const char* label;
        const char* className;
        // A multiple of 16 is the part's rule alone: 8 passes for another plug-in and is a fault
        // for this part. 0 counts as a multiple, so the case without a marker reports only the
        // marker.
        uint64_t dataSize;
        uint32_t version;
        std::optional<int32_t> reported;  // RegisterPluginVersion, if called
        // Decides the expected stamp only where `reported` is empty: 2012.50 then gives 10, so a
        // record stamped 13 is a part fault.
        double hostVersion;
        std::string image;
        // Either sign is enough: the class name NSApplicationZRK with no marker in the image, or
        // the marker with a class named WidgetZRK. Only when both are missing are the conventions
        // left unchecked.
        bool thisPart;
        Lines partFaults;
        Lines hostFaults;
    } cases[] = {
        {"another plug-in: data size 8, no marker", "WidgetZRK", 8, 13, 13, 2023.03, "", false, {}, {}},
        {"another plug-in stamped without a report",
         "Widget",
         24,
         15,
         std::nullopt,
         2012.50,
         "",
         false,
         {},
         {}},
        {"this part, as registered", "NSApplicationZRK", 16, 13, 13, 2023.03, kMarked, true, {}, {}},
        {"this part by its class: data size 8",
         "NSApplicationZRK",
         8,
         13,
         13,
         2023.03,
         kMarked,
         true,
         {"PluginRegisterClass NSApplicationZRK: dataSize 8 is not a multiple of 16"},
         {}},
        {"this part by its marker alone: data size 24",
         "WidgetZRK",
         24,
         13,
         13,
         2023.03,
         kMarked,
         true,
         {"PluginRegisterClass WidgetZRK: dataSize 24 is not a multiple of 16"},
         {}},
        {"this part without its marker",
         "NSApplicationZRK",
         0,
         13,
         13,
         2023.03,
         "no marker here",
         true,
         {"the image carries no \"$$ Plugin version: ... $$\" marker"},
         {}},
        {"this part with two markers",
         "NSApplicationZRK",
         16,
         13,
         13,
         2023.03,
         std::string(kMarked) + kMarked,
         true,
         {"the image carries 2 version markers"},
         {}},
        // Unable to report, the part stamps what it derives from the host's version (10 for 2012).
        {"no report, stamped as derived",
         "NSApplicationZRK",
         16,
         10,
         std::nullopt,
         2012.50,
         kMarked,
         true,
         {},
         {}},
        {"no report, stamped otherwise",
         "NSApplicationZRK",
         16,
         13,
         std::nullopt,
         2012.50,
         kMarked,
         true,
         {"PluginRegisterClass NSApplicationZRK: version 13, expected 10 for this host"},
         {}},
        // With a report the host holds the record to it; the derivation is not asked again.
        {"reported, stamped otherwise",
         "NSApplicationZRK",
         16,
         12,
         13,
         2012.50,
         kMarked,
         true,
         {},
         {"PluginRegisterClass NSApplicationZRK: version 12, expected 13"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the host and alive until the end of the iteration, because the host
        // keeps hold of a registered record and reads it again in EndScenario. The array members
        // are left out, so no pointer and count pair adds a fault to the expected lists.
        zrk::ClassDefinition record{
            .version = c.version, .name = c.className, .dataSize = c.dataSize, .flags = 0x4};
        // A new host for every case, so that neither a reported version nor a registration carries
        // over. It has to exist before the entries below are called: they are resolved through the
        // class, without naming this object.
        Host host(zrkhost::model::Settings{.hostVersion = c.hostVersion});
        // The report comes before the registration, since it decides what the stamp is compared
        // with. In the last case 13 is reported and 12 stamped on host 2012.50: the host expects
        // 13, and the part check stays silent although the derived version would be 10.
        if (c.reported) {
            reinterpret_cast<zrk::RegisterPluginVersionFn>(Host::Resolve("RegisterPluginVersion"))(
                *c.reported);
        }
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
        EXPECT_EQ(zrkhost::model::IsThisPart(host, c.image), c.thisPart);
        EXPECT_EQ(zrkhost::model::CheckPartConventions(host, c.image), c.partFaults);
        // The whole list is compared, so an extra fault fails the case as surely as a missing one.
        EXPECT_EQ(host.EndScenario(), c.hostFaults);
    }
}

// A pointer beside a count of 0 is never followed by a host; only this part promises null there.
TEST(PartChecksTest, APointerBesideACountOfZeroIsThisPartsFaultOnly) {
    // One real element, so the pointer is not null; the fault lies only in the count that the
    // record below leaves out.
    static zrk::ConstantDefinition constants[1] = {{.declaration = "kAnswer = 42"}};
    for (const char* name : {"NSApplicationZRK", "Widget"}) {
        SCOPED_TRACE(name);
        // constantCount is not set and stays 0 beside the non-null constants. Version 13 matches
        // the report and 16 is a multiple of 16, so this pair is the only thing left to report.
        zrk::ClassDefinition record{.version = 13, .name = name, .dataSize = 16, .constants = constants};
        Host host;
        reinterpret_cast<zrk::RegisterPluginVersionFn>(Host::Resolve("RegisterPluginVersion"))(13);
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
        const bool thisPart = std::string_view(name) == "NSApplicationZRK";
        // The marker is passed only with the part's own class name. Given kMarked, the record
        // named Widget would count as this part by the marker alone and would be faulted as well.
        EXPECT_EQ(zrkhost::model::CheckPartConventions(host, thisPart ? kMarked : ""),
                  thisPart ? Lines{"PluginRegisterClass NSApplicationZRK: constantCount is 0 with a non-null "
                                   "constants"}
                           : Lines{});
        EXPECT_EQ(host.EndScenario(), Lines{});
    }
}

// The part's promise reaches every array the record points to, not only the record's own pairs.
TEST(PartChecksTest, APointerBesideACountOfZeroIsFoundInsideTheMembers) {
    // Reached only through methods[0], two steps away from the record: a check that looked at the
    // record's own pairs alone would miss it.
    static zrk::AttributeDefinition attributes[1] = {{.name = "Hidden", .value = ""}};
    static zrk::MethodDefinition methods[1] = {{.declaration = "poke", .attributes = attributes}};
    static const char* entries[1] = {"North"};
    // enumCount is left out and so is 0 beside a non-null enumEntries. The test never asks for the
    // property's value, so it does not depend on what lies at the getter's address.
    static zrk::PropertyDefinition properties[1] = {
        {.name = "Level", .type = "Integer", .getter = zrk::EntryPoint{0x1000}, .enumEntries = entries}};
    // The record's own pairs are consistent, one property and one method with counts of 1, so both
    // expected faults come from inside the elements.
    zrk::ClassDefinition record{.version = 13,
                                .name = "NSApplicationZRK",
                                .dataSize = 16,
                                .properties = properties,
                                .propertyCount = 1,
                                .methods = methods,
                                .methodCount = 1};
    Host host;
    reinterpret_cast<zrk::RegisterPluginVersionFn>(Host::Resolve("RegisterPluginVersion"))(13);
    reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
    // The order is part of the comparison: faults found in properties come before those found in
    // methods.
    EXPECT_EQ(zrkhost::model::CheckPartConventions(host, kMarked),
              (Lines{"PluginRegisterClass NSApplicationZRK: properties[0] enumCount is 0 with a non-null "
                     "enumEntries",
                     "PluginRegisterClass NSApplicationZRK: methods[0] attributeCount is 0 with a non-null "
                     "attributes"}));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// No version is reported here, so the derived one applies: host 2010.05 gives 9. The module
// stamped 13 is a fault and the extension stamped 9 is not, which shows that both kinds are
// compared with the same number.
TEST(PartChecksTest, ModulesAndExtensionsAreHeldToTheDerivedStampToo) {
    zrk::ModuleDefinition module{.version = 13, .name = "ApplicationNSApplicationExtensionZRK", .flags = 0x4};
    zrk::ClassDefinition extension{.version = 9, .name = "ConsoleApplication", .flags = 0x8};
    Host host(zrkhost::model::Settings{.hostVersion = 2010.05});
    reinterpret_cast<zrk::PluginRegisterModuleFn>(Host::Resolve("PluginRegisterModule"))(&module);
    reinterpret_cast<zrk::PluginRegisterClassExtensionFn>(Host::Resolve("PluginRegisterClassExtension"))(
        &extension);
    EXPECT_EQ(zrkhost::model::CheckPartConventions(host, kMarked),
              (Lines{"PluginRegisterModule ApplicationNSApplicationExtensionZRK: version 13, expected 9 for "
                     "this host"}));
    // Without a report the host has no version to hold the records to, so the wrong stamp on the
    // module is not among its faults.
    EXPECT_EQ(host.EndScenario(), Lines{});
}

TEST(PartChecksTest, TheDerivedVersionFollowsTheHostsReleases) {
    const struct {
        double host;
        int32_t sdk;
    } rows[] = {{0.0, 9},      {2011.04, 9},  {2012.0, 10},  {2012.99, 10}, {2013.0, 11},
                {2013.02, 11}, {2013.03, 12}, {2013.04, 13}, {2023.03, 13}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host);
        EXPECT_EQ(zrkhost::model::SdkVersionForHost(row.host), row.sdk);
    }
}

}  // namespace
