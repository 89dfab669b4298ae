// RegisterClassExtension: a table of extension records broken one way each with the exact lines
// each must produce, and the host versions that choose between direct registration and a module.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/debugging_property.h"
#include "diagnostics/debug_switch.h"
#include "host/globals.h"
#include "registration/class_extension.h"
#include "tests/registration/class_under_test.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::AttributeDefinition;
using zrk::ConstantDefinition;
using zrk::DelegateDefinition;
using zrk::EventDefinition;
using zrk::MethodDefinition;
using zrk::PropertyDefinition;
using zrk::testing::ChangedAfterRegistration;
using zrk::testing::ExtensionUnderTest;
using zrk::testing::InProcessHost;
using zrk::testing::NoopEntry;
using zrkhost::model::RegistrationKind;
using Lines = std::vector<std::string>;

// Zeroed, so both name and value are null: an attribute check that reads it gives two lines, one
// for each. That makes it a probe for whether attributes are read at all, as the extension-level
// and the method-level cases use it.
AttributeDefinition gBrokenAttribute[1] = {};
// These arrays are not const because registration writes through the record's pointers; method
// flags, for one, are adapted in place. They live for the whole run, so whatever one case leaves
// in them is what the next case using them starts from. Each element must therefore stay well
// formed after such a rewrite.
PropertyDefinition gProperty[1] = {{.name = "Tag", .type = "Integer", .flags = 0x202, .getter = NoopEntry}};
EventDefinition gEvent[1] = {{.declaration = "Moved"}};
ConstantDefinition gConstant[1] = {{.declaration = "K = 1"}};
MethodDefinition gSharedMethod[1] = {
    {.function = NoopEntry, .declaration = "make as Window", .flags = 0x200}};
DelegateDefinition gDelegate[1] = {{.declaration = "Cb()", .flags = 0x200}};
// A zeroed enum is enough: the case using it expects the count line alone and nothing about the
// enum's contents.
zrk::EnumDefinition gEnum[1] = {};
// Just its address is used, as a non-null eventInstances pointer. The count beside it stays 0,
// which is why the expected line ends in 0.
int gEventInstance = 0;

// One way to break a well-formed extension, with the complete log that must follow. The lines are
// compared whole and in order, so wording, punctuation and sequence are all fixed by the table.
struct ExtensionCase {
    const char* label;
    // A plain function pointer, so the lambdas in the table cannot capture. What they hang on the
    // record must outlive the call: a literal, one of the arrays above, or the fixture's own
    // vectors.
    void (*breakIt)(ExtensionUnderTest&);
    // Empty means that registration must log nothing at all.
    Lines lines;
};

// Each case starts from a fresh "Window" extension with three methods and no other members.
// Several member kinds are reported twice: an Error as soon as the extension is seen to carry
// them, then a Warning with the count after the members themselves have been walked. With
// constantCount 2 and a null array, the line about Constant Window.0 therefore stands between the
// two.
const ExtensionCase kExtensionCases[] = {
    {"well formed", [](ExtensionUnderTest&) {}, {}},
    {"wrong version",
     [](ExtensionUnderTest& e) { e.record.version = 16; },
     {"Error: The class extension Window has the wrong kCurrentREALControlVersion: 16 vs. 15"}},
    {"no name",
     [](ExtensionUnderTest& e) { e.record.name = nullptr; },
     {"Error: A class extension without name."}},
    {"no name shown as (null)",
     [](ExtensionUnderTest& e) {
         // With the name gone, later lines still have to name the extension, and a second fault is
         // needed to see how they do it.
         e.record.name = nullptr;
         // The value needs 33 bits; the line shows its low 32 bits, 0xFFFFFFFF, as a signed
         // number, hence -1.
         e.record.dataSize = 0x1FFFFFFFF;
     },
     {"Error: A class extension without name.",
      "Error: The class extension (null) has the dataSize value: -1"}},
    {"super name",
     [](ExtensionUnderTest& e) { e.record.superName = "Canvas"; },
     {"Error: A class extension can't have super name: Canvas"}},
    {"data size",
     [](ExtensionUnderTest& e) { e.record.dataSize = 8; },
     {"Error: The class extension Window has the dataSize value: 8"}},
    {"forSystemUse",
     [](ExtensionUnderTest& e) { e.record.forSystemUse = 3; },
     {"Error: The class extension Window has the wrong forSystemUse value: 3"}},
    {"properties missing",
     [](ExtensionUnderTest& e) { e.record.propertyCount = 2; },
     {"Error: The class extension Window has the wrong propertyCount value: 2",
      "Warning: The class extension Window has the propertyCount value: 2"}},
    {"a property",
     [](ExtensionUnderTest& e) {
         // Array and count agree here, so the Error of the previous case is absent, but the
         // Warning stays: an extension is told of its properties even when they are well formed.
         e.record.properties = gProperty;
         e.record.propertyCount = 1;
     },
     {"Warning: The class extension Window has the propertyCount value: 1"}},
    {"methods missing",
     [](ExtensionUnderTest& e) { e.record.methods = nullptr; },
     {"Error: The class extension Window has the wrong methodCount value: 3",
      "Error: method Window.0 is NULL."}},
    {"1001 methods",
     [](ExtensionUnderTest& e) {
         // The fault sits in the last of 1001 copies, so its line proves that the walk reaches the
         // end although the count has already been reported as wrong. The copy keeps the first
         // method's declaration, so the line says Refresh.
         e.methods.resize(1001, e.methods.front());
         e.methods.back().function = {};
         // Growing the vector can move its storage and changes its size, so the record must be
         // pointed at it again before registration.
         e.Bind();
     },
     {"Error: The class extension Window has the wrong methodCount value: 1001",
      "Error: The method Window.Refresh has nil function."}},
    {"10001 methods",
     [](ExtensionUnderTest& e) {
         // One more than the 10000 methods the checks will walk. The count is reported twice, as
         // wrong and as out of range, and the methods are left unread.
         e.methods.resize(10001, e.methods.front());
         e.Bind();
     },
     {"Error: The class extension Window has the wrong methodCount value: 10001",
      "Error: method count out of range for Window: 10001."}},
    {"events",
     [](ExtensionUnderTest& e) {
         e.record.events = gEvent;
         e.record.eventCount = 1;
     },
     {"Error: The class extension Window has events: 1",
      "Warning: The class extension Window has the eventCount value: 1"}},
    {"event array without count",
     [](ExtensionUnderTest& e) { e.record.events = gEvent; },
     {"Error: The class extension Window has events: 0"}},
    {"event instances",
     [](ExtensionUnderTest& e) { e.record.eventInstances = &gEventInstance; },
     {"Error: The class extension Window has event instances: 0"}},
    {"constants",
     [](ExtensionUnderTest& e) {
         // The declaration is well formed, so no line about the constant itself comes between the
         // Error and the Warning.
         e.record.constants = gConstant;
         e.record.constantCount = 1;
     },
     {"Error: The class extension Window has constants: 1",
      "Warning: The class extension Window has the constantCount value: 1"}},
    {"constants missing",
     [](ExtensionUnderTest& e) { e.record.constantCount = 2; },
     {"Error: The class extension Window has constants: 2", "Error: Constant Window.0 is NULL.",
      "Warning: The class extension Window has the constantCount value: 2"}},
    {"shared properties",
     [](ExtensionUnderTest& e) {
         e.record.sharedProperties = gProperty;
         e.record.sharedPropertyCount = 1;
     },
     {"Error: The class extension Window has shared Properties: 1",
      "Warning: The class extension Window has the sharedProperties value: 1"}},
    {"shared methods",
     [](ExtensionUnderTest& e) {
         e.record.sharedMethods = gSharedMethod;
         e.record.sharedMethodCount = 1;
     },
     {"Error: The class extension Window has shared Methods: 1",
      "Warning: The class extension Window has the sharedMethods value: 1"}},
    {"attributes missing",
     [](ExtensionUnderTest& e) { e.record.attributeCount = 2; },
     {"Error: The class extension Window has wrong attributes: 2"}},
    {"attributes are not examined further",
     [](ExtensionUnderTest& e) {
         // Reading this attribute would give lines for its missing name and value. None are
         // expected, so for the extension's own attributes the check stops at whether array and
         // count agree.
         e.record.attributes = gBrokenAttribute;
         e.record.attributeCount = 1;
     },
     {}},
    {"delegates",
     [](ExtensionUnderTest& e) {
         e.record.delegates = gDelegate;
         e.record.delegateCount = 1;
     },
     {"Error: The class extension Window has delegates 1"}},
    {"enums",
     [](ExtensionUnderTest& e) {
         e.record.enums = gEnum;
         e.record.enumCount = 1;
     },
     {"Error: The class extension Window has enums: 1"}},
    {"name in small letters",
     [](ExtensionUnderTest& e) { e.record.name = "window"; },
     {"Error: The class extension name window does not start with capital letter."}},
    // Both ends of the small letters, and their neighbours '`' and '{'.
    {"name beginning with a",
     [](ExtensionUnderTest& e) { e.record.name = "application"; },
     {"Error: The class extension name application does not start with capital letter."}},
    {"name beginning with z",
     [](ExtensionUnderTest& e) { e.record.name = "zoomer"; },
     {"Error: The class extension name zoomer does not start with capital letter."}},
    {"name beginning just before a", [](ExtensionUnderTest& e) { e.record.name = "`window"; }, {}},
    {"name beginning just after z", [](ExtensionUnderTest& e) { e.record.name = "{window"; }, {}},
    {"name beginning with neither", [](ExtensionUnderTest& e) { e.record.name = "_window"; }, {}},
    {"member faults",
     [](ExtensionUnderTest& e) {
         // Without a declaration the method can be named only by its index, hence Window.0. The
         // method broken next still has its declaration and is named by that.
         e.methods[0].declaration = nullptr;
         e.methods[2].attributes = gBrokenAttribute;
         e.methods[2].attributeCount = 1;
     },
     {"Error: The method Window.0 has nil declaration.",
      "Error: Window.Resize(w as Integer, h as Integer) has an attribute without name! Index: 0",
      "Error: Window.Resize(w as Integer, h as Integer) has an attribute without value! Name: (null) Index: "
      "0"}},
    {"console-safe method in a desktop extension",
     [](ExtensionUnderTest& e) { e.methods[1].flags = 0x4; },
     {"ZRK Debug: Console-safe method in console-unsafe class:  Window, count as Integer"}},
    {"console-safe extension",
     [](ExtensionUnderTest& e) {
         // The same method flags as in the case before, but now the extension carries 0x4 too, so
         // the two agree and the line disappears.
         e.record.flags = 0x4;
         e.methods[1].flags = 0x4;
     },
     {}},
    // Every step at once shows their order.
    {"steps in order",
     [](ExtensionUnderTest& e) {
         // The small first letter triggers the name check, whose line comes late, after the count
         // warnings. The lines before it already show the name as written.
         e.record.name = "window";
         e.record.version = 14;
         e.record.superName = "Canvas";
         e.record.dataSize = 8;
         e.record.forSystemUse = 1;
         e.record.events = gEvent;
         e.record.eventCount = 1;
         e.record.sharedProperties = gProperty;
         e.record.sharedPropertyCount = 1;
         // Method 0 carries two faults found at different times: the null function while the
         // methods are walked, the console-safe flag at the very end, because the record's own
         // flags are still 0x200.
         e.methods[0].function = {};
         e.methods[0].flags = 0x4;
     },
     {"Error: The class extension window has the wrong kCurrentREALControlVersion: 14 vs. 15",
      "Error: A class extension can't have super name: Canvas",
      "Error: The class extension window has the dataSize value: 8",
      "Error: The class extension window has the wrong forSystemUse value: 1",
      "Error: The class extension window has events: 1",
      "Error: The class extension window has shared Properties: 1",
      "Error: The method window.Refresh has nil function.",
      "Warning: The class extension window has the eventCount value: 1",
      "Warning: The class extension window has the sharedProperties value: 1",
      "Error: The class extension name window does not start with capital letter.",
      "ZRK Debug: Console-safe method in console-unsafe class:  window, Refresh"}},
};

// On a host that takes extensions directly, so the lines are the checks' alone.
TEST(ClassExtensionTest, EachFaultGivesItsLinesAndTheRecordIsRegisteredAllTheSame) {
    for (const ExtensionCase& c : kExtensionCases) {
        SCOPED_TRACE(c.label);
        // Declared before the host and so destroyed after it: the host keeps a pointer to the
        // record, which must stay valid for as long as the host lives.
        ExtensionUnderTest extension;
        c.breakIt(extension);
        InProcessHost host({.hostVersion = 2012.5});
        ASSERT_FALSE(zrk::gDebugMode);  // definition diagnostics are never gated

        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        // The version line in the table shows the value as written, 16 or 14, although the record
        // is stamped with another below: the check has to run before the stamp.
        EXPECT_EQ(host->debugLines(), c.lines);
        ASSERT_EQ(host->registrations().size(), 1u);
        EXPECT_EQ(host->registrations()[0].kind, RegistrationKind::kExtension);
        EXPECT_EQ(host->registrations()[0].record, &extension.record);
        EXPECT_EQ(extension.record.version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        // Stamping the version and adapting the flags write to the record itself, so both must be
        // finished before the host receives it.
        EXPECT_EQ(ChangedAfterRegistration(host.host()), Lines{});
    }
}

TEST(ClassExtensionTest, NothingIsRegisteredWithoutARecordOrAPartName) {
    {
        InProcessHost host({.hostVersion = 2012.5});
        zrk::RegisterClassExtension(nullptr, &zrk::gDebuggingProperty);
        EXPECT_EQ(host->debugLines(), Lines{"Error: A class extension registered is nil."});
        // No host entry point is recorded as called at all, which is stricter than finding no
        // registration. The log line above does not count as a call.
        EXPECT_TRUE(host->calls().empty());
    }
    // One host that takes extensions directly and one that gets modules: the part name is tested
    // before the two ways part.
    for (double hostVersion : {2012.5, 2021.03}) {
        ExtensionUnderTest extension;
        // A wrong version on purpose. Had the record checks run, they would have logged it, and
        // had the record been stamped, 14 would be gone; the single line and the unchanged 14
        // below rule out both.
        extension.record.version = 14;
        InProcessHost host({.hostVersion = hostVersion}, {.partName = nullptr});
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);
        EXPECT_EQ(host->debugLines(), Lines{"Error: gpartname is nil!? Window"});
        EXPECT_TRUE(host->calls().empty());
        EXPECT_EQ(extension.record.version, 14u);
    }
}

TEST(ClassExtensionTest, TheHostVersionChoosesBetweenTheRecordAndAModule) {
    // Emulation covers versions from 2013.0 up to but not including 3000.0. The pairs 2012.99 and
    // 2013.0, and 2999.99 and 3000.0, pin both ends; 0.0 falls on the direct side.
    const struct {
        double hostVersion;
        bool emulated;
    } cases[] = {
        {0.0, false},    {2012.99, false}, {2013.0, true},  {2013.01, true},
        {2021.03, true}, {2999.99, true},  {3000.0, false}, {3100.0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostVersion);
        ExtensionUnderTest extension;
        InProcessHost host({.hostVersion = c.hostVersion});
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        EXPECT_EQ(host->debugLines(), Lines{});
        ASSERT_EQ(host->registrations().size(), 1u);
        const zrkhost::model::Registration& registration = host->registrations()[0];
        if (c.emulated) {
            EXPECT_EQ(registration.kind, RegistrationKind::kModule);
            // The module is named after the extension: "Window" followed by the fixed ending
            // "NSApplicationExtensionZRK".
            EXPECT_EQ(registration.name, "WindowNSApplicationExtensionZRK");
            EXPECT_EQ(host->callsTo("PluginRegisterClassExtension").size(), 0u);
            EXPECT_EQ(extension.record.version, 15u);  // the record itself never reaches the host
        } else {
            EXPECT_EQ(registration.kind, RegistrationKind::kExtension);
            EXPECT_EQ(registration.record, &extension.record);
            EXPECT_EQ(host->callsTo("PluginRegisterModule").size(), 0u);
            EXPECT_EQ(extension.record.version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        }
        // The record is well formed, so any complaint from the host counts here, not just those
        // about late changes.
        EXPECT_EQ(host->EndScenario(), Lines{});
    }
}

// The checks see the flags as written; the record and the module get them adapted to the host.
TEST(ClassExtensionTest, FlagsAreNormalisedOnBothPaths) {
    for (double hostVersion : {2012.5, 2019.02}) {
        SCOPED_TRACE(hostVersion);
        ExtensionUnderTest extension;
        // The expected results show which bits move: 0x308 loses 0x300 and 0x8 and gains 0x4,
        // giving 0x4, while 0x40200 loses 0x40000, keeps 0x200 and gains 0x4, giving 0x204.
        extension.record.flags = 0x308;
        extension.methods[0].flags = 0x308;
        extension.methods[1].flags = 0x40200;
        InProcessHost host({.hostVersion = hostVersion});
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);

        EXPECT_EQ(host->debugLines(), Lines{});
        // The extension's record and its methods are rewritten in place on both hosts, even where
        // the host is handed a module instead.
        EXPECT_EQ(extension.record.flags, 0x4u);
        EXPECT_EQ(extension.methods[0].flags, 0x4u);
        EXPECT_EQ(extension.methods[1].flags, 0x204u);
        ASSERT_EQ(host->registrations().size(), 1u);
        if (host->registrations()[0].kind == RegistrationKind::kModule) {
            // The registration holds an untyped pointer, so this cast is valid only once the kind
            // has been found to be a module.
            const auto* module = static_cast<const zrk::ModuleDefinition*>(host->registrations()[0].record);
            // Three source methods give four, because the count pair is split into a setter and a
            // getter; both take their flags from source method 1.
            ASSERT_EQ(module->methodCount, 4u);
            // Module methods carry 0x10 on top of the adapted source flags: 0x4 becomes 0x14 and
            // 0x204 becomes 0x214.
            EXPECT_EQ(module->methods[0].flags, 0x14u);   // Refresh
            EXPECT_EQ(module->methods[1].flags, 0x214u);  // count, setter
            EXPECT_EQ(module->methods[2].flags, 0x214u);  // count, getter
        }
    }
}

TEST(ClassExtensionTest, AnExtensionWithoutMethodsGivesNoModuleAndNoLine) {
    for (bool arrayPresent : {false, true}) {
        ExtensionUnderTest extension;
        // Set after the constructor has bound the record; another Bind() would bring the count
        // back to 3.
        extension.record.methodCount = 0;
        if (!arrayPresent) extension.record.methods = nullptr;
        InProcessHost host({.hostVersion = 2020.0});
        // Taken once the host exists, so that the comparison at the end covers the registration
        // alone.
        const int64_t blocks = zrk::TestSeam().liveBlocks;
        zrk::RegisterClassExtension(&extension.record, &zrk::gDebuggingProperty);
        // An array without count is a fault of the record; either way no module is built.
        EXPECT_EQ(host->debugLines(),
                  arrayPresent ? Lines{"Error: The class extension Window has the wrong methodCount value: 0"}
                               : Lines{});
        EXPECT_TRUE(host->calls().empty());
        EXPECT_EQ(zrk::TestSeam().liveBlocks, blocks);
    }
}

}  // namespace
