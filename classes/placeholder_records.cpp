// PLACEHOLDER until the class tables land: empty records with the final names and flags.
#include "classes/class_records.h"

namespace zrk {

constinit ClassDefinition gNSApplicationClass{.name = "NSApplicationZRK", .dataSize = 8, .methodCount = 1, .flags = kConsoleSafe};
constinit ClassDefinition gNSServiceProviderClass{.name = "NSServiceProviderZRK", .dataSize = 8, .flags = kTargetDesktop};
constinit ClassDefinition gNSDockTileClass{.name = "NSDockTileZRK", .dataSize = 8, .flags = kTargetDesktop};
constinit ClassDefinition gApplicationExtension{.name = "Application", .flags = kTargetDesktop};
constinit ClassDefinition gConsoleApplicationExtension{.name = "ConsoleApplication", .flags = kTargetConsole};
constinit ClassDefinition gDesktopApplicationExtension{.name = "DesktopApplication", .flags = kTargetDesktop};

}  // namespace zrk
