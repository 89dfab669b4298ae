// A plug-in that ends the process where ZRK_FIXTURE_FAULT says: "main-exit-N" calls exit(N) in
// REALPluginMain, "constructor-exit-N" in the constructor of EarlyEndZRK, "main-abort" aborts in
// REALPluginMain. zrkhost must name each as the plug-in's end, whatever the code (0 included).
#include <cstdlib>
#include <cstring>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

const char* Fault() {
    const char* fault = std::getenv("ZRK_FIXTURE_FAULT");
    return fault != nullptr ? fault : "";
}

// The code after `prefix` when the fault is that one, or -1.
int ExitCodeFor(const char* prefix) {
    size_t length = std::strlen(prefix);
    return std::strncmp(Fault(), prefix, length) == 0 ? std::atoi(Fault() + length) : -1;
}

void Construct(void*) {
    if (int code = ExitCodeFor("constructor-exit-"); code >= 0) std::exit(code);
}

Class11 gClass{.base = {.version = kSdkVersion,
                        .name = "EarlyEndZRK",
                        .dataSize = 8,
                        .constructor = reinterpret_cast<Function>(&Construct),
                        .destructor = Nothing,
                        .flags = kDesktop}};

}  // namespace

void fixture::PluginEntry() {
    if (int code = ExitCodeFor("main-exit-"); code >= 0) std::exit(code);
    if (std::strcmp(Fault(), "main-abort") == 0) std::abort();
    (*PluginRegisterClass)(&gClass);
}
