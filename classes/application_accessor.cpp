// The member NSApplicationZRK added to the host's Application, DesktopApplication and
// ConsoleApplication classes, and the three extension records that add it.
//
// Application and DesktopApplication share method record A: one record reached from two
// registrations, which the registration leaves as after the first (kTargetDesktop is not
// rewritten). ConsoleApplication needs kTargetConsole, so it has record C of its own.
#include "classes/class_records.h"
#include "classes/table_rows.h"
#include "diagnostics/debug_log.h"

namespace zrk {

namespace {

using rows::Method;

// The extended object arrives first, as the instance of a direct extension and as the first
// parameter of an emulated one; it is not read. The accessor logs under the name of
// NSApplicationZRK.sharedApplication, which it stands for.
HostObject ApplicationAccessor(HostObject) {
    LogMember("sharedApplication");
    return nullptr;
}

// Record A, shared by the Application and DesktopApplication extensions.
constinit MethodDefinition gDesktopAccessorMethods[] = {
    Method("NSApplicationZRK as NSApplicationZRK", kTargetDesktop, ApplicationAccessor),
};

// Record C, for ConsoleApplication alone.
constinit MethodDefinition gConsoleAccessorMethods[] = {
    Method("NSApplicationZRK as NSApplicationZRK", kTargetConsole, ApplicationAccessor),
};

}  // namespace

constinit ClassDefinition gApplicationExtension{
    .name = "Application",
    .methods = gDesktopAccessorMethods,
    .methodCount = 1,
    .flags = kTargetDesktop,
};

constinit ClassDefinition gConsoleApplicationExtension{
    .name = "ConsoleApplication",
    .methods = gConsoleAccessorMethods,
    .methodCount = 1,
    .flags = kTargetConsole,
};

constinit ClassDefinition gDesktopApplicationExtension{
    .name = "DesktopApplication",
    .methods = gDesktopAccessorMethods,
    .methodCount = 1,
    .flags = kTargetDesktop,
};

}  // namespace zrk
