// A plug-in that fails where ZRK_FIXTURE_FAULT says: "main-crash", "main-bus" and "main-throw"
// inside REALPluginMain, "member-crash" and "member-throw" in its one shared method `FaultyZRK.crash`.
// zrkhost must report each as a fault of the plug-in, never as bad input or with a bare signal.
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "host/host_types.h"
#include "registration/definitions.h"

namespace {

// The default action, so that a sanitizer's own handler cannot turn the crash into an exit. Windows
// raises no signals: there the crash is the access violation a plug-in's bad pointer gives.
void Die(int signal) {
#if defined(_WIN32)
    (void)signal;
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
#else
    std::signal(signal, SIG_DFL);
    std::raise(signal);
#endif
}

void Segfault() {
    Die(SIGSEGV);
}

std::string_view Fault() {
    const char* fault = std::getenv("ZRK_FIXTURE_FAULT");
    return fault != nullptr ? fault : "";
}

void Crash() {
    if (Fault() == "member-crash") Segfault();
    if (Fault() == "member-throw") throw std::runtime_error("thrown by the fixture's member");
}

zrk::MethodDefinition gSharedMethods[] = {{.function = Crash, .declaration = "crash", .flags = 0x4}};
zrk::ClassDefinition gClass{
    .name = "FaultyZRK", .flags = 0x4, .sharedMethods = gSharedMethods, .sharedMethodCount = 1};

}  // namespace

#if defined(_WIN32)
#define ZRK_FIXTURE_EXPORT __declspec(dllexport)
#else
#define ZRK_FIXTURE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" ZRK_FIXTURE_EXPORT void REALPluginMain(zrk::HostResolver resolver) {
    if (Fault() == "main-crash") Segfault();
#if defined(SIGBUS)
    if (Fault() == "main-bus") Die(SIGBUS);
#endif
    if (Fault() == "main-throw") throw std::runtime_error("thrown by the fixture");
    if (auto registerClass =
            reinterpret_cast<void (*)(zrk::ClassDefinition*)>(resolver("PluginRegisterClass"))) {
        registerClass(&gClass);
    }
}
