// RegisterClass and the member checks: a table of records broken one way each, with the exact
// lines each must produce, in order; every faulty record is registered all the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "diagnostics/debug_switch.h"
#include "host/globals.h"
#include "registration/register_class.h"
#include "tests/registration/class_under_test.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::AttributeDefinition;
using zrk::ConstantDefinition;
using zrk::DelegateDefinition;
using zrk::EventDefinition;
using zrk::kStandardAccessor;
using zrk::MethodDefinition;
using zrk::PropertyDefinition;
using zrk::testing::ChangedAfterRegistration;
using zrk::testing::ClassUnderTest;
using zrk::testing::Grow;
using zrk::testing::InProcessHost;
using zrk::testing::NoopEntry;
using Lines = std::vector<std::string>;

// Expected lines are compared byte for byte, so the two spaces after the colon belong to the text.
// Rows put this in a std::string before appending the member's name, because a char array and a
// literal cannot be joined with +.
constexpr const char kMethodSafe[] = "ZRK Debug: Console-safe method in console-unsafe class:  Widget, ";

// One row is one way to break a record. breakIt changes a fresh, well-formed ClassUnderTest, and
// lines holds the complete output in order, so an empty list means registration must stay silent.
// breakIt is a plain function pointer, so its lambdas cannot capture anything; arrays that a row
// points the record at therefore live at namespace scope and outlast the call.
struct ClassCase {
    const char* label;
    void (*breakIt)(ClassUnderTest&);
    Lines lines;
    // Last field with a default, so that a row names a version only when its outcome depends on
    // it, as the iOS rows do. All other rows run as 2023.03.
    double hostVersion = 2023.03;
};

// Not an empty array: it has one real element whose name and value are both null. With a count of
// 1 it yields two attribute faults; with a count of 0 it serves as a non-null pointer that
// contradicts its count.
AttributeDefinition gNoAttributes[1] = {};
// Counts above the range limit still describe real arrays, as the host reads what it is given;
// every element is faulty, so one that is examined shows.
std::vector<AttributeDefinition> gManyAttributes(20000, {.name = "Hidden", .value = nullptr});
// Sound attributes, for a member's own attribute pair at and past its limit.
std::vector<AttributeDefinition> gSoundAttributes(1001, {.name = "Hidden", .value = ""});
// Rows need it only as a non-null enums pointer while the count stays 0.
zrk::EnumDefinition gOneEnum[1] = {};
// Only its address matters. It stands in for event instances, an editor and enumeration entries,
// and some rows claim 1000 or 1001 entries behind this single int. The checks may compare the
// pointer and the count but must not read through the pointer.
int gEventInstance = 0;

// Each row starts again from a sound record, so faults never add up across rows. In the expected
// texts a member whose declaration, name or type is missing is reported by its index, as in
// Widget.0. Later lines about the same member use its name, which prints as (null) when absent.
// The order of the strings in a row is part of the expectation.
const ClassCase kClassCases[] = {
    {"well formed", [](ClassUnderTest&) {}, {}},
    {"wrong version",
     [](ClassUnderTest& c) { c.record.version = 14; },
     {"Error: The class Widget has the wrong kCurrentREALControlVersion: 14 vs. 15"}},
    {"version shown as its low 32 bits, signed",
     [](ClassUnderTest& c) { c.record.version = 0xFFFFFFFE; },
     {"Error: The class Widget has the wrong kCurrentREALControlVersion: -2 vs. 15"}},
    {"no name", [](ClassUnderTest& c) { c.record.name = nullptr; }, {"Error: A class without name."}},
    {"no name shown as (null)",
     [](ClassUnderTest& c) {
         // A missing class name does not end the checks. Two more faults are planted so that later
         // messages, which print the class name, have to cope with null.
         c.record.name = nullptr;
         // The message shows the low 32 bits as a signed number: 0x100000005 loses its upper half
         // and prints as 5.
         c.record.forSystemUse = 0x100000005;
         c.methods[0].function = {};
     },
     {"Error: A class without name.", "Error: The class (null) has the wrong forSystemUse value: 5",
      "Error: The method (null).go has nil function."}},
    {"forSystemUse",
     [](ClassUnderTest& c) { c.record.forSystemUse = 0xFFFFFFFF; },
     {"Error: The class Widget has the wrong forSystemUse value: -1"}},

    // The pair rule, array by array in its order.
    {"properties missing",
     [](ClassUnderTest& c) {
         // The pair rule wants pointer and count to agree. For properties a null array gives just
         // that one line, while methods and constants add a second line from the walk over their
         // elements.
         c.record.properties = nullptr;
         c.record.propertyCount = 2;
     },
     {"Error: The class Widget has the wrong propertyCount value: 2"}},
    {"methods missing",
     [](ClassUnderTest& c) {
         // Two lines are due: one from the pair rule, then one from the walk, which meets the null
         // array at index 0.
         c.record.methods = nullptr;
         c.record.methodCount = 1;
     },
     {"Error: The class Widget has the wrong methodCount value: 1", "Error: method Widget.0 is NULL."}},
    {"events without count",
     [](ClassUnderTest& c) { c.record.eventCount = 0; },
     {"Error: The class Widget has the wrong eventCount value: 0"}},
    {"event instances missing",
     [](ClassUnderTest& c) { c.record.eventInstanceCount = 3; },
     {"Error: The class Widget has the wrong eventInstanceCount value: 3"}},
    {"event instances without count",
     [](ClassUnderTest& c) { c.record.eventInstances = &gEventInstance; },
     {"Error: The class Widget has the wrong eventInstanceCount value: 0"}},
    {"constants missing",
     [](ClassUnderTest& c) {
         c.record.constants = nullptr;
         c.record.constantCount = 1;
     },
     {"Error: The class Widget has the wrong constantCount value: 1", "Error: Constant Widget.0 is NULL."}},
    {"shared properties missing",
     [](ClassUnderTest& c) {
         c.record.sharedProperties = nullptr;
         c.record.sharedPropertyCount = 1;
     },
     {"Error: The class Widget has the wrong sharedPropertyCounttionCount value: 1"}},
    {"shared methods missing",
     [](ClassUnderTest& c) {
         c.record.sharedMethods = nullptr;
         // Although the count claims four elements, only index 0 is reported as NULL, so the walk
         // has to stop at the first one instead of repeating the line four times.
         c.record.sharedMethodCount = 4;
     },
     {"Error: The class Widget has the wrong sharedMethodCount value: 4", "Error: method Widget.0 is NULL."}},
    {"attributes missing",
     [](ClassUnderTest& c) {
         c.record.attributes = nullptr;
         c.record.attributeCount = 2;
     },
     {"Error: The class Widget has the wrong attributeCount value: 2"}},
    {"delegates missing",
     [](ClassUnderTest& c) {
         c.record.delegates = nullptr;
         c.record.delegateCount = 1;
     },
     {"Error: The class Widget has the wrong delegateCount value: 1"}},
    {"enums without count",
     [](ClassUnderTest& c) { c.record.enums = gOneEnum; },
     {"Error: The class Widget has the wrong enumCount value: 0"}},
    {"enums missing",
     [](ClassUnderTest& c) { c.record.enumCount = 0x1FFFFFFFF; },
     {"Error: The class Widget has the wrong enumCount value: -1"}},

    // Count limits: 1000 passes the pair rule, above it is reported and still examined; above
    // 10000 nothing is examined.
    {"1000 methods",
     [](ClassUnderTest& c) {
         // A single expected line means that only one of the 1000 methods is broken; the constant
         // rows, which print an index, show that it is the last one. The line therefore proves
         // that the walk reaches the end. Bind() follows because growing a vector can move its
         // elements, while the record holds a raw pointer and a count.
         Grow<MethodDefinition>(c.methods, 1000, [](MethodDefinition& m) { m.function = {}; });
         c.Bind();
     },
     {"Error: The method Widget.go has nil function."}},
    {"1001 methods",
     [](ClassUnderTest& c) {
         Grow<MethodDefinition>(c.methods, 1001, [](MethodDefinition& m) { m.function = {}; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong methodCount value: 1001",
      "Error: The method Widget.go has nil function."}},
    {"10000 methods",
     [](ClassUnderTest& c) {
         Grow<MethodDefinition>(c.methods, 10000, [](MethodDefinition& m) { m.function = {}; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong methodCount value: 10000",
      "Error: The method Widget.go has nil function."}},
    {"10001 methods",
     [](ClassUnderTest& c) {
         // One past the range limit the broken method must not show up. The pair rule still
         // reports the count, and the range line takes the place of the walk.
         Grow<MethodDefinition>(c.methods, 10001, [](MethodDefinition& m) { m.function = {}; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong methodCount value: 10001",
      "Error: method count out of range for Widget: 10001."}},
    // A member's own attribute pair, and a property's enumeration pair, have the limit 1000 too.
    {"1000 method attributes",
     [](ClassUnderTest& c) {
         c.methods[0].attributes = gSoundAttributes.data();
         c.methods[0].attributeCount = 1000;
     },
     {}},
    {"1001 method attributes",
     [](ClassUnderTest& c) {
         // All 1001 attributes exist and are sound, so the count line is the only output. It also
         // shows that a count over 1000 alone is enough, without any faulty element.
         c.methods[0].attributes = gSoundAttributes.data();
         c.methods[0].attributeCount = 1001;
     },
     {"Error: The method Widget.go has the wrong attributeCount value: 1001"}},
    {"1000 property attributes",
     [](ClassUnderTest& c) {
         c.properties[0].attributes = gSoundAttributes.data();
         c.properties[0].attributeCount = 1000;
     },
     {}},
    {"1001 property attributes",
     [](ClassUnderTest& c) {
         // Same limit as for methods, but properties word the message differently, so the texts
         // cannot be shared between the two.
         c.properties[0].attributes = gSoundAttributes.data();
         c.properties[0].attributeCount = 1001;
     },
     {"Error: The property Widget.Handle has attributes: 1001"}},
    {"1000 enumeration entries",
     [](ClassUnderTest& c) {
         c.properties[0].enumEntries = &gEventInstance;
         c.properties[0].enumCount = 1000;
     },
     {}},
    {"1001 enumeration entries",
     [](ClassUnderTest& c) {
         c.properties[0].enumEntries = &gEventInstance;
         c.properties[0].enumCount = 1001;
     },
     {"Error: The property Widget.Handle has wrong enumCount: 1001"}},
    {"4000 constants",
     [](ClassUnderTest& c) {
         // Constants have a higher pair limit than the other arrays: 4000 passes without a count
         // line and 4001 is reported. Index 3999 in the expected line is the last of 4000
         // elements. The range limit of 10000 is the same as elsewhere.
         Grow<ConstantDefinition>(c.constants, 4000, [](ConstantDefinition& k) { k.declaration = nullptr; });
         c.Bind();
     },
     {"Error: The constant Widget.3999 has nil declaration."}},
    {"4001 constants",
     [](ClassUnderTest& c) {
         Grow<ConstantDefinition>(c.constants, 4001, [](ConstantDefinition& k) { k.declaration = nullptr; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong constantCount value: 4001",
      "Error: The constant Widget.4000 has nil declaration."}},
    {"10001 constants",
     [](ClassUnderTest& c) {
         Grow<ConstantDefinition>(c.constants, 10001, [](ConstantDefinition& k) { k.declaration = nullptr; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong constantCount value: 10001",
      "Error: constant count out of range for Widget: 10001."}},
    {"10000 properties",
     [](ClassUnderTest& c) {
         // 10000 is still inside the range limit, so index 9999 is examined, yet it is above 1000,
         // so the count line appears as well. A missing type also keeps the accessor rules quiet,
         // which leaves one line for the element.
         Grow<PropertyDefinition>(c.properties, 10000, [](PropertyDefinition& p) { p.type = nullptr; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong propertyCount value: 10000",
      "Error: The property Widget.9999 has nil type."}},
    {"10001 properties",
     [](ClassUnderTest& c) {
         Grow<PropertyDefinition>(c.properties, 10001, [](PropertyDefinition& p) { p.type = nullptr; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong propertyCount value: 10001",
      "Error: property count out of range for Widget: 10001."}},
    {"10001 events",
     [](ClassUnderTest& c) {
         Grow<EventDefinition>(c.events, 10001, [](EventDefinition& e) { e.declaration = nullptr; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong eventCount value: 10001",
      "Error: event count out of range for Widget: 10001."}},
    {"10001 delegates",
     [](ClassUnderTest& c) {
         // Zero flags would give a warning if the delegate were examined, so its absence from the
         // expected lines shows that the walk was skipped.
         Grow<DelegateDefinition>(c.delegates, 10001, [](DelegateDefinition& d) { d.flags = 0; });
         c.Bind();
     },
     {"Error: The class Widget has the wrong delegateCount value: 10001",
      "Error: delegate count out of range for Widget: 10001."}},

    // Subclass and iOS warnings.
    {"subclass of a ZRK class with data",
     [](ClassUnderTest& c) {
         c.record.superName = "NSImageZRK";
         // The warning needs both a ZRK superclass and a data size other than zero; the next two
         // rows take away one condition each. The size is printed as its low 32 bits, so
         // 0x100000008 appears as 8.
         c.record.dataSize = 0x100000008;
     },
     {"Warning: The subclass Widget of NSImageZRK has data size: 8"}},
    {"subclass of a foreign class with data", [](ClassUnderTest& c) { c.record.superName = "Canvas"; }, {}},
    {"subclass of a ZRK class without data",
     [](ClassUnderTest& c) {
         c.record.superName = "NSImageZRK";
         c.record.dataSize = 0;
         // With no data area, the standard-accessor property would be reported as lying outside
         // it. Removing the property leaves the superclass rule as the only thing tested.
         c.properties.clear();
         c.Bind();
     },
     {}},
    {"iOS only on 2019.03",
     [](ClassUnderTest& c) { c.record.flags = 0x400; },
     {"Warning: iOS only class registered for old Xojo: Widget"},
     2019.03},
    {"iOS and console-safe on 2019.03", [](ClassUnderTest& c) { c.record.flags = 0x404; }, {}, 2019.03},
    {"iOS only on 2020.02", [](ClassUnderTest& c) { c.record.flags = 0x400; }, {}, 2020.02},

    // The class's own attributes: the owner text is empty.
    {"class attribute without name and value",
     [](ClassUnderTest& c) { c.attributes[0] = {}; },
     {"Error: .Widget has an attribute without name! Index: 0",
      "Error: .Widget has an attribute without value! Name: (null) Index: 0"}},
    {"class attribute without value",
     [](ClassUnderTest& c) {
         // The value is left null by the initialiser. The sound attribute at index 0 stays silent,
         // and the new one is reported as index 1, so the index counts all elements and not just
         // the faulty ones.
         c.attributes.push_back({.name = "Flavour"});
         c.Bind();
     },
     {"Error: .Widget has an attribute without value! Name: Flavour Index: 1"}},
    {"class attribute count out of range",
     [](ClassUnderTest& c) {
         // The array really holds 20000 faulty attributes, so any that were examined would add
         // lines of their own. Only the two count lines may appear.
         c.record.attributes = gManyAttributes.data();
         c.record.attributeCount = 10001;
     },
     {"Error: The class Widget has the wrong attributeCount value: 10001",
      "Error: attribute count out of range for .Widget: 10001."}},
    {"class attribute count at the range limit",
     [](ClassUnderTest& c) {
         c.attributes.resize(10000, c.attributes[0]);
         // The fault sits in the last of 10000 elements. Index 9999 in the expected line proves
         // that the walk covers the whole array when the count equals the range limit.
         c.attributes.back().value = nullptr;
         c.Bind();
     },
     {"Error: The class Widget has the wrong attributeCount value: 10000",
      "Error: .Widget has an attribute without value! Name: Hidden Index: 9999"}},

    // Methods, instance and shared.
    {"method without declaration",
     [](ClassUnderTest& c) { c.methods[0].declaration = nullptr; },
     {"Error: The method Widget.0 has nil declaration."}},
    {"method without anything",
     [](ClassUnderTest& c) { c.methods[0] = {}; },
     {"Error: The method Widget.0 has nil declaration.",
      "Error: The method Widget.(null) has nil function."}},
    {"method attributes missing",
     [](ClassUnderTest& c) { c.methods[0].attributeCount = 1; },
     {"Error: The method Widget.go has the wrong attributeCount value: 1"}},
    {"method attribute faults",
     [](ClassUnderTest& c) {
         c.methods[0].attributes = gNoAttributes;
         c.methods[0].attributeCount = 1;
     },
     {"Error: Widget.go has an attribute without name! Index: 0",
      "Error: Widget.go has an attribute without value! Name: (null) Index: 0"}},
    {"method attribute count out of range",
     [](ClassUnderTest& c) {
         c.methods[0].attributes = gManyAttributes.data();
         c.methods[0].attributeCount = 20000;
     },
     {"Error: The method Widget.go has the wrong attributeCount value: 20000",
      "Error: attribute count out of range for Widget.go: 20000."}},
    {"shared method without function",
     [](ClassUnderTest& c) { c.sharedMethods[0].function = {}; },
     {"Error: The method Widget.make as Widget has nil function."}},

    // Properties, instance and shared.
    {"property without name and getter",
     [](ClassUnderTest& c) {
         // The two faults show both ways of naming a property: the missing name is reported by
         // index as Widget.0, and the missing getter by name as Widget.(null).
         c.properties[0].name = nullptr;
         c.properties[0].getter = {};
     },
     {"Error: The property Widget.0 has nil name.", "Error: The property Widget.(null) has nil getter."}},
    {"property without type skips the accessor rules",
     [](ClassUnderTest& c) {
         c.properties[0].type = nullptr;
         // Offset 6 would normally give alignment lines. None is expected, because without a type
         // the accessor rules are not applied.
         c.properties[0].offset = 6;
     },
     {"Error: The property Widget.0 has nil type."}},
    {"Double through the standard accessor",
     [](ClassUnderTest& c) {
         c.properties[0].type = "Double";
         // The offset is unaligned on purpose. For a Double the lines about custom accessors come
         // instead of the alignment lines, one for the getter and one for the setter.
         c.properties[0].offset = 6;
     },
     {"Error: The property Widget.Handle needs custom getter.",
      "Error: The property Widget.Handle needs custom setter."}},
    {"double read through the standard accessor, written by an entry point",
     [](ClassUnderTest& c) {
         // The odd spelling shows that the type is matched without regard to case. Only the getter
         // is reported, since the setter is now an entry point.
         c.properties[0].type = "dOUBLE";
         c.properties[0].setter = NoopEntry;
     },
     {"Error: The property Widget.Handle needs custom getter."}},
    {"double with its own getter",
     [](ClassUnderTest& c) {
         c.properties[0].type = "Double";
         // The setter is still the standard accessor, yet nothing is reported: these rules look at
         // the setter only when the getter is the standard one. The row with offset 6 and an entry
         // point as getter relies on the same condition.
         c.properties[0].getter = NoopEntry;
     },
     {}},
    {"type merely starting with double", [](ClassUnderTest& c) { c.properties[0].type = "doubles"; }, {}},
    {"unaligned offset, both accessors standard",
     [](ClassUnderTest& c) { c.properties[0].offset = 6; },
     {"Error: The property Widget.Handle has unaligned offset 6.",
      "Error: The property Widget.Handle has unaligned offset 6."}},
    {"unaligned offset, setter an entry point",
     [](ClassUnderTest& c) {
         // Offset 2 gives one line where the row above gives two, because each standard accessor
         // is reported separately and the setter is empty here. Offsets 4 and 8 in later rows
         // bring no alignment line.
         c.properties[0].offset = 2;
         c.properties[0].setter = {};
     },
     {"Error: The property Widget.Handle has unaligned offset 2."}},
    {"unaligned offset with an entry point as getter",
     [](ClassUnderTest& c) {
         c.properties[0].offset = 6;
         c.properties[0].getter = NoopEntry;
     },
     {}},
    {"editor",
     [](ClassUnderTest& c) { c.properties[0].editor = &gEventInstance; },
     {"Error: The property Widget.Handle has editor."}},
    {"enumeration entries missing",
     [](ClassUnderTest& c) { c.properties[0].enumCount = 3; },
     {"Error: The property Widget.Handle has wrong enumCount: 3"}},
    {"property attributes without count",
     [](ClassUnderTest& c) { c.properties[0].attributes = gNoAttributes; },
     {"Error: The property Widget.Handle has attributes: 0"}},
    {"property attributes missing",
     [](ClassUnderTest& c) { c.properties[0].attributeCount = 1; },
     {"Error: The property Widget.Handle has attributes: 1"}},
    {"property attribute faults",
     [](ClassUnderTest& c) {
         c.properties[0].attributes = gNoAttributes;
         c.properties[0].attributeCount = 1;
     },
     {"Error: Widget.Handle has an attribute without name! Index: 0",
      "Error: Widget.Handle has an attribute without value! Name: (null) Index: 0"}},
    {"shared property without getter",
     [](ClassUnderTest& c) { c.sharedProperties[0].getter = {}; },
     {"Error: The property Widget.Count has nil getter."}},

    // Constants, events, delegates.
    {"constant faults",
     [](ClassUnderTest& c) {
         c.constants[0].declaration = nullptr;
         c.constants[0].attributeCount = 2;
     },
     {"Error: The constant Widget.0 has nil declaration.",
      "Error: The constant Widget.(null) has the wrong attributeCount value: 2"}},
    {"event faults",
     [](ClassUnderTest& c) {
         // The added event has index 1, so the sound event at index 0 must stay silent. Its
         // attribute pointer is set without a count, which breaks the pair rule from the other
         // side and prints 0.
         c.events.push_back({.attributes = gNoAttributes});
         c.Bind();
     },
     {"Error: The event Widget.1 has nil declaration.",
      "Error: The event Widget.(null) has the wrong attributeCount value: 0"}},
    {"delegate faults",
     [](ClassUnderTest& c) {
         // Zero flags are only a warning, and the attribute pair of the same delegate is still
         // checked afterwards.
         c.delegates[0].flags = 0;
         c.delegates[0].attributeCount = 1;
     },
     {"Warning: The delegate Widget.Callback(x as Integer) has 0 for flags.",
      "Error: The delegate Widget.Callback(x as Integer) has the wrong attributeCount value: 1"}},
    {"delegate without declaration",
     [](ClassUnderTest& c) { c.delegates[0].declaration = nullptr; },
     {"Error: The delegate Widget.0 has nil declaration."}},

    // Console safety in a console-unsafe class; "Debugging" is console-safe on purpose.
    {"console-safe members of a desktop class",
     [](ClassUnderTest& c) {
         // All four values contain the console-safe bit 0x4; 0x24 and 0x6 add other bits that must
         // not hide it. The lines come grouped by kind: methods, shared methods, properties,
         // shared properties.
         c.methods[0].flags = 0x4;
         c.sharedMethods[0].flags = 0x24;
         c.properties[0].flags = 0x6;
         c.sharedProperties[0].flags = 0x4;
     },
     {std::string(kMethodSafe) + "go",
      "ZRK Debug: Console-safe shared method in console-unsafe class:  Widget, make as Widget",
      "ZRK Debug: Console-safe property in console-unsafe class:  Widget, Handle",
      "ZRK Debug: Console-safe shared property in console-unsafe class:  Widget, Count"}},
    {"members that hold a target bit besides console-safe",
     [](ClassUnderTest& c) {
         // 0x204 is 0x200 plus 0x4, and 0x40C is 0x400 plus 0x8 plus 0x4. A member that also holds
         // another target bit is not reported, so testing for 0x4 alone would be too broad.
         c.methods[0].flags = 0x204;
         c.properties[0].flags = 0x40C;
     },
     {}},
    {"Debugging exempt, an unnamed shared property not",
     [](ClassUnderTest& c) {
         // The exemption compares the name exactly: Debugging is silent, while the lower-case
         // spelling is reported, unlike type names, whose case is ignored. The unnamed property
         // between them makes sure a null name gets through the comparison. Entry points as
         // getters keep the field rules out of the way.
         c.sharedProperties[0] = {.name = "Debugging", .type = "Boolean", .flags = 0x26, .getter = NoopEntry};
         c.sharedProperties.push_back({.type = "Boolean", .flags = 0x26, .getter = NoopEntry});
         c.sharedProperties.push_back(
             {.name = "debugging", .type = "Boolean", .flags = 0x26, .getter = NoopEntry});
         c.Bind();
     },
     {"Error: The property Widget.1 has nil name.",
      "ZRK Debug: Console-safe shared property in console-unsafe class:  Widget, (null)",
      "ZRK Debug: Console-safe shared property in console-unsafe class:  Widget, debugging"}},
    {"an instance property named Debugging is not exempt",
     [](ClassUnderTest& c) {
         c.properties[0] = {.name = "Debugging", .type = "Boolean", .flags = 0x26, .getter = NoopEntry};
     },
     {"ZRK Debug: Console-safe property in console-unsafe class:  Widget, Debugging"}},
    {"console-safe class is not examined",
     [](ClassUnderTest& c) {
         c.record.flags = 0x4;
         c.methods[0].flags = 0x4;
     },
     {}},
    {"class without flags is not examined",
     [](ClassUnderTest& c) {
         c.record.flags = 0;
         c.methods[0].flags = 0x4;
     },
     {}},
    {"console-safe method without declaration",
     [](ClassUnderTest& c) {
         // 0x8 alone is enough for the class to count as console-unsafe, whereas the row above
         // shows that zero flags are not. The console-safety line follows the definition error and
         // prints the missing declaration as (null).
         c.record.flags = 0x8;
         c.methods[0].declaration = nullptr;
         c.methods[0].flags = 0x4;
     },
     {"Error: The method Widget.0 has nil declaration.", std::string(kMethodSafe) + "(null)"}},

    // Fields read by the host's standard accessor must lie inside the data area.
    {"field at the end of the data area",
     [](ClassUnderTest& c) {
         // The field at offset 4 just fits into 8 bytes; the next row moves it to offset 8, where
         // the data area has already ended.
         c.record.dataSize = 8;
         c.properties[0].offset = 4;
     },
     {}},
    {"field past the end of the data area",
     [](ClassUnderTest& c) {
         c.record.dataSize = 8;
         c.properties[0].offset = 8;
     },
     {"Error: Offset for variable too big: Widget.Handle 8 8"}},
    {"only one accessor standard",
     [](ClassUnderTest& c) {
         c.record.dataSize = 0;
         // The setter remains standard, and that alone makes a field necessary. This differs from
         // the alignment rule, which is skipped as soon as the getter is an entry point.
         c.properties[0].getter = NoopEntry;
     },
     {"Error: Offset for variable too big: Widget.Handle 0 0"}},
    {"entry points need no field",
     [](ClassUnderTest& c) {
         c.record.dataSize = 0;
         c.properties[0].getter = NoopEntry;
         c.properties[0].setter = {};
     },
     {}},
    {"a property past the count needs no field",
     [](ClassUnderTest& c) {
         c.properties.push_back(c.properties[0]);
         c.properties[1].offset = 64;
         c.Bind();
         // Set after Bind(), which would otherwise put the count back to the vector's two
         // elements. The second property, at offset 64, lies far outside the data area and would
         // be reported if the check went past the count.
         c.record.propertyCount = 1;
     },
     {}},
    {"shared properties need no field",
     [](ClassUnderTest& c) {
         c.sharedProperties[0].getter = kStandardAccessor;
         // Offset 64 would be too big for an instance property of this class. Shared properties
         // are left out of the check, even with the standard accessor.
         c.sharedProperties[0].offset = 64;
     },
     {}},
};

TEST(RegisterClassTest, EachFaultGivesItsLinesAndTheRecordIsRegisteredAllTheSame) {
    for (const ClassCase& c : kClassCases) {
        SCOPED_TRACE(c.label);
        ClassUnderTest widget;
        c.breakIt(widget);
        // The host is created after the record is broken and before it is registered, because it
        // supplies the version the checks depend on. Being declared after widget, it is also
        // destroyed first, while the record it was given still exists.
        InProcessHost host({.hostVersion = c.hostVersion});
        ASSERT_FALSE(zrk::gDebugMode);  // definition diagnostics are never gated

        zrk::RegisterClass(&widget.record);

        EXPECT_EQ(host->debugLines(), c.lines);
        // ASSERT rather than EXPECT, because the next line indexes the first registration and must
        // not run on an empty list.
        ASSERT_EQ(host->registrations().size(), 1u);
        EXPECT_EQ(host->registrations()[0].record, &widget.record);
        // Holds for the rows with a wrong version too: the mismatch is reported first, and then
        // the field is overwritten.
        EXPECT_EQ(widget.record.version, static_cast<uint32_t>(zrk::gPluginSdkVersion));
        EXPECT_EQ(widget.record.dataSize % 16, 0u);
        EXPECT_EQ(ChangedAfterRegistration(host.host()), Lines{});
    }
}

TEST(RegisterClassTest, NothingIsRegisteredWithoutARecordOrAPartName) {
    {
        InProcessHost host;
        zrk::RegisterClass(nullptr);
        EXPECT_EQ(host->debugLines(), Lines{"Error: A class registered is nil."});
        EXPECT_TRUE(host->registrations().empty());
    }
    // The cast is needed because a braced list in a range-based for must have one element type,
    // and a bare nullptr would not match const char*.
    for (const char* name : {"Widget", static_cast<const char*>(nullptr)}) {
        ClassUnderTest widget;
        widget.record.name = name;
        // The wrong version is a probe. Only the part name line is expected, so registration has
        // to stop before the version is checked or stamped.
        widget.record.version = 14;
        InProcessHost host({}, {.partName = nullptr});
        zrk::RegisterClass(&widget.record);
        EXPECT_EQ(host->debugLines(),
                  Lines{std::string("Error: gpartname is nil!? ") + (name ? name : "(null)")});
        EXPECT_TRUE(host->registrations().empty());
        EXPECT_EQ(widget.record.version, 14u);  // untouched
        EXPECT_EQ(widget.record.dataSize, 16u);
    }
}

TEST(RegisterClassTest, DataSizeIsRoundedUpToSixteenAndTheSdkVersionStamped) {
    const struct {
        // Sizes go up to the next multiple of 16, and exact multiples stay: 1 and 15 become 16, 17
        // becomes 32, while 0, 16 and 32 do not change.
        uint64_t before, after;
    } cases[] = {{0, 0}, {1, 16}, {8, 16}, {15, 16}, {16, 16}, {17, 32}, {32, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        ClassUnderTest widget;
        widget.record.dataSize = c.before;
        widget.properties.clear();  // no field to place
        widget.Bind();
        // An older host, so that the stamped version is visibly derived from it: 10 here, while
        // the version message in the table names 15. No line is expected, so the different stamp
        // must not be reported as a mismatch.
        InProcessHost host({.hostVersion = 2012.5});
        zrk::RegisterClass(&widget.record);
        EXPECT_EQ(widget.record.dataSize, c.after);
        EXPECT_EQ(widget.record.version, 10u);
        EXPECT_EQ(host->debugLines(), Lines{});
    }
}

// The offset check sees the data size as written, before it is rounded.
TEST(RegisterClassTest, FieldsAreCheckedAgainstTheDataSizeAsWritten) {
    ClassUnderTest widget;
    // 9 is chosen because rounding gives 16, where a field at offset 8 would fit. The expected
    // line can therefore only come from the unrounded size. Offset 8 is below 9 and still fails,
    // so the whole field has to fit and not just its first byte. The message prints the offset
    // before the size.
    widget.record.dataSize = 9;
    widget.properties[0].offset = 8;
    InProcessHost host;
    zrk::RegisterClass(&widget.record);
    EXPECT_EQ(host->debugLines(), Lines{"Error: Offset for variable too big: Widget.Handle 8 9"});
    EXPECT_EQ(widget.record.dataSize, 16u);
}

TEST(RegisterClassTest, FlagsAreNormalisedAfterTheChecks) {
    ClassUnderTest widget;
    widget.record.flags = 0x40200;
    widget.methods[0].flags = 0x308;
    widget.sharedMethods[0].flags = 0x40200;
    widget.properties[0].flags = 0x318;
    widget.sharedProperties[0].flags = 0x30C;
    widget.delegates[0].flags = 0x308;  // delegates keep their flags
    // This version makes both flag rules visible at once: it is below 2020.02, so the target fold
    // applies, and above 2010.029, so the deferred bit turns into 0x4.
    InProcessHost host({.hostVersion = 2019.02});
    zrk::RegisterClass(&widget.record);
    // The checks saw the flags as written: none of them is console-safe yet, all but one are after.
    EXPECT_EQ(host->debugLines(), Lines{});
    // 0x40200 loses 0x40000 and gains 0x4, which gives 0x204.
    EXPECT_EQ(widget.record.flags, 0x204u);
    EXPECT_EQ(widget.methods[0].flags, 0x4u);
    EXPECT_EQ(widget.sharedMethods[0].flags, 0x204u);
    // Only the 0x308 part of 0x318 folds to 0x4; the remaining 0x10 is kept, which gives 0x14.
    EXPECT_EQ(widget.properties[0].flags, 0x14u);
    EXPECT_EQ(widget.sharedProperties[0].flags, 0x4u);
    EXPECT_EQ(widget.delegates[0].flags, 0x308u);
}

}  // namespace

// Definition diagnostics are not gated: debug mode neither adds nor removes a line.
TEST(RegisterClassTest, DebugModeChangesNoDiagnostic) {
    // Indexed by the debug flag itself: false fills element 0 and true element 1.
    Lines seen[2];
    for (bool debug : {false, true}) {
        ClassUnderTest widget;
        // The three faults come from different stages of the checks (version, property offset,
        // console safety), so a debug condition around any of these would show up as a difference.
        widget.record.version = 14;
        widget.methods[0].flags = 0x4;
        widget.properties[0].offset = 6;
        InProcessHost host({.debug = debug});
        ASSERT_EQ(zrk::gDebugMode, debug);
        zrk::RegisterClass(&widget.record);
        seen[debug] = host->debugLines();
    }
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments. Comparing the first run with literal text matters as well,
    // since two empty results would also be equal to each other.
    EXPECT_EQ(seen[0], (Lines{"Error: The class Widget has the wrong kCurrentREALControlVersion: 14 vs. 15",
                              "Error: The property Widget.Handle has unaligned offset 6.",
                              "Error: The property Widget.Handle has unaligned offset 6.",
                              std::string(kMethodSafe) + "go"}));
    EXPECT_EQ(seen[1], seen[0]);
}
