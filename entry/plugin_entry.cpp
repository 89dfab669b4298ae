#include "entry/plugin_entry.h"

#include "classes/class_records.h"
#include "host/globals.h"
#include "host/host_versions.h"
#include "registration/class_extension.h"
#include "registration/register_class.h"

namespace zrk {

void PluginEntry() {
    PluginInit("NSApplication");

    // The NSApplicationZRK overload of nextEventMatchingMask taking a dateTime is the last entry of
    // its method array; older hosts have no dateTime type.
    if (gHostVersion < kFirstHostWithDateTime) gNSApplicationClass.methodCount -= 1;

    RegisterClass(&gNSApplicationClass);
    RegisterClass(&gNSServiceProviderClass);
    RegisterClass(&gNSDockTileClass);
    RegisterClassExtension(&gApplicationExtension);
    RegisterClassExtension(&gConsoleApplicationExtension);
    if (gHostVersion >= kFirstHostWithDesktopApplication)
        RegisterClassExtension(&gDesktopApplicationExtension);
}

}  // namespace zrk
