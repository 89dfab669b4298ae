// The reference host's own checks: each one must catch the fault it is there for, with a text that
// names the culprit, and stay silent for a plug-in that does everything right.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/other_records.h"
#include "simhost/model/user_code.h"

namespace {

using zrkhost::model::Host;
using Lines = std::vector<std::string>;

// Looks a name up through the static Host::Resolve, so a Host must be alive at the time of the
// call, or the answer is null. The lookup also counts as one of that host's asks. Fn has to be the
// exact signature of the entry point: the cast from the resolver's untyped address checks nothing.
template <typename Fn>
Fn Entry(const char* name) {
    auto fn = reinterpret_cast<Fn>(Host::Resolve(name));
    // An EXPECT because ASSERT_NE returns without a value, which does not compile in a function
    // that has a result.
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

// A hand-made class record that a sound registration would hand over at SDK version 13.
struct Widget {
    // The arrays are not wired to the record. A case has to set both the pointer and the count
    // before the host sees a member, and the pointer then leads into this very Widget, so a copy
    // of a wired Widget would still point at the arrays of the first one.
    zrk::MethodDefinition methods[2] = {{.declaration = "poke"}, {.declaration = "prod(n as Integer)"}};
    // Read and written by the host in the data area, when the record counts it.
    zrk::PropertyDefinition properties[1] = {{.name = "Level",
                                              .type = "UInt8",
                                              .getter = zrk::kStandardAccessor,
                                              .setter = zrk::kStandardAccessor,
                                              .offset = 15}};
    // Serves only as a non-null address beside a constant count of 0.
    zrk::ConstantDefinition constants[1] = {{.declaration = "kAnswer = 42"}};
    // The data size goes with the property's offset: a field of one byte at offset 15 ends exactly
    // at 16, so any wider type at that offset runs over the end.
    zrk::ClassDefinition record = {.version = 13, .name = "WidgetZRK", .dataSize = 16, .flags = 0x200};
};

// Runs one registration per row of a table. A row changes a sound Widget in a single respect, or
// in several for the last row, and lists the exact faults in the order the host must report them.
// An empty list means that the host must stay silent.
TEST(SimhostRecordChecksTest, EachBreachOfARegisteredClassRecordIsOneFault) {
    const struct {
        const char* label;
        // Runs before the registration, so that the host meets the broken record on its first
        // reading.
        std::function<void(Widget&)> breakIt;
        // Compared twice, after the registration and after EndScenario, so a fault that appears
        // only at the end fails the row as well.
        Lines faults;
    } cases[] = {
        {"sound record", [](Widget&) {}, {}},
        {"count without array",
         [](Widget& w) { w.record.methodCount = 2; },
         {"PluginRegisterClass WidgetZRK: methods is null with methodCount 2"}},
        // The host reads the count: a stale pointer beside 0 is never followed.
        {"array without count", [](Widget& w) { w.record.constants = w.constants; }, {}},
        {"member attribute pair",
         [](Widget& w) {
             // With a count of 1 the host sees methods[0] alone. The second method stays out of
             // the record, and the attribute pair of the first is the only thing wrong.
             w.record.methods = w.methods;
             w.record.methodCount = 1;
             w.methods[0].attributeCount = 1;
         },
         {"PluginRegisterClass WidgetZRK: methods[0] attributes is null with attributeCount 1"}},
        {"version not stamped",
         [](Widget& w) { w.record.version = 15; },
         {"PluginRegisterClass WidgetZRK: version 15, expected 13"}},
        // A host takes any data size; rounding to 16 is one plug-in's own convention.
        {"data size 8", [](Widget& w) { w.record.dataSize = 8; }, {}},
        {"declaration the compiler refuses",
         [](Widget& w) {
             // The text lacks two types, that of the parameter and that of the result, yet the row
             // expects one fault: a declaration is reported once, for the first thing that stops
             // it from compiling.
             w.record.methods = w.methods;
             w.record.methodCount = 1;
             w.methods[0].declaration = "Broken( x as ) as";
         },
         {"PluginRegisterClass WidgetZRK: methods[0] \"Broken( x as ) as\" does not compile: a parameter "
          "without a type"}},
        {"the same method twice, in another case",
         [](Widget& w) {
             // Both elements must be counted for the comparison to take place. "Poke" and "poke"
             // differ only in case, and the fault goes to the later element, index 1, and names
             // the earlier one, index 0.
             w.record.methods = w.methods;
             w.record.methodCount = 2;
             w.methods[1].declaration = "Poke";
         },
         {"PluginRegisterClass WidgetZRK: methods[1] \"Poke\" declares the same method as methods[0]"}},
        {"an overload is another method",
         [](Widget& w) {
             // "poke" and "poke(n as Integer)" share a name but not their parameters, so the check
             // for duplicates must compare more than the name.
             w.record.methods = w.methods;
             w.record.methodCount = 2;
             w.methods[1].declaration = "poke(n as Integer)";
         },
         {}},
        // A field takes its type's width: a UInt8 fits in the last byte of 16.
        {"one-byte field in the last byte",
         [](Widget& w) {
             // The property stays as the Widget declares it: 15 + 1 = 16, which is just inside the
             // data area of 16 bytes.
             w.record.properties = w.properties;
             w.record.propertyCount = 1;
         },
         {}},
        {"two-byte field over the end",
         [](Widget& w) {
             w.record.properties = w.properties;
             w.record.propertyCount = 1;
             // Only the type changes. Two bytes at offset 15 end at 15 + 2 = 17, one past the
             // area.
             w.properties[0].type = "Int16";
         },
         {"PluginRegisterClass WidgetZRK: properties[0] \"Level\": field of 2 bytes at offset 15 lies "
          "outside "
          "the data area of 16 bytes"}},
        {"reference field far outside",
         [](Widget& w) {
             w.record.properties = w.properties;
             w.record.propertyCount = 1;
             // A String field holds a reference and so takes 8 bytes, whatever the length of the
             // text: 64 + 8 = 72, far beyond 16.
             w.properties[0].type = "String";
             w.properties[0].offset = 64;
         },
         {"PluginRegisterClass WidgetZRK: properties[0] \"Level\": field of 8 bytes at offset 64 lies "
          "outside "
          "the data area of 16 bytes"}},
        {"field before the data",
         [](Widget& w) {
             w.record.properties = w.properties;
             w.record.propertyCount = 1;
             // The field would end at -1 + 1 = 0, which a check of the upper end alone would
             // accept. This row needs the lower bound to be checked too.
             w.properties[0].offset = -1;
         },
         {"PluginRegisterClass WidgetZRK: properties[0] \"Level\": field of 1 bytes at offset -1 lies "
          "outside "
          "the data area of 16 bytes"}},
        {"field with entry points is no field",
         [](Widget& w) {
             w.record.properties = w.properties;
             w.record.propertyCount = 1;
             // The same offset is a fault in a row above. Here the getter is an entry point
             // instead of kStandardAccessor, so the host does not reach into the data area for the
             // property and has no reason to judge its offset.
             w.properties[0].offset = 64;
             // The address is made up and must not be called; this test only registers the record.
             w.properties[0].getter = zrk::EntryPoint{0x1000};
             w.properties[0].setter = {};
         },
         {}},
        {"several at once, in record order",
         [](Widget& w) {
             // Three changes but two faults: 24 is a data size like any other. The version comes
             // before the arrays in the expected list because that is the order in which the host
             // reports them.
             w.record.version = 12;
             w.record.dataSize = 24;
             w.record.propertyCount = 1;
         },
         {"PluginRegisterClass WidgetZRK: version 12, expected 13",
          "PluginRegisterClass WidgetZRK: properties is null with propertyCount 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh Widget per row keeps one row's damage from the next. It is declared before the
        // host and so outlives it, which matters because the host keeps the record's address and
        // reads the record again in EndScenario.
        Widget widget;
        c.breakIt(widget);
        Host host;
        // Stands in for a call of RegisterPluginVersion. Without an expected version the stamp
        // would not be compared at all, and the rows about versions would find nothing.
        host.ExpectSdkVersion(13);
        Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
        // Registration itself must report the faults, not only the end of the scenario.
        EXPECT_EQ(host.faults(), c.faults);
        // Registered all the same, as a host keeps whatever it is handed.
        ASSERT_EQ(host.registrations().size(), 1u);
        // The host keeps the plug-in's own record by address, not a copy of it.
        EXPECT_EQ(host.registrations()[0].record, &widget.record);
        EXPECT_EQ(host.registrations()[0].name, "WidgetZRK");
        // EndScenario returns the faults found at registration together with any it adds. The list
        // being the same as before shows that the host did not take its own handling of the record
        // for a later change.
        EXPECT_EQ(host.EndScenario(), c.faults);
    }
}

// A module is held to the version that the plug-in itself reports, here 11 through the entry point
// where other tests call ExpectSdkVersion. The stamp of 15 is wrong against that 11, although the
// same stamp would do after a report of 15.
TEST(SimhostRecordChecksTest, ModuleVersionMustBeTheReportedSdkVersion) {
    zrk::ModuleDefinition module = {.version = 15, .name = "WidgetNSApplicationExtensionZRK", .flags = 0x4};
    Host host;
    // Has to come before the registration: the host needs the number to compare with, and a report
    // after a registration is a fault in itself.
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(11);
    Entry<zrk::PluginRegisterModuleFn>("PluginRegisterModule")(&module);
    EXPECT_EQ(host.EndScenario(),
              Lines{"PluginRegisterModule WidgetNSApplicationExtensionZRK: version 15, expected 11"});
}

TEST(SimhostRecordChecksTest, WithoutAReportedVersionTheStampIsNotTheHostsBusiness) {
    Widget widget;
    widget.record.version = 9;
    // The host's own version is set, yet the record's 9 is still accepted: the host version does
    // not take the place of a reported SDK version.
    Host host(zrkhost::model::Settings{.hostVersion = 2023.03});
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// Every other registration entry point is offered; a control or interface record is read in full
// (here: version, name; an interface's methods against their count, where a stale pointer beside a
// count of 0 is never followed and so no host fault), the others are kept unread, and a null
// record is a fault whatever the entry point.
TEST(SimhostOtherRegistrationsTest, EachEntryPointKeepsItsRecordUnderItsName) {
    // The common head of the records passed here, followed by a tail. With pointers of 8 bytes,
    // name lies at 8, methods at 16, methodCount at 24 and rest at 32, so the whole takes 32 + 25
    // * 8 = 232 bytes, and offset 104 falls on rest[9].
    struct Record {
        uint32_t version;
        uint32_t padding;
        const char* name;
        const void* methods;
        uint64_t methodCount;
        // The tail is there so that the host stays inside the object when it reads, or writes, the
        // whole of a control record. Its zeros give null pointers and counts of 0, which are no
        // faults.
        const void* rest[25] = {};  // a control record is 232 bytes; its forSystemUse lies at 104
    };
    static const zrk::MethodDefinition methods[2] = {{.declaration = "Area() as Double"},
                                                     {.declaration = "Name() as String"}};
    // Not const: the host writes into a control record it accepts.
    struct {
        const char* label;
        const char* entry;
        Record record;
        // When set, the entry point is handed nullptr and the record of the row is ignored.
        bool null;
        // The record's address is left out here, since it is known only once the table exists. The
        // loop compares it with the pointer it passed.
        zrkhost::model::OtherRegistration expected;
        Lines faults;
    } cases[] = {
        {"control",
         "PluginRegisterControl",
         {13, 0, "FixtureCanvas", nullptr, 0},
         false,
         {.entry = "PluginRegisterControl", .read = true, .version = 13, .name = "FixtureCanvas"},
         {}},
        {"mobile control, null name",
         "PluginRegisterMobileControl",
         {14, 0, nullptr, nullptr, 0},
         false,
         {.entry = "PluginRegisterMobileControl", .read = true, .version = 14},
         {}},
        {"interface",
         "PluginRegisterInterface",
         {13, 0, "FixtureShape", methods, 2},
         false,
         {.entry = "PluginRegisterInterface", .read = true, .version = 13, .name = "FixtureShape"},
         {}},
        {"interface, count without methods",
         "PluginRegisterInterface",
         {13, 0, "FixtureShape", nullptr, 3},
         false,
         {.entry = "PluginRegisterInterface", .read = true, .version = 13, .name = "FixtureShape"},
         {"PluginRegisterInterface FixtureShape: methods is null with methodCount 3"}},
        {"interface, methods without count",
         "PluginRegisterInterface",
         {13, 0, "FixtureShape", methods, 0},
         false,
         {.entry = "PluginRegisterInterface", .read = true, .version = 13, .name = "FixtureShape"},
         {}},
        {"global method, unread",
         "PluginRegisterMethod",
         {13, 0, "FixtureMethod", nullptr, 0},
         false,
         {.entry = "PluginRegisterMethod"},
         {}},
        {"database engine, unread",
         "PluginRegisterDBEngine",
         {13, 0, "FixtureDB", nullptr, 0},
         false,
         {.entry = "PluginRegisterDBEngine"},
         {}},
        {"null control",
         "PluginRegisterControl",
         {},
         true,
         {.entry = "PluginRegisterControl"},
         {"PluginRegisterControl: null record"}},
        {"null data source",
         "RegisterDataSource",
         {},
         true,
         {.entry = "RegisterDataSource"},
         {"RegisterDataSource: null record"}},
    };
    // Each row gets its own host, so the single entry expected in otherRegistrations() can come
    // only from that row. No SDK version is set, which is why the stamps 13 and 14 both pass
    // without a fault.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Host host;
        // An ASSERT, so that a name the host does not offer ends the test here and is not called
        // through a null pointer.
        ASSERT_TRUE(Host::Offers(c.entry));
        // Only the reference c is const, the array behind it is not. The host may therefore write
        // through this address; with a const table that write would be undefined behaviour.
        const void* record = c.null ? nullptr : &c.record;
        Entry<void (*)(const void*)>(c.entry)(record);
        ASSERT_EQ(host.otherRegistrations().size(), 1u);
        const zrkhost::model::OtherRegistration& got = host.otherRegistrations()[0];
        EXPECT_EQ(got.entry, c.expected.entry);
        // A null record is kept as null: the registration is listed even when it is a fault.
        EXPECT_EQ(got.record, record);
        // For a kind that is kept unread, version and name must stay at their defaults although
        // the row filled both in. That proves the host did not look into the record.
        EXPECT_EQ(got.read, c.expected.read);
        EXPECT_EQ(got.version, c.expected.version);
        EXPECT_EQ(got.name, c.expected.name);
        // These records are listed apart from the classes, so none of them may turn up among the
        // registrations.
        EXPECT_TRUE(host.registrations().empty());
        EXPECT_EQ(host.EndScenario(), c.faults);
    }
}

TEST(SimhostOtherRegistrationsTest, TheResolverOffersTheNamesItListsAndNothingElse) {
    Host host;
    for (const std::string& name : Host::OfferedNames()) {
        SCOPED_TRACE(name);
        EXPECT_NE(Host::Resolve(name.c_str()), nullptr);
    }
    // Near misses: a well-formed name that is not offered, an offered name in lower case, and the
    // same name with a blank at its end. The lookup must neither fold case nor trim.
    for (const char* name :
         {"REALGetPropValueCurrency", "pluginregistercontrol", "PluginRegisterControl ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Host::Offers(name));
        EXPECT_EQ(Host::Resolve(name), nullptr);
    }
    // Counts one ask for each offered name in the first loop and four for the refused ones in the
    // second. Refusals count as asks, while the calls of Offers do not, or the sum would be
    // higher.
    EXPECT_EQ(host.asks().size(), Host::OfferedNames().size() + 4);
}

TEST(SimhostRecordChecksTest, RecordChangedAfterRegistrationIsReportedAtTheEnd) {
    Widget widget;
    widget.record.methods = widget.methods;
    widget.record.methodCount = 1;
    Host host;
    host.ExpectSdkVersion(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    // Sets a clean starting point: the fault expected below can then come only from the change.
    ASSERT_TRUE(host.faults().empty());
    widget.methods[0].flags = 0x10;  // a reachable member, not the record itself
    EXPECT_EQ(host.EndScenario(), Lines{"WidgetZRK: the record changed after it was registered"});
    // The host keeps the address for leak checkers beyond the scenario.
    const auto& kept = Host::KeptRecords();
    // Searched for instead of comparing the whole list, because KeptRecords is static and may also
    // hold records that other tests in the same process registered.
    EXPECT_NE(std::find(kept.begin(), kept.end(), &widget.record), kept.end());
}

// One record of each kind whose arrays reach two levels down, wired in place.
struct Nested {
    // A writable array and not a literal, so that a case can alter the text while the pointer to
    // it stays the same: 'g' in place of the first letter turns "blue" into "glue". A host that
    // compared pointers would miss it.
    char colour[8] = "blue";
    char otherPoke[8] = "poke";  // the same text as the declaration, at another address
    const char* classEntries[2] = {"Apple", "Pear"};
    const char* headingEntries[1] = {"North"};
    const char* fields[1] = {"Left as Integer"};
    zrk::AttributeDefinition attributes[1] = {{.name = "Colour", .value = colour}};
    zrk::MethodDefinition methods[1] = {
        {.declaration = "poke", .attributeCount = 1, .attributes = attributes}};
    // Empty until a case copies the method into it, to offer the same element at another address.
    zrk::MethodDefinition movedMethods[1] = {};
    zrk::ConstantDefinition constants[1] = {{.declaration = "kAnswer = 42"}};
    // The getter is an entry point, so the offset is not a field's place in the data. Changing it
    // later is reported as a change all the same, not as a field out of range.
    zrk::PropertyDefinition properties[1] = {
        {.name = "Level", .type = "Integer", .getter = zrk::EntryPoint{0x1000}}};
    zrkhost::model::EnumRecord enums[1] = {{.name = "Fruit", .entries = classEntries, .entryCount = 2}};
    zrkhost::model::StructureRecord structures[1] = {{.name = "Box", .fields = fields, .fieldCount = 1}};
    zrk::ClassDefinition record = {.version = 13, .name = "NestedZRK", .dataSize = 16};
    zrk::ModuleDefinition module = {.version = 13, .name = "NestedModuleZRK"};
    zrkhost::model::ControlRecord control = {.version = 13, .name = "NestedControl", .dataSize = 16};
    zrkhost::model::EnumRecord heading = {
        .name = "NestedHeading", .entries = headingEntries, .entryCount = 1};

    // Points the records at the arrays of this same object. A copy of a Nested would go on
    // pointing into its source, so it has to be used where it was built.
    Nested() {
        record.methods = methods;
        record.methodCount = 1;
        record.constants = constants;  // beside a count of 0
        // The class record declares its enums with another type than EnumRecord. The cast relies
        // on the host reading these elements with the layout of EnumRecord.
        record.enums = reinterpret_cast<zrk::EnumDefinition*>(enums);
        record.enumCount = 1;
        module.structures = structures;
        module.structureCount = 1;
        control.properties = properties;
        control.propertyCount = 1;
    }
};

// The host compares what it reads now with what it read at registration: any text, count or word
// it reads, however deep, and nothing it does not read.
TEST(SimhostRecordChecksTest, AChangeAfterRegistrationIsFoundWhereverTheHostReadsIt) {
    // The common end of the expected texts. Classes and modules go by their name alone before it,
    // while the other kinds have the name of their entry point in front.
    const std::string changed = ": the record changed after it was registered";
    const struct {
        const char* label;
        // Runs after the registration, when the host has already taken note of the contents. A
        // change made earlier would simply be part of what it first read.
        std::function<void(Nested&)> change;
        Lines faults;
    } cases[] = {
        {"nothing", [](Nested&) {}, {}},
        {"a method's attribute text, in place",
         [](Nested& n) { n.colour[0] = 'g'; },
         {"NestedZRK" + changed}},
        {"an entry of an enum of the class",
         [](Nested& n) { n.classEntries[1] = "Plum"; },
         {"NestedZRK" + changed}},
        {"the data offset the host wrote into the class",
         [](Nested& n) { n.record.forSystemUse = 0; },
         {"NestedZRK" + changed}},
        {"a field of a structure of the module",
         [](Nested& n) { n.fields[0] = "Top as Integer"; },
         {"NestedModuleZRK" + changed}},
        {"a property of the control",
         [](Nested& n) { n.properties[0].offset = 8; },
         {"PluginRegisterControl NestedControl" + changed}},
        {"an entry of the enum record",
         [](Nested& n) { n.headingEntries[0] = "South"; },
         {"PluginRegisterEnum NestedHeading" + changed}},
        // Texts are read for what they say, arrays for their elements.
        {"the same declaration at another address",
         [](Nested& n) { n.methods[0].declaration = n.otherPoke; },
         {}},
        {"the methods moved, the same elements",
         [](Nested& n) {
             // The copied element still points to the same declaration and attributes, so only the
             // address of the array differs. Since the host compares elements, this is no change.
             n.movedMethods[0] = n.methods[0];
             n.record.methods = n.movedMethods;
         },
         {}},
        // A pointer beside a count of 0 is never followed.
        {"the pointer beside a count of 0 made null", [](Nested& n) { n.record.constants = nullptr; }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Declared before the host, because EndScenario follows the pointers into this object once
        // more.
        Nested nested;
        Host host;
        host.ExpectSdkVersion(13);
        // While registering, the host writes forSystemUse into the class. What it compares with
        // later must include that write, or even the row that changes nothing would report a
        // change; the row that sets the word to 0 must be found.
        Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&nested.record);
        Entry<zrk::PluginRegisterModuleFn>("PluginRegisterModule")(&nested.module);
        Entry<void (*)(const void*)>("PluginRegisterControl")(&nested.control);
        Entry<void (*)(const void*)>("PluginRegisterEnum")(&nested.heading);
        // All four records must be sound to begin with. A row alters one of them at most, so the
        // expected list also shows that the others are not reported along with it.
        ASSERT_EQ(host.faults(), Lines{});
        c.change(nested);
        EXPECT_EQ(host.EndScenario(), c.faults);
    }
}

// Class names are one namespace, in any case; an extension of the same class is no second class.
TEST(SimhostRecordChecksTest, AClassRegisteredTwiceIsAFault) {
    Widget first;
    Widget second;
    // Differs from the first record's name only in case.
    second.record.name = "widgetzrk";
    Widget extension;
    Host host;
    host.ExpectSdkVersion(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&first.record);
    // Registered between the two classes and under the first one's exact name. It must neither be
    // a fault itself nor hide the clash that follows.
    Entry<zrk::PluginRegisterClassExtensionFn>("PluginRegisterClassExtension")(&extension.record);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&second.record);
    // The fault gives the name as the second record spells it, since that is the registration
    // being refused a place of its own.
    EXPECT_EQ(host.EndScenario(), Lines{"PluginRegisterClass widgetzrk: the class is registered already"});
}

// Nothing names a class without a name, so two of them are not one class twice.
TEST(SimhostRecordChecksTest, ClassesWithoutANameAreNotTheSameClass) {
    Widget first;
    Widget second;
    first.record.name = nullptr;
    second.record.name = nullptr;
    Host host;
    host.ExpectSdkVersion(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&first.record);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&second.record);
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// The other record kinds read in full are held to the same rules as a class: each array against
// its count, each member's declaration, the control's fields against its data area.
TEST(SimhostRecordChecksTest, EachBreachOfAControlStructureEnumOrInterfaceIsOneFault) {
    // A control's texts play no part here, only the enum's do: with entryCount 1 the host stops
    // before the null, and the row that raises the count to 2 makes it reach entries[1].
    static const char* const texts[] = {"Apple = 2", nullptr};
    // Static, so that the lambdas in the table can use it without a capture, and not const,
    // because one row replaces the declaration. The loop has to put it back.
    static zrk::MethodDefinition methods[1] = {{.declaration = "Area() as Double"}};
    // Integer takes 8 bytes, so the field ends at 64 + 8 = 72, beyond the 24 bytes of the control
    // below.
    static zrk::PropertyDefinition properties[1] = {
        {.name = "Far", .type = "Integer", .getter = zrk::kStandardAccessor, .offset = 64}};
    const struct {
        const char* label;
        const char* entry;
        // Takes all four records so that one table can serve every kind. A row names only the
        // parameter it alters and leaves the others unnamed.
        std::function<void(zrkhost::model::ControlRecord&, zrkhost::model::StructureRecord&,
                           zrkhost::model::EnumRecord&, zrkhost::model::InterfaceRecord&)>
            breakIt;
        Lines faults;
    } cases[] = {
        {"sound control", "PluginRegisterControl", [](auto&, auto&, auto&, auto&) {}, {}},
        {"control: properties null with a count",
         "PluginRegisterControl",
         [](auto& c, auto&, auto&, auto&) { c.propertyCount = 4; },
         {"PluginRegisterControl C: properties is null with propertyCount 4"}},
        {"control: field outside its data",
         "PluginRegisterMobileControl",
         [](auto& c, auto&, auto&, auto&) {
             c.properties = properties;
             c.propertyCount = 1;
         },
         {"PluginRegisterMobileControl C: properties[0] \"Far\": field of 8 bytes at offset 64 lies outside "
          "the data area of 24 bytes"}},
        {"control: version not stamped",
         "PluginRegisterControl",
         [](auto& c, auto&, auto&, auto&) { c.version = 12; },
         {"PluginRegisterControl C: version 12, expected 13"}},
        {"control before 11: the enum pair is not read",
         "PluginRegisterControl",
         [](auto& c, auto&, auto&, auto&) {
             // The enums pointer stays null beside a count of 3, which would be a fault of its own
             // if the host read the pair. With version 10 it must not, and the wrong stamp is the
             // only fault left.
             c.version = 10;
             c.enumCount = 3;
         },
         {"PluginRegisterControl C: version 10, expected 13"}},
        {"sound structure", "PluginRegisterStructure", [](auto&, auto&, auto&, auto&) {}, {}},
        {"structure: fields null with a count",
         "PluginRegisterStructure",
         [](auto&, auto& s, auto&, auto&) { s.fieldCount = 5; },
         {"PluginRegisterStructure S: fields is null with fieldCount 5"}},
        {"enum: a null entry",
         "PluginRegisterEnum",
         [](auto&, auto&, auto& e, auto&) { e.entryCount = 2; },
         {"PluginRegisterEnum E: entries[1] is null"}},
        {"enum: attributes null with a count",
         "PluginRegisterEnum",
         [](auto&, auto&, auto& e, auto&) { e.attributeCount = 1; },
         {"PluginRegisterEnum E: attributes is null with attributeCount 1"}},
        {"sound interface", "PluginRegisterInterface", [](auto&, auto&, auto&, auto&) {}, {}},
        {"interface: a method the compiler refuses",
         "PluginRegisterInterface",
         [](auto&, auto&, auto&, auto&) { methods[0].declaration = "Area() as"; },
         {"PluginRegisterInterface I: methods[0] \"Area() as\" does not compile: a result without a type"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The array is static and outlives a pass of the loop. Without this reset, a declaration
        // broken by one row would still be there for the rows after it, and for a repeated run of
        // the test in the same process.
        methods[0].declaration = "Area() as Double";
        zrkhost::model::ControlRecord control{.version = 13, .name = "C", .dataSize = 24};
        // Neither the structure nor the enum is given a version, and their rows expect no fault
        // for that although 13 is set as the expected one.
        zrkhost::model::StructureRecord structure{.name = "S"};
        zrkhost::model::EnumRecord enumeration{.name = "E", .entries = texts, .entryCount = 1};
        zrkhost::model::InterfaceRecord interface {
            .version = 13, .name = "I", .methods = methods, .methodCount = 1
        };
        c.breakIt(control, structure, enumeration, interface);
        Host host;
        host.ExpectSdkVersion(13);
        // The casts to void* give the branches one common type, which the conditional operator
        // needs. The control is the fallback and serves both control entry points; a new kind of
        // record needs a branch of its own, or the host would be handed the control instead.
        const void* record =
            std::string_view(c.entry) == "PluginRegisterStructure"   ? static_cast<void*>(&structure)
            : std::string_view(c.entry) == "PluginRegisterEnum"      ? static_cast<void*>(&enumeration)
            : std::string_view(c.entry) == "PluginRegisterInterface" ? static_cast<void*>(&interface)
                                                                     : static_cast<void*>(&control);
        Entry<void (*)(const void*)>(c.entry)(record);
        EXPECT_EQ(host.EndScenario(), c.faults);
    }
}

// The class carries 13, the version of the first report, so it is sound. The second report then
// breaks two rules in one call, and both faults are expected, the repetition first.
TEST(SimhostRecordChecksTest, ReportAfterARegistrationOrTwiceIsAFault) {
    Widget widget;
    Host host;
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(12);
    EXPECT_EQ(host.EndScenario(), (Lines{"RegisterPluginVersion: reported again (12 after 13)",
                                         "RegisterPluginVersion: reported after a registration"}));
}

// What a library does with references, one sequence per case, and the faults the host must find.
TEST(SimhostReferencesTest, LeaksAndReleasesTooManyAreFaults) {
    const struct {
        const char* label;
        // Gets no host passed in: the entry points work on the current one, which the loop creates
        // just before the call.
        std::function<void()> run;
        Lines faults;
    } cases[] = {
        {"string built and released",
         [] {
             // Building hands the library one reference and unlocking gives it back, so nothing is
             // left to report at the end.
             zrk::HostString s = Entry<zrk::REALBuildStringFn>("REALBuildString")("abc", 3);
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
         },
         {}},
        {"string leaked",
         [] { Entry<zrk::REALBuildStringWithEncodingFn>("REALBuildStringWithEncoding")("a\"\n", 3, 0x0600); },
         {"leaked: string#1 \"a\\\"\\n\" 0x0600 (1 reference)"}},
        {"string released twice",
         [] {
             zrk::HostString s = Entry<zrk::REALBuildStringFn>("REALBuildString")("abc", 3);
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
             // The first unlock took the count from 1 to 0. The host still knows the handle
             // afterwards, so it can name string#1 in the fault, and the string is not listed as
             // leaked as well.
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
         },
         {"REALUnlockString: string#1 released twice"}},
        {"conversion leaked, source released",
         [] {
             zrk::HostString s = Entry<zrk::REALBuildStringFn>("REALBuildString")("x", 1);
             // The result is dropped on purpose. A conversion makes a new string with a reference
             // of its own, so releasing the source does not cover it: the source is string#1 and
             // the leaked result string#2.
             Entry<zrk::REALConvertStringFn>("REALConvertString")(s, zrkhost::text::kEncodingUTF8);
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
         },
         {"leaked: string#2 \"x\" 0x08000100 (1 reference)"}},
        {"user's string released by the library",
         [] {
             // The string belongs to the user's code and the library holds no reference to it. A
             // single release is therefore already one too many, and it is reported in the same
             // words as a second one.
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(
                 zrkhost::model::UserCode(*Host::Current()).NewString("u"));
         },
         {"REALUnlockString: string#1 released twice"}},
        {"exception object released twice",
         [] {
             // Objects are numbered under their class name, hence RuntimeException#1 in the fault.
             // The new instance comes with one reference for the library, which the first unlock
             // uses up.
             zrk::HostObject e = Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("RuntimeException");
             Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
             Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
         },
         {"REALUnlockObject: RuntimeException#1 released twice"}},
        {"array kept",
         [] {
             // Creating the array gives the library one reference that this case does not return.
             Entry<zrk::RuntimeArrayCreateSingleDimBoundedArrayFn>("RuntimeArrayCreateSingleDimBoundedArray")(
                 4, -1);
         },
         {"leaked: array#1 (1 reference)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Host host;
        c.run();
        const Lines faults = host.EndScenario();
        EXPECT_EQ(faults, c.faults);
        // Every fault in this table concerns a reference, so the narrower list must equal the full
        // one.
        EXPECT_EQ(host.referenceFaults(), faults);
    }
}

TEST(SimhostReferencesTest, RaisedExceptionKeepsItsMessageAfterTheLibraryLetsGo) {
    Host host;
    zrk::HostString message = Entry<zrk::REALBuildStringWithEncodingFn>("REALBuildStringWithEncoding")(
        "boom", 4, zrkhost::text::kEncodingUTF8);
    zrk::HostObject e = Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("OutOfBoundsException");
    // The exception takes a hold of its own on the message. That is what lets the library release
    // its reference further down without the text being lost.
    EXPECT_TRUE(Entry<zrk::REALSetPropValueStringFn>("REALSetPropValueString")(e, "Message", message));
    EXPECT_TRUE(Entry<zrk::REALSetPropValueIntegerFn>("REALSetPropValueInteger")(e, "ErrorNumber", 7));
    // A property that the exception does not offer as an integer is refused with false. It is not
    // a fault: the scenario ends with none.
    EXPECT_FALSE(Entry<zrk::REALSetPropValueIntegerFn>("REALSetPropValueInteger")(e, "Reason", 1));
    Entry<zrk::RuntimeRaiseExceptionFn>("RuntimeRaiseException")(e);
    // Raising does not take over the library's reference to the exception. Without this unlock and
    // the next one, both the object and the message would be reported as leaked.
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(message);

    ASSERT_EQ(host.raised().size(), 1u);
    EXPECT_EQ(host.raised()[0].className, "OutOfBoundsException");
    EXPECT_EQ(host.raised()[0].message, (zrkhost::model::StringValue{"boom", zrkhost::text::kEncodingUTF8}));
    EXPECT_EQ(host.raised()[0].errorNumber, 7);
    // The exception holds the message and the host holds the exception: neither is the library's.
    EXPECT_EQ(host.FindString(message)->libraryReferences, 0);
    // The single hold is the exception's, taken when Message was set.
    EXPECT_EQ(host.FindString(message)->hostHolds, 1);
    EXPECT_EQ(host.FindObject(e)->libraryReferences, 0);
    // The log must match in full and in order. It shows handles by kind and number and not by
    // address, which keeps the expected texts the same from run to run, and it includes the call
    // that was answered with false.
    EXPECT_EQ(host.calls(),
              (std::vector<zrkhost::model::Call>{
                  {"REALBuildStringWithEncoding", "\"boom\", 4, 0x08000100 -> string#1"},
                  {"PluginNewInstance", "\"OutOfBoundsException\" -> OutOfBoundsException#1"},
                  {"REALSetPropValueString", "OutOfBoundsException#1, \"Message\", string#1 -> true"},
                  {"REALSetPropValueInteger", "OutOfBoundsException#1, \"ErrorNumber\", 7 -> true"},
                  {"REALSetPropValueInteger", "OutOfBoundsException#1, \"Reason\", 1 -> false"},
                  {"RuntimeRaiseException", "OutOfBoundsException#1"},
                  {"REALUnlockObject", "OutOfBoundsException#1"},
                  {"REALUnlockString", "string#1"},
              }));
    EXPECT_TRUE(host.EndScenario().empty());
}

TEST(SimhostReferencesTest, NilAndStrangeArgumentsAreFaultsNotCrashes) {
    zrkhost::model::Settings settings;
    // Makes the host act as one that lacks this class. Asking for it gives null, the same answer
    // as for a name that no host knows, and neither answer is a fault.
    settings.missingClasses = {"OutOfMemoryException"};
    Host host(settings);
    // Gives a valid address that is no string of the host. The host must recognise its strings by
    // looking the handle up, not by reading what lies behind it.
    static char notAString;
    EXPECT_EQ(Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("OutOfMemoryException"), nullptr);
    EXPECT_EQ(Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("NoSuchClass"), nullptr);
    Entry<zrk::RuntimeRaiseExceptionFn>("RuntimeRaiseException")(nullptr);
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(nullptr);  // does nothing, as on a real host
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(nullptr);
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(reinterpret_cast<zrk::HostString>(&notAString));
    // A length without data cannot be copied, so the call gives null and a fault, and no string
    // that could leak.
    EXPECT_EQ(Entry<zrk::REALBuildStringFn>("REALBuildString")(nullptr, 2), nullptr);
    EXPECT_TRUE(host.raised().empty());
    const Lines faults = host.EndScenario();
    // An ASSERT, because the lines below index into the list.
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0], "RuntimeRaiseException: nil is not an object");
    // The address differs from run to run, so only the beginning is compared: rfind with position
    // 0 gives 0 exactly when the text starts with the prefix.
    EXPECT_EQ(faults[1].rfind("REALUnlockString: unknown ", 0), 0u) << faults[1];  // then the address
    EXPECT_EQ(faults[2], "REALBuildString: null data with 2 bytes");
    // Nil, unknown handles and missing data are wrong arguments, not miscounted references, so the
    // narrower list stays empty.
    EXPECT_TRUE(host.referenceFaults().empty());
}

// The runtime SDK-built plug-ins ask for counts the references it hands out as the rest of the
// host does, and finds framework methods by declaration as the host compares them.
TEST(SimhostRuntimeTest, ReferencesAreCountedAndFrameworkMethodsMatchWithoutBlanksOrCase) {
    Host host;
    auto build = Entry<zrk::REALBuildStringWithEncodingFn>("REALBuildStringWithEncoding");
    auto lock = Entry<void (*)(zrk::HostString)>("REALLockString");
    auto unlock = Entry<zrk::REALUnlockStringFn>("REALUnlockString");
    zrk::HostString abc = build("abc", 3, 0x08000100);
    // Raises the library's count for string#1 from 1 to 2, which the unlocks at the end of the
    // test rely on.
    lock(abc);
    lock(nullptr);  // nothing, as unlocking nil is
    EXPECT_STREQ(Entry<const char* (*)(zrk::HostString)>("StringGetCString")(abc), "abc");
    auto encoding = Entry<zrk::Encoding (*)(zrk::HostString)>("REALGetStringEncoding");
    EXPECT_EQ(encoding(abc), 0x08000100u);
    // Built without naming an encoding, so the host must report 0xFFFF for it and not the encoding
    // of the string built before.
    zrk::HostString plain = Entry<zrk::REALBuildStringFn>("REALBuildString")("p", 1);
    EXPECT_EQ(encoding(plain), 0xFFFFu);
    unlock(plain);

    auto load = Entry<void* (*)(const char*, const char*)>("REALLoadGlobalMethod");
    // The request has a blank at either end and mixes upper and lower case. The method must be
    // found all the same, and the returned address must be callable with this signature.
    auto lenB =
        reinterpret_cast<int64_t (*)(zrk::HostString)>(load(nullptr, " LENB(s AS STRING) as Integer "));
    ASSERT_NE(lenB, nullptr);
    EXPECT_EQ(lenB(abc), 3);
    EXPECT_NE(load(nullptr, "ticks() as integer"), nullptr);
    EXPECT_EQ(load(nullptr, "Ticks() As Int32"), nullptr);  // another declaration
    // A method that is not offered leaves a note and not a fault, which is why the list at the end
    // of the test does not mention it.
    EXPECT_EQ(host.notes(), Lines{"asked REALLoadGlobalMethod \"Ticks() As Int32\": not offered"});

    zrk::HostObject variant = Entry<zrk::HostObject (*)(int64_t)>("IntegerToVariant")(5);
    EXPECT_EQ(host.Describe(zrkhost::model::Reference{variant}), "Variant#1 Integer 5");
    // The variant came with a reference for the library; without this release it would be listed
    // as leaked beside the array.
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(variant);

    // The second argument is the upper bound, not the number of elements: a bound of 1 gives the
    // valid indexes 0 and 1.
    zrk::HostArray array = Entry<zrk::RuntimeArrayCreateSingleDimBoundedArrayFn>(
        "RuntimeArrayCreateSingleDimBoundedArray")(4, 1);
    EXPECT_EQ(Entry<int64_t (*)(zrk::HostArray)>("RuntimeUBound")(array), 1);
    auto read = Entry<zrk::HostString (*)(zrk::HostArray, int64_t)>("RuntimeDirectReadStringArray");
    // An element that was not filled reads as nil, without a fault. The two reads after it lie one
    // past either end and must be reported, not carried out.
    EXPECT_EQ(read(array, 1), nullptr);
    read(array, 2);
    read(array, -1);

    unlock(abc);
    unlock(abc);
    // The count was 2 after the lock above, so the first two unlocks bring it to 0 and this third
    // one is the fault.
    unlock(abc);  // one more than it held
    // Faults stand in the order in which they happened, and leaks come last, since they can be
    // told only when the scenario ends. The array is listed because it was not released.
    EXPECT_EQ(host.EndScenario(),
              (Lines{"RuntimeDirectReadStringArray: index 2 is beyond the bound 1 of array#1",
                     "RuntimeDirectReadStringArray: index -1 is below the first index 0 of array#1",
                     "REALUnlockString: string#1 released twice", "leaked: array#1 (1 reference)"}));
}

// A plug-in's classes may name each other as superclasses in a circle: asking whether an instance
// is of a class outside the circle ends, with false.
TEST(SimhostRuntimeTest, ObjectIsaEndsOnSuperclassesInACircle) {
    // Static, so the records stay valid after the test: the host keeps the addresses of registered
    // records beyond its own lifetime.
    static zrk::ClassDefinition a{}, b{}, other{};
    a.name = "CircleA";
    a.superName = "CircleB";
    a.dataSize = 16;
    b.name = "CircleB";
    b.superName = "CircleA";
    b.dataSize = 16;
    other.name = "Elsewhere";
    other.dataSize = 16;
    Host host;
    host.ExpectSdkVersion(15);
    auto registerClass = Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass");
    // CircleA is registered while its superclass is still unknown, which a circle makes
    // unavoidable for whichever class comes first.
    for (zrk::ClassDefinition* record : {&a, &b, &other}) registerClass(record);
    zrk::HostObject instance = Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("CircleA");
    ASSERT_NE(instance, nullptr);
    auto type = Entry<void* (*)(const char*)>("pluginObjectType");
    auto isa = Entry<uint8_t (*)(zrk::HostObject, void*)>("RuntimeObjectIsa");
    // The walk goes from CircleA to CircleB and back to CircleA without meeting Elsewhere. It has
    // to notice that it is going round, or this call would not return.
    EXPECT_EQ(isa(instance, type("Elsewhere")), 0);
    // One step up the chain, which shows that the guard against circles does not cut off a true
    // superclass.
    EXPECT_EQ(isa(instance, type("CircleB")), 1);
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(instance);
}

// Settings decide which names are answered, and from which ask on. The numbers at the end depend
// on the exact calls made in between, so adding a Resolve here means correcting them.
TEST(SimhostResolverTest, AnswersBySettingsAndCountsEveryAsk) {
    zrkhost::model::Settings settings;
    settings.hostVersion = std::nullopt;
    settings.withheld = {"REALinRuntime"};
    // The number is the first ask that gets an answer: with 3, the first and the second ask give
    // null and the third gives the address.
    settings.answerFromAsk = {{"REALBuildString", 3}};
    Host host(settings);
    EXPECT_EQ(Host::Resolve("REALGetRBVersion"), nullptr);  // a host that cannot tell its version
    EXPECT_EQ(Host::Resolve("REALinRuntime"), nullptr);
    EXPECT_EQ(Host::Resolve("REALInRuntime"), nullptr);  // names match exactly, case included
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_NE(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_NE(Host::Resolve("RegisterPluginVersion"), nullptr);
    // Asks for every listed name once more. By now REALBuildString is past its third ask and is
    // answered, so the withheld name is the only one that may give null.
    for (const char* name : zrk::kHostEntryNames) {
        void* answer = Host::Resolve(name);
        EXPECT_EQ(answer == nullptr, std::string(name) == "REALinRuntime") << name;
    }
    // Three asks by hand and one from the loop. The loop asks for the withheld spelling,
    // REALinRuntime, so REALInRuntime stays at the single ask made above.
    EXPECT_EQ(host.askCount("REALBuildString"), 4);
    EXPECT_EQ(host.askCount("REALInRuntime"), 1);
    EXPECT_EQ(host.asks().front(), "REALGetRBVersion");
    // The 7 are the calls of Resolve written out before the loop: REALGetRBVersion, the two
    // spellings of the runtime name, REALBuildString three times and RegisterPluginVersion. The
    // loop adds one for each name of the list.
    EXPECT_EQ(host.asks().size(), 7u + zrk::kLazyHostEntryCount);
}

TEST(SimhostResolverTest, NoActiveHostAnswersNothing) {
    // Holds only if no earlier test in the process left a host alive, so hosts in these tests are
    // local variables.
    EXPECT_EQ(Host::Current(), nullptr);
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    {
        // Construction makes a host the current one and destruction clears it again; the inner
        // block is there to end its life before the last check.
        Host host;
        EXPECT_EQ(Host::Current(), &host);
    }
    EXPECT_EQ(Host::Current(), nullptr);
}

TEST(SimhostBuildHookTest, WhatTheHookThrowsReachesTheCallerAndTheCallIsRecorded) {
    zrkhost::model::Settings settings;
    // Runs inside the host's string building and so stands for an allocation that fails there.
    settings.onBuildString = [] { throw std::bad_alloc(); };
    Host host(settings);
    EXPECT_THROW(Entry<zrk::REALBuildStringFn>("REALBuildString")("abc", 3), std::bad_alloc);
    // The record of the call must be written although the exception leaves the entry point, with
    // "threw" in the place where the new string would stand.
    EXPECT_EQ(host.calls(), (std::vector<zrkhost::model::Call>{{"REALBuildString", "\"abc\", 3 -> threw"}}));
    EXPECT_TRUE(host.EndScenario().empty());  // nothing was made, so nothing leaked
}

}  // namespace
