// The tables of NSApplicationZRK: 18 properties, 46 methods, 22 constants and 20 shared methods.
//
// Console-safe class (kConsoleSafe, 0x4). The last method, the dateTime overload of
// nextEventMatchingMask, must stay last: PluginEntry withholds it from hosts before 2019.02 by
// lowering methodCount. Members for desktop, web and console (0x308) become console-safe (0x4) on
// hosts before 2020.02 through the flag normalisation.
#include <iterator>

#include "classes/class_records.h"
#include "classes/instance_data.h"
#include "classes/nsapplication_members.h"
#include "classes/stubs.h"
#include "classes/table_rows.h"

namespace zrk {

namespace {

using namespace nsapplication;
using rows::Constant;
using rows::Field;
using rows::Method;
using rows::Property;
using rows::ReadOnly;

// clang-format off
constinit PropertyDefinition gProperties[] = {
    ReadOnly("userInterfaceLayoutDirection",      "Integer",              kRuntimeOnly | kConsoleSafe,   StubZero),
    ReadOnly("isFullKeyboardAccessEnabled",       "Boolean",              kRuntimeOnly | kConsoleSafe,   StubFalse),
    Field("Handle",                               "Integer",              kRuntimeOnly | kConsoleSafe,   0),
    Property("servicesProvider",                  "NSServiceProviderZRK", kTargetDesktop | kRuntimeOnly, StubNil, StubNoOp),
    ReadOnly("currentEvent",                      "NSEventZRK",           kTargetDesktop | kRuntimeOnly, StubNil),
    ReadOnly("dockTile",                          "NSDockTileZRK",        kTargetDesktop | kRuntimeOnly, StubNil),
    ReadOnly("isActive",                          "Boolean",              kRuntimeOnly | kConsoleSafe,   StubFalse),
    ReadOnly("isHidden",                          "Boolean",              kRuntimeOnly | kConsoleSafe,   StubFalse),
    ReadOnly("isRunning",                         "Boolean",              kRuntimeOnly | kConsoleSafe,   StubFalse),
    ReadOnly("keyWindow",                         "NSWindowZRK",          kTargetDesktop | kRuntimeOnly, StubNil),
    ReadOnly("mainWindow",                        "NSWindowZRK",          kTargetDesktop | kRuntimeOnly, StubNil),
    ReadOnly("currentSystemPresentationOptions",  "Integer",              kRuntimeOnly | kConsoleSafe,   StubZero),
    Property("presentationOptions",               "Integer",              kRuntimeOnly | kConsoleSafe,   StubZero, StubNoOp),
    Property("applicationIconImage",              "NSImageZRK",           kRuntimeOnly | kConsoleSafe,   StubNil, StubNoOp),
    Property("helpMenu",                          "NSMenuZRK",            kTargetDesktop | kRuntimeOnly, StubNil, StubNoOp),
    Property("mainMenu",                          "NSMenuZRK",            kTargetDesktop | kRuntimeOnly, StubNil, StubNoOp),
    Property("windowsMenu",                       "NSMenuZRK",            kTargetDesktop | kRuntimeOnly, StubNil, StubNoOp),
    Property("activationPolicy",                  "Integer",              kRuntimeOnly | kConsoleSafe,   StubZero, StubNoOp),
};

// Each row pairs a declaration with the function behind it, and the two must agree: the host
// passes the instance, then the declared parameters, so "runModalForWindow(win as NSWindowZRK) as
// Integer" needs int64_t(HostObject, HostObject). Rows whose declaration names NSWindowZRK or
// NSEventZRK carry kTargetDesktop; keep that for new ones. A function of its own stands where the
// result or effect is special: runModalForWindow gives -1, windows a fresh empty array, terminate
// raises, Constructor tests Handle. Both nextEventMatchingMask overloads have the same C++
// parameters, so only the declared type of untilDate and the log name tell them apart.
constinit MethodDefinition gMethods[] = {
    Method("runModalForWindow(win as NSWindowZRK) as Integer",                              kTargetDesktop,                               runModalForWindow),
    Method("postEvent(e as NSEventZRK, atStart as boolean)",                                kTargetDesktop,                               postEvent),
    Method("discardEventsMatchingMask(mask as Integer, beforeEvent as NSEventZRK)",         kTargetDesktop,                               discardEventsMatchingMask),
    Method("showHelp",                                                                      kConsoleSafe,                                 StubNoOp),
    Method("preventWindowOrdering",                                                         kConsoleSafe,                                 StubNoOp),
    Method("updateWindows",                                                                 kConsoleSafe,                                 StubNoOp),
    Method("extendStateRestoration",                                                        kConsoleSafe,                                 StubNoOp),
    Method("completeStateRestoration",                                                      kConsoleSafe,                                 StubNoOp),
    Method("startDictation",                                                                kConsoleSafe,                                 StubNoOp),
    Method("stopDictation",                                                                 kConsoleSafe,                                 StubNoOp),
    Method("runPageLayout",                                                                 kConsoleSafe,                                 StubNoOp),
    Method("invalidateRestorableState",                                                     kConsoleSafe,                                 StubNoOp),
    Method("OverlayApplicationIconImage(image as NSImageZRK)",                              kTargetDesktop,                               StubNoOp),
    Method("enableRelaunchOnLogin",                                                         kConsoleSafe,                                 StubNoOp),
    Method("disableRelaunchOnLogin",                                                        kConsoleSafe,                                 StubNoOp),
    Method("unregisterForRemoteNotifications",                                              kConsoleSafe,                                 StubNoOp),
    Method("enabledRemoteNotificationTypes as integer",                                     kConsoleSafe,                                 StubZero),
    Method("registerForRemoteNotificationTypes(type as integer)",                           kConsoleSafe,                                 StubNoOp),
    Method("orderFrontStandardAboutPanelWithOptions(options as dictionary)",                kConsoleSafe,                                 StubNoOp),
    Method("orderFrontStandardAboutPanel",                                                  kConsoleSafe,                                 StubNoOp),
    Method("orderFrontCharacterPalette",                                                    kConsoleSafe,                                 StubNoOp),
    Method("windows as NSWindowZRK()",                                                      kTargetDesktop,                               windows),
    Method("requestUserAttention(type as integer) as integer",                              kTargetDesktop | kTargetWeb | kTargetConsole, StubZero),
    Method("cancelUserAttentionRequest(request as integer)",                                kConsoleSafe,                                 StubNoOp),
    Method("terminate",                                                                     kConsoleSafe,                                 terminate),
    Method("modalWindow as NSWindowZRK",                                                    kTargetDesktop,                               StubNil),
    Method("windowWithWindowNumber(windowNumber as integer) as NSWindowZRK",                kTargetDesktop,                               StubNil),
    Method("unhideWithoutActivation",                                                       kConsoleSafe,                                 StubNoOp),
    Method("deactivate",                                                                    kConsoleSafe,                                 StubNoOp),
    Method("activateIgnoringOtherApps(flag as boolean)",                                    kConsoleSafe,                                 StubNoOp),
    Method("addWindowsItem(win as NSWindowZRK, title as string, isFilename as boolean)",    kTargetDesktop,                               addWindowsItem),
    Method("changeWindowsItem(win as NSWindowZRK, title as string, isFilename as boolean)", kTargetDesktop,                               changeWindowsItem),
    Method("removeWindowsItem(win as NSWindowZRK)",                                         kTargetDesktop,                               StubNoOp),
    Method("updateWindowsItem(win as NSWindowZRK)",                                         kTargetDesktop,                               StubNoOp),
    Method("sendEvent(theEvent as NSEventZRK)",                                             kTargetDesktop,                               StubNoOp),
    Method("arrangeInFront",                                                                kConsoleSafe,                                 StubNoOp),
    Method("miniaturizeAll",                                                                kConsoleSafe,                                 StubNoOp),
    Method("Constructor",                                                                   kConsoleSafe,                                 Constructor),
    Method("hideOtherApplications",                                                         kConsoleSafe,                                 StubNoOp),
    Method("unhideAllApplications",                                                         kConsoleSafe,                                 StubNoOp),
    Method("hide",                                                                          kConsoleSafe,                                 StubNoOp),
    Method("unhide",                                                                        kConsoleSafe,                                 StubNoOp),
    Method("replyToOpenOrPrint(reply as integer)",                                          kConsoleSafe,                                 StubNoOp),
    Method("replyToApplicationShouldTerminate(reply as boolean)",                           kConsoleSafe,                                 StubNoOp),
    Method("nextEventMatchingMask(mask as Integer, untilDate as date, mode as String, dequeueFlag as boolean) as NSEventZRK",
           kTargetDesktop, nextEventMatchingMask),
    // Withheld from hosts before 2019.02, which have no dateTime type: keep it last.
    Method("nextEventMatchingMask(mask as Integer, untilDate as dateTime, mode as String, dequeueFlag as boolean) as NSEventZRK",
           kTargetDesktop, nextEventMatchingMaskDT),
};

// Name and value travel together in one text, with no flags and no function behind a row. The
// values must stay equal to AppKit's, or code written against the framework changes meaning. The
// NSApplicationPresentation values above 0 are single bits from 1 to 2048, made to be combined:
// HideDock 2 with HideMenuBar 8 gives 10. The remote notification types combine likewise, Badge 1
// with Alert 4 giving 5. The activation policies 0, 1 and 2 are plain alternatives and must not be
// combined. A 0 read from activationPolicy means Regular, and a 0 from presentationOptions means
// Default.
constinit ConstantDefinition gConstants[] = {
    Constant("NSInformationalRequest = 10"),
    Constant("NSCriticalRequest = 0"),
    Constant("NSApplicationActivationPolicyRegular = 0"),
    Constant("NSApplicationActivationPolicyAccessory = 1"),
    Constant("NSApplicationActivationPolicyProhibited = 2"),
    Constant("NSApplicationPresentationDefault = 0"),
    Constant("NSApplicationPresentationAutoHideDock = 1"),
    Constant("NSApplicationPresentationHideDock = 2"),
    Constant("NSApplicationPresentationAutoHideMenuBar = 4"),
    Constant("NSApplicationPresentationHideMenuBar = 8"),
    Constant("NSApplicationPresentationDisableAppleMenu = 16"),
    Constant("NSApplicationPresentationDisableProcessSwitching = 32"),
    Constant("NSApplicationPresentationDisableForceQuit = 64"),
    Constant("NSApplicationPresentationDisableSessionTermination = 128"),
    Constant("NSApplicationPresentationDisableHideApplication = 256"),
    Constant("NSApplicationPresentationDisableMenuBarTransparency = 512"),
    Constant("NSApplicationPresentationFullScreen = 1024"),
    Constant("NSApplicationPresentationAutoHideToolbar = 2048"),
    Constant("NSRemoteNotificationTypeNone = 0"),
    Constant("NSRemoteNotificationTypeBadge = 1"),
    Constant("NSRemoteNotificationTypeSound = 2"),
    Constant("NSRemoteNotificationTypeAlert = 4"),
};

// Shared methods get no instance, so a function written for this table takes no parameters, unlike
// those in gMethods. StubNil also serves instance rows there, and so cannot count on an instance
// arriving. NSAppKitVersionNumber has its own function because common 64-bit calling conventions
// return a double in a floating-point register, which a stub returning a pointer or an integer
// does not fill. sharedApplication gives nil, so a caller has to test the result before using it.
// Its log name is also the one ApplicationAccessor writes, so a log line does not show which of
// the two was called.
constinit MethodDefinition gSharedMethods[] = {
    Method("NSApplicationDidFinishRestoringWindowsNotification as string",                  kConsoleSafe,                                 StubNil),
    Method("sharedApplication as NSApplicationZRK",                                         kConsoleSafe,                                 sharedApplication),
    Method("NSAppKitVersionNumber as double",                                               kTargetDesktop | kTargetWeb | kTargetConsole, getNSAppKitVersionNumber),
    Method("NSApplicationDidBecomeActiveNotification as string",                            kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidHideNotification as string",                                    kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidFinishLaunchingNotification as string",                         kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidResignActiveNotification as string",                            kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidUnhideNotification as string",                                  kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidUpdateNotification as string",                                  kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillBecomeActiveNotification as string",                           kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillHideNotification as string",                                   kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillFinishLaunchingNotification as string",                        kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillResignActiveNotification as string",                           kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillUnhideNotification as string",                                 kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillUpdateNotification as string",                                 kConsoleSafe,                                 StubNil),
    Method("NSApplicationWillTerminateNotification as string",                              kConsoleSafe,                                 StubNil),
    Method("NSApplicationDidChangeScreenParametersNotification as string",                  kConsoleSafe,                                 StubNil),
    Method("NSApplicationLaunchRemoteNotificationKey as string",                            kConsoleSafe,                                 StubNil),
    Method("NSApplicationLaunchIsDefaultLaunchKey as string",                               kConsoleSafe,                                 StubNil),
    Method("NSApplicationLaunchUserNotificationKey as string",                              kConsoleSafe,                                 StubNil),
};

// Both arrays take their length from their rows, and the class record takes its counts from the
// arrays, so a dropped or doubled row would otherwise compile and simply register a different
// class. The check covers the number of rows, not their order. That matters for gMethods: with 46
// rows the dateTime overload has index 45, and a count lowered to 45 hides exactly that one. A
// method appended below it would be hidden in its place, leaving an old host with a declaration
// whose type it lacks. Put new methods above the two nextEventMatchingMask rows and raise the
// number here.
static_assert(std::size(gProperties) == 18 && std::size(gMethods) == 46);
// The expected counts can be checked against the groups in the tables. The constants are 2
// attention requests, 3 activation policies, 13 presentation options including Default, and 4
// remote notification types, which makes 22. The shared methods are sharedApplication,
// NSAppKitVersionNumber, 15 notification names and 3 launch keys, which makes 20. As above, a row
// removed and another added in the same edit cancel out, so compare the names too when a group
// changes. Nothing here depends on the order of these two tables, as neither has its count lowered
// for older hosts.
static_assert(std::size(gConstants) == 22 && std::size(gSharedMethods) == 20);

}  // namespace

// The tables above have internal linkage, so other files reach them through this record. It is
// constinit but not const: its initial values are ready before any code runs, while registration
// can still lower methodCount from 46 to 45. Each count must stay paired with its own table, since
// a larger one would send the host past the end. dataSize is 8 bytes for Handle, declared at
// offset 0 of the data area, where ReadInstanceHandle looks for it, so a new field must not move
// it. NSApplicationConstructor only logs; the refusal of a second construction is in the method
// named Constructor.
constinit ClassDefinition gNSApplicationClass{
    .name = "NSApplicationZRK",
    .dataSize = kHandleDataSize,
    .constructor = NSApplicationConstructor,
    .destructor = NSApplicationDestructor,
    .properties = gProperties,
    .propertyCount = std::size(gProperties),
    .methods = gMethods,
    .methodCount = std::size(gMethods),
    .constants = gConstants,
    .constantCount = std::size(gConstants),
    .flags = kConsoleSafe,
    .sharedMethods = gSharedMethods,
    .sharedMethodCount = std::size(gSharedMethods),
};

}  // namespace zrk
