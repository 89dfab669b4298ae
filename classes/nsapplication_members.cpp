// NSApplicationZRK's own entry points on a target without an application object: each writes its
// log name in debug mode and gives the empty result its declaration promises.
#include "classes/nsapplication_members.h"

#include "bridge/host_exception.h"
#include "classes/class_records.h"
#include "classes/instance_data.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"

namespace zrk::nsapplication {

namespace {
// RuntimeArrayCreateSingleDimBoundedArray: the element kind of this array of NSWindowZRK
// references, and the upper bound of an array without elements.
constexpr int32_t kWindowArrayElementKind = 4;
constexpr int64_t kEmptyArrayBound = -1;
}  // namespace

void NSApplicationConstructor(HostObject) {
    LogMember("NSApplicationConstructor");
}

void NSApplicationDestructor(HostObject) {
    LogMember("NSApplicationDestructor");
}

int64_t runModalForWindow(HostObject, HostObject) {
    LogMember("runModalForWindow");
    return -1;
}

void postEvent(HostObject, HostObject, HostBoolean) {
    LogMember("postEvent");
}

void discardEventsMatchingMask(HostObject, int64_t, HostObject) {
    LogMember("discardEventsMatchingMask");
}

// The caller receives the host's reference as it is; the library keeps none.
HostArray windows(HostObject) {
    return RuntimeArrayCreateSingleDimBoundedArray(kWindowArrayElementKind, kEmptyArrayBound);
}

void addWindowsItem(HostObject, HostObject, HostString, HostBoolean) {
    LogMember("addWindowsItem");
}

void changeWindowsItem(HostObject, HostObject, HostString, HostBoolean) {
    LogMember("changeWindowsItem");
}

// The host runs this method for `new NSApplicationZRK` and user code may call it again later. A
// non-zero Handle means the instance already stands for an application object, so a second
// construction is refused; the instance is left untouched either way. Handle lies where the host
// said, for this class, when it accepted the class's record.
void Constructor(HostObject instance) {
    LogMember("Constructor");
    if (ReadInstanceHandle(gNSApplicationClass, instance) != 0) {
        RaiseHostException(kUnsupportedOperationException, kAlreadyInitializedMessage);
    }
}

HostObject nextEventMatchingMask(HostObject, int64_t, HostObject, HostString, HostBoolean) {
    LogMember("nextEventMatchingMask");
    return nullptr;
}

HostObject nextEventMatchingMaskDT(HostObject, int64_t, HostObject, HostString, HostBoolean) {
    LogMember("nextEventMatchingMaskDT");
    return nullptr;
}

HostObject sharedApplication() {
    LogMember("sharedApplication");
    return nullptr;
}

double getNSAppKitVersionNumber() {
    LogMember("getNSAppKitVersionNumber");
    return 0.0;
}

}  // namespace zrk::nsapplication
