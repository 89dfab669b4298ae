// A member that asks for an entry point this host lacks and, as the glue mostly does, checks the
// answer (so the host must say it was asked and not offered); and one that calls such an entry
// point without a check and crashes through the null pointer.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

HostEntry<uint8_t (*)(void*, const char*, int64_t*)> REALGetPropValueCurrency{"REALGetPropValueCurrency"};
HostEntry<uint8_t (*)(void*, const char*, int64_t)> REALSetPropValueCurrency{"REALSetPropValueCurrency"};

uint8_t Tried(void* self) {
    int64_t value = 0;
    if (*REALGetPropValueCurrency == nullptr) return 0;
    return (*REALGetPropValueCurrency)(self, "Price", &value);
}
void Crash(void* self) {
    (*REALSetPropValueCurrency)(self, "Price", 12500);
}

Method gMethods[] = {
    {.function = reinterpret_cast<Function>(&Tried), .declaration = "Tried as Boolean", .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Crash), .declaration = "Crash", .flags = kAllTargets},
};
Class11 gLegacy = {.base = {.version = kSdkVersion,
                            .name = "FixtureLegacy",
                            .methods = gMethods,
                            .methodCount = 2,
                            .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gLegacy);
}
