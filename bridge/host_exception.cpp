// RaiseHostException and RaiseOutOfBoundsException: one host exception, made, filled, raised and
// released within the call.
#include "bridge/host_exception.h"

#include "bridge/boundary_raise.h"
#include "bridge/host_reference.h"
#include "bridge/host_string.h"
#include "host/entry_table.h"

namespace zrk {
namespace {

// `message` is the converted message, owned from here on.
void RaiseWithMessage(const char* className, HostString message) {
    // The message is converted before the instance exists and released even when none is made.
    OwnedHostString text(message);
    OwnedHostObject instance(PluginNewInstance(className));
    if (!instance) instance.Reset(PluginNewInstance(kRuntimeExceptionClass));
    if (instance) {
        // The host takes its own holds on the message and, when raising, on the instance.
        REALSetPropValueString(instance.get(), "Message", text.get());
        REALSetPropValueInteger(instance.get(), "ErrorNumber", 0);
        RuntimeRaiseException(instance.get());
        instance.Reset();
    }
    text.Reset();
}

}  // namespace

void RaiseHostException(const char* className, const char* message) {
    RaiseWithMessage(className, CString2RB(message, kREALTextEncodingUTF8));
}

void RaiseFromBoundary(const char* className, const char* message) {
    RaiseWithMessage(className, BuildBoundaryMessage(message));
}

void RaiseOutOfBoundsException(const char* message) {
    RaiseHostException("OutOfBoundsException", message);
}

}  // namespace zrk
