// The reference host's own checks: each one must catch the fault it is there for, with a text that
// names the culprit, and stay silent for a plug-in that does everything right.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/user_code.h"

namespace {

using simhost::Host;
using Lines = std::vector<std::string>;

template <typename Fn>
Fn Entry(const char* name) {
    auto fn = reinterpret_cast<Fn>(Host::Resolve(name));
    EXPECT_NE(fn, nullptr) << name;
    return fn;
}

// A hand-made class record that a sound registration would hand over at SDK version 13.
struct Widget {
    zrk::MethodDefinition methods[1] = {{.declaration = "poke"}};
    zrk::ConstantDefinition constants[1] = {{.declaration = "kAnswer = 42"}};
    zrk::ClassDefinition record = {.version = 13, .name = "WidgetZRK", .dataSize = 16, .flags = 0x200};
};

TEST(SimhostRecordChecksTest, EachBreachOfARegisteredClassRecordIsOneFault) {
    const struct {
        const char* label;
        std::function<void(Widget&)> breakIt;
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
        {"several at once, in record order",
         [](Widget& w) {
             w.record.version = 12;
             w.record.dataSize = 24;
             w.record.propertyCount = 1;
         },
         {"PluginRegisterClass WidgetZRK: version 12, expected 13",
          "PluginRegisterClass WidgetZRK: properties is null with propertyCount 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Widget widget;
        c.breakIt(widget);
        Host host;
        host.ExpectSdkVersion(13);
        Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
        EXPECT_EQ(host.faults(), c.faults);
        // Registered all the same, as a host keeps whatever it is handed.
        ASSERT_EQ(host.registrations().size(), 1u);
        EXPECT_EQ(host.registrations()[0].record, &widget.record);
        EXPECT_EQ(host.registrations()[0].name, "WidgetZRK");
        EXPECT_EQ(host.Finish(), c.faults);
    }
}

TEST(SimhostRecordChecksTest, ModuleVersionMustBeTheReportedSdkVersion) {
    zrk::ModuleDefinition module = {.version = 15, .name = "WidgetNSApplicationExtensionZRK", .flags = 0x4};
    Host host;
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(11);
    Entry<zrk::PluginRegisterModuleFn>("PluginRegisterModule")(&module);
    EXPECT_EQ(host.Finish(),
              Lines{"PluginRegisterModule WidgetNSApplicationExtensionZRK: version 15, expected 11"});
}

TEST(SimhostRecordChecksTest, WithoutAReportedVersionTheStampIsNotTheHostsBusiness) {
    Widget widget;
    widget.record.version = 9;
    Host host(simhost::Settings{.hostVersion = 2023.03});
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    EXPECT_EQ(host.Finish(), Lines{});
}

// Every other registration entry point is offered; a control or interface record is read in full
// (here: version, name; an interface's methods against their count, where a stale pointer beside a
// count of 0 is never followed and so no host fault), the others are kept unread, and a null
// record is a fault whatever the entry point.
TEST(SimhostOtherRegistrationsTest, EachEntryPointKeepsItsRecordUnderItsName) {
    struct Record {
        uint32_t version;
        uint32_t padding;
        const char* name;
        const void* methods;
        uint64_t methodCount;
        const void* rest[25] = {};  // a control record is 232 bytes; its forSystemUse lies at 104
    };
    static const zrk::MethodDefinition methods[2] = {{.declaration = "Area() as Double"},
                                                     {.declaration = "Name() as String"}};
    // Not const: the host writes into a control record it accepts.
    struct {
        const char* label;
        const char* entry;
        Record record;
        bool null;
        simhost::OtherRegistration expected;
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Host host;
        ASSERT_TRUE(Host::Offers(c.entry));
        const void* record = c.null ? nullptr : &c.record;
        Entry<void (*)(const void*)>(c.entry)(record);
        ASSERT_EQ(host.otherRegistrations().size(), 1u);
        const simhost::OtherRegistration& got = host.otherRegistrations()[0];
        EXPECT_EQ(got.entry, c.expected.entry);
        EXPECT_EQ(got.record, record);
        EXPECT_EQ(got.read, c.expected.read);
        EXPECT_EQ(got.version, c.expected.version);
        EXPECT_EQ(got.name, c.expected.name);
        EXPECT_TRUE(host.registrations().empty());
        EXPECT_EQ(host.Finish(), c.faults);
    }
}

TEST(SimhostOtherRegistrationsTest, TheResolverOffersTheNamesItListsAndNothingElse) {
    Host host;
    for (const std::string& name : Host::OfferedNames()) {
        SCOPED_TRACE(name);
        EXPECT_NE(Host::Resolve(name.c_str()), nullptr);
    }
    for (const char* name :
         {"REALGetPropValueInteger", "pluginregistercontrol", "PluginRegisterControl ", ""}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Host::Offers(name));
        EXPECT_EQ(Host::Resolve(name), nullptr);
    }
    EXPECT_EQ(host.asks().size(), Host::OfferedNames().size() + 4);
}

TEST(SimhostRecordChecksTest, RecordChangedAfterRegistrationIsReportedAtTheEnd) {
    Widget widget;
    widget.record.methods = widget.methods;
    widget.record.methodCount = 1;
    Host host;
    host.ExpectSdkVersion(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    ASSERT_TRUE(host.faults().empty());
    widget.methods[0].flags = 0x10;  // a reachable member, not the record itself
    EXPECT_EQ(host.Finish(), Lines{"WidgetZRK: the record changed after it was registered"});
    // The host keeps the address for leak checkers beyond the scenario.
    const auto& kept = Host::KeptRecords();
    EXPECT_NE(std::find(kept.begin(), kept.end(), &widget.record), kept.end());
}

TEST(SimhostRecordChecksTest, ReportAfterARegistrationOrTwiceIsAFault) {
    Widget widget;
    Host host;
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(13);
    Entry<zrk::PluginRegisterClassFn>("PluginRegisterClass")(&widget.record);
    Entry<zrk::RegisterPluginVersionFn>("RegisterPluginVersion")(12);
    EXPECT_EQ(host.Finish(), (Lines{"RegisterPluginVersion: reported again (12 after 13)",
                                    "RegisterPluginVersion: reported after a registration"}));
}

// What a library does with references, one sequence per case, and the faults the host must find.
TEST(SimhostReferencesTest, LeaksAndReleasesTooManyAreFaults) {
    const struct {
        const char* label;
        std::function<void()> run;
        Lines faults;
    } cases[] = {
        {"string built and released",
         [] {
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
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
         },
         {"REALUnlockString: string#1 released twice"}},
        {"conversion leaked, source released",
         [] {
             zrk::HostString s = Entry<zrk::REALBuildStringFn>("REALBuildString")("x", 1);
             Entry<zrk::REALConvertStringFn>("REALConvertString")(s, simhost::kEncodingUTF8);
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(s);
         },
         {"leaked: string#2 \"x\" 0x08000100 (1 reference)"}},
        {"user's string released by the library",
         [] {
             Entry<zrk::REALUnlockStringFn>("REALUnlockString")(
                 simhost::UserCode(*Host::Current()).NewString("u"));
         },
         {"REALUnlockString: string#1 released twice"}},
        {"exception object released twice",
         [] {
             zrk::HostObject e = Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("RuntimeException");
             Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
             Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
         },
         {"REALUnlockObject: RuntimeException#1 released twice"}},
        {"array kept",
         [] {
             Entry<zrk::RuntimeArrayCreateSingleDimBoundedArrayFn>("RuntimeArrayCreateSingleDimBoundedArray")(
                 4, -1);
         },
         {"leaked: array#1 (1 reference)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Host host;
        c.run();
        const Lines faults = host.Finish();
        EXPECT_EQ(faults, c.faults);
        EXPECT_EQ(host.referenceFaults(), faults);
    }
}

TEST(SimhostReferencesTest, RaisedExceptionKeepsItsMessageAfterTheLibraryLetsGo) {
    Host host;
    zrk::HostString message = Entry<zrk::REALBuildStringWithEncodingFn>("REALBuildStringWithEncoding")(
        "boom", 4, simhost::kEncodingUTF8);
    zrk::HostObject e = Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("OutOfBoundsException");
    EXPECT_TRUE(Entry<zrk::REALSetPropValueStringFn>("REALSetPropValueString")(e, "Message", message));
    EXPECT_TRUE(Entry<zrk::REALSetPropValueIntegerFn>("REALSetPropValueInteger")(e, "ErrorNumber", 7));
    EXPECT_FALSE(Entry<zrk::REALSetPropValueIntegerFn>("REALSetPropValueInteger")(e, "Reason", 1));
    Entry<zrk::RuntimeRaiseExceptionFn>("RuntimeRaiseException")(e);
    Entry<zrk::REALUnlockObjectFn>("REALUnlockObject")(e);
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(message);

    ASSERT_EQ(host.raised().size(), 1u);
    EXPECT_EQ(host.raised()[0].className, "OutOfBoundsException");
    EXPECT_EQ(host.raised()[0].message, (simhost::StringValue{"boom", simhost::kEncodingUTF8}));
    EXPECT_EQ(host.raised()[0].errorNumber, 7);
    // The exception holds the message and the host holds the exception: neither is the library's.
    EXPECT_EQ(host.FindString(message)->libraryReferences, 0);
    EXPECT_EQ(host.FindString(message)->hostHolds, 1);
    EXPECT_EQ(host.FindObject(e)->libraryReferences, 0);
    EXPECT_EQ(host.calls(),
              (std::vector<simhost::Call>{
                  {"REALBuildStringWithEncoding", "\"boom\", 4, 0x08000100 -> string#1"},
                  {"PluginNewInstance", "\"OutOfBoundsException\" -> OutOfBoundsException#1"},
                  {"REALSetPropValueString", "OutOfBoundsException#1, \"Message\", string#1 -> true"},
                  {"REALSetPropValueInteger", "OutOfBoundsException#1, \"ErrorNumber\", 7 -> true"},
                  {"REALSetPropValueInteger", "OutOfBoundsException#1, \"Reason\", 1 -> false"},
                  {"RuntimeRaiseException", "OutOfBoundsException#1"},
                  {"REALUnlockObject", "OutOfBoundsException#1"},
                  {"REALUnlockString", "string#1"},
              }));
    EXPECT_TRUE(host.Finish().empty());
}

TEST(SimhostReferencesTest, NilAndStrangeArgumentsAreFaultsNotCrashes) {
    simhost::Settings settings;
    settings.missingClasses = {"OutOfMemoryException"};
    Host host(settings);
    static char notAString;
    EXPECT_EQ(Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("OutOfMemoryException"), nullptr);
    EXPECT_EQ(Entry<zrk::PluginNewInstanceFn>("PluginNewInstance")("NoSuchClass"), nullptr);
    Entry<zrk::RuntimeRaiseExceptionFn>("RuntimeRaiseException")(nullptr);
    // Unlocking nil does nothing (finalizers do it), unlike unlocking what is no string.
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(nullptr);
    Entry<zrk::REALUnlockStringFn>("REALUnlockString")(reinterpret_cast<zrk::HostString>(&notAString));
    EXPECT_EQ(Entry<zrk::REALBuildStringFn>("REALBuildString")(nullptr, 2), nullptr);
    EXPECT_TRUE(host.raised().empty());
    const Lines faults = host.Finish();
    ASSERT_EQ(faults.size(), 3u);
    EXPECT_EQ(faults[0], "RuntimeRaiseException: nil is not an object");
    EXPECT_EQ(faults[1].rfind("REALUnlockString: unknown ", 0), 0u) << faults[1];  // then the address
    EXPECT_EQ(faults[2], "REALBuildString: null data with 2 bytes");
    EXPECT_TRUE(host.referenceFaults().empty());
}

TEST(SimhostResolverTest, AnswersBySettingsAndCountsEveryAsk) {
    simhost::Settings settings;
    settings.hostVersion = std::nullopt;
    settings.withheld = {"REALinRuntime"};
    settings.answerFromAsk = {{"REALBuildString", 3}};
    Host host(settings);
    EXPECT_EQ(Host::Resolve("REALGetRBVersion"), nullptr);  // a host that cannot tell its version
    EXPECT_EQ(Host::Resolve("REALinRuntime"), nullptr);
    EXPECT_EQ(Host::Resolve("REALInRuntime"), nullptr);  // names match exactly, case included
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_NE(Host::Resolve("REALBuildString"), nullptr);
    EXPECT_NE(Host::Resolve("RegisterPluginVersion"), nullptr);
    for (const char* name : zrk::kHostEntryNames) {
        void* answer = Host::Resolve(name);
        EXPECT_EQ(answer == nullptr, std::string(name) == "REALinRuntime") << name;
    }
    EXPECT_EQ(host.askCount("REALBuildString"), 4);
    EXPECT_EQ(host.askCount("REALInRuntime"), 1);
    EXPECT_EQ(host.asks().front(), "REALGetRBVersion");
    EXPECT_EQ(host.asks().size(), 7u + zrk::kLazyHostEntryCount);
}

TEST(SimhostResolverTest, NoActiveHostAnswersNothing) {
    EXPECT_EQ(Host::Current(), nullptr);
    EXPECT_EQ(Host::Resolve("REALBuildString"), nullptr);
    {
        Host host;
        EXPECT_EQ(Host::Current(), &host);
    }
    EXPECT_EQ(Host::Current(), nullptr);
}

TEST(SimhostBuildHookTest, WhatTheHookThrowsReachesTheCallerAndTheCallIsRecorded) {
    simhost::Settings settings;
    settings.onBuildString = [] { throw std::bad_alloc(); };
    Host host(settings);
    EXPECT_THROW(Entry<zrk::REALBuildStringFn>("REALBuildString")("abc", 3), std::bad_alloc);
    EXPECT_EQ(host.calls(), (std::vector<simhost::Call>{{"REALBuildString", "\"abc\", 3 -> threw"}}));
    EXPECT_TRUE(host.Finish().empty());  // nothing was made, so nothing leaked
}

}  // namespace
