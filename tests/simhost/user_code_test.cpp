// The reference host as compiled user code, against a probe class whose entry points write down
// what they receive: arguments must arrive where a real call puts them, the data area must sit
// where the host is set up to keep it (48 bytes into the object by default) and the host must say
// so in the records it accepts, and references must change hands as the host's rules say.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/other_records.h"
#include "simhost/model/structure_layout.h"
#include "simhost/model/user_code.h"
#include "tests/support/results.h"

namespace {

using zrk::HostBoolean;
using zrk::HostObject;
using zrk::HostString;
using zrk::testing::Ok;
using zrk::testing::RefusalOf;
using zrkhost::model::Host;
using zrkhost::model::Reference;
using zrkhost::model::Value;

// The log is global because the entry points are plain functions that the host calls without any
// pointer to the test. It outlives each test, so whoever reads it by position must clear it first.
std::vector<std::string> gEvents;
// One value for the whole program, not one per instance: the Ratio accessors show that a property
// can live outside the object's data area.
double gRatio = 0.0;
HostBoolean gOn = 0;

void Note(std::string event) {
    gEvents.push_back(std::move(event));
}

// Describes a reference through whichever host is current, so it works only while a host exists.
// The const_cast is needed because HostString and HostObject arrive here as const void* while
// Reference takes a plain pointer; nothing is written through it.
std::string Name(const void* reference) {
    return Host::Current()->Describe(Reference{const_cast<void*>(reference)});
}

// This is the record's constructor entry, logged in lower case; the declared method named
// Constructor logs with a capital C. The two spellings are what lets a test see which of them ran
// first.
void ProbeConstructor(HostObject self) {
    Note("constructor " + Name(self));
}
void ProbeDestructor(HostObject self) {
    Note("destructor " + Name(self));
}
void ConstructorMethod(HostObject self) {
    Note("Constructor " + Name(self));
}
// Integer and floating-point parameters alternate, so an argument put in the wrong place changes
// the logged text or the result. With 3, 1.5 and true it returns 3 * 1.5 + 1 = 5.5.
double Mix(HostObject self, int64_t count, double scale, HostBoolean flag, HostString label) {
    Note("Mix " + Name(self) + " " + std::to_string(count) + " " + std::to_string(scale) + " " +
         std::to_string(flag) + " " + Name(label));
    return static_cast<double>(count) * scale + flag;
}
// The string is built by the host's own entry and its reference is returned without being
// released, so the one reference the library got is what passes to the caller. The 4 is the length
// of "made" and must follow the text if it changes.
HostString Make(HostObject) {
    auto build = reinterpret_cast<zrk::REALBuildStringFn>(Host::Resolve("REALBuildString"));
    return build("made", 4);
}
HostString Echo(HostObject, HostString text) {
    return text;  // hands back a reference it does not own
}
// The host passes the property's `param` (its record's offset field) to both accessors.
double GetRatio(HostObject self, int32_t param) {
    // The logged number shows that the host passes the offset through untouched even when the
    // accessor is the plug-in's own and no field lies there.
    Note("GetRatio " + Name(self) + " " + std::to_string(param));
    return gRatio;
}
void SetRatio(HostObject self, int32_t param, double ratio) {
    Note("SetRatio " + Name(self) + " " + std::to_string(param));
    gRatio = ratio;
}
// The two Pick overloads ignore their arguments and return different constants, so the result
// alone tells which of them the host called.
int64_t PickInteger(HostObject, int64_t) {
    return 1;
}
int64_t PickBoolean(HostObject, HostBoolean) {
    return 2;
}
// A shared method belongs to the class and is declared without an instance parameter: the first
// argument of the call is already the value.
int64_t Twice(int64_t value) {
    return 2 * value;
}
// Accessors of a shared property take neither an instance nor the offset parameter, unlike
// GetRatio and SetRatio.
HostBoolean GetOn() {
    return gOn;
}
void SetOn(HostBoolean on) {
    gOn = on;
}
// Serves both the class extension and the module method. In each case the application object comes
// first, although the caller never passes it; the log shows which object the host chose.
int64_t Greet(HostObject application, int64_t n) {
    Note("Greet " + Name(application) + " " + std::to_string(n));
    return n + 1;
}

// Erases the function's signature, so the compiler cannot compare it with the declaration text
// beside it. When a parameter changes, the function and its declaration string must be changed
// together, or the host will lay out the call for other types than the function reads.
template <typename Fn>
zrk::EntryPoint Fn_(Fn fn) {
    return zrk::EntryPoint(reinterpret_cast<uintptr_t>(fn));
}

// Holds the records together with the arrays they point to. Each record stores addresses of
// members of this same object, so a copied Probe would have records that still point into the
// original; it is meant to be built in place and to outlive the host that registers it.
struct Probe {
    // Count lies at offset 0 by default and Label at 8, which fills the 16 bytes that the record
    // asks for. Ratio's 31 lies beyond them on purpose: its accessors are functions of the
    // plug-in, so the number is only handed to them and never used to reach a field.
    zrk::PropertyDefinition properties[3] = {
        {.name = "Count",
         .type = "Integer",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor},
        {.name = "Label",
         .type = "String",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor,
         .offset = 8},
        {.name = "Ratio", .type = "Double", .getter = Fn_(&GetRatio), .setter = Fn_(&SetRatio), .offset = 31},
    };
    // The declaration text is what user code's names and arguments are matched against, and
    // refusals quote it word for word. A change here therefore also changes expected messages
    // further down.
    zrk::MethodDefinition methods[6] = {
        {.function = Fn_(&ConstructorMethod), .declaration = "Constructor"},
        {.function = Fn_(&Mix),
         .declaration = "Mix(count as Integer, scale as Double, flag as Boolean, label as String) as Double"},
        {.function = Fn_(&Make), .declaration = "Make as String"},
        {.function = Fn_(&Echo), .declaration = "Echo(text as String) as String"},
        {.function = Fn_(&PickInteger), .declaration = "Pick(value as Integer) as Integer"},
        {.function = Fn_(&PickBoolean), .declaration = "Pick(value as Boolean) as Integer"},
    };
    zrk::PropertyDefinition sharedProperties[1] = {
        {.name = "On", .type = "Boolean", .getter = Fn_(&GetOn), .setter = Fn_(&SetOn)},
    };
    zrk::MethodDefinition sharedMethods[1] = {
        {.function = Fn_(&Twice), .declaration = "Twice(value as Integer) as Integer"}};
    // The counts are written by hand and must follow the arrays above: a count too small hides the
    // last entries, and one too large would send a reader past the end.
    zrk::ClassDefinition record = {
        .version = 13,
        .name = "ProbeZRK",
        .dataSize = 16,
        .constructor = Fn_(&ProbeConstructor),
        .destructor = Fn_(&ProbeDestructor),
        .properties = properties,
        .propertyCount = 3,
        .methods = methods,
        .methodCount = 6,
        .sharedProperties = sharedProperties,
        .sharedPropertyCount = 1,
        .sharedMethods = sharedMethods,
        .sharedMethodCount = 1,
    };

    // The declaration lists only n. The application object that Greet receives first is implied by
    // the record being an extension of Application.
    zrk::MethodDefinition extensionMethods[1] = {
        {.function = Fn_(&Greet), .declaration = "Greet(n as Integer) as Integer"}};
    zrk::ClassDefinition extension = {
        .version = 13, .name = "Application", .methods = extensionMethods, .methodCount = 1};
    // In a module the extended object is written out as the `extends` parameter, and its type
    // names the class extended. It is still not an argument that the caller passes.
    zrk::MethodDefinition moduleMethods[1] = {
        {.function = Fn_(&Greet),
         .declaration = "Wave(extends app as ConsoleApplication, n as Integer) as Integer"}};
    zrk::ModuleDefinition module = {
        .version = 13, .name = "ProbeModule", .methods = moduleMethods, .methodCount = 1};
};

// Gives each test a fresh host with the probe class, its extension and its module registered.
// Tests then act as user code through user_, look at the bookkeeping through host_, and read what
// the entry points saw in gEvents.
class SimhostUserCodeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        gEvents.clear();
        gRatio = 0.0;
        gOn = 0;
        // Comes before the registrations, and its number matches the version written in each
        // record of Probe.
        host_.ExpectSdkVersion(13);
        // Resolve returns an address without a type, so the cast supplies the signature. The entry
        // receives only the record and no host, which is why host_ must already exist at this
        // point.
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&probe_.record);
        reinterpret_cast<zrk::PluginRegisterClassExtensionFn>(Host::Resolve("PluginRegisterClassExtension"))(
            &probe_.extension);
        reinterpret_cast<zrk::PluginRegisterModuleFn>(Host::Resolve("PluginRegisterModule"))(&probe_.module);
        // A record that was not accepted would make each later check fail for an unrelated reason.
        // As a fatal failure in SetUp it keeps the test body from running, and it prints the first
        // fault.
        ASSERT_TRUE(host_.faults().empty()) << host_.faults().front();
    }

    // The order of these members matters: user_ is built on host_, and members are destroyed in
    // reverse, so the records in probe_ outlive both the host and the user code that works with
    // them.
    Probe probe_;
    Host host_;
    zrkhost::model::UserCode user_{host_};
};

TEST_F(SimhostUserCodeTest, CreationRunsBothConstructorsOnAZeroedDataArea48BytesIn) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    const zrkhost::model::ObjectInfo* info = host_.FindObject(probe);
    ASSERT_NE(info, nullptr);
    // Compares addresses rather than contents: the data area must be part of the object's own
    // block, at the default distance from the pointer that user code holds.
    EXPECT_EQ(info->data, reinterpret_cast<unsigned char*>(probe) + zrkhost::model::kDefaultDataOffset);
    EXPECT_EQ(info->dataSize, 16u);
    const unsigned char zeros[16] = {};
    EXPECT_EQ(std::memcmp(info->data, zeros, sizeof zeros), 0);
    // The record's constructor entry runs first and the declared Constructor method after it. Both
    // already receive an object that the host can describe, so the instance is numbered before any
    // plug-in code runs.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"constructor ProbeZRK#1", "Constructor ProbeZRK#1"}));

    Ok(user_.DestroyInstance(probe));
    EXPECT_EQ(gEvents.back(), "destructor ProbeZRK#1");
    // The stale pointer is passed on purpose. The host keeps its knowledge of a destroyed instance
    // and can refuse by name instead of reading the object.
    EXPECT_EQ(RefusalOf(user_.GetProperty(probe, "Count")), "ProbeZRK#1 was destroyed");
    // EndScenario returns the complaints gathered so far, leaks among them. An empty list
    // therefore also says that creation and destruction left no reference behind.
    EXPECT_TRUE(host_.EndScenario().empty());
}

TEST_F(SimhostUserCodeTest, StandardAccessorReadsAndWritesTheFieldAndHoldsWhatItKeeps) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    Ok(user_.SetProperty(probe, "count", int64_t{-2}));  // names are matched as the host language does
    int64_t field = 0;
    // The field is read straight from the object's memory, past the host's getter. If the setter
    // and getter shared the same mistake, the round trip two lines below would still succeed, but
    // this would not.
    std::memcpy(&field, host_.FindObject(probe)->data, sizeof field);
    EXPECT_EQ(field, -2);
    EXPECT_EQ(Ok(user_.GetProperty(probe, "Count")), Value{int64_t{-2}});

    HostString label = user_.NewString("tag");
    Ok(user_.SetProperty(probe, "Label", Reference{label}));
    EXPECT_EQ(Ok(user_.GetProperty(probe, "Label")), Value{Reference{label}});
    // NewString gives user code one hold and storing the string in the field adds a second. The
    // GetProperty just above has added none that lasts, and destroying the instance must give back
    // the field's hold only.
    EXPECT_EQ(host_.FindString(label)->hostHolds, 2);  // user code's and the field's
    Ok(user_.DestroyInstance(probe));
    EXPECT_EQ(host_.FindString(label)->hostHolds, 1);

    // The first instance is gone, yet this one is number 2: identifiers are not used again, so a
    // logged name stays tied to one object.
    HostObject other = Ok(user_.CreateInstance("ProbeZRK"));
    Ok(user_.SetProperty(other, "Ratio", 0.25));
    EXPECT_EQ(Ok(user_.GetProperty(other, "Ratio")), Value{0.25});
    // Only the last two entries are compared, because the log also contains the constructor and
    // destructor entries of both instances.
    EXPECT_EQ(std::vector<std::string>(gEvents.end() - 2, gEvents.end()),
              (std::vector<std::string>{"SetRatio ProbeZRK#2 31", "GetRatio ProbeZRK#2 31"}));
    EXPECT_TRUE(host_.EndScenario().empty());
}

TEST_F(SimhostUserCodeTest, MixedArgumentsArriveInPlaceAndTheResultHasTheDeclaredType) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    HostString label = user_.NewString("x");
    // Each argument carries its exact type: a bare 3 would have to be converted, and the host
    // refuses an Integer where a Double is declared. The result must be a Double as well, since
    // Value compares kind and content.
    Value result = Ok(user_.CallMethod(probe, "Mix", {int64_t{3}, 1.5, true, Reference{label}}));
    EXPECT_EQ(result, Value{5.5});
    // The flag appears as 1 and the scale with six decimals because std::to_string writes them.
    // The string is shown with the encoding that NewString gave it.
    EXPECT_EQ(gEvents.back(), "Mix ProbeZRK#1 3 1.500000 1 string#1 \"x\" 0x08000100");
    // Called by class name, without an instance, as the shared property below is.
    EXPECT_EQ(Ok(user_.CallSharedMethod("ProbeZRK", "Twice", {int64_t{21}})), Value{int64_t{42}});
    Ok(user_.SetSharedProperty("ProbeZRK", "On", true));
    EXPECT_EQ(Ok(user_.GetSharedProperty("ProbeZRK", "On")), Value{true});
    // Neither the probe nor the label is given up before this, and still nothing is reported: what
    // user code holds at the end is not a leak of the library.
    EXPECT_TRUE(host_.EndScenario().empty());
}

TEST_F(SimhostUserCodeTest, OverloadsAreNamedByDeclaration) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    // The Integer argument would fit only one of the overloads, but the host does not choose by
    // argument type. A shared name is refused, and the caller must give the whole declaration.
    EXPECT_EQ(RefusalOf(user_.CallMethod(probe, "Pick", {int64_t{1}})),
              "ProbeZRK has 2 members named \"Pick\"; name one by its declaration");
    EXPECT_EQ(Ok(user_.CallMethod(probe, "Pick(value as Integer) as Integer", {int64_t{1}})),
              Value{int64_t{1}});
    EXPECT_EQ(Ok(user_.CallMethod(probe, "Pick(value as Boolean) as Integer", {false})), Value{int64_t{2}});
}

TEST_F(SimhostUserCodeTest, UserCodeMistakesAreRefusedWithWhatIsWrong) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    // Must stay equal to Mix's declaration in Probe, as two of the refusals below end with it.
    const std::string mix =
        "Mix(count as Integer, scale as Double, flag as Boolean, label as String) as Double";
    // Each refusal is a function, not a ready string, so that the call is made inside the loop
    // under its own trace. The captures are by reference, which is sound because the table does
    // not outlive the locals it uses.
    const struct {
        const char* label;
        std::function<std::string()> refusal;
        std::string expected;
    } cases[] = {
        {"unknown class", [&] { return RefusalOf(user_.CreateInstance("NoSuchZRK")); },
         "no registered class \"NoSuchZRK\""},
        {"unknown method", [&] { return RefusalOf(user_.CallMethod(probe, "Nope")); },
         "ProbeZRK has no method \"Nope\""},
        {"unknown property", [&] { return RefusalOf(user_.GetProperty(probe, "Nope")); },
         "ProbeZRK has no property \"Nope\""},
        {"too few arguments", [&] { return RefusalOf(user_.CallMethod(probe, "Mix", {int64_t{1}})); },
         "ProbeZRK.Mix takes 4 arguments, not 1: " + mix},
        {"Integer for Double",
         [&] {
             // An Integer is not widened to Double, even though 2 would be exact. The check names
             // the first parameter that does not fit, here the second one.
             return RefusalOf(user_.CallMethod(probe, "Mix", {int64_t{1}, int64_t{2}, true, Reference{}}));
         },
         "ProbeZRK.Mix parameter scale takes a Double, not the Integer 2"},
        {"Boolean property given Integer",
         [&] { return RefusalOf(user_.SetSharedProperty("ProbeZRK", "On", int64_t{1})); },
         "ProbeZRK.On takes a Boolean, not the Integer 1"},
        {"a method is not a property", [&] { return RefusalOf(user_.GetProperty(probe, "Mix")); },
         "ProbeZRK.Mix is a method, not a property: " + mix},
        {"a string as the instance",
         [&] {
             // A string reference is forced into the instance's place by the cast. The string is
             // created only when this case runs, and is the first of the test, hence string#1 in
             // the message.
             return RefusalOf(user_.CallMethod(reinterpret_cast<HostObject>(user_.NewString("s")), "Make"));
         },
         "string#1 is not an instance of a registered class"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.refusal(), c.expected);
    }
    // A refusal is an answer to user code, not a fault of the plug-in, so nine refused calls leave
    // the host's list empty.
    EXPECT_TRUE(host_.EndScenario().empty());
}

TEST_F(SimhostUserCodeTest, ReturnedReferencePassesToUserCodeOnlyWhenTheLibraryOwnedIt) {
    HostObject probe = Ok(user_.CreateInstance("ProbeZRK"));
    Value made = Ok(user_.CallMethod(probe, "Make"));
    ASSERT_TRUE(std::holds_alternative<Reference>(made));
    // Looks the string up by address to see the two counts kept for it: the references that belong
    // to the library and the holds that belong to the host's side.
    const zrkhost::model::StringInfo* info = host_.FindString(std::get<Reference>(made).address);
    ASSERT_NE(info, nullptr);
    // The library's reference from REALBuildString has become user code's hold: the count goes
    // from one side to the other, and the string is neither released nor held twice.
    EXPECT_EQ(info->libraryReferences, 0);
    EXPECT_EQ(info->hostHolds, 1);
    // Make sets no encoding, so none is shown, in contrast to strings that come from NewString.
    EXPECT_EQ(host_.Describe(made), "string#1 \"made\" no encoding");

    HostString mine = user_.NewString("mine");
    // Echo returns its argument without taking a reference of its own, so the library has nothing
    // to pass on. The call itself still succeeds, and the mistake appears only in the report at
    // the end.
    Ok(user_.CallMethod(probe, "Echo", {Reference{mine}}));
    EXPECT_EQ(host_.EndScenario(),
              std::vector<std::string>{"ProbeZRK.Echo returned string#2 without holding a reference to it"});
}

TEST_F(SimhostUserCodeTest, ExtensionMethodsGetTheHostsOwnApplicationObjectFirst) {
    // The first call makes the host create its Application object. The third call must find the
    // same one again, which the log below shows by Application#1 appearing twice.
    EXPECT_EQ(Ok(user_.CallExtensionMethod("Application", "Greet", {int64_t{1}})), Value{int64_t{2}});
    EXPECT_EQ(Ok(user_.CallExtensionMethod("ConsoleApplication", "Wave", {int64_t{5}})), Value{int64_t{6}});
    EXPECT_EQ(Ok(user_.CallExtensionMethod("Application", "Greet", {int64_t{2}})), Value{int64_t{3}});
    // Numbers run across classes: the console application is #2 because one object existed before
    // it, not because it is the second of its class.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"Greet Application#1 1", "Greet ConsoleApplication#2 5",
                                                 "Greet Application#1 2"}));
    // An extension of Application is not found through the name of another application class; the
    // lookup goes by the extended class exactly as registered.
    EXPECT_EQ(RefusalOf(user_.CallExtensionMethod("DesktopApplication", "Greet", {int64_t{1}})),
              "DesktopApplication has no extension method \"Greet\"");
    // The `extends` parameter is left out of the count: one argument is missing, not two, although
    // the declaration quoted in the message shows both.
    EXPECT_EQ(
        RefusalOf(user_.CallExtensionMethod("ConsoleApplication", "Wave", {})),
        "ProbeModule.Wave takes 1 argument, not 0: Wave(extends app as ConsoleApplication, n as Integer) as "
        "Integer");
}

// A host that keeps the data elsewhere lays it there, says so in forSystemUse of each class and
// control record it accepts (not of an extension, which has no instances), numbers every event
// record it accepts, and its standard accessor finds the fields at the data.
TEST(SimhostDataOffsetTest, TheHostLaysTheDataWhereItSaysAndNumbersTheEvents) {
    // Covers the default, one larger value and two smaller ones, so neither the host nor the
    // checks can rely on 48.
    for (size_t offset : {size_t{48}, size_t{64}, size_t{32}, size_t{8}}) {
        SCOPED_TRACE(testing::Message() << "data offset " << offset);
        gEvents.clear();
        // Built anew in each round because registration writes into the records: a forSystemUse
        // left from the round before could pass for this round's answer.
        Probe probe;
        zrk::EventDefinition classEvents[2] = {{.declaration = "Opened()"}, {.declaration = "Closed()"}};
        zrk::EventDefinition extensionEvents[1] = {{.declaration = "Resumed()"}};
        probe.record.events = classEvents;
        probe.record.eventCount = 2;
        probe.extension.events = extensionEvents;
        probe.extension.eventCount = 1;
        // Stands in for the SDK's control record and spells out only the fields that matter here.
        // The others are zeroed blocks of pointer size that keep forSystemUse in its place and
        // give the record its length.
        struct {
            uint32_t version = 13;
            const char* name = "ProbeControl";
            uint64_t dataSize = 8;
            const void* middle[10] = {};  // flags to behaviour
            uint64_t forSystemUse = 0;
            const void* rest[15] = {};
        } control;
        // With 8-byte pointers, version and its padding take 8 bytes, name 8, dataSize 8 and the
        // ten pointers 80, which makes 104. If an edit above moves the field, this stops the build
        // instead of letting the host write elsewhere.
        static_assert(offsetof(decltype(control), forSystemUse) == 104);

        // Declared after the records, so it is destroyed before them at the end of the round.
        Host host(zrkhost::model::Settings{.dataOffset = offset});
        host.ExpectSdkVersion(13);
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&probe.record);
        reinterpret_cast<zrk::PluginRegisterClassExtensionFn>(Host::Resolve("PluginRegisterClassExtension"))(
            &probe.extension);
        // The entry is typed with void* because the record passed is the local struct, which has
        // no SDK type.
        reinterpret_cast<void (*)(void*)>(Host::Resolve("PluginRegisterControl"))(&control);
        EXPECT_EQ(probe.record.forSystemUse, offset);
        EXPECT_EQ(probe.extension.forSystemUse, 0u);
        EXPECT_EQ(control.forSystemUse, offset);
        // One counter serves all records in order of registration: the class's two events get 1
        // and 2, and the extension's event goes on with 3 instead of starting again.
        EXPECT_EQ(classEvents[0].forSystemUse, 1u);
        EXPECT_EQ(classEvents[1].forSystemUse, 2u);
        EXPECT_EQ(extensionEvents[0].forSystemUse, 3u);

        zrkhost::model::UserCode user(host);
        HostObject instance = Ok(user.CreateInstance("ProbeZRK"));
        const zrkhost::model::ObjectInfo* info = host.FindObject(instance);
        ASSERT_NE(info, nullptr);
        auto* object = reinterpret_cast<unsigned char*>(instance);
        // The same distance that was written into the record must hold for a real instance; a host
        // that announced one offset and used another would pass the checks above but not this one.
        EXPECT_EQ(info->data, object + offset);
        Ok(user.SetProperty(instance, "Count", int64_t{-3}));
        int64_t count = 0;
        // Takes the offset from the record, the way a plug-in would have to, and not from the loop
        // variable. Count has field offset 0, so it begins exactly at the data.
        std::memcpy(&count, object + probe.record.forSystemUse, sizeof count);
        EXPECT_EQ(count, -3);
        // The bytes before the data are the host's own, none of them the field.
        for (size_t i = 0; i < offset; ++i) ASSERT_NE(object[i], 0) << "byte " << i;
        Ok(user.DestroyInstance(instance));
        EXPECT_TRUE(host.EndScenario().empty());
    }
}

// A field is read and written in its own width, signed or not as its type says (a UInt64 above
// Int64's range too); the bytes beside it stay as they were.
TEST(SimhostNarrowFieldTest, EachIsReadAndWrittenInItsOwnWidthAndSign) {
    const struct {
        const char* type;
        size_t width;
        // The test copies only the first `width` bytes of this number, so on a little-endian
        // machine its low bytes land in the field. For Int16, 0x8000 becomes the bytes 00 80,
        // which read back as -32768.
        uint64_t stored;  // the field's bytes, little-endian
        Value read;
    } cases[] = {
        {"UInt8", 1, 0xC8, int64_t{200}},
        {"Int8", 1, 0xFF, int64_t{-1}},
        {"UInt16", 2, 0xFFFE, int64_t{65534}},
        {"Int16", 2, 0x8000, int64_t{-32768}},
        {"UInt32", 4, 0xFFFFFFFE, int64_t{4294967294}},
        {"Int32", 4, 0xFFFFFFFE, int64_t{-2}},
        {"UInt64", 8, 0xFFFFFFFFFFFFFFFE, uint64_t{18446744073709551614u}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Offset 4 leaves filler bytes on both sides of the field, even for the 8-byte case, which
        // ends at 12 of 16. It also puts that field off its natural alignment, so the accessor
        // cannot count on aligned access.
        zrk::PropertyDefinition field[1] = {{.name = "Field",
                                             .type = c.type,
                                             .getter = zrk::kStandardAccessor,
                                             .setter = zrk::kStandardAccessor,
                                             .offset = 4}};
        zrk::ClassDefinition record = {
            .version = 13, .name = "NarrowZRK", .dataSize = 16, .properties = field, .propertyCount = 1};
        Host host;
        host.ExpectSdkVersion(13);
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
        zrkhost::model::UserCode user(host);
        HostObject instance = Ok(user.CreateInstance("NarrowZRK"));
        unsigned char* data = host.FindObject(instance)->data;
        // A filler that is neither 0x00 nor 0xFF, so that a read reaching too far changes the
        // value and a write reaching too far changes a neighbour.
        std::memset(data, 0x5A, 16);
        std::memcpy(data + 4, &c.stored, c.width);
        // The comparison covers the kind too: types up to 32 bits come back as an int64_t, while
        // this UInt64 is above that range and must come back as uint64_t.
        EXPECT_EQ(Ok(user.GetProperty(instance, "Field")), c.read);

        // Writing 1 over the earlier value must also clear the field's upper bytes. For UInt16 the
        // area becomes four filler bytes, 01 00, and ten filler bytes.
        Ok(user.SetProperty(instance, "Field", int64_t{1}));
        unsigned char expected[16];
        std::memset(expected, 0x5A, sizeof expected);
        std::memset(expected + 4, 0, c.width);
        expected[4] = 1;
        // Compares the whole area and not just the field, which is how a store of the wrong width
        // is caught.
        EXPECT_EQ(std::memcmp(data, expected, sizeof expected), 0);
        Ok(user.DestroyInstance(instance));
        EXPECT_TRUE(host.EndScenario().empty());
    }
}

// A name two properties share names neither: user code is refused, and the plug-in's own lookups
// by name (REALSetPropValue..., REALGetPropValue...) answer false rather than fail into its frames.
TEST(SimhostSharedPropertyNameTest, NamesNeitherPropertyForUserCodeNorThePlugin) {
    // The twins lie at different offsets, so a host that picked either one would leave a trace in
    // its own half of the data.
    zrk::PropertyDefinition twins[2] = {
        {.name = "Twin",
         .type = "Integer",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor},
        {.name = "Twin",
         .type = "Integer",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor,
         .offset = 8},
    };
    zrk::ClassDefinition record = {
        .version = 13, .name = "TwinZRK", .dataSize = 16, .properties = twins, .propertyCount = 2};
    Host host;
    host.ExpectSdkVersion(13);
    reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
    zrkhost::model::UserCode user(host);
    HostObject twin = Ok(user.CreateInstance("TwinZRK"));
    // Properties are refused in the same words as overloaded methods, though here the two
    // declarations are alike as well.
    EXPECT_EQ(RefusalOf(user.GetProperty(twin, "Twin")),
              "TwinZRK has 2 members named \"Twin\"; name one by its declaration");

    // From here the test plays the plug-in and calls the entries directly. For such a caller an
    // ambiguous name must look like a name that was not found.
    auto set = reinterpret_cast<zrk::REALSetPropValueIntegerFn>(Host::Resolve("REALSetPropValueInteger"));
    auto get = reinterpret_cast<HostBoolean (*)(HostObject, const char*, int64_t*)>(
        Host::Resolve("REALGetPropValueInteger"));
    // A fatal check, because the pointer is called just below.
    ASSERT_NE(get, nullptr);
    EXPECT_EQ(set(twin, "Twin", 7), 0);
    // Starts at a value that neither twin holds, both being 0, so a getter that answers false but
    // still writes its result is noticed.
    int64_t read = 5;
    EXPECT_EQ(get(twin, "Twin", &read), 0);
    EXPECT_EQ(read, 5);
    const unsigned char zeros[16] = {};
    // Shows that the refused assignment of 7 reached neither the field at 0 nor the one at 8.
    EXPECT_EQ(std::memcmp(host.FindObject(twin)->data, zeros, sizeof zeros), 0);
    Ok(user.DestroyInstance(twin));
    EXPECT_TRUE(host.EndScenario().empty());
}

}  // namespace

namespace {

// Each intrinsic type by value in its own width: the member receives exactly what user code
// passed and answers in the same type, so a value placed in the wrong register, read with the
// wrong width or extended the wrong way shows. Every member takes the instance and a Single first,
// so that the value's place among word and floating-point arguments is as in a real call.
std::string gReceived;

// Records what arrived and answers with a different value of the same type, so that an argument
// merely left in a register cannot pass as the result. Integers go down by one, which at the
// bottom of a type wraps to its top; floating-point values are doubled.
template <typename T>
T Bump(HostObject, float single, T value) {
    // std::to_string promotes the one-byte types to int, so an Int8 of -128 is logged as a number
    // and not as a character.
    gReceived = std::to_string(single) + " " + std::to_string(value);
    if constexpr (std::is_floating_point_v<T>) {
        return value * 2;
    } else {
        // Narrow types are computed as int and cut back by the cast: for int8_t, -128 - 1 = -129
        // becomes 127. A host that read the result in 64 bits would not see that number.
        return static_cast<T>(value - 1);
    }
}

// Boolean is one byte, as UInt8 is.
HostBoolean Flip(HostObject, float single, HostBoolean value) {
    gReceived = std::to_string(single) + " " + std::to_string(value);
    return value == 0 ? 1 : 0;
}

// Five parameters of alternating register kinds after the instance.
double Mixed(HostObject, int8_t a, float b, uint16_t c, double d, int64_t currency) {
    // Currency arrives as a whole number of ten-thousandths, so an argument of 3 comes in as 30000
    // and the division turns it back into 3.0.
    return a + b + c + d + static_cast<double>(currency) / 10000.0;
}

// ByRef parameters arrive as addresses, in the width of the declared type, and the new values are
// written in place: 21 becomes 42 and 1.0 becomes 1.5.
void Double_(HostObject, int32_t* value, double* real) {
    *value *= 2;
    *real += 0.5;
}

// Storage behind Item, shared by all instances and not reset between tests. The accessors do no
// bounds check, so callers must stay within 0 to 3.
int64_t gItems[4] = {};
int64_t GetItem(HostObject, int64_t index) {
    return gItems[index];
}
// The setter of an indexed pair gets the index first and the value last, while user code names the
// value before the index.
void SetItem(HostObject, int64_t index, int64_t value) {
    gItems[index] = value;
}

// Methods are named after the type they exercise, so a test case can use one word for both. Some
// types share a function because they travel alike: Currency as Int64, Color as UInt32, Ptr as
// UInt64. As in Probe, the record points into this object, so it must not be copied.
struct TypeProbe {
    zrk::MethodDefinition methods[18] = {
        {.function = Fn_(&Bump<int8_t>), .declaration = "Int8(s as Single, v as Int8) as Int8"},
        {.function = Fn_(&Bump<uint8_t>), .declaration = "UInt8(s as Single, v as UInt8) as UInt8"},
        {.function = Fn_(&Bump<int16_t>), .declaration = "Int16(s as Single, v as Int16) as Int16"},
        {.function = Fn_(&Bump<uint16_t>), .declaration = "UInt16(s as Single, v as UInt16) as UInt16"},
        {.function = Fn_(&Bump<int32_t>), .declaration = "Int32(s as Single, v as Int32) as Int32"},
        {.function = Fn_(&Bump<uint32_t>), .declaration = "UInt32(s as Single, v as UInt32) as UInt32"},
        {.function = Fn_(&Bump<int64_t>), .declaration = "Int64(s as Single, v as Int64) as Int64"},
        {.function = Fn_(&Bump<int64_t>), .declaration = "Integer(s as Single, v as Integer) as Integer"},
        {.function = Fn_(&Bump<uint64_t>), .declaration = "UInt64(s as Single, v as UInt64) as UInt64"},
        {.function = Fn_(&Bump<float>), .declaration = "Single(s as Single, v as Single) as Single"},
        {.function = Fn_(&Bump<double>), .declaration = "Double(s as Single, v as Double) as Double"},
        {.function = Fn_(&Bump<int64_t>), .declaration = "Currency(s as Single, v as Currency) as Currency"},
        {.function = Fn_(&Flip), .declaration = "Boolean(s as Single, v as Boolean) as Boolean"},
        {.function = Fn_(&Bump<uint32_t>), .declaration = "Color(s as Single, v as Color) as Color"},
        {.function = Fn_(&Bump<uint64_t>), .declaration = "Ptr(s as Single, v as Ptr) as Ptr"},
        {.function = Fn_(&Mixed),
         .declaration = "Mixed(a as Int8, b as Single, c as UInt16, d as Double, e as Currency) as Double"},
        {.function = Fn_(&Double_), .declaration = "Twice(ByRef value as Int32, byref real as Double)"},
        {.function = Fn_(&GetItem),
         .setter = Fn_(&SetItem),
         .declaration = "Item(index as Integer) as Integer"},
    };
    // No data area is needed, as the methods keep nothing in the object. The method count must be
    // raised with the array.
    zrk::ClassDefinition record = {
        .version = 13, .name = "TypesZRK", .dataSize = 0, .methods = methods, .methodCount = 18};
};

// Each test gets its own host and one ready instance of TypesZRK. The instance is created only
// after the registration is known to have raised no fault.
class SimhostIntrinsicTypesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        host_.ExpectSdkVersion(13);
        reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&probe_.record);
        ASSERT_TRUE(host_.faults().empty()) << host_.faults().front();
        instance_ = Ok(user_.CreateInstance("TypesZRK"));
    }

    // The records come first so that they are destroyed last, after the host and the user code
    // that is built on it.
    TypeProbe probe_;
    Host host_;
    zrkhost::model::UserCode user_{host_};
    HostObject instance_ = nullptr;
};

TEST_F(SimhostIntrinsicTypesTest, EachTypeArrivesAndReturnsInItsOwnWidth) {
    // `received` is the text that Bump or Flip logs, starting with the leading Single of 0.5, and
    // `result` is what user code gets back. A wrong argument and a wrong return are thus told
    // apart.
    const struct {
        const char* member;
        Value argument;
        const char* received;
        Value result;
    } cases[] = {
        {"Int8", int64_t{-128}, "0.500000 -128", int64_t{127}},  // wraps in 8 bits, not 64
        {"UInt8", int64_t{0}, "0.500000 0", int64_t{255}},
        {"Int16", int64_t{-32768}, "0.500000 -32768", int64_t{32767}},
        {"UInt16", int64_t{0}, "0.500000 0", int64_t{65535}},
        {"Int32", int64_t{-5}, "0.500000 -5", int64_t{-6}},
        {"UInt32", int64_t{0}, "0.500000 0", int64_t{4294967295}},
        {"Int64", int64_t{-4294967296}, "0.500000 -4294967296", int64_t{-4294967297}},
        {"Integer", int64_t{1}, "0.500000 1", int64_t{0}},
        {"UInt64", int64_t{4294967296}, "0.500000 4294967296", int64_t{4294967295}},
        // Above Int64's range a UInt64 is unsigned both ways, not a negative Integer.
        {"UInt64", int64_t{0}, "0.500000 0", uint64_t{18446744073709551615u}},
        {"UInt64", uint64_t{9223372036854775809u}, "0.500000 9223372036854775809",
         uint64_t{9223372036854775808u}},
        {"UInt64", uint64_t{9223372036854775808u}, "0.500000 9223372036854775808",
         int64_t{9223372036854775807}},
        {"Single", 1.25, "0.500000 1.250000", 2.5},
        {"Double", 1.25, "0.500000 1.250000", 2.5},
        {"Currency", 1.5, "0.500000 15000", zrkhost::model::Currency{14999}},
        {"Currency", int64_t{-2}, "0.500000 -20000", zrkhost::model::Currency{-20001}},
        {"Boolean", false, "0.500000 0", true},
        {"Color", int64_t{0xFF8000}, "0.500000 16744448", int64_t{0xFF7FFF}},
        {"Ptr", int64_t{-1}, "0.500000 18446744073709551615", int64_t{-2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        // Cleared so that a call that never reaches the member cannot pass on the text of the case
        // before it.
        gReceived.clear();
        // Value compares the kind as well. A UInt64 result comes back as int64_t when it fits, so
        // 9223372036854775808 - 1 is expected signed, while 9223372036854775809 - 1 stays
        // uint64_t. Ptr differs: the bits of -1 go in, are logged unsigned, and the answer is the
        // signed -2.
        EXPECT_EQ(Ok(user_.CallMethod(instance_, c.member, {0.5, c.argument})), c.result);
        EXPECT_EQ(gReceived, c.received);
    }
    // The sum is -1 + 0.5 + 2 + 0.25 + 3 = 4.75. Each part differs in size, so a swap between the
    // integer and the floating-point parameters would change the total.
    EXPECT_EQ(Ok(user_.CallMethod(instance_, "Mixed", {int64_t{-1}, 0.5, int64_t{2}, 0.25, int64_t{3}})),
              Value{4.75});
    // The four implied decimals are put back when the value is shown: -12345 reads as -1.2345.
    EXPECT_EQ(host_.Describe(zrkhost::model::Currency{-12345}), "-1.2345");
    EXPECT_TRUE(host_.EndScenario().empty());
}

TEST_F(SimhostIntrinsicTypesTest, ValuesBeyondATypeAreRefused) {
    // The integer cases lie mostly one step outside a bound, so a bound that is off by one lets a
    // value through. No case relies on conversion: an Integer is refused for Boolean and Single,
    // though Currency accepts one elsewhere.
    const struct {
        const char* member;
        Value argument;
        // The text names types as the host writes them: UInt64 appears as UInteger and Int64 as
        // Integer, while the narrower types keep their declared names.
        const char* refusal;  // after "TypesZRK.Int8 parameter v"
    } cases[] = {
        {"Int8", int64_t{128}, " takes an Int8, and 128 is out of its range"},
        {"UInt8", int64_t{-1}, " takes a UInt8, and -1 is out of its range"},
        {"UInt8", int64_t{256}, " takes a UInt8, and 256 is out of its range"},
        {"Int16", int64_t{-32769}, " takes an Int16, and -32769 is out of its range"},
        {"UInt16", int64_t{65536}, " takes a UInt16, and 65536 is out of its range"},
        {"Int32", int64_t{2147483648}, " takes an Int32, and 2147483648 is out of its range"},
        {"UInt32", int64_t{-1}, " takes a UInt32, and -1 is out of its range"},
        {"UInt64", int64_t{-1}, " takes a UInteger, and -1 is out of its range"},
        {"Color", int64_t{4294967296}, " takes a Color, and 4294967296 is out of its range"},
        {"Boolean", int64_t{1}, " takes a Boolean, not the Integer 1"},
        {"Single", int64_t{1}, " takes a Single, not the Integer 1"},
        {"Currency", true, " takes a Currency, not the Boolean True"},
        {"Currency", 1e300, ": a Currency cannot hold 1e+300"},
        {"Int64", uint64_t{9223372036854775808u},
         " takes an Integer, and 9223372036854775808 is out of its range"},
        {"UInt32", uint64_t{18446744073709551615u},
         " takes a UInt32, and 18446744073709551615 is out of its range"},
    };
    for (const auto& c : cases) {
        // Several members occur more than once, so the trace adds the argument to say which case
        // failed.
        SCOPED_TRACE(std::string(c.member) + " " + host_.Describe(c.argument));
        EXPECT_EQ(RefusalOf(user_.CallMethod(instance_, c.member, {0.5, c.argument})),
                  std::string("TypesZRK.") + c.member + " parameter v" + c.refusal);
    }
}

TEST_F(SimhostIntrinsicTypesTest, ByRefPassesTheValuesAddressAndPairsTakeTheirArgumentsFirst) {
    // The host's notes already contain earlier entries, so the test remembers where they end and
    // compares only what the call adds.
    size_t notes = host_.notes().size();
    // The new values of ByRef arguments are not returned to the caller; they appear in the notes,
    // in parameter order. Twice declares no result type, hence the empty Value.
    EXPECT_EQ(Ok(user_.CallMethod(instance_, "Twice", {int64_t{21}, 1.0})), Value{});
    EXPECT_EQ(std::vector<std::string>(host_.notes().begin() + static_cast<std::ptrdiff_t>(notes),
                                       host_.notes().end()),
              (std::vector<std::string>{"byref value = 42", "byref real = 1.5"}));

    // The value 7 comes first and the index list after it. The host turns this into
    // SetItem(instance, 2, 7), which the next line checks in the storage itself.
    Ok(user_.SetProperty(instance_, "Item", int64_t{7}, {int64_t{2}}));
    EXPECT_EQ(gItems[2], 7);
    EXPECT_EQ(Ok(user_.CallMethod(instance_, "Item", {int64_t{2}})), Value{int64_t{7}});
    // The count in the message is that of the index arguments only: the assigned value is not one
    // of them, so this is 0 and not 1.
    EXPECT_EQ(RefusalOf(user_.SetProperty(instance_, "Item", int64_t{7})),  // the index is missing
              "TypesZRK.Item takes 1 argument, not 0: Item(index as Integer) as Integer");
    EXPECT_TRUE(host_.EndScenario().empty());
}

}  // namespace

namespace {

// A value where a Variant goes is boxed as the language boxes it, in a variant the member gets
// without owning it: the host holds it for the call and lets go after, a field that keeps it
// holds it, and a member that releases it releases one reference too many.
void* gVariant = nullptr;
// Must be taken inside the call, since the host gives up its hold when the member returns. It is 0
// as well when the reference is nil or no object known to the host.
int gHostHoldsInCall = 0;
void TakeVariant(HostObject, void* variant) {
    gVariant = variant;
    const zrkhost::model::ObjectInfo* info = Host::Current()->FindObject(variant);
    gHostHoldsInCall = info != nullptr ? info->hostHolds : 0;
}
// Gets the address of the slot that holds the variant, not the variant itself, and only reads it,
// so the host finds the same reference there afterwards.
void LeaveVariant(HostObject, void** variant) {
    gVariant = *variant;
}
// Breaks the ownership rule deliberately: the variant is only lent for the call, so this unlock
// gives back a reference that the library never had.
void DropVariant(HostObject, void* variant) {
    gVariant = variant;
    reinterpret_cast<zrk::REALUnlockObjectFn>(Host::Resolve("REALUnlockObject"))(
        static_cast<HostObject>(variant));
}

TEST(SimhostVariantTest, AValueIsBoxedInAVariantTheHostHoldsForTheCall) {
    zrk::PropertyDefinition properties[1] = {{.name = "Tag",
                                              .type = "Variant",
                                              .getter = zrk::kStandardAccessor,
                                              .setter = zrk::kStandardAccessor}};
    // Take and Drop receive the variant itself and Leave its address. The lower-case "variant" in
    // Drop also checks that type names are matched without regard to case.
    zrk::MethodDefinition methods[3] = {
        {.function = Fn_(&TakeVariant), .declaration = "Take(v as Variant)"},
        {.function = Fn_(&LeaveVariant), .declaration = "Leave(ByRef v as Variant)"},
        {.function = Fn_(&DropVariant), .declaration = "Drop(v as variant)"},
    };
    zrk::ClassDefinition record = {.version = 13,
                                   .name = "VariantZRK",
                                   .dataSize = 8,
                                   .properties = properties,
                                   .propertyCount = 1,
                                   .methods = methods,
                                   .methodCount = 3};
    Host host;
    host.ExpectSdkVersion(13);
    reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
    zrkhost::model::UserCode user(host);
    HostObject instance = Ok(user.CreateInstance("VariantZRK"));

    HostString text = user.NewString("abc");
    // Plain values and strings are boxed; an object reference and nil are already what a Variant
    // parameter can take and go through unchanged. Currency{12500} is held in ten-thousandths and
    // so reads 1.2500.
    const struct {
        Value argument;
        const char* boxed;  // null: passed as it is
    } cases[] = {
        {int64_t{-7}, "Integer -7"},
        {uint64_t{18446744073709551615u}, "UInt64 18446744073709551615"},
        {2.5, "Double 2.5"},
        {true, "Boolean true"},
        {zrkhost::model::Currency{12500}, "Currency 1.2500"},
        {Reference{text}, "String \"abc\""},
        {Reference{instance}, nullptr},
        {Reference{}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(host.Describe(c.argument));
        // Reset so that a member that was not called cannot leave the previous case's variant to
        // be checked again.
        gVariant = nullptr;
        EXPECT_EQ(Ok(user.CallMethod(instance, "Take", {c.argument})), Value{});
        if (c.boxed == nullptr) {
            // For the cases that are not boxed, the member must have received the very address
            // that user code passed.
            EXPECT_EQ(Value{Reference{gVariant}}, c.argument);
            continue;
        }
        // The lookup succeeds although the call is over and the variant has been let go, because
        // the host keeps its record of the object. That is what allows both counts to be read
        // below.
        const zrkhost::model::ObjectInfo* variant = host.FindObject(gVariant);
        ASSERT_NE(variant, nullptr);
        EXPECT_EQ(host.Describe(Reference{gVariant}),
                  "Variant#" + std::to_string(variant->id) + " " + c.boxed);
        // One hold during the call and none after it, and at no time a reference for the library:
        // the member may look at the variant but has nothing to release.
        EXPECT_EQ(gHostHoldsInCall, 1);
        EXPECT_EQ(variant->hostHolds, 0);
        EXPECT_EQ(variant->libraryReferences, 0);
    }

    // Left as it came, a ByRef variant is still the host's: no reference changes hands.
    Ok(user.CallMethod(instance, "Leave", {int64_t{1}}));
    EXPECT_EQ(host.notes().back(), "byref v = " + host.Describe(Reference{gVariant}));

    Ok(user.SetProperty(instance, "Tag", 0.5));
    Value kept = Ok(user.GetProperty(instance, "Tag"));
    ASSERT_TRUE(std::holds_alternative<Reference>(kept));
    // Only the end of the text is compared, since the variant's number depends on how many objects
    // were created before it.
    EXPECT_TRUE(host.Describe(kept).ends_with(" Double 0.5")) << host.Describe(kept);
    EXPECT_EQ(host.FindObject(std::get<Reference>(kept).address)->hostHolds, 1);  // the field's

    // The instance and the string raise no complaint, so the unlock in Drop is the single entry in
    // the final report. The record is looked up first because the message contains the variant's
    // number.
    Ok(user.CallMethod(instance, "Drop", {int64_t{3}}));
    const zrkhost::model::ObjectInfo* dropped = host.FindObject(gVariant);
    ASSERT_NE(dropped, nullptr);
    EXPECT_EQ(host.EndScenario(), std::vector<std::string>{"REALUnlockObject: Variant#" +
                                                           std::to_string(dropped->id) + " released twice"});
}

}  // namespace

namespace {

// Resolves an entry by name and gives it the signature the caller states, which nothing checks
// against the host's function. It uses EXPECT because gtest's fatal checks cannot be used in a
// function that returns a value; a missing entry is thus reported by name before the caller tries
// it.
template <typename Fn>
Fn Entry(const char* name) {
    auto fn = reinterpret_cast<Fn>(Host::Resolve(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

// Properties user code declares on an instance are found by name as the class's are, in their own
// type and no other (a String only through the String entries, which no other reference goes
// through, for the class's properties too), assigned within their type's range, and let go with
// the instance.
TEST(SimhostDeclaredPropertyTest, ThePluginFindsThemByNameInTheirOwnTypeOnly) {
    // The class has one String and one object property of its own, so the type rules can be tested
    // on registered properties as well as on those declared on the instance.
    zrk::PropertyDefinition properties[2] = {
        {.name = "Label",
         .type = "String",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor},
        {.name = "Peer",
         .type = "DeclaredZRK",
         .getter = zrk::kStandardAccessor,
         .setter = zrk::kStandardAccessor,
         .offset = 8},
    };
    zrk::ClassDefinition record = {
        .version = 13, .name = "DeclaredZRK", .dataSize = 16, .properties = properties, .propertyCount = 2};
    Host host;
    host.ExpectSdkVersion(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&record);
    zrkhost::model::UserCode user(host);
    HostObject instance = Ok(user.CreateInstance("DeclaredZRK"));
    // These five are added to this one instance and not to the class. Between them they cover a
    // plain value, a string, a narrow integer, an object and a Variant.
    for (const char* declaration : {"Visits as Integer", "Nickname as String", "Level as UInt8",
                                    "Friend as DeclaredZRK", "Note as Variant"})
        Ok(user.DeclareProperty(instance, declaration));
    EXPECT_EQ(Ok(user.GetProperty(instance, "visits")), Value{int64_t{0}});  // its type's empty value

    auto getInteger = Entry<HostBoolean (*)(HostObject, const char*, int64_t*)>("REALGetPropValueInteger");
    auto getInt = Entry<HostBoolean (*)(HostObject, const char*, int32_t*)>("REALGetPropValueInt");
    auto getString = Entry<HostBoolean (*)(HostObject, const char*, HostString*)>("REALGetPropValueString");
    auto getObject = Entry<HostBoolean (*)(HostObject, const char*, HostObject*)>("REALGetPropValueObject");
    auto setInteger = Entry<zrk::REALSetPropValueIntegerFn>("REALSetPropValueInteger");
    auto setInt = Entry<HostBoolean (*)(HostObject, const char*, int32_t)>("REALSetPropValueInt");
    auto setString = Entry<zrk::REALSetPropValueStringFn>("REALSetPropValueString");
    auto setObject = Entry<HostBoolean (*)(HostObject, const char*, HostObject)>("REALSetPropValueObject");
    HostString pip = user.NewString("Pip");
    int64_t integer = -1;
    int32_t int32 = -1;
    HostString string = nullptr;
    HostObject object = nullptr;
    // The cases run in order and build on each other: Friend is assigned before it is read as an
    // object, and Nickname before it is read as a String. Moving one can change what the later
    // ones find.
    const struct {
        const char* label;
        std::function<HostBoolean()> call;
        bool found;
    } cases[] = {
        {"Integer as Integer", [&] { return getInteger(instance, "Visits", &integer); }, true},
        {"Integer assigned", [&] { return setInteger(instance, "Visits", 7); }, true},
        {"Integer as Int32", [&] { return getInt(instance, "Visits", &int32); }, false},
        {"UInt8 through Int32", [&] { return setInt(instance, "Level", 1); }, false},
        {"UInt8 through Integer", [&] { return setInteger(instance, "Level", 255); }, true},
        {"UInt8 out of range", [&] { return setInteger(instance, "Level", 256); }, false},
        {"String assigned", [&] { return setString(instance, "Nickname", pip); }, true},
        {"String as String", [&] { return getString(instance, "Nickname", &string); }, true},
        {"String as an object", [&] { return getObject(instance, "Nickname", &object); }, false},
        {"object as String", [&] { return getString(instance, "Friend", &string); }, false},
        {"String into an object", [&] { return setString(instance, "Friend", pip); }, false},
        {"object assigned", [&] { return setObject(instance, "Friend", instance); }, true},
        {"object as an object", [&] { return getObject(instance, "Friend", &object); }, true},
        {"Variant as an object", [&] { return getObject(instance, "Note", &object); }, true},
        {"the class's String as an object", [&] { return getObject(instance, "Label", &object); }, false},
        {"the class's object as String", [&] { return getString(instance, "Peer", &string); }, false},
        {"no such property", [&] { return getInteger(instance, "Missing", &integer); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The answer must be exactly 1 or 0, not merely true or false.
        EXPECT_EQ(c.call(), c.found ? 1 : 0);
    }
    EXPECT_EQ(Ok(user.GetProperty(instance, "Visits")), Value{int64_t{7}});
    // Still 255: neither the assignment of 256 nor the one through the Int32 entry changed the
    // stored value.
    EXPECT_EQ(Ok(user.GetProperty(instance, "Level")), Value{int64_t{255}});
    EXPECT_EQ(Ok(user.GetProperty(instance, "Nickname")), Value{Reference{pip}});
    EXPECT_EQ(Ok(user.GetProperty(instance, "Friend")), Value{Reference{instance}});
    // Two refused reads were given the same variable after the successful one, so this also shows
    // that a read answering false leaves its output alone.
    EXPECT_EQ(string, pip);
    // What the plug-in read is its own: one reference each to release.
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(string);
    // The instance is released by its own name because `object` was handed to the later read of
    // Note too and may no longer refer to it.
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(instance);
    EXPECT_EQ(host.FindString(pip)->hostHolds, 2);  // user code's and the property's

    Ok(user.SetProperty(instance, "Note", int64_t{5}));  // boxed as the language boxes it
    EXPECT_TRUE(host.Describe(Ok(user.GetProperty(instance, "Note"))).ends_with(" Integer 5"));
    // Nickname was declared on the instance, yet the refusal names it like a member of the class,
    // and the same checks of type and range apply to it.
    EXPECT_EQ(RefusalOf(user.SetProperty(instance, "Nickname", int64_t{1})),
              "DeclaredZRK.Nickname takes a String, not the Integer 1");
    EXPECT_EQ(RefusalOf(user.SetProperty(instance, "Level", int64_t{-1})),
              "DeclaredZRK.Level takes a UInt8, and -1 is out of its range");
    // The first two clash with a registered and with a declared property, the second only when
    // case is ignored. The others are not of the plain form Name as Type: no type, a parameter
    // list, a bare name, a default value.
    const struct {
        const char* declaration;
        const char* refusal;
    } refused[] = {
        {"Label as Integer", "DeclaredZRK has a member \"Label\" already"},
        {"VISITS as Double", "DeclaredZRK has a member \"VISITS\" already"},
        {"Broken as", "a property is declared as Name as Type, not \"Broken as\""},
        {"f(x as Integer) as Integer",
         "a property is declared as Name as Type, not \"f(x as Integer) as Integer\""},
        {"Tag", "a property is declared as Name as Type, not \"Tag\""},
        {"Tag as Integer = 5", "a property is declared as Name as Type, not \"Tag as Integer = 5\""},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.declaration);
        EXPECT_EQ(RefusalOf(user.DeclareProperty(instance, c.declaration)), c.refusal);
    }
    Ok(user.DestroyInstance(instance));
    // Destroying the instance released the hold of Nickname, which leaves user code's own. Friend
    // pointed back at the instance itself, and that reference must not show up as a leak either.
    EXPECT_EQ(host.FindString(pip)->hostHolds, 1);
    EXPECT_TRUE(host.EndScenario().empty());
}

}  // namespace

namespace {

// A structure registered alone and one in a module, with every kind of field the host lays out:
// padding before each field its alignment asks for, an enum as its integer type (bare, or another
// module's as Module.Enum), a fixed-length string at any offset, the whole padded to 8.
struct Structures {
    // The order is chosen to force gaps: a one-byte field before a Double, and a three-byte string
    // that ends on an odd offset. Reordering the fields changes the offsets, the size and the
    // element bytes expected further down.
    const char* mixFields[6] = {"Tag as Int8",        "Weight as Double", "Heading as CompassZRK",
                                "Code as String * 3", "Flag as Boolean",  "Level as Geo.Level"};
    // Points to the array above it, as the other records here do, so a Structures object must stay
    // where it was built while its records are in use.
    zrkhost::model::StructureRecord mix{.name = "MixZRK", .fields = mixFields, .fieldCount = 6};
    const char* compassEntries[2] = {"North", "South"};
    zrkhost::model::EnumRecord compass{
        .name = "CompassZRK", .type = "Int16", .entries = compassEntries, .entryCount = 2};
    const char* levelEntries[1] = {"Low"};
    zrkhost::model::EnumRecord levels[1] = {
        {.name = "Level", .type = "UInt8", .entries = levelEntries, .entryCount = 1}};
    const char* boxFields[2] = {"W as Int32", "H as Level"};  // the module's own enum, bare
    // This structure and the next two are valid to register but cannot be laid out: one holds a
    // reference, one another structure and one an array. They exist to be refused.
    const char* stringFields[1] = {"Name as String"};
    const char* nestedFields[1] = {"Inner as Geo.Box"};
    const char* arrayFields[1] = {"Values(2) as Int32"};
    zrkhost::model::StructureRecord moduleStructures[4] = {
        {.name = "Box", .fields = boxFields, .fieldCount = 2},
        {.name = "Named", .fields = stringFields, .fieldCount = 1},
        {.name = "Nested", .fields = nestedFields, .fieldCount = 1},
        {.name = "Listed", .fields = arrayFields, .fieldCount = 1},
    };
    // The enums are cast because the module record wants the SDK's type while the test fills in
    // the host's own EnumRecord.
    zrk::ModuleDefinition module = {.version = 13,
                                    .name = "Geo",
                                    .structures = moduleStructures,
                                    .structureCount = 4,
                                    .enums = reinterpret_cast<zrk::EnumDefinition*>(levels),
                                    .enumCount = 1};
};

TEST(SimhostStructureLayoutTest, FieldsLieAtTheirNaturalAlignmentInDeclarationOrder) {
    Structures s;
    Host host;
    host.ExpectSdkVersion(13);
    // MixZRK is registered before the enum and the module that its fields name, and no fault may
    // follow. Names of types are therefore resolved when a structure is laid out, not when it is
    // registered.
    Entry<void (*)(void*)>("PluginRegisterStructure")(&s.mix);
    Entry<void (*)(void*)>("PluginRegisterEnum")(&s.compass);
    Entry<zrk::PluginRegisterModuleFn>("PluginRegisterModule")(&s.module);
    ASSERT_TRUE(host.faults().empty()) << host.faults().front();

    // Found in lower case, but the layout carries the name as it was registered.
    zrkhost::model::StructureLayout mix = Ok(zrkhost::model::LayOutStructure(host, "mixzrk"));
    EXPECT_EQ(mix.name, "MixZRK");
    EXPECT_EQ(mix.size, 24u);
    std::vector<std::pair<size_t, size_t>> placed;
    for (const zrkhost::model::StructureField& field : mix.fields)
        placed.emplace_back(field.offset, field.size);
    // The Int8 takes byte 0 and the Double skips to 8. The Int16 enum follows at 16, the string
    // needs no alignment and takes 18 to 20, and the Boolean and the UInt8 enum take 21 and 22.
    // That ends at 23, padded to 24 for the Double.
    EXPECT_EQ(placed,
              (std::vector<std::pair<size_t, size_t>>{{0, 1}, {8, 8}, {16, 2}, {18, 3}, {21, 1}, {22, 1}}));
    zrkhost::model::StructureLayout box = Ok(zrkhost::model::LayOutStructure(host, "Geo.Box"));
    EXPECT_EQ(box.name, "Geo.Box");
    EXPECT_EQ(box.size, 8u);  // 4 and 1, padded to 4

    // A structure holds values: a reference, another structure or an array has no size here.
    const std::string noSize =
        " has no size the host knows: a structure holds the intrinsic types, String * N and enums, no "
        "reference";
    // A module's structure must be named with its module, so "Box" alone is as unknown here as a
    // name that does not exist.
    const struct {
        const char* name;
        std::string refusal;
    } refused[] = {
        {"Box", "no registered structure \"Box\""},
        {"Geo.Missing", "no registered structure \"Geo.Missing\""},
        {"Missing", "no registered structure \"Missing\""},
        {"Geo.Named", "Geo.Named field \"Name as String\"" + noSize},
        {"Geo.Nested", "Geo.Nested field \"Inner as Geo.Box\"" + noSize},
        {"Geo.Listed",
         "Geo.Listed field \"Values(2) as Int32\" is not a declaration the host lays out (Name as Type)"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusalOf(zrkhost::model::LayOutStructure(host, c.name)), c.refusal);
    }
}

int64_t gBoxes = 0;
// RuntimeUBound gives the last index, so the count is one more: bound 0 means one element, and the
// -1 of an empty array gives 0.
int64_t CountBoxes(HostObject, zrk::HostArray boxes) {
    gBoxes = Entry<int64_t (*)(zrk::HostArray)>("RuntimeUBound")(boxes) + 1;
    return gBoxes;
}

// User code's array of a structure holds each element at the structure's layout; the plug-in
// reads one at a time, and a read of anything else or outside the bound writes nothing.
TEST(SimhostStructureLayoutTest, AnArrayHoldsItsElementsAsLaidOutAndIsReadOneAtATime) {
    Structures s;
    // Both methods name the same function although the second declares a String. That does no harm
    // as long as the only call of Name is the one that is refused before the function runs.
    zrk::MethodDefinition methods[2] = {
        {.function = Fn_(&CountBoxes), .declaration = "Count(boxes() as Box) as Integer"},
        {.function = Fn_(&CountBoxes), .declaration = "Name(s as String) as Integer"},
    };
    zrk::ClassDefinition record = {.version = 13, .name = "ShelfZRK", .methods = methods, .methodCount = 2};
    Host host;
    host.ExpectSdkVersion(13);
    Entry<void (*)(void*)>("PluginRegisterStructure")(&s.mix);
    Entry<void (*)(void*)>("PluginRegisterEnum")(&s.compass);
    Entry<zrk::PluginRegisterModuleFn>("PluginRegisterModule")(&s.module);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&record);
    zrkhost::model::UserCode user(host);
    using Fields = std::vector<zrkhost::model::UserCode::FieldValue>;
    // Each Fields is one element with its values in declaration order: enum fields take plain
    // integers and the String * 3 takes a std::string. Two elements give bound 1.
    zrk::HostArray mixes = Ok(user.NewStructureArray(
        "MixZRK", {Fields{int64_t{-2}, 2.5, int64_t{-3}, std::string("ab"), true, int64_t{255}},
                   Fields{int64_t{1}, 0.0, int64_t{0}, std::string("xyz"), false, int64_t{0}}}));
    EXPECT_EQ(host.Describe(Reference{mixes}), "array#1 of MixZRK bound 1 (2 elements)");

    auto read = Entry<void (*)(zrk::HostArray, int64_t, void*)>("RuntimeDirectReadStructureArray");
    // The size is that of MixZRK's layout and must follow it, since the entry is given no buffer
    // length.
    unsigned char element[24];
    // The filler makes padding bytes visible: the comparison below covers them, so the read has to
    // write the whole element, gaps included.
    std::memset(element, 0xEE, sizeof element);
    read(mixes, 0, element);
    // 0xFE is -2 in one byte. The rest of the array starts at zero, and the values below are
    // placed at the offsets that the layout test establishes.
    unsigned char expected[24] = {0xFE};  // Tag -2, then padding
    const double weight = 2.5;
    const int16_t heading = -3;
    std::memcpy(expected + 8, &weight, sizeof weight);
    std::memcpy(expected + 16, &heading, sizeof heading);
    std::memcpy(expected + 18, "ab", 2);  // the third byte of Code stays zero
    expected[21] = 1;
    expected[22] = 255;
    EXPECT_EQ(std::memcmp(element, expected, sizeof element), 0);
    // The host's call log shows the element field by field after the arrow, which tells that it
    // read each one in its own type.
    EXPECT_EQ(host.calls().back().args, "array#1, 0 -> (-2, 2.5, -3, \"ab\", true, 255)");

    // An array goes only where the declaration takes an array of its structure.
    HostObject shelf = Ok(user.CreateInstance("ShelfZRK"));
    // The enum field gets 2 although its enum has a single entry: the value is checked against the
    // enum's integer type and not against its list of names.
    zrk::HostArray boxes = Ok(user.NewStructureArray("geo.box", {Fields{int64_t{1}, int64_t{2}}}));
    // The method is declared with a bare "Box" and the array is one of Geo.Box, and the two are
    // taken as the same structure.
    EXPECT_EQ(Ok(user.CallMethod(shelf, "Count", {Reference{boxes}})), Value{int64_t{1}});
    // An array without elements still has a structure, so it is accepted, and the plug-in counts
    // 0.
    EXPECT_EQ(Ok(user.CallMethod(shelf, "Count", {Reference{Ok(user.NewStructureArray("Geo.Box", {}))}})),
              Value{int64_t{0}});
    EXPECT_EQ(RefusalOf(user.CallMethod(shelf, "Count", {Reference{mixes}})),
              "ShelfZRK.Count parameter boxes takes a Box(), not an array of MixZRK");
    EXPECT_EQ(RefusalOf(user.CallMethod(shelf, "Name", {Reference{boxes}})),
              "ShelfZRK.Name parameter s takes a String, not an array of Geo.Box");

    // An element of other fields than the structure's, or a value its field cannot hold, is refused.
    const Fields good{int64_t{0}, 0.0, int64_t{0}, std::string(""), false, int64_t{0}};
    const struct {
        size_t field;
        zrkhost::model::UserCode::FieldValue value;
        const char* refusal;
    } wrong[] = {
        // beyond an Int8
        {0, int64_t{128}, "MixZRK.Tag takes an Int8, and 128 is out of its range"},
        // beyond the enum's Int16
        {2, int64_t{40000}, "MixZRK.Heading takes an Int16, and 40000 is out of its range"},
        // longer than String * 3
        {3, std::string("four"), "MixZRK.Code is a String * 3: \"four\" has 4 bytes"},
        // no text
        {3, int64_t{4}, "MixZRK.Code takes a String * 3, not the Integer 4"},
        // text for a Boolean
        {4, std::string("x"), "MixZRK.Flag takes a Boolean, not the String \"x\""},
        // beyond the other module's UInt8 enum
        {5, int64_t{-1}, "MixZRK.Level takes a UInt8, and -1 is out of its range"},
    };
    for (const auto& c : wrong) {
        // Works on a copy, so one case's wrong value does not carry over into the next.
        Fields fields = good;
        fields[c.field] = c.value;
        SCOPED_TRACE(c.field);
        EXPECT_EQ(RefusalOf(user.NewStructureArray("MixZRK", {fields})), c.refusal);
    }
    EXPECT_EQ(RefusalOf(user.NewStructureArray("MixZRK", {Fields{int64_t{0}}})),
              "MixZRK has 6 fields, not 1 (element 0)");
    // The counterpart of the refusals: the same element without any change is accepted.
    EXPECT_NE(Ok(user.NewStructureArray("MixZRK", {good})), nullptr);

    // An array that the library creates itself and never releases, which accounts for the leak at
    // the end of the report. Here it also serves as an array that holds no structures.
    zrk::HostArray plain = Entry<zrk::RuntimeArrayCreateSingleDimBoundedArrayFn>(
        "RuntimeArrayCreateSingleDimBoundedArray")(4, 0);
    std::memset(element, 0xEE, sizeof element);
    // Five reads that must each be refused: nil, an array of another kind, an index past the
    // bound, a negative index and a null output. They return nothing, so the untouched buffer and
    // the final report are the only evidence.
    read(nullptr, 0, element);
    read(plain, 0, element);
    read(mixes, 2, element);
    read(mixes, -1, element);
    read(mixes, 0, nullptr);
    unsigned char untouched[24];
    std::memset(untouched, 0xEE, sizeof untouched);
    EXPECT_EQ(std::memcmp(element, untouched, sizeof element), 0);
    Entry<zrk::HostString (*)(zrk::HostArray, int64_t)>("RuntimeDirectReadStringArray")(mixes, 0);
    // Complaints are listed in the order of the calls, and the leak comes last because it is found
    // only when the scenario ends. The arrays made by NewStructureArray are user code's and are
    // not listed.
    EXPECT_EQ(host.EndScenario(),
              (std::vector<std::string>{
                  "RuntimeDirectReadStructureArray: nil is not an array",
                  "RuntimeDirectReadStructureArray: array#" + std::to_string(host.FindArray(plain)->id) +
                      " holds no structures",
                  "RuntimeDirectReadStructureArray: index 2 is outside array#1 (bound 1): nothing written",
                  "RuntimeDirectReadStructureArray: index -1 is outside array#1 (bound 1): nothing written",
                  "RuntimeDirectReadStructureArray: null out pointer",
                  "RuntimeDirectReadStringArray: array#1 holds no strings",
                  "leaked: array#" + std::to_string(host.FindArray(plain)->id) + " (1 reference)"}));
}

}  // namespace
