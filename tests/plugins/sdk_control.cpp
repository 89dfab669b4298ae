// A desktop control and a mobile one, each record as a version-13 plug-in hands it over (232
// bytes): members as a class has them, a default size, the interfaces it implements, and a
// behaviour table the host calls into (empty here: nothing is drawn).
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

// Declared here with a void* parameter, so the compiler accepts a pointer to any record; passing
// the right one is up to the caller.
HostEntry<void (*)(void*)> PluginRegisterMobileControl{"PluginRegisterMobileControl"};

// Pupil fills bytes 0 to 7 as a Double, so Blinking starts at 8. Both lie within the 24 bytes gEye
// asks for.
Property gProperties[] = {
    DirectProperty("Pupil", "Double", kAllTargets, 0),
    DirectProperty("Blinking", "Boolean", kDesktop, 8),
};
// Blink declares no result, so Nothing is enough as its function, whereas Count promises an
// Integer and takes Gives(ZeroWord).
Method gMethods[] = {{.function = Nothing, .declaration = "Blink(times as Integer)", .flags = kDesktop}};
Event gEvents[] = {{.declaration = "Looked(x as Integer, y as Integer)"}};
Constant gConstants[] = {{.declaration = "kIris = \"blue\"", .flags = kGlobal}};
Method gShared[] = {{.function = Gives(ZeroWord), .declaration = "Count() as Integer", .flags = kPublic}};
Attribute gAttributes[] = {{.name = "Hidden", .value = ""}};
// The empty initialiser makes all eight slots null. Both controls point to this one table, so
// filling a slot would change the behaviour of both.
const void* const gBehaviour[8] = {};

// Shared methods sit outside base here, unlike in a Class11 record, where they are inside it. The
// interfaces are a single comma-separated string with no count, while every array needs a count
// equal to its length, such as 2 for gProperties.
Control11 gEye{.base = {.version = kSdkVersion,
                        .name = "DesktopEyeControl",
                        .dataSize = 24,
                        .flags = kDesktop,
                        .toolbarPicture = 128,
                        .toolbarPictureDown = 129,
                        .defaultWidth = 100,
                        .defaultHeight = 50,
                        .properties = gProperties,
                        .propertyCount = 2,
                        .methods = gMethods,
                        .methodCount = 1,
                        .events = gEvents,
                        .eventCount = 1,
                        .behaviour = gBehaviour,
                        .interfaces = "Focusable,Printable",
                        .attributes = gAttributes,
                        .attributeCount = 1,
                        .constants = gConstants,
                        .constantCount = 1},
               .sharedMethods = gShared,
               .sharedMethodCount = 1};

// No member arrays are given, only sizes, flags and the behaviour table. The type is the same as
// gEye's, so the compiler would not notice if the two records were swapped between the
// registration calls.
Control11 gMobileEye{.base = {.version = kSdkVersion,
                              .name = "MobileEyeControl",
                              .dataSize = 8,
                              .flags = 0x400,
                              .defaultWidth = 40,
                              .defaultHeight = 40,
                              .behaviour = gBehaviour}};

}  // namespace

// Each record goes through the entry point for its own platform. Both are globals, so they and the
// arrays they point to outlive this call.
void fixture::PluginEntry() {
    (*PluginRegisterControl)(&gEye);
    (*PluginRegisterMobileControl)(&gMobileEye);
}
