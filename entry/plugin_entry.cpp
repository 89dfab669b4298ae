#include "entry/plugin_entry.h"

#include "classes/class_records.h"
#include "host/globals.h"
#include "registration/class_extension.h"
#include "registration/register_class.h"

namespace zrk {

namespace {
// The NSApplicationZRK overload of nextEventMatchingMask taking a dateTime is the last entry of its
// method array; older hosts have no dateTime type.
constexpr double kDateTimeHostVersion = 2019.02;
constexpr double kDesktopApplicationHostVersion = 2021.03;
}  // namespace

void PluginEntry() {
    PluginInit("NSApplication");

    if (gHostVersion < kDateTimeHostVersion) gNSApplicationClass.methodCount -= 1;

    RegisterClass(&gNSApplicationClass);
    RegisterClass(&gNSServiceProviderClass);
    RegisterClass(&gNSDockTileClass);
    RegisterClassExtension(&gApplicationExtension);
    RegisterClassExtension(&gConsoleApplicationExtension);
    if (gHostVersion >= kDesktopApplicationHostVersion) RegisterClassExtension(&gDesktopApplicationExtension);
}

}  // namespace zrk
