// The entry points of NSApplicationZRK that do more than a shared stub: each has one of its own,
// named after the log name it writes in debug mode.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace zrk::nsapplication {

// The class's constructor and destructor: they only log.
void NSApplicationConstructor(HostObject instance);
void NSApplicationDestructor(HostObject instance);

// Methods, each with the parameter list the host calls it with: the instance first, then the
// declared parameters (none is read).
int64_t runModalForWindow(HostObject instance, HostObject win);  // -1: no modal session ran
void postEvent(HostObject instance, HostObject e, HostBoolean atStart);
void discardEventsMatchingMask(HostObject instance, int64_t mask, HostObject beforeEvent);
HostArray windows(HostObject instance);  // a new empty array from the host; does not log
void terminate(HostObject instance);     // raises: see nsapplication_terminate.cpp
void addWindowsItem(HostObject instance, HostObject win, HostString title, HostBoolean isFilename);
void changeWindowsItem(HostObject instance, HostObject win, HostString title, HostBoolean isFilename);
void Constructor(HostObject instance);  // refuses an instance that already holds a Handle
// The "untilDate as date" and the "untilDate as dateTime" overload.
HostObject nextEventMatchingMask(HostObject instance, int64_t mask, HostObject untilDate, HostString mode,
                                 HostBoolean dequeueFlag);
HostObject nextEventMatchingMaskDT(HostObject instance, int64_t mask, HostObject untilDate, HostString mode,
                                   HostBoolean dequeueFlag);

// Shared methods: no instance, no parameters.
HostObject sharedApplication();
double getNSAppKitVersionNumber();  // "NSAppKitVersionNumber as double"

// The texts of the raises, also read by tests.
inline constexpr const char kUnsupportedOperationException[] = "UnsupportedOperationException";
inline constexpr const char kAlreadyInitializedMessage[] =
    "Constructor called too often. Object is already initialized.";
inline constexpr const char kTerminateMessage[] =
    "terminate is only supported on Mac Cocoa target. Call Quit to end the application.";

}  // namespace zrk::nsapplication
