// The order of every line: a class, an extension, a module and each kind of member, each with
// every fault its checks can report at once, and the whole sequence of lines they give. A record
// broken one way at a time pins each message but not where it stands among the others; here a
// check moved, or two array rules swapped, moves a line.
//
// Counts differ from array to array, so that a rule reading another array's count shows too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classes/debugging_property.h"
#include "host/globals.h"
#include "registration/class_extension.h"
#include "registration/register_class.h"
#include "registration/register_module.h"
#include "tests/registration/class_under_test.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::AttributeDefinition;
using zrk::ConstantDefinition;
using zrk::DelegateDefinition;
using zrk::EnumDefinition;
using zrk::EventDefinition;
using zrk::kStandardAccessor;
using zrk::MethodDefinition;
using zrk::PropertyDefinition;
using zrk::testing::ChangedAfterRegistration;
using zrk::testing::ClassUnderTest;
using zrk::testing::Grow;
using zrk::testing::InProcessHost;
using zrk::testing::ModuleUnderTest;
using zrkhost::model::RegistrationKind;
using Lines = std::vector<std::string>;

// Something to point at where only the pointer matters (an editor, event instances, structures,
// enumeration entries).
int gToken = 0;
// One real entry, because the enums field needs an EnumDefinition pointer and gToken is an int.
// The case that uses it leaves the enum count at zero, so the fault is an array present without a
// count, not anything in the entry.
EnumDefinition gOneEnum[1] = {};

// A member's attributes: more than the pair rule allows, all examined, the last one broken.
std::vector<AttributeDefinition> OverLimitAttributes() {
    // Both fields are set in each copy, so none of the first thousand entries draws a line of its
    // own and the expected lists stay short even though the whole array is walked.
    std::vector<AttributeDefinition> attributes(1001, {.name = "Hidden", .value = ""});
    // Resetting the entry nulls name and value together, so it gives two lines, first for the name
    // and then for the value. With 1001 entries the last index is 1001 - 1 = 1000, the number seen
    // in the member cases; a check that stopped at the limit instead of the real count would never
    // reach it.
    attributes.back() = {};
    return attributes;
}

// A class and an extension are both ClassDefinitions: the Widget record serves for either, so the
// extension carries every array a class may.
struct Records {
    // Its vectors own the storage that the record's array pointers refer to. After a vector has
    // grown, its elements may have moved, so Bind has to run again before the record is
    // registered.
    ClassUnderTest widget;
    ModuleUnderTest tools;
    // Kept here and not in the lambdas, because a faulty member stores only the data() pointer.
    // The vector must still be alive when the record is registered and when it is compared
    // afterwards, which is long after breakIt has returned.
    std::vector<AttributeDefinition> attributes = OverLimitAttributes();
};

// Selects the registration call in the test and with it the record that is used: kClass and
// kExtension both register the widget, kModule registers the tools record.
enum class Registered { kClass, kExtension, kModule };

// One row of the table: how to damage a fresh set of records, how to register the result, and the
// exact lines that must follow. Rows share no state, so a row can be added or moved without
// touching the others.
struct EveryFaultCase {
    const char* label;
    Registered as;
    // The version the in-process host reports. It belongs to the expectation, since some lines and
    // some registration paths depend on it; changing it can add or remove lines.
    double hostVersion;
    // A plain function pointer, so the lambdas in the table cannot capture. They reach everything
    // through the Records argument or through globals such as gToken.
    void (*breakIt)(Records&);
    // The full output in order. It is compared as a whole, so an extra, missing, repeated or
    // swapped line fails the case.
    Lines lines;
};

// The first five rows break a whole class, extension or module; the rest break one member, or one
// class attribute, of an otherwise untouched Widget. The lambdas run inside the test, once per
// row, not when the table is built. When a check is added, its line has to be placed in each row
// whose record breaks it.
const EveryFaultCase kEveryFault[] = {
    // Before 2020.02, so that an iOS-only class is warned about.
    {"class",
     Registered::kClass,
     2019.03,
     [](Records& r) {
         // The array sizes end in 1 to 9 in the order their lines are reported, from 1001
         // properties to 1009 enums, with constants (4001) standing outside the series. A line
         // that shows a neighbour's number therefore points straight at the count that was mixed
         // up.
         ClassUnderTest& c = r.widget;
         // The faulty property is written out in full with a name, so its lines read Frame and not
         // an index. Both accessors are the standard one and the offset is 64, which sets up the
         // last line of the list, where the offset is held against the data size.
         Grow<PropertyDefinition>(c.properties, 1001, [](PropertyDefinition& p) {
             p = {.name = "Frame",
                  .type = "Integer",
                  .flags = 0x4,
                  .getter = kStandardAccessor,
                  .setter = kStandardAccessor,
                  .offset = 64,
                  .editor = &gToken};
         });
         // Only the function and flags change. The declaration stays, which is why the lines can
         // still call the method go. The members given flags 0x4 in this row are the ones named in
         // the Console-safe lines near the end.
         Grow<MethodDefinition>(c.methods, 1002, [](MethodDefinition& m) {
             m.function = {};
             m.flags = 0x4;
         });
         Grow<EventDefinition>(c.events, 1003, [](EventDefinition& e) { e.declaration = nullptr; });
         // The faulty entry is the last of 4001, so its line names index 4000. With the
         // declaration gone there is no name to print, and the index takes its place; the event
         // above is reported the same way as 1002.
         Grow<ConstantDefinition>(c.constants, 4001, [](ConstantDefinition& k) { k.declaration = nullptr; });
         Grow<PropertyDefinition>(c.sharedProperties, 1005, [](PropertyDefinition& p) {
             p.getter = {};
             p.flags = 0x4;
         });
         Grow<MethodDefinition>(c.sharedMethods, 1006, [](MethodDefinition& m) {
             m.function = {};
             m.flags = 0x4;
         });
         // The class's own attributes, not a member's. The emptied entry is the last of 1007, so
         // both of its lines give index 1006, and they come before the line of any member.
         Grow<AttributeDefinition>(c.attributes, 1007, [](AttributeDefinition& a) { a = {}; });
         // Here the delegate's warning stands between the event and the shared method. In the
         // extension row it comes after the shared members, so the two lists cannot be copied from
         // one another.
         Grow<DelegateDefinition>(c.delegates, 1008, [](DelegateDefinition& d) { d.flags = 0; });
         // The arrays above have grown, so the record must be pointed at them again. The direct
         // assignments to the record follow this call so that nothing Bind writes can undo them.
         c.Bind();
         c.record.version = 14;
         // Every later line that names the class has to print (null) for it. The version line
         // still comes first and prints (null) too, because the version is checked ahead of the
         // name.
         c.record.name = nullptr;
         c.record.forSystemUse = 7;
         c.record.eventInstanceCount = 1004;
         c.record.enumCount = 1009;
         c.record.superName = "NSImageZRK";
         // One value serves two lines: a subclass of NSImageZRK with a data size of 8 is warned
         // about, and Frame's offset of 64 lies beyond those 8 bytes, giving the closing "64 8".
         c.record.dataSize = 8;
         c.record.flags = 0x400;
     },
     {"Error: The class (null) has the wrong kCurrentREALControlVersion: 14 vs. 15",
      "Error: A class without name.",
      "Error: The class (null) has the wrong forSystemUse value: 7",
      "Error: The class (null) has the wrong propertyCount value: 1001",
      "Error: The class (null) has the wrong methodCount value: 1002",
      "Error: The class (null) has the wrong eventCount value: 1003",
      "Error: The class (null) has the wrong eventInstanceCount value: 1004",
      "Error: The class (null) has the wrong constantCount value: 4001",
      "Error: The class (null) has the wrong sharedPropertyCounttionCount value: 1005",
      "Error: The class (null) has the wrong sharedMethodCount value: 1006",
      "Error: The class (null) has the wrong attributeCount value: 1007",
      "Error: The class (null) has the wrong delegateCount value: 1008",
      "Error: The class (null) has the wrong enumCount value: 1009",
      "Warning: The subclass (null) of NSImageZRK has data size: 8",
      "Warning: iOS only class registered for old Xojo: (null)",
      "Error: .(null) has an attribute without name! Index: 1006",
      "Error: .(null) has an attribute without value! Name: (null) Index: 1006",
      "Error: The method (null).go has nil function.",
      "Error: The property (null).Frame has editor.",
      "Error: The constant (null).4000 has nil declaration.",
      "Error: The event (null).1002 has nil declaration.",
      "Warning: The delegate (null).Callback(x as Integer) has 0 for flags.",
      "Error: The method (null).make as Widget has nil function.",
      "Error: The property (null).Count has nil getter.",
      "ZRK Debug: Console-safe method in console-unsafe class:  (null), go",
      "ZRK Debug: Console-safe shared method in console-unsafe class:  (null), make as Widget",
      "ZRK Debug: Console-safe property in console-unsafe class:  (null), Frame",
      "ZRK Debug: Console-safe shared property in console-unsafe class:  (null), Count",
      "Error: Offset for variable too big: (null).Frame 64 8"}},

    // On a host that takes the record itself, so the lines are the extension's alone. A missing
    // name would hide the capital-letter check: the second extension has none.
    {"extension",
     Registered::kExtension,
     2012.5,
     [](Records& r) {
         // Properties and methods go over a limit, as in the class row. The other arrays are
         // small, because for an extension their mere presence is the fault: 3 events or 2
         // constants are enough for an error.
         ClassUnderTest& c = r.widget;
         Grow<PropertyDefinition>(c.properties, 1001, [](PropertyDefinition& p) {
             p = {.name = "Frame",
                  .type = "Integer",
                  .flags = 0x4,
                  .getter = kStandardAccessor,
                  .setter = kStandardAccessor,
                  .offset = 64,
                  .editor = &gToken};
         });
         Grow<MethodDefinition>(c.methods, 1002, [](MethodDefinition& m) {
             m.function = {};
             m.flags = 0x4;
         });
         // Three events produce three separate lines: the error for having events, the error for
         // the entry at index 2 without a declaration, and a later warning that repeats the count.
         // Constants and both kinds of shared member are reported in the same three places.
         Grow<EventDefinition>(c.events, 3, [](EventDefinition& e) { e.declaration = nullptr; });
         Grow<ConstantDefinition>(c.constants, 2, [](ConstantDefinition& k) { k.declaration = nullptr; });
         Grow<PropertyDefinition>(c.sharedProperties, 4, [](PropertyDefinition& p) {
             p.getter = {};
             p.flags = 0x4;
         });
         Grow<MethodDefinition>(c.sharedMethods, 5, [](MethodDefinition& m) {
             m.function = {};
             m.flags = 0x4;
         });
         // The delegate warning follows the shared method and shared property here, and the count
         // warnings begin only after it.
         Grow<DelegateDefinition>(c.delegates, 6, [](DelegateDefinition& d) { d.flags = 0; });
         c.Bind();
         c.record.version = 14;
         // Present but in lower case, so that the capital-letter line appears. It stands after the
         // count warnings and before the Console-safe lines, far from the other checks on the
         // record's own fields.
         c.record.name = "window";
         c.record.superName = "Canvas";
         c.record.dataSize = 8;
         c.record.forSystemUse = 3;
         c.record.eventInstanceCount = 8;
         // A count of 9 without an array is reported once, as a wrong attribute count, and no line
         // for a single attribute follows. Leaving the pointer in place would instead claim 9
         // entries for an array that holds fewer.
         c.record.attributes = nullptr;
         c.record.attributeCount = 9;
         c.record.enumCount = 7;
     },
     {"Error: The class extension window has the wrong kCurrentREALControlVersion: 14 vs. 15",
      "Error: A class extension can't have super name: Canvas",
      "Error: The class extension window has the dataSize value: 8",
      "Error: The class extension window has the wrong forSystemUse value: 3",
      "Error: The class extension window has the wrong propertyCount value: 1001",
      "Error: The class extension window has the wrong methodCount value: 1002",
      "Error: The class extension window has events: 3",
      "Error: The class extension window has event instances: 8",
      "Error: The class extension window has constants: 2",
      "Error: The class extension window has shared Properties: 4",
      "Error: The class extension window has shared Methods: 5",
      "Error: The class extension window has wrong attributes: 9",
      "Error: The class extension window has delegates 6",
      "Error: The class extension window has enums: 7",
      "Error: The method window.go has nil function.",
      "Error: The property window.Frame has editor.",
      "Error: The constant window.1 has nil declaration.",
      "Error: The event window.2 has nil declaration.",
      "Error: The method window.make as Widget has nil function.",
      "Error: The property window.Count has nil getter.",
      "Warning: The delegate window.Callback(x as Integer) has 0 for flags.",
      "Warning: The class extension window has the propertyCount value: 1001",
      "Warning: The class extension window has the constantCount value: 2",
      "Warning: The class extension window has the eventCount value: 3",
      "Warning: The class extension window has the sharedProperties value: 4",
      "Warning: The class extension window has the sharedMethods value: 5",
      "Error: The class extension name window does not start with capital letter.",
      "ZRK Debug: Console-safe method in console-unsafe class:  window, go",
      "ZRK Debug: Console-safe shared method in console-unsafe class:  window, make as Widget",
      "ZRK Debug: Console-safe property in console-unsafe class:  window, Frame",
      "ZRK Debug: Console-safe shared property in console-unsafe class:  window, Count",
      "Error: Offset for variable too big: window.Frame 64 8"}},
    // Every array present without a count: each array rule fails, and the warnings, which look at
    // the counts alone, stay silent.
    {"extension with every array but no counts",
     Registered::kExtension,
     2012.5,
     [](Records& r) {
         // The record is edited directly and Bind is not called, since that would tie the counts
         // to the vectors again. The pointers stay as they were and only the counts drop to zero.
         ClassUnderTest& c = r.widget;
         c.record.name = nullptr;
         // Zero keeps the data size line out of this list; Widget's usual 16 would add it.
         c.record.dataSize = 0;
         c.record.propertyCount = 0;
         c.record.methodCount = 0;
         c.record.eventCount = 0;
         // Event instances and enums get a pointer here so that their rules, too, meet an array
         // with a count of zero. Together with the missing name, the ten array rules make eleven
         // lines.
         c.record.eventInstances = &gToken;
         c.record.constantCount = 0;
         c.record.sharedPropertyCount = 0;
         c.record.sharedMethodCount = 0;
         c.record.attributeCount = 0;
         c.record.delegateCount = 0;
         c.record.enums = gOneEnum;
     },
     {"Error: A class extension without name.",
      "Error: The class extension (null) has the wrong propertyCount value: 0",
      "Error: The class extension (null) has the wrong methodCount value: 0",
      "Error: The class extension (null) has events: 0",
      "Error: The class extension (null) has event instances: 0",
      "Error: The class extension (null) has constants: 0",
      "Error: The class extension (null) has shared Properties: 0",
      "Error: The class extension (null) has shared Methods: 0",
      "Error: The class extension (null) has wrong attributes: 0",
      "Error: The class extension (null) has delegates 0", "Error: The class extension (null) has enums: 0"}},

    // A module's members are examined where their arrays are present; the second module has
    // them missing, which its group default reports too.
    {"module",
     Registered::kModule,
     2023.03,
     [](Records& r) {
         // The counts rise from 1001 for properties to 1006 for delegates in the order the
         // module's lines report them. That order differs from the class's: structures and enums
         // come before attributes and delegates.
         ModuleUnderTest& m = r.tools;
         Grow<PropertyDefinition>(m.properties, 1001, [](PropertyDefinition& p) {
             p.getter = {};
             p.flags = 0x4;
         });
         Grow<MethodDefinition>(m.methods, 1002, [](MethodDefinition& method) {
             method.function = {};
             method.flags = 0x4;
         });
         // The entries are left alone; only the number of enums is wrong, so the row expects the
         // count line and nothing about a single enum.
         Grow<EnumDefinition>(m.enums, 1004, [](EnumDefinition&) {});
         Grow<DelegateDefinition>(m.delegates, 1006, [](DelegateDefinition& d) { d.flags = 0; });
         // Changed in place without growing the array, so the constant is reported as index 0 and
         // there is no line about the number of constants.
         m.constants[0].declaration = nullptr;
         m.Bind();
         m.record.version = 14;
         m.record.name = nullptr;
         m.record.flags = 0x200;
         m.record.structureCount = 1003;
         // As in the extension row, the array is taken away so that 1005 is judged as a count
         // alone and no entry is read.
         m.record.attributes = nullptr;
         m.record.attributeCount = 1005;
     },
     {"Error: The module (null) has the wrong kCurrentREALControlVersion: 14 vs. 15",
      "Error: A module without name.", "Error: The module (null) has the wrong propertyCount value: 1001",
      "Error: The module (null) has the wrong methodCount value: 1002",
      "Error: The module (null) has the wrong structureCount value: 1003",
      "Error: The module (null) has the wrong enumCount value: 1004",
      "Error: The module (null) has the wrong attributeCount value: 1005",
      "Error: The module (null) has the wrong delegateCount value: 1006",
      "Error: The method (null).go has nil function.", "Error: The property (null).Level has nil getter.",
      "Error: The constant (null).0 has nil declaration.",
      "Warning: The delegate (null).Callback(x as Integer) has 0 for flags.",
      "ZRK Debug: Console-safe method in console-unsafe module:  (null), go",
      "ZRK Debug: Console-safe property in console-unsafe module:  (null), Level"}},
    {"module with its member arrays missing",
     Registered::kModule,
     2023.03,
     [](Records& r) {
         // The counts from 2 to 6 are all small, so what fails is the missing array and not a
         // limit. Methods and constants are each reported once, at index 0, although their counts
         // are 2 and 5: the walk ends at the first missing entry. Structures and attributes are
         // the reverse, an array with a count of zero.
         ModuleUnderTest& m = r.tools;
         m.record.methods = nullptr;
         m.record.methodCount = 2;
         m.record.properties = nullptr;
         m.record.propertyCount = 3;
         m.record.enums = nullptr;
         m.record.enumCount = 4;
         m.record.constants = nullptr;
         m.record.constantCount = 5;
         m.record.delegates = nullptr;
         m.record.delegateCount = 6;
         m.record.structures = &gToken;
         m.record.attributeCount = 0;
     },
     {"Error: The module Tools has the wrong propertyCount value: 3",
      "Error: The module Tools has the wrong methodCount value: 2",
      "Error: The module Tools has the wrong structureCount value: 0",
      "Error: The module Tools has the wrong enumCount value: 4",
      "Error: The module Tools has the wrong attributeCount value: 0",
      "Error: The module Tools has the wrong delegateCount value: 6", "Error: method Tools.0 is NULL.",
      "Error: Constant Tools.0 is NULL.", "ZRK Debug: Error: method array is nil while count is not zero!",
      "ZRK Debug: Error: property array is nil while count is not zero!",
      "ZRK Debug: Error: enum array is nil while count is not zero!"}},

    // Members, each the one faulty member of the console-unsafe class Widget (data size 16).
    {"method",
     Registered::kClass,
     2023.03,
     [](Records& r) {
         // Fields not named here are null, so declaration and function are both missing. The first
         // line can only give the index, Widget.0, while the later ones print the missing name as
         // (null). The entry is replaced in place, which moves no storage, so Bind is not needed;
         // the same holds for the member rows below.
         r.widget.methods[0] = {.flags = 0x4, .attributeCount = 1001, .attributes = r.attributes.data()};
     },
     {"Error: The method Widget.0 has nil declaration.", "Error: The method Widget.(null) has nil function.",
      "Error: The method Widget.(null) has the wrong attributeCount value: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000",
      "ZRK Debug: Console-safe method in console-unsafe class:  Widget, (null)"}},
    // A property through the standard accessor breaks either the double rule or the alignment
    // rule, and one without a getter or type neither: three properties.
    {"double property through the standard accessor",
     Registered::kClass,
     2023.03,
     [](Records& r) {
         // The offset of 64 is a multiple of 8, so the alignment rule stays quiet and the Double
         // type alone draws the two custom accessor lines. enumEntries points at a single int
         // while the count says 1001, which works only as long as the checks look at the pointer
         // and never walk the entries.
         r.widget.properties[0] = {.type = "Double",
                                   .flags = 0x4,
                                   .getter = kStandardAccessor,
                                   .setter = kStandardAccessor,
                                   .offset = 64,
                                   .editor = &gToken,
                                   .enumCount = 1001,
                                   .enumEntries = &gToken,
                                   .attributeCount = 1001,
                                   .attributes = r.attributes.data()};
     },
     {"Error: The property Widget.0 has nil name.", "Error: The property Widget.(null) needs custom getter.",
      "Error: The property Widget.(null) needs custom setter.",
      "Error: The property Widget.(null) has editor.",
      "Error: The property Widget.(null) has wrong enumCount: 1001",
      "Error: The property Widget.(null) has attributes: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000",
      "ZRK Debug: Console-safe property in console-unsafe class:  Widget, (null)",
      "Error: Offset for variable too big: Widget.(null) 64 16"}},
    {"unaligned property through the standard accessor",
     Registered::kClass,
     2023.03,
     [](Records& r) {
         // 62 is not a multiple of 4 (62 = 15 * 4 + 2), so the offset is unaligned. Getter and
         // setter are both the standard accessor, and the same line is expected twice; the
         // repetition is intended and must not be folded into one.
         r.widget.properties[0] = {.type = "Integer",
                                   .flags = 0x4,
                                   .getter = kStandardAccessor,
                                   .setter = kStandardAccessor,
                                   .offset = 62,
                                   .editor = &gToken,
                                   .enumCount = 1001,
                                   .enumEntries = &gToken,
                                   .attributeCount = 1001,
                                   .attributes = r.attributes.data()};
     },
     {"Error: The property Widget.0 has nil name.",
      "Error: The property Widget.(null) has unaligned offset 62.",
      "Error: The property Widget.(null) has unaligned offset 62.",
      "Error: The property Widget.(null) has editor.",
      "Error: The property Widget.(null) has wrong enumCount: 1001",
      "Error: The property Widget.(null) has attributes: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000",
      "ZRK Debug: Console-safe property in console-unsafe class:  Widget, (null)",
      "Error: Offset for variable too big: Widget.(null) 62 16"}},
    {"property without getter and type",
     Registered::kClass,
     2023.03,
     [](Records& r) {
         // With neither getter nor type, the accessor rules of the two rows above give no line,
         // even though the setter is still the standard one. The missing type is reported by
         // index, as Widget.0, after the getter and before the editor.
         r.widget.properties[0] = {.flags = 0x4,
                                   .setter = kStandardAccessor,
                                   .offset = 64,
                                   .editor = &gToken,
                                   .enumCount = 1001,
                                   .enumEntries = &gToken,
                                   .attributeCount = 1001,
                                   .attributes = r.attributes.data()};
     },
     {"Error: The property Widget.0 has nil name.", "Error: The property Widget.(null) has nil getter.",
      "Error: The property Widget.0 has nil type.", "Error: The property Widget.(null) has editor.",
      "Error: The property Widget.(null) has wrong enumCount: 1001",
      "Error: The property Widget.(null) has attributes: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000",
      "ZRK Debug: Console-safe property in console-unsafe class:  Widget, (null)",
      "Error: Offset for variable too big: Widget.(null) 64 16"}},
    {"constant",
     Registered::kClass,
     2023.03,
     [](Records& r) { r.widget.constants[0] = {.attributeCount = 1001, .attributes = r.attributes.data()}; },
     {"Error: The constant Widget.0 has nil declaration.",
      "Error: The constant Widget.(null) has the wrong attributeCount value: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000"}},
    {"event",
     Registered::kClass,
     2023.03,
     [](Records& r) { r.widget.events[0] = {.attributeCount = 1001, .attributes = r.attributes.data()}; },
     {"Error: The event Widget.0 has nil declaration.",
      "Error: The event Widget.(null) has the wrong attributeCount value: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000"}},
    {"delegate",
     Registered::kClass,
     2023.03,
     [](Records& r) { r.widget.delegates[0] = {.attributeCount = 1001, .attributes = r.attributes.data()}; },
     {"Error: The delegate Widget.0 has nil declaration.",
      "Warning: The delegate Widget.(null) has 0 for flags.",
      "Error: The delegate Widget.(null) has the wrong attributeCount value: 1001",
      "Error: Widget.(null) has an attribute without name! Index: 1000",
      "Error: Widget.(null) has an attribute without value! Name: (null) Index: 1000"}},
    {"attribute",
     Registered::kClass,
     2023.03,
     [](Records& r) {
         // Appending keeps Widget's own attribute at index 0 and puts the empty one at index 1,
         // the index both lines name.
         r.widget.attributes.push_back({});
         // push_back changes the size and may move the storage, so without this call the record
         // could keep an old pointer and would not count the new entry.
         r.widget.Bind();
     },
     {"Error: .Widget has an attribute without name! Index: 1",
      "Error: .Widget has an attribute without value! Name: (null) Index: 1"}},
};

TEST(FaultOrderTest, EveryFaultAtOnceGivesEveryLineInItsPlace) {
    for (const EveryFaultCase& c : kEveryFault) {
        SCOPED_TRACE(c.label);
        // Built anew for each row because breakIt changes it. It is declared before the host, so
        // it is destroyed after it, and the record pointers the host has noted stay valid for as
        // long as the host exists.
        Records records;
        c.breakIt(records);
        InProcessHost host({.hostVersion = c.hostVersion});

        // Untyped, because class and module records are different types and only the address is
        // compared.
        const void* record = nullptr;
        RegistrationKind kind{};
        switch (c.as) {
            case Registered::kClass:
                zrk::RegisterClass(&records.widget.record);
                record = &records.widget.record;
                kind = RegistrationKind::kClass;
                break;
            case Registered::kExtension:
                zrk::RegisterClassExtension(&records.widget.record, &zrk::gDebuggingProperty);
                record = &records.widget.record;
                kind = RegistrationKind::kExtension;
                break;
            case Registered::kModule:
                zrk::RegisterModule(&records.tools.record);
                record = &records.tools.record;
                kind = RegistrationKind::kModule;
                break;
        }

        // Not an ASSERT, so a wrong list still lets the registration be checked and the remaining
        // rows run.
        EXPECT_EQ(host->debugLines(), c.lines);
        // However faulty, the record is registered, once.
        ASSERT_EQ(host->registrations().size(), 1u);
        // Reading element 0 is allowed only because the size was asserted just before. That
        // assertion leaves the whole test when it fails, so the rows after it are not run.
        EXPECT_EQ(host->registrations()[0].kind, kind);
        // The host must have been handed the caller's own record, not a corrected copy, even when
        // the record is full of faults.
        EXPECT_EQ(host->registrations()[0].record, record);
        // An empty list means that nothing was found changed since registration. This must run
        // while records is still alive.
        EXPECT_EQ(ChangedAfterRegistration(host.host()), Lines{});
    }
}

}  // namespace
