// A class whose members give what their declarations promise, but for one that crashes the
// plug-in and one that lets a C++ exception escape, and a module with a method that extends the
// host's Application and one of its own. zrkhost doc must still write the page, every other member
// observed, the crash and the exception each named in its own row.
#include <csignal>
#include <stdexcept>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

int64_t Reading(void*) {
    return 42;
}

int64_t Scale(void*, int64_t value, int64_t factor) {
    return value * factor + 3;
}

// Declared ByRef; the fixture never touches what it was given.
void Reset(void*, void*) {}

// The default action, so that a sanitizer's own handler cannot turn the crash into an exit. On
// Windows raising SIGSEGV only exits with code 3: a write through null is the crash there.
int64_t Crash(void*) {
#if defined(_WIN32)
    int64_t* volatile nowhere = nullptr;  // not known to the compiler, so no trap in its place
    *nowhere = 1;
#else
    std::signal(SIGSEGV, SIG_DFL);
    std::raise(SIGSEGV);
#endif
    return 0;
}

void Escape(void*) {
    throw std::runtime_error("thrown by GaugeZRK.Escape");
}

bool Ready() {
    return true;
}

bool Attached(void*) {
    return true;
}

int64_t Twice(int64_t n) {
    return 2 * n;
}

template <typename Fn>
Function As(Fn fn) {
    return reinterpret_cast<Function>(fn);
}

Method gMethods[] = {
    {.function = As(Reading), .declaration = "Reading() as Integer", .flags = kPublic},
    {.function = As(Crash), .declaration = "Crash() as Integer", .flags = kPublic},
    {.function = As(Scale),
     .declaration = "Scale(value as Integer, factor as Integer) as Integer",
     .flags = kPublic},
    {.function = As(Escape), .declaration = "Escape()", .flags = kPublic},
    {.function = As(Reset), .declaration = "Reset(ByRef value as Integer)", .flags = kPublic},
};
Method gSharedMethods[] = {{.function = As(Ready), .declaration = "Ready() as Boolean", .flags = kPublic}};
Constant gConstants[] = {{.declaration = "kUnits = \"bar\""}};
Event gEvents[] = {{.declaration = "Overload(value as Integer)"}};

Class11 gClass{.base = {.version = kSdkVersion,
                        .name = "GaugeZRK",
                        .dataSize = 8,
                        .methods = gMethods,
                        .methodCount = 5,
                        .events = gEvents,
                        .eventCount = 1,
                        .constants = gConstants,
                        .constantCount = 1,
                        .flags = kDesktop,
                        .sharedMethods = gSharedMethods,
                        .sharedMethodCount = 1}};

Method gModuleMethods[] = {
    {.function = As(Attached),
     .declaration = "GaugeAttached(extends app as Application) as Boolean",
     .flags = kPublic | kDesktop},
    {.function = As(Twice), .declaration = "Twice(n as Integer) as Integer", .flags = kPublic | kDesktop},
};
Module13 gModule{.base = {.base = {.version = kSdkVersion,
                                   .name = "GaugeModule",
                                   .methods = gModuleMethods,
                                   .methodCount = 2}}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gClass);
    (*PluginRegisterModule)(&gModule);
}
