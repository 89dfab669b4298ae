// A class with a shared method that builds a host string and never releases it, beside one that
// keeps to the rules. zrkhost doc must write the page all the same, the leak named in the row of
// the member whose run found it, and end with exit code 1.
#include <cstring>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;
using String = void*;

constexpr uint32_t kUTF8 = 0x08000100;

HostEntry<String (*)(const char*, int, uint32_t)> REALBuildStringWithEncoding{"REALBuildStringWithEncoding"};

int64_t Steady() {
    return 7;
}

// The string is dropped with its reference still held.
int64_t Leak() {
    const char* text = "kept";
    return (*REALBuildStringWithEncoding)(text, static_cast<int>(std::strlen(text)), kUTF8) != nullptr ? 1
                                                                                                       : 0;
}

template <typename Fn>
Function As(Fn fn) {
    return reinterpret_cast<Function>(fn);
}

Method gSharedMethods[] = {
    {.function = As(Steady), .declaration = "Steady() as Integer", .flags = kPublic},
    {.function = As(Leak), .declaration = "Leak() as Integer", .flags = kPublic},
};

Class11 gClass{.base = {.version = kSdkVersion,
                        .name = "LeakyZRK",
                        .dataSize = 8,
                        .flags = kDesktop,
                        .sharedMethods = gSharedMethods,
                        .sharedMethodCount = 2}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gClass);
}
