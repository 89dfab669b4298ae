// The entry points of NSApplicationZRK that do more than a shared stub: each has one of its own,
// named after the log name it writes in debug mode.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace zrk::nsapplication {

// The class's constructor and destructor: they only log.
void NSApplicationConstructor(HostObject instance);
void NSApplicationDestructor(HostObject instance);

// Methods.
int64_t runModalForWindow();  // -1: no modal session ran
void postEvent();
void discardEventsMatchingMask();
HostArray windows();  // a new empty array from the host; does not log
void terminate();     // raises: see nsapplication_terminate.cpp
void addWindowsItem();
void changeWindowsItem();
void Constructor(HostObject instance);  // refuses an instance that already holds a Handle
HostObject nextEventMatchingMask();     // the "untilDate as date" overload
HostObject nextEventMatchingMaskDT();   // the "untilDate as dateTime" overload

// Shared methods.
HostObject sharedApplication();
double getNSAppKitVersionNumber();  // "NSAppKitVersionNumber as double"

// The texts of the raises, also read by tests.
inline constexpr const char kUnsupportedOperationException[] = "UnsupportedOperationException";
inline constexpr const char kAlreadyInitializedMessage[] =
    "Constructor called too often. Object is already initialized.";
inline constexpr const char kTerminateMessage[] =
    "terminate is only supported on Mac Cocoa target. Call Quit to end the application.";

}  // namespace zrk::nsapplication
