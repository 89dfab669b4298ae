// The order in which the host receives the part's records, and which of them a host gets.
#include "classes/class_records.h"
#include "classes/debugging_property.h"
#include "host/globals.h"
#include "host/host_versions.h"
#include "registration/class_extension.h"
#include "registration/register_class.h"

namespace zrk {

void RegisterClassFamily() {
    // The NSApplicationZRK overload of nextEventMatchingMask taking a dateTime is the last entry of
    // its method array; older hosts have no dateTime type.
    if (gHostVersion < kFirstHostWithDateTime) gNSApplicationClass.methodCount -= 1;

    RegisterClass(&gNSApplicationClass);
    RegisterClass(&gNSServiceProviderClass);
    RegisterClass(&gNSDockTileClass);
    // Where extensions become modules, each module also carries the debug switch.
    RegisterClassExtension(&gApplicationExtension, &gDebuggingProperty);
    RegisterClassExtension(&gConsoleApplicationExtension, &gDebuggingProperty);
    if (gHostVersion >= kFirstHostWithDesktopApplication) {
        RegisterClassExtension(&gDesktopApplicationExtension, &gDebuggingProperty);
    }
}

}  // namespace zrk
