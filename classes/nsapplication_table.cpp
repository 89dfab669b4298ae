// The tables of NSApplicationZRK: 18 properties, 46 methods, 22 constants and 20 shared methods.
//
// Console-safe class (0x4). The last method, the dateTime overload of nextEventMatchingMask, must
// stay last: PluginEntry withholds it from hosts before 2019.02 by lowering methodCount. Members
// with 0x308 become 0x4 on hosts before 2020.02 through the flag normalisation.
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
using rows::Method;
using rows::Property;
using rows::ReadOnly;

// clang-format off
constinit PropertyDefinition gProperties[] = {
    ReadOnly("userInterfaceLayoutDirection",     "Integer",              0x6,   StubZero),
    ReadOnly("isFullKeyboardAccessEnabled",      "Boolean",              0x6,   StubFalse),
    Property("Handle",                           "Integer",              0x6,   kStandardAccessor, kStandardAccessor, 0),
    Property("servicesProvider",                 "NSServiceProviderZRK", 0x202, StubZero, StubNoOp),
    ReadOnly("currentEvent",                     "NSEventZRK",           0x202, StubZero),
    ReadOnly("dockTile",                         "NSDockTileZRK",        0x202, StubZero),
    ReadOnly("isActive",                         "Boolean",              0x6,   StubFalse),
    ReadOnly("isHidden",                         "Boolean",              0x6,   StubFalse),
    ReadOnly("isRunning",                        "Boolean",              0x6,   StubFalse),
    ReadOnly("keyWindow",                        "NSWindowZRK",          0x202, StubZero),
    ReadOnly("mainWindow",                       "NSWindowZRK",          0x202, StubZero),
    ReadOnly("currentSystemPresentationOptions", "Integer",              0x6,   StubZero),
    Property("presentationOptions",              "Integer",              0x6,   StubZero, StubNoOp),
    Property("applicationIconImage",             "NSImageZRK",           0x6,   StubZero, StubNoOp),
    Property("helpMenu",                         "NSMenuZRK",            0x202, StubZero, StubNoOp),
    Property("mainMenu",                         "NSMenuZRK",            0x202, StubZero, StubNoOp),
    Property("windowsMenu",                      "NSMenuZRK",            0x202, StubZero, StubNoOp),
    Property("activationPolicy",                 "Integer",              0x6,   StubZero, StubNoOp),
};

constinit MethodDefinition gMethods[] = {
    Method("runModalForWindow(win as NSWindowZRK) as Integer",                               0x200, runModalForWindow),
    Method("postEvent(e as NSEventZRK, atStart as boolean)",                                 0x200, postEvent),
    Method("discardEventsMatchingMask(mask as Integer, beforeEvent as NSEventZRK)",          0x200, discardEventsMatchingMask),
    Method("showHelp",                                                                       0x4,   StubNoOp),
    Method("preventWindowOrdering",                                                          0x4,   StubNoOp),
    Method("updateWindows",                                                                  0x4,   StubNoOp),
    Method("extendStateRestoration",                                                         0x4,   StubNoOp),
    Method("completeStateRestoration",                                                       0x4,   StubNoOp),
    Method("startDictation",                                                                 0x4,   StubNoOp),
    Method("stopDictation",                                                                  0x4,   StubNoOp),
    Method("runPageLayout",                                                                  0x4,   StubNoOp),
    Method("invalidateRestorableState",                                                      0x4,   StubNoOp),
    Method("OverlayApplicationIconImage(image as NSImageZRK)",                               0x200, StubNoOp),
    Method("enableRelaunchOnLogin",                                                          0x4,   StubNoOp),
    Method("disableRelaunchOnLogin",                                                         0x4,   StubNoOp),
    Method("unregisterForRemoteNotifications",                                               0x4,   StubNoOp),
    Method("enabledRemoteNotificationTypes as integer",                                      0x4,   StubZero),
    Method("registerForRemoteNotificationTypes(type as integer)",                            0x4,   StubNoOp),
    Method("orderFrontStandardAboutPanelWithOptions(options as dictionary)",                 0x4,   StubNoOp),
    Method("orderFrontStandardAboutPanel",                                                   0x4,   StubNoOp),
    Method("orderFrontCharacterPalette",                                                     0x4,   StubNoOp),
    Method("windows as NSWindowZRK()",                                                       0x200, windows),
    Method("requestUserAttention(type as integer) as integer",                               0x308, StubZero),
    Method("cancelUserAttentionRequest(request as integer)",                                 0x4,   StubNoOp),
    Method("terminate",                                                                      0x4,   terminate),
    Method("modalWindow as NSWindowZRK",                                                     0x200, StubZero),
    Method("windowWithWindowNumber(windowNumber as integer) as NSWindowZRK",                 0x200, StubZero),
    Method("unhideWithoutActivation",                                                        0x4,   StubNoOp),
    Method("deactivate",                                                                     0x4,   StubNoOp),
    Method("activateIgnoringOtherApps(flag as boolean)",                                     0x4,   StubNoOp),
    Method("addWindowsItem(win as NSWindowZRK, title as string, isFilename as boolean)",     0x200, addWindowsItem),
    Method("changeWindowsItem(win as NSWindowZRK, title as string, isFilename as boolean)",  0x200, changeWindowsItem),
    Method("removeWindowsItem(win as NSWindowZRK)",                                          0x200, StubNoOp),
    Method("updateWindowsItem(win as NSWindowZRK)",                                          0x200, StubNoOp),
    Method("sendEvent(theEvent as NSEventZRK)",                                              0x200, StubNoOp),
    Method("arrangeInFront",                                                                 0x4,   StubNoOp),
    Method("miniaturizeAll",                                                                 0x4,   StubNoOp),
    Method("Constructor",                                                                    0x4,   Constructor),
    Method("hideOtherApplications",                                                          0x4,   StubNoOp),
    Method("unhideAllApplications",                                                          0x4,   StubNoOp),
    Method("hide",                                                                           0x4,   StubNoOp),
    Method("unhide",                                                                         0x4,   StubNoOp),
    Method("replyToOpenOrPrint(reply as integer)",                                           0x4,   StubNoOp),
    Method("replyToApplicationShouldTerminate(reply as boolean)",                            0x4,   StubNoOp),
    Method("nextEventMatchingMask(mask as Integer, untilDate as date, mode as String, dequeueFlag as boolean) as NSEventZRK",
           0x200, nextEventMatchingMask),
    // Withheld from hosts before 2019.02, which have no dateTime type: keep it last.
    Method("nextEventMatchingMask(mask as Integer, untilDate as dateTime, mode as String, dequeueFlag as boolean) as NSEventZRK",
           0x200, nextEventMatchingMaskDT),
};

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

constinit MethodDefinition gSharedMethods[] = {
    Method("NSApplicationDidFinishRestoringWindowsNotification as string",  0x4,   StubZero),
    Method("sharedApplication as NSApplicationZRK",                         0x4,   sharedApplication),
    Method("NSAppKitVersionNumber as double",                               0x308, getNSAppKitVersionNumber),
    Method("NSApplicationDidBecomeActiveNotification as string",            0x4,   StubZero),
    Method("NSApplicationDidHideNotification as string",                    0x4,   StubZero),
    Method("NSApplicationDidFinishLaunchingNotification as string",         0x4,   StubZero),
    Method("NSApplicationDidResignActiveNotification as string",            0x4,   StubZero),
    Method("NSApplicationDidUnhideNotification as string",                  0x4,   StubZero),
    Method("NSApplicationDidUpdateNotification as string",                  0x4,   StubZero),
    Method("NSApplicationWillBecomeActiveNotification as string",           0x4,   StubZero),
    Method("NSApplicationWillHideNotification as string",                   0x4,   StubZero),
    Method("NSApplicationWillFinishLaunchingNotification as string",        0x4,   StubZero),
    Method("NSApplicationWillResignActiveNotification as string",           0x4,   StubZero),
    Method("NSApplicationWillUnhideNotification as string",                 0x4,   StubZero),
    Method("NSApplicationWillUpdateNotification as string",                 0x4,   StubZero),
    Method("NSApplicationWillTerminateNotification as string",              0x4,   StubZero),
    Method("NSApplicationDidChangeScreenParametersNotification as string",  0x4,   StubZero),
    Method("NSApplicationLaunchRemoteNotificationKey as string",            0x4,   StubZero),
    Method("NSApplicationLaunchIsDefaultLaunchKey as string",               0x4,   StubZero),
    Method("NSApplicationLaunchUserNotificationKey as string",              0x4,   StubZero),
};

static_assert(std::size(gProperties) == 18 && std::size(gMethods) == 46);
static_assert(std::size(gConstants) == 22 && std::size(gSharedMethods) == 20);

}  // namespace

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
    .flags = 0x4,
    .sharedMethods = gSharedMethods,
    .sharedMethodCount = std::size(gSharedMethods),
};

}  // namespace zrk
