// The class family as compiled user code meets it through the reference host: every member's
// result, its log line while "Debugging" is true and none while it is false, the raises of the two
// refusing constructors and of terminate, the accessor on each application class, and every host
// reference released at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "host/platform.h"
#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/user_code.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"
#include "tests/support/case_table.h"
#include "tests/support/host_settings.h"
#include "tests/support/results.h"
#include "tests/support/scenario.h"

namespace {

using zrk::testing::DebugLog;
using zrk::testing::HostAt;
using zrk::testing::Ok;
using zrk::testing::RefusalOf;
using zrk::testing::StartScenario;
using zrkhost::model::Host;
using zrkhost::model::HostObject;
using zrkhost::model::Reference;
using zrkhost::model::UserCode;
using zrkhost::model::Value;
using Lines = std::vector<std::string>;

// The class and message texts below are compared byte for byte with what the host was handed, so a
// change of wording in the plug-in must be made here too.
constexpr const char kUnsupported[] = "UnsupportedOperationException";
constexpr const char kMacOnly[] = "This class is only supported on Mac Cocoa target.";
constexpr const char kAlreadyInitialized[] = "Constructor called too often. Object is already initialized.";
constexpr const char kTerminateMessage[] =
    "terminate is only supported on Mac Cocoa target. Call Quit to end the application.";

// The switch belongs to the plug-in and keeps its value until it is set again, so a test sets it
// before the step it measures and must not rely on what an earlier step left.
void SetDebugging(UserCode& user, bool on) {
    Ok(user.SetSharedProperty("NSServiceProviderZRK", "Debugging", Value{on}));
}

// The lines a step wrote.
template <typename Step>
Lines LinesOf(Host& host, Step step) {
    // The host only appends lines, so the count taken before the step marks where its own lines
    // begin. The tail is copied, and lines written later do not change the result. A step that
    // also yields a value hands it out through a captured variable.
    const size_t before = host.debugLines().size();
    step();
    return Lines(host.debugLines().begin() + static_cast<std::ptrdiff_t>(before), host.debugLines().end());
}

// The expected counterpart of LinesOf: the prefixed names in the order given, or nothing when
// Debugging is false, so a caller needs one comparison for both modes.
Lines Logged(bool debug, std::initializer_list<const char*> logNames) {
    Lines lines;
    if (debug) {
        for (const char* name : logNames) lines.push_back(std::string("ZRK Debug: ") + name);
    }
    return lines;
}

// Each debug line of the test plug-in with the number of host calls made before it, so that a test
// can tell whether a line came before or after a given call. Lines still reach the host.
struct LineClock {
    // Needed to read the call count at the moment a line arrives and to pass the line on.
    Host* host;
    std::vector<std::pair<std::string, size_t>> lines;

    // Puts a hook of its own in the plug-in's seam, with this object as the context. The seam
    // keeps the bare address, so the object must neither be moved nor copied away while the
    // plug-in can still write a line. Only lines written after this point are noted, which leaves
    // those of the start-up out.
    explicit LineClock(zrkhost::load::Scenario& scenario) : host(&scenario.host()) {
        // The tests that use this clock load the testable plug-in for that reason. With no seam
        // the constructor records the failure and leaves `lines` empty.
        zrk::PlatformSeam* seam = scenario.plugin().seam();
        if (seam == nullptr) {
            ADD_FAILURE() << "the test plug-in exports no seam";
            return;
        }
        seam->captureContext = this;
        // The lambda captures nothing, which is what lets it become a plain function pointer; the
        // clock therefore comes back through `context`.
        seam->captureLine = [](const char* line, void* context) {
            auto* clock = static_cast<LineClock*>(context);
            // The number of calls so far is also the index the next call will get. A line stamped
            // 12 was thus written before calls()[12] and after calls()[11].
            clock->lines.emplace_back(line, clock->host->calls().size());
            // The host's own handler expects the host as its context, not the clock. Without this
            // call host.debugLines() would stay empty and LinesOf would see nothing.
            Host::CaptureLineThunk(line, clock->host);
        };
    }

    // The position of the first call to `entry` at or after `from`, or npos.
    size_t FirstCall(const std::string& entry, size_t from = 0) const {
        for (size_t i = from; i < host->calls().size(); ++i) {
            if (host->calls()[i].entry == entry) return i;
        }
        return std::string::npos;
    }
};

// How user code reaches the member, which decides the calls RunCase makes and how it reads `args`.
enum class Op {
    kRead,            // read a property, or a member declared "name as type"
    kAssignThenRead,  // assign `args[0]`, then read: the member keeps nothing
    kCall,            // call with one argument per letter of `args`
};

// One member with what user code must get back and the line it must write. The tables are run both
// by the single-threaded tests and by the concurrent one, so a row must hold whatever order the
// rows run in and must not raise.
struct MemberCase {
    const char* member;  // the name, or the whole declaration where overloads share a name
    Op op;
    const char* args;               // o: an object, b: a Boolean, i: an Integer, s: a string
    const char* result;             // Host::Describe of what user code gets
    // The name can differ from the member's: NSAppKitVersionNumber writes
    // "getNSAppKitVersionNumber", and the dateTime overload writes "nextEventMatchingMaskDT",
    // which shows which of the two overloads was reached.
    const char* logName = nullptr;  // written in debug mode; null: the member never writes
};

// clang-format off
const MemberCase kNSApplicationCases[] = {
    {"userInterfaceLayoutDirection",     Op::kRead,           "",     "0"},
    {"isFullKeyboardAccessEnabled",      Op::kRead,           "",     "false"},
    {"servicesProvider",                 Op::kAssignThenRead, "o",    "nil"},
    {"currentEvent",                     Op::kRead,           "",     "nil"},
    {"dockTile",                         Op::kRead,           "",     "nil"},
    {"isActive",                         Op::kRead,           "",     "false"},
    {"isHidden",                         Op::kRead,           "",     "false"},
    {"isRunning",                        Op::kRead,           "",     "false"},
    {"keyWindow",                        Op::kRead,           "",     "nil"},
    {"mainWindow",                       Op::kRead,           "",     "nil"},
    {"currentSystemPresentationOptions", Op::kRead,           "",     "0"},
    {"presentationOptions",              Op::kAssignThenRead, "i",    "0"},
    {"applicationIconImage",             Op::kAssignThenRead, "o",    "nil"},
    {"helpMenu",                         Op::kAssignThenRead, "o",    "nil"},
    {"mainMenu",                         Op::kAssignThenRead, "o",    "nil"},
    {"windowsMenu",                      Op::kAssignThenRead, "o",    "nil"},
    {"activationPolicy",                 Op::kAssignThenRead, "i",    "0"},

    {"runModalForWindow",                Op::kCall,           "o",    "-1",      "runModalForWindow"},
    {"postEvent",                        Op::kCall,           "ob",   "nothing", "postEvent"},
    {"discardEventsMatchingMask",        Op::kCall,           "io",   "nothing", "discardEventsMatchingMask"},
    {"showHelp",                         Op::kCall,           "",     "nothing"},
    {"preventWindowOrdering",            Op::kCall,           "",     "nothing"},
    {"updateWindows",                    Op::kCall,           "",     "nothing"},
    {"extendStateRestoration",           Op::kCall,           "",     "nothing"},
    {"completeStateRestoration",         Op::kCall,           "",     "nothing"},
    {"startDictation",                   Op::kCall,           "",     "nothing"},
    {"stopDictation",                    Op::kCall,           "",     "nothing"},
    {"runPageLayout",                    Op::kCall,           "",     "nothing"},
    {"invalidateRestorableState",        Op::kCall,           "",     "nothing"},
    {"OverlayApplicationIconImage",      Op::kCall,           "o",    "nothing"},
    {"enableRelaunchOnLogin",            Op::kCall,           "",     "nothing"},
    {"disableRelaunchOnLogin",           Op::kCall,           "",     "nothing"},
    {"unregisterForRemoteNotifications", Op::kCall,           "",     "nothing"},
    {"enabledRemoteNotificationTypes",   Op::kRead,           "",     "0"},
    {"registerForRemoteNotificationTypes", Op::kCall,         "i",    "nothing"},
    {"orderFrontStandardAboutPanelWithOptions", Op::kCall,    "o",    "nothing"},
    {"orderFrontStandardAboutPanel",     Op::kCall,           "",     "nothing"},
    {"orderFrontCharacterPalette",       Op::kCall,           "",     "nothing"},
    {"requestUserAttention",             Op::kCall,           "i",    "0"},
    {"cancelUserAttentionRequest",       Op::kCall,           "i",    "nothing"},
    {"modalWindow",                      Op::kRead,           "",     "nil"},
    {"windowWithWindowNumber",           Op::kCall,           "i",    "nil"},
    {"unhideWithoutActivation",          Op::kCall,           "",     "nothing"},
    {"deactivate",                       Op::kCall,           "",     "nothing"},
    {"activateIgnoringOtherApps",        Op::kCall,           "b",    "nothing"},
    {"addWindowsItem",                   Op::kCall,           "osb",  "nothing", "addWindowsItem"},
    {"changeWindowsItem",                Op::kCall,           "osb",  "nothing", "changeWindowsItem"},
    {"removeWindowsItem",                Op::kCall,           "o",    "nothing"},
    {"updateWindowsItem",                Op::kCall,           "o",    "nothing"},
    {"sendEvent",                        Op::kCall,           "o",    "nothing"},
    {"arrangeInFront",                   Op::kCall,           "",     "nothing"},
    {"miniaturizeAll",                   Op::kCall,           "",     "nothing"},
    {"Constructor",                      Op::kCall,           "",     "nothing", "Constructor"},  // Handle is 0
    {"hideOtherApplications",            Op::kCall,           "",     "nothing"},
    {"unhideAllApplications",            Op::kCall,           "",     "nothing"},
    {"hide",                             Op::kCall,           "",     "nothing"},
    {"unhide",                           Op::kCall,           "",     "nothing"},
    {"replyToOpenOrPrint",               Op::kCall,           "i",    "nothing"},
    {"replyToApplicationShouldTerminate", Op::kCall,          "b",    "nothing"},
    {"nextEventMatchingMask(mask as Integer, untilDate as date, mode as String, dequeueFlag as boolean) as NSEventZRK",
                                         Op::kCall,           "iosb", "nil",     "nextEventMatchingMask"},
    {"nextEventMatchingMask(mask as Integer, untilDate as dateTime, mode as String, dequeueFlag as boolean) as NSEventZRK",
                                         Op::kCall,           "iosb", "nil",     "nextEventMatchingMaskDT"},
};

// Each row here is a plain read. That matters because RunCase has no shared form of assigning:
// kAssignThenRead sets the property on an instance, and for shared members there is none.
const MemberCase kNSApplicationSharedCases[] = {
    {"NSApplicationDidFinishRestoringWindowsNotification", Op::kRead, "", "nil"},
    {"sharedApplication",                                  Op::kRead, "", "nil", "sharedApplication"},
    {"NSAppKitVersionNumber",                              Op::kRead, "", "0.0", "getNSAppKitVersionNumber"},
    {"NSApplicationDidBecomeActiveNotification",           Op::kRead, "", "nil"},
    {"NSApplicationDidHideNotification",                   Op::kRead, "", "nil"},
    {"NSApplicationDidFinishLaunchingNotification",        Op::kRead, "", "nil"},
    {"NSApplicationDidResignActiveNotification",           Op::kRead, "", "nil"},
    {"NSApplicationDidUnhideNotification",                 Op::kRead, "", "nil"},
    {"NSApplicationDidUpdateNotification",                 Op::kRead, "", "nil"},
    {"NSApplicationWillBecomeActiveNotification",          Op::kRead, "", "nil"},
    {"NSApplicationWillHideNotification",                  Op::kRead, "", "nil"},
    {"NSApplicationWillFinishLaunchingNotification",       Op::kRead, "", "nil"},
    {"NSApplicationWillResignActiveNotification",          Op::kRead, "", "nil"},
    {"NSApplicationWillUnhideNotification",                Op::kRead, "", "nil"},
    {"NSApplicationWillUpdateNotification",                Op::kRead, "", "nil"},
    {"NSApplicationWillTerminateNotification",             Op::kRead, "", "nil"},
    {"NSApplicationDidChangeScreenParametersNotification", Op::kRead, "", "nil"},
    {"NSApplicationLaunchRemoteNotificationKey",           Op::kRead, "", "nil"},
    {"NSApplicationLaunchIsDefaultLaunchKey",              Op::kRead, "", "nil"},
    {"NSApplicationLaunchUserNotificationKey",             Op::kRead, "", "nil"},
};

// No row has a log name, so each must stay silent in debug mode as well, the "Constructor" method
// included, although creating a tile does write a line.
const MemberCase kDockTileCases[] = {
    {"showsApplicationBadge", Op::kAssignThenRead, "b", "false"},
    {"display",               Op::kCall,           "",  "nothing"},
    {"contentView",           Op::kAssignThenRead, "o", "nil"},
    {"size",                  Op::kRead,           "",  "nil"},
    {"badgeLabel",            Op::kAssignThenRead, "s", "nil"},
    {"owner",                 Op::kRead,           "",  "nil"},
    {"Constructor",           Op::kCall,           "",  "nothing"},
};
// clang-format on

// Arguments and assigned values that are not empty, so that a member keeping or reading them would
// show: a live object of this library, true, 7 and a user string.
struct Arguments {
    // Both members are borrowed. The UserCode must outlive this object, and the instance must stay
    // alive until the last case that passes it has run; the callers destroy it afterwards.
    UserCode& user;
    HostObject object;

    // Gives a value of the type that the letter stands for. The string is made anew on each call,
    // while the object is the same instance each time.
    Value Make(char letter) const {
        switch (letter) {
            case 'o':
                return Reference{object};
            case 'b':
                return true;
            case 'i':
                return int64_t{7};
            case 's':
                return Reference{user.NewString("Window 1")};
        }
        // A letter outside the four is a mistake in a table. It is recorded as a failure and the
        // case goes on with an empty value.
        ADD_FAILURE() << "unknown argument letter " << letter;
        return {};
    }
    // The letters follow the parameters from left to right: "osb" gives the object, a new string
    // and true. An empty string gives no arguments.
    std::vector<Value> All(const char* letters) const {
        std::vector<Value> values;
        for (const char* l = letters; *l != '\0'; ++l) values.push_back(Make(*l));
        return values;
    }
};

// Runs one case against `instance`, or against the class's shared members when it is null, and
// gives what user code gets.
Value RunCase(UserCode& user, const char* className, HostObject instance, const MemberCase& c,
              const Arguments& arguments) {
    // A null instance selects the shared members of the class; otherwise `className` is not used
    // here.
    if (c.op == Op::kCall) {
        return instance ? Ok(user.CallMethod(instance, c.member, arguments.All(c.args)))
                        : Ok(user.CallSharedMethod(className, c.member, arguments.All(c.args)));
    }
    // The assignment has to succeed, and the read that follows shows that nothing was kept:
    // presentationOptions is assigned 7 and must still read 0. Only the first letter of `args`
    // counts.
    if (c.op == Op::kAssignThenRead) Ok(user.SetProperty(instance, c.member, arguments.Make(c.args[0])));
    return instance ? Ok(user.GetProperty(instance, c.member))
                    : Ok(user.GetSharedProperty(className, c.member));
}

// Runs one table against `instance`, or against the class's shared members when it is null.
void RunTable(UserCode& user, const char* className, HostObject instance, const MemberCase* cases,
              size_t count, const Arguments& arguments) {
    // The host is taken from the user code, so both certainly refer to the same scenario.
    Host& host = user.host();
    // Debugging is on for the first pass and off for the second, so the second also shows that
    // switching it off takes effect. It is left false when the table is done.
    for (bool debug : {true, false}) {
        SetDebugging(user, debug);
        for (size_t i = 0; i < count; ++i) {
            const MemberCase& c = cases[i];
            SCOPED_TRACE(std::string(className) + "." + c.member +
                         (debug ? " (Debugging true)" : " (false)"));
            // Declared outside the lambda because LinesOf returns the lines, and the member's
            // value has to leave the step another way.
            Value result;
            const Lines lines =
                LinesOf(host, [&] { result = RunCase(user, className, instance, c, arguments); });
            // Comparing descriptions lets one table cover integers, Booleans, doubles, nil and
            // members that give nothing.
            EXPECT_EQ(host.Describe(result), c.result);
            // A null log name expects no line in both passes. The check must come before Logged,
            // which would build a std::string from the null pointer.
            EXPECT_EQ(lines, c.logName ? Logged(debug, {c.logName}) : Lines{});
        }
    }
    // Covers both passes at once. The application's "Constructor" row belongs here because Handle
    // is 0 then; with another value it raises, as the raise cases below show.
    EXPECT_TRUE(host.raised().empty());
}

// Runs the instance members and then the shared ones on the same host. The dock tile is there only
// to serve as the object argument, which makes "nil" from an assigned property meaningful: a live
// object went in.
TEST(ClassesUserCodeTest, EveryNSApplicationMemberGivesItsEmptyResultAndLogsOnlyInDebugMode) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    HostObject tile = Ok(user.CreateInstance("NSDockTileZRK"));
    const Arguments arguments{user, tile};
    RunTable(user, "NSApplicationZRK", app, kNSApplicationCases, std::size(kNSApplicationCases), arguments);
    // The null instance switches RunCase to the shared members.
    RunTable(user, "NSApplicationZRK", nullptr, kNSApplicationSharedCases,
             std::size(kNSApplicationSharedCases), arguments);
    Ok(user.DestroyInstance(tile));
    Ok(user.DestroyInstance(app));
    // Checked after both instances are gone, so that what their destructors release is covered
    // too.
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// A second tile is the object argument, so an assigned contentView is a different object from the
// tile that receives it.
TEST(ClassesUserCodeTest, EveryDockTileMemberGivesItsEmptyResultAndNoneLogs) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    HostObject tile = Ok(user.CreateInstance("NSDockTileZRK"));
    HostObject other = Ok(user.CreateInstance("NSDockTileZRK"));
    RunTable(user, "NSDockTileZRK", tile, kDockTileCases, std::size(kDockTileCases), Arguments{user, other});
    Ok(user.DestroyInstance(other));
    Ok(user.DestroyInstance(tile));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// The method is called twice to show that the plug-in does not keep the first array and hand it
// out again.
TEST(ClassesUserCodeTest, WindowsIsANewEmptyArrayFromTheHostAndWritesNoLine) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    SetDebugging(user, true);
    for (int round = 0; round < 2; ++round) {
        Value result;
        EXPECT_EQ(LinesOf(host, [&] { result = Ok(user.CallMethod(app, "windows")); }), Lines{});
        // std::get throws if the method gave something other than a reference, which ends the test
        // at this point.
        const void* address = std::get<Reference>(result).address;
        // Asks the host whether the address is one of its arrays; the ASSERT stops the test before
        // a null entry is read.
        const zrkhost::model::ArrayInfo* array = host.FindArray(address);
        ASSERT_NE(array, nullptr) << host.Describe(result);
        EXPECT_EQ(array->elementKind, 4);
        EXPECT_EQ(array->bound, -1);
        EXPECT_EQ(array->count, 0);
    }
    // A fresh array on every call, asked for with element kind 4 and bound -1.
    const auto created = host.callsTo("RuntimeArrayCreateSingleDimBoundedArray");
    // Two rounds must have made exactly two creation calls. The count is asserted before the
    // elements are compared.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_NE(created[0], created[1]);
    Ok(user.DestroyInstance(app));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// With the creating entry point withheld the method has nothing to call. It must still return,
// with nil, and stay silent even in debug mode, so user code gets no raise from it.
TEST(ClassesUserCodeTest, WindowsIsNilOnAHostWithoutArrays) {
    zrkhost::model::Settings settings = HostAt(2023.03, DebugLog::kOff);
    settings.withheld = {"RuntimeArrayCreateSingleDimBoundedArray"};
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, settings);
    Host& host = scenario.host();
    UserCode user(host);
    HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    SetDebugging(user, true);
    Value result;
    EXPECT_EQ(LinesOf(host, [&] { result = Ok(user.CallMethod(app, "windows")); }), Lines{});
    EXPECT_EQ(host.Describe(result), "nil");
    Ok(user.DestroyInstance(app));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// Creating the service provider raises, yet it still yields an instance whose Handle works, which
// is why it can stand in this list. The raise is not checked here.
TEST(ClassesUserCodeTest, HandleReadsBackWhatWasAssignedInEveryClass) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    for (const char* className : {"NSApplicationZRK", "NSDockTileZRK", "NSServiceProviderZRK"}) {
        SCOPED_TRACE(className);
        HostObject instance = Ok(user.CreateInstance(className));
        EXPECT_EQ(host.Describe(Ok(user.GetProperty(instance, "Handle"))), "0");
        // The values test the full width and the sign: 1 << 40 is 1099511627776, which a 32-bit
        // field would cut to 0, and -1 would read back as 4294967295 if it were widened without
        // its sign. The last value shows that 0 can be assigned as well as found at the start.
        for (int64_t value : {int64_t{42}, int64_t{-1}, int64_t{1} << 40, int64_t{0}}) {
            Ok(user.SetProperty(instance, "Handle", Value{value}));
            EXPECT_EQ(host.Describe(Ok(user.GetProperty(instance, "Handle"))), std::to_string(value));
        }
        Ok(user.DestroyInstance(instance));
    }
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// Creating an instance runs the class constructor and then the "Constructor" method, so two lines
// come in that order, except for the dock tile. Destroying writes one line for each class.
TEST(ClassesUserCodeTest, ClassConstructorsAndDestructorsLogTheirNamesInDebugMode) {
    const struct {
        const char* className;
        Lines created;
        Lines destroyed;
    } cases[] = {
        {"NSApplicationZRK",
         {"ZRK Debug: NSApplicationConstructor", "ZRK Debug: Constructor"},
         {"ZRK Debug: NSApplicationDestructor"}},
        // The dock tile's "Constructor" method is a plain stub: no line of its own.
        {"NSDockTileZRK", {"ZRK Debug: NSDockTileConstructor"}, {"ZRK Debug: NSDockTileDestructor"}},
        {"NSServiceProviderZRK",
         {"ZRK Debug: NSServiceProviderConstructor", "ZRK Debug: Constructor"},
         {"ZRK Debug: NSServiceProviderDestructor"}},
    };
    // One scenario serves both modes, so the second pass also shows that the constructors and
    // destructors read the switch each time they run.
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    for (bool debug : {true, false}) {
        SetDebugging(user, debug);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.className) + (debug ? " debug" : ""));
            // Set inside the measured step and needed by the next one, so it lives outside both
            // lambdas.
            HostObject instance = nullptr;
            EXPECT_EQ(LinesOf(host, [&] { instance = Ok(user.CreateInstance(c.className)); }),
                      debug ? c.created : Lines{});
            EXPECT_EQ(LinesOf(host, [&] { Ok(user.DestroyInstance(instance)); }),
                      debug ? c.destroyed : Lines{});
        }
    }
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// One call that may raise. The handle is part of the case because the application's Constructor
// decides by it, while the other members listed must behave the same whatever it is.
struct RaiseCase {
    const char* label;
    const char* className;
    int64_t handle;  // assigned before the call; the service provider refuses whatever it holds
    const char* member;
    const char* message;  // null: the call raises nothing
    const char* logName;
};

// The rows for Constructor run through the ways Handle can be other than 0: positive, negative,
// and with the low 32 bits all zero. A test for "greater than 0" would miss the second, and one on
// the low word alone would miss the third.
const RaiseCase kRaiseCases[] = {
    {"application, Handle 0", "NSApplicationZRK", 0, "Constructor", nullptr, "Constructor"},
    {"application, Handle set", "NSApplicationZRK", 5, "Constructor", kAlreadyInitialized, "Constructor"},
    {"application, Handle negative", "NSApplicationZRK", -5, "Constructor", kAlreadyInitialized,
     "Constructor"},
    // Only the high word set: a 32-bit read of Handle would miss it.
    {"application, Handle high word", "NSApplicationZRK", int64_t{1} << 32, "Constructor",
     kAlreadyInitialized, "Constructor"},
    {"service provider, Handle 0", "NSServiceProviderZRK", 0, "Constructor", kMacOnly, "Constructor"},
    {"service provider, Handle set", "NSServiceProviderZRK", 9, "Constructor", kMacOnly, "Constructor"},
    {"service provider Destructor", "NSServiceProviderZRK", 0, "Destructor", nullptr, "Destructor"},
    {"terminate", "NSApplicationZRK", 0, "terminate", kTerminateMessage, "terminate"},
    {"terminate, Handle set", "NSApplicationZRK", 3, "terminate", kTerminateMessage, "terminate"},
};

// The raises from user code: class, message, ErrorNumber 0, the line written before the raise, and
// the instance left as it was.
TEST(ClassesUserCodeTest, RefusingMembersRaiseWithTheirMessages) {
    // Each row starts a plug-in and host of its own, so neither the Debugging switch nor an
    // exception raised by one row can reach the next.
    for (bool debug : {true, false}) {
        for (const RaiseCase& c : kRaiseCases) {
            SCOPED_TRACE(std::string(c.label) + (debug ? " debug" : ""));
            auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
            Host& host = scenario.host();
            UserCode user(host);
            // Installed before the instance is made, so it also sees lines from the creation; the
            // check below therefore looks at the last line it holds.
            LineClock clock(scenario);
            HostObject instance = Ok(user.CreateInstance(c.className));
            // Handle can be set only after the creation, which has already run "Constructor" once
            // with Handle 0. The application did not raise then; the service provider did.
            Ok(user.SetProperty(instance, "Handle", Value{c.handle}));
            SetDebugging(user, debug);
            // Creating the service provider has already raised once, and that exception must not
            // be counted for the call under test.
            const size_t raisedBefore = host.raised().size();
            const size_t callsBefore = host.calls().size();

            // The call succeeds in user code's eyes in both cases. A raise is recorded by the host
            // and does not stop the member from returning.
            const Lines lines = LinesOf(host, [&] { Ok(user.CallMethod(instance, c.member)); });
            EXPECT_EQ(lines, Logged(debug, {c.logName}));
            const std::vector<zrkhost::model::RaisedException> raised(host.raised().begin() + raisedBefore,
                                                                      host.raised().end());
            if (c.message == nullptr) {
                EXPECT_TRUE(raised.empty());
            } else {
                ASSERT_EQ(raised.size(), 1u);
                EXPECT_EQ(raised[0].className, kUnsupported);
                // The message is optional, because an exception can be raised without one, so it
                // is checked before it is read.
                ASSERT_TRUE(raised[0].message.has_value());
                EXPECT_EQ(raised[0].message->bytes, c.message);
                EXPECT_EQ(raised[0].errorNumber, 0);
                // The exception went through the host's entry points, raise last but the releases.
                std::vector<std::string> entries;
                // Gathers only the calls made since `callsBefore`, leaving out the start-up, the
                // creation and the setting of Handle.
                for (size_t i = callsBefore; i < host.calls().size(); ++i)
                    entries.push_back(host.calls()[i].entry);
                ASSERT_FALSE(entries.empty());
                // Exactly one raise: a member that raised twice, or built the exception without
                // raising it, fails here.
                EXPECT_EQ(std::count(entries.begin(), entries.end(), "RuntimeRaiseException"), 1);
                // The member's line comes before the exception is even made.
                if (debug) {
                    ASSERT_FALSE(clock.lines.empty());
                    // LinesOf has already compared the text that reached the host; this makes sure
                    // that the stamp read next belongs to the same line.
                    EXPECT_EQ(clock.lines.back().first, std::string("ZRK Debug: ") + c.logName);
                    // If the line was written after 40 calls and PluginNewInstance is calls()[40],
                    // 40 <= 40 holds. Had the exception been made first, its index would be 39 or
                    // less and the check would fail. The search starts at `callsBefore`, since the
                    // creation may have made an exception of its own.
                    EXPECT_LE(clock.lines.back().second, clock.FirstCall("PluginNewInstance", callsBefore));
                }
            }
            // A refused call must not touch the instance: with -5 assigned, Handle still reads -5.
            EXPECT_EQ(host.Describe(Ok(user.GetProperty(instance, "Handle"))), std::to_string(c.handle));
            Ok(user.DestroyInstance(instance));
            EXPECT_EQ(host.EndScenario(), Lines{});
        }
    }
}

// Creating a service provider always ends in the exception, the line of the Constructor method
// before it.
// Every member the plug-in registers has a case above, by its name or its whole declaration: a new
// row in a class table without one fails here. Members held by a test of their own are named with it.
TEST(ClassesUserCodeTest, EveryRegisteredMemberHasABehaviourCase) {
    // A list of the members that do not fit the tables. Only class and member are compared; the
    // name of the test is there for the reader and has to be kept right by hand.
    struct Elsewhere {
        const char* className;
        const char* member;
        const char* test;
    };
    const Elsewhere elsewhere[] = {
        {"NSApplicationZRK", "windows", "WindowsIsANewEmptyArrayFromTheHostAndWritesNoLine"},
        {"NSApplicationZRK", "Handle", "HandleReadsBackWhatWasAssignedInEveryClass"},
        {"NSDockTileZRK", "Handle", "HandleReadsBackWhatWasAssignedInEveryClass"},
        {"NSServiceProviderZRK", "Handle", "HandleReadsBackWhatWasAssignedInEveryClass"},
        {"NSServiceProviderZRK", "Debugging", "DebuggingIsOneSwitchReachedThroughTheClassAndEveryModule"},
    };
    // Looks for a case by class and then by name or whole declaration, ignoring letter case.
    // Properties have no declaration and methods pass both. For overloads that share a name the
    // tables hold whole declarations, so the bare name "nextEventMatchingMask" matches no row and
    // each overload needs its own.
    auto cased = [&](const std::string& className, const char* name, const char* declaration) {
        auto matches = [&](const char* member) {
            return (name != nullptr && zrkhost::text::EqualsIgnoringCase(member, name)) ||
                   (declaration != nullptr && zrkhost::text::EqualsIgnoringCase(member, declaration));
        };
        auto in = [&](const MemberCase* cases, size_t count) {
            return std::any_of(cases, cases + count, [&](const MemberCase& c) { return matches(c.member); });
        };
        // The class is tested along with the tables because names such as "Constructor" occur in
        // more than one class; a case for one must not count for another.
        if (className == "NSApplicationZRK" &&
            (in(kNSApplicationCases, std::size(kNSApplicationCases)) ||
             in(kNSApplicationSharedCases, std::size(kNSApplicationSharedCases))))
            return true;
        if (className == "NSDockTileZRK" && in(kDockTileCases, std::size(kDockTileCases))) return true;
        // The raise cases count as well. This is how "terminate" and the two special methods of
        // the service provider are found.
        for (const RaiseCase& c : kRaiseCases) {
            if (className == c.className && matches(c.member)) return true;
        }
        return std::any_of(std::begin(elsewhere), std::end(elsewhere),
                           [&](const Elsewhere& e) { return className == e.className && matches(e.member); });
    };
    // This host registers the dateTime overload too, so that row is among those checked; an older
    // one would leave it out.
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    int classes = 0;
    for (const zrkhost::model::Registration& r : scenario.host().registrations()) {
        // Extensions and modules are passed over: their records hold the accessor and the shared
        // Debugging property, which have tests of their own below.
        if (r.kind != zrkhost::model::RegistrationKind::kClass) continue;
        ++classes;
        const auto& c = *static_cast<const zrk::ClassDefinition*>(r.record);
        // Used for the instance and the shared properties alike, since both are arrays of the same
        // record type. A missing case is reported with EXPECT, so one run names all the members
        // without one.
        auto properties = [&](const zrk::PropertyDefinition* rows, uint64_t count) {
            for (uint64_t i = 0; i < count; ++i)
                EXPECT_TRUE(cased(r.name, rows[i].name, nullptr))
                    << r.name << "." << rows[i].name << " has no case";
        };
        auto methods = [&](const zrk::MethodDefinition* rows, uint64_t count) {
            for (uint64_t i = 0; i < count; ++i) {
                // A method record holds only its declaration, so the name is parsed out of it. It
                // is kept in a variable because `cased` takes a pointer to its characters.
                std::string name = zrkhost::text::ParseDeclaration(rows[i].declaration).name;
                EXPECT_TRUE(cased(r.name, name.c_str(), rows[i].declaration))
                    << r.name << "." << rows[i].declaration << " has no case";
            }
        };
        // Properties and methods are walked, both instance and shared; constants and events are
        // not part of this check.
        properties(c.properties, c.propertyCount);
        properties(c.sharedProperties, c.sharedPropertyCount);
        methods(c.methods, c.methodCount);
        methods(c.sharedMethods, c.sharedMethodCount);
    }
    // Without it the test would pass on a host that received no class at all, since the loops
    // would then check nothing.
    EXPECT_GT(classes, 0);
    EXPECT_EQ(scenario.host().EndScenario(), Lines{});
}

// The same refusal as in the raise cases, but during creation, where no Handle can have been set
// yet and the line of the class constructor comes first.
TEST(ClassesUserCodeTest, CreatingAServiceProviderRaises) {
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    // Installed after the start-up, and Debugging is off until the next line, so the two lines of
    // the creation are the only ones it should hold.
    LineClock clock(scenario);
    SetDebugging(user, true);
    HostObject provider = nullptr;
    const Lines lines = LinesOf(host, [&] { provider = Ok(user.CreateInstance("NSServiceProviderZRK")); });
    EXPECT_EQ(lines, (Lines{"ZRK Debug: NSServiceProviderConstructor", "ZRK Debug: Constructor"}));
    ASSERT_EQ(host.raised().size(), 1u);
    EXPECT_EQ(host.raised()[0].className, kUnsupported);
    ASSERT_TRUE(host.raised()[0].message.has_value());
    EXPECT_EQ(host.raised()[0].message->bytes, kMacOnly);
    EXPECT_EQ(host.raised()[0].errorNumber, 0);
    // Needed before lines[1] is read, and it shows that the clock saw the same two lines as the
    // host.
    ASSERT_EQ(clock.lines.size(), 2u);
    // lines[1] is the line of the "Constructor" method. It must be written before the exception
    // object is made, not merely before it is raised.
    EXPECT_LE(clock.lines[1].second, clock.FirstCall("PluginNewInstance"));
    // Here this is not covered by the check above: a missing PluginNewInstance gives npos, which
    // the comparison accepts.
    EXPECT_NE(clock.FirstCall("RuntimeRaiseException"), std::string::npos);
    if (provider != nullptr) Ok(user.DestroyInstance(provider));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// A host that lacks the exception class falls back to RuntimeException; one that can make neither
// raises nothing, and the member returns all the same.
TEST(ClassesUserCodeTest, RaisesFallBackWhenTheHostLacksTheExceptionClass) {
    const struct {
        std::set<std::string> missing;
        const char* raisedClass;  // null: nothing raised
    } cases[] = {
        {{}, kUnsupported},
        {{kUnsupported}, "RuntimeException"},
        {{kUnsupported, "RuntimeException"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raisedClass ? c.raisedClass : "nothing");
        zrkhost::model::Settings settings = HostAt(2023.03, DebugLog::kOff);
        settings.missingClasses = c.missing;
        auto scenario = StartScenario(ZRK_PLUGIN_PATH, settings);
        Host& host = scenario.host();
        UserCode user(host);
        HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
        // Ok must hold in the last row too, where no exception can be made.
        Ok(user.CallMethod(app, "terminate"));
        if (c.raisedClass == nullptr) {
            EXPECT_TRUE(host.raised().empty());
        } else {
            ASSERT_EQ(host.raised().size(), 1u);
            EXPECT_EQ(host.raised()[0].className, c.raisedClass);
            ASSERT_TRUE(host.raised()[0].message.has_value());
            // The fallback changes the class of the exception only; user code still gets the full
            // message.
            EXPECT_EQ(host.raised()[0].message->bytes, kTerminateMessage);
        }
        Ok(user.DestroyInstance(app));
        EXPECT_EQ(host.EndScenario(), Lines{});
    }
}

// The class names are given by hand for each host, so the test does not take them from the
// registrations it is meant to check.
struct AccessorHost {
    const char* label;
    double version;
    std::vector<std::string> classes;  // the application classes that gained the member
};

// GoogleTest prints a parameter through this function when it finds one, which keeps the printed
// form to the label.
void PrintTo(const AccessorHost& c, std::ostream* out) {
    *out << c.label;
}

class ClassesAccessorTest : public ::testing::TestWithParam<AccessorHost> {};

// User code calls the accessor the same way whether the host got it as a direct extension or as a
// method of a module, and must see no difference. The line it writes is that of the shared member
// sharedApplication.
TEST_P(ClassesAccessorTest, GivesNilOnEveryApplicationClassAndLogsAsSharedApplication) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(GetParam().version, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    for (bool debug : {true, false}) {
        // Debugging is set through the class, so this also shows that the accessor follows the
        // same switch on hosts of both kinds.
        SetDebugging(user, debug);
        for (const std::string& className : GetParam().classes) {
            SCOPED_TRACE(className + (debug ? " debug" : ""));
            Value result;
            EXPECT_EQ(
                LinesOf(host, [&] { result = Ok(user.CallExtensionMethod(className, "NSApplicationZRK")); }),
                Logged(debug, {"sharedApplication"}));
            EXPECT_EQ(host.Describe(result), "nil");
        }
    }
    // Below 2021.03 DesktopApplication gains nothing.
    if (GetParam().classes.size() == 2) {
        // The rows with two classes are those for hosts below 2021.03. There the call has to be
        // refused by name, which a nil result would not show.
        EXPECT_EQ(RefusalOf(user.CallExtensionMethod("DesktopApplication", "NSApplicationZRK")),
                  "DesktopApplication has no extension method \"NSApplicationZRK\"");
    }
    EXPECT_EQ(host.EndScenario(), Lines{});
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, ClassesAccessorTest,
    ::testing::Values(
        AccessorHost{"DirectExtensions2012_99", 2012.99, {"Application", "ConsoleApplication"}},
        AccessorHost{"Modules2021_02", 2021.02, {"Application", "ConsoleApplication"}},
        AccessorHost{"Modules2023_03", 2023.03, {"Application", "ConsoleApplication", "DesktopApplication"}},
        AccessorHost{
            "DirectExtensions3000_0", 3000.0, {"Application", "ConsoleApplication", "DesktopApplication"}}),
    zrk::testing::LabelName<AccessorHost>);

// "Debugging" from user code: read and set through the class and through each emulation module,
// all one switch, which gates the lines of all three classes.
TEST(ClassesUserCodeTest, DebuggingIsOneSwitchReachedThroughTheClassAndEveryModule) {
    auto scenario = StartScenario(ZRK_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();
    UserCode user(host);
    // The class that holds the property and the three modules that a 2023.03 host receives. All
    // four registered names must be right, or setting the property through them fails.
    const char* owners[] = {"NSServiceProviderZRK", "ApplicationNSApplicationExtensionZRK",
                            "ConsoleApplicationNSApplicationExtensionZRK",
                            "DesktopApplicationNSApplicationExtensionZRK"};
    HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    // Each of the four sets both values, and each value is then read through all four: 4 x 2 x 4 =
    // 32 reads. A module with a copy of its own would be found as setter and as reader.
    for (const char* setter : owners) {
        for (bool on : {true, false}) {
            SCOPED_TRACE(std::string(setter) + (on ? " true" : " false"));
            // Switching must be silent in both directions, including the moment when the switch
            // has just become true.
            EXPECT_EQ(LinesOf(host, [&] { Ok(user.SetSharedProperty(setter, "Debugging", Value{on})); }),
                      Lines{});
            for (const char* reader : owners) {
                EXPECT_EQ(host.Describe(Ok(user.GetSharedProperty(reader, "Debugging"))),
                          on ? "true" : "false")
                    << reader;
            }
            EXPECT_EQ(LinesOf(host,
                              [&] {
                                  // The values are of no interest here, so an empty reference and
                                  // false will do; postEvent is chosen because it writes a line.
                                  Ok(user.CallMethod(app, "postEvent", {Reference{}, Value{false}}));
                              }),
                      Logged(on, {"postEvent"}));
            // Reaches the accessor through a module, so the gate is checked for a member outside
            // the classes as well.
            EXPECT_EQ(LinesOf(host, [&] { Ok(user.CallExtensionMethod("Application", "NSApplicationZRK")); }),
                      Logged(on, {"sharedApplication"}));
        }
    }
    Ok(user.DestroyInstance(app));
    EXPECT_EQ(host.EndScenario(), Lines{});
}

// One round of a thread of ClassesConcurrentCallsTest on instances of its own: every member of the
// three classes and the accessor, each result checked through `expect(holds, what)`.
template <typename Expect>
void CallEveryMemberOnce(UserCode& user, int round, const Expect& expect) {
    // Only looked up and read from here. Lists that belong to the whole host, such as its lines
    // and raises, are left to the end of the test, because other threads add to them meanwhile.
    Host& host = user.host();
    HostObject app = Ok(user.CreateInstance("NSApplicationZRK"));
    // First what binds entry points on first use, so that the first uses meet.
    const zrkhost::model::ArrayInfo* windows =
        host.FindArray(std::get<Reference>(Ok(user.CallMethod(app, "windows"))).address);
    expect(windows != nullptr && windows->elementKind == 4 && windows->bound == -1 && windows->count == 0,
           "windows is not a new empty array");
    // Three raises a round: terminate, Constructor with Handle set, a new service provider.
    Ok(user.CallMethod(app, "terminate"));
    // Must not be 0, or Constructor would not raise and the totals would be short: round 0 gives 1
    // and round 3 gives 3 * 256 + 1 = 769. The value changes with the round, so one left over from
    // an earlier round would be noticed.
    const int64_t handle = int64_t{round} << 8 | int64_t{1};
    Ok(user.SetProperty(app, "Handle", Value{handle}));
    Ok(user.CallMethod(app, "Constructor"));
    expect(host.Describe(Ok(user.GetProperty(app, "Handle"))) == std::to_string(handle), "Handle changed");
    // Has to go back to 0 before the tables run. Their "Constructor" row would otherwise raise a
    // second time and spoil the count of one such raise per round.
    Ok(user.SetProperty(app, "Handle", Value{int64_t{0}}));
    // The creation itself is the third raise of the round; calling "Destructor" below as a plain
    // method adds none.
    HostObject provider = Ok(user.CreateInstance("NSServiceProviderZRK"));
    Ok(user.SetProperty(provider, "Handle", Value{handle}));
    Ok(user.CallMethod(provider, "Destructor"));
    expect(host.Describe(Ok(user.GetProperty(provider, "Handle"))) == std::to_string(handle),
           "the service provider's Handle changed");

    HostObject tile = Ok(user.CreateInstance("NSDockTileZRK"));
    const Arguments arguments{user, tile};
    // The tables are taken by reference, so they stay arrays and the loop knows their length.
    // RunTable cannot be used here: it sets Debugging itself and expects exact lines and no raises
    // on the host, neither of which holds with other threads at work.
    auto runAll = [&](const char* className, HostObject instance, const auto& cases) {
        for (const MemberCase& c : cases) {
            const std::string got = host.Describe(RunCase(user, className, instance, c, arguments));
            expect(got == c.result, std::string(className) + "." + c.member + " gave " + got);
        }
    };
    runAll("NSApplicationZRK", app, kNSApplicationCases);
    runAll("NSApplicationZRK", nullptr, kNSApplicationSharedCases);
    runAll("NSDockTileZRK", tile, kDockTileCases);

    // All three exist because the test runs on a 2023.03 host.
    for (const char* extended : {"Application", "ConsoleApplication", "DesktopApplication"}) {
        expect(host.Describe(Ok(user.CallExtensionMethod(extended, "NSApplicationZRK"))) == "nil",
               std::string(extended) + ".NSApplicationZRK is not nil");
    }
    // The value may change between two reads while the other thread switches it, so only its type
    // can be checked.
    expect(std::holds_alternative<bool>(Ok(user.GetSharedProperty("NSServiceProviderZRK", "Debugging"))),
           "Debugging is not a Boolean");

    // The tile goes after the last table that passes it as an argument, and each instance is
    // destroyed by the thread that made it.
    Ok(user.DestroyInstance(provider));
    Ok(user.DestroyInstance(tile));
    Ok(user.DestroyInstance(app));
}

// Eight threads of user code call every member of the three classes and the accessor at once, a
// thousand rounds each, while a ninth switches "Debugging" on and off through the class and a
// module: every result and raise as on one thread, every reference released once, and every line
// captured one whole line of a member (the test plug-in hands lines over as formatted).
TEST(ClassesConcurrentCallsTest, EightThreadsCallEveryMemberWhileDebuggingToggles) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 1000;
    auto scenario = StartScenario(ZRK_TESTABLE_PLUGIN_PATH, HostAt(2023.03, DebugLog::kOff));
    Host& host = scenario.host();

    // The complete lines that a member may write. With Debugging changing at unknown moments it
    // cannot be said which lines appear or how often, only that each one must be in this set.
    std::set<std::string> memberLines;
    auto addLines = [&](const auto& cases) {
        for (const MemberCase& c : cases)
            if (c.logName) memberLines.insert(std::string("ZRK Debug: ") + c.logName);
    };
    addLines(kNSApplicationCases);
    addLines(kNSApplicationSharedCases);
    for (const char* name :
         {"NSApplicationConstructor", "NSApplicationDestructor", "NSDockTileConstructor",
          "NSDockTileDestructor", "NSServiceProviderConstructor", "NSServiceProviderDestructor",
          "Constructor", "Destructor", "terminate", "sharedApplication"})
        memberLines.insert(std::string("ZRK Debug: ") + name);

    // Made before the threads start and shared by all of them, so that their first call after the
    // start needs no creation, which would bring host calls of its own.
    HostObject first = Ok(UserCode(host).CreateInstance("NSApplicationZRK"));
    // Atomic because the main thread writes it while the toggler reads it.
    std::atomic<bool> done{false};
    std::thread toggler([&] {
        UserCode user(host);
        const char* owners[] = {"NSServiceProviderZRK", "ApplicationNSApplicationExtensionZRK"};
        for (int toggle = 0; !done.load(); ++toggle) {
            // The owner changes every step and the value follows a cycle of three: false, true,
            // true. Steps 0 to 3 set class false, module true, class true, module false, so within
            // six steps both owners have set both values.
            Ok(user.SetSharedProperty(owners[toggle % 2], "Debugging", Value{toggle % 3 != 0}));
            std::this_thread::yield();
        }
    });

    // Each thread notes what went wrong (the first few) and checks nothing it cannot own: results
    // and its own instances; raises and lines are counted once all are done.
    std::vector<std::vector<std::string>> failures(kThreads);
    // Counts down to 0 as the threads arrive; each waits until the last one is there.
    std::atomic<int> waiting{kThreads};
    auto work = [&](std::vector<std::string>& failed) {
        auto expect = [&](bool holds, const std::string& what) {
            // Each thread writes to its own list, so no lock is needed. The limit keeps a fault
            // that repeats in all rounds from filling the report.
            if (!holds && failed.size() < 5) failed.push_back(what);
        };
        // One for each thread; they share only the host behind it and the instance `first`.
        UserCode user(host);
        // All start together, so that the first uses of the lazily bound entry points meet.
        // A spin rather than std::latch: libstdc++ 12's atomic wait on targets without a futex
        // (mingw-w64) can miss a wake-up, and the test hung once under Wine with it.
        waiting.fetch_sub(1);
        while (waiting.load() > 0) std::this_thread::yield();
        // An exception that leaves the function of a std::thread ends the whole process, so it is
        // turned into a noted failure here. The thread then stops its remaining rounds, and the
        // totals below will differ as well.
        try {
            // The first calls need entry points not bound yet, with no host call of this thread between
            // the start and the first use: a new array and a raise, on an instance made beforehand.
            expect(user.host().FindArray(
                       std::get<Reference>(Ok(user.CallMethod(first, "windows"))).address) != nullptr,
                   "the first windows is not an array");
            // One raise per thread on top of the rounds, which the expected total for terminate
            // has to include.
            Ok(user.CallMethod(first, "terminate"));
            for (int round = 0; round < kRounds; ++round) CallEveryMemberOnce(user, round, expect);
        } catch (const std::exception& e) {
            failed.push_back(std::string("threw: ") + e.what());
        }
    };
    std::vector<std::thread> workers;
    // std::ref is required, since std::thread would otherwise copy the list. The elements stay
    // where they are because `failures` has its full size before the first thread starts.
    for (int t = 0; t < kThreads; ++t) workers.emplace_back(work, std::ref(failures[t]));
    // The workers are joined before `done` is set, so the switching lasts until the last call has
    // been made; only then is the toggler told to stop.
    for (std::thread& worker : workers) worker.join();
    done = true;
    toggler.join();
    // No thread uses the shared instance after the joins, so it can be destroyed now, and must be
    // before the scenario is ended.
    Ok(UserCode(host).DestroyInstance(first));

    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], Lines{}) << "thread " << t;
    std::map<std::string, int> raised;
    for (const zrkhost::model::RaisedException& e : host.raised()) {
        // Checks class, error number and the presence of a message together. One that fails is
        // counted under "other: " with its class name, so it appears as an extra key in the map.
        const bool unsupported = e.className == kUnsupported && e.errorNumber == 0 && e.message.has_value();
        ++raised[unsupported ? e.message->bytes : "other: " + e.className];
    }
    // 8 threads times 1000 rounds gives 8000 raises of each kind. The terminate message is
    // expected 8008 times, with the 8 calls made on the shared instance.
    const int each = kThreads * kRounds;
    EXPECT_EQ(raised,
              (std::map<std::string, int>{
                  {kMacOnly, each}, {kAlreadyInitialized, each}, {kTerminateMessage, each + kThreads}}));
    // A line cut short or mixed with another matches no entry of the set and lands here with its
    // count, so the failure shows the text itself.
    std::map<std::string, int> foreign;
    for (const std::string& line : host.debugLines())
        if (!memberLines.contains(line)) ++foreign[line];
    EXPECT_EQ(foreign, (std::map<std::string, int>{})) << host.debugLines().size() << " lines";
    // Checked once for the whole run, after all threads have ended, so references taken and
    // released on different threads are judged together.
    EXPECT_EQ(host.EndScenario(), Lines{});
}

}  // namespace
