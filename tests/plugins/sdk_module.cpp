// A module with a method, a property and a constant, reached as Module.Member; and two classes,
// the first with a private Constructor, so that the first class user code can create is the second.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

constexpr uint32_t kPrivate = 0x80;

int64_t Add(int64_t a, int64_t b) {
    return a + b;
}
int64_t gLevel = 1;
int64_t GetLevel() {
    return gLevel;
}
void SetLevel(int64_t level) {
    gLevel = level;
}
void Construct(void*) {}

Method gModuleMethods[] = {
    {.function = reinterpret_cast<Function>(&Add),
     .declaration = "Add(a as Integer, b as Integer) as Integer",
     .flags = kAllTargets},
};
Property gModuleProperties[] = {
    {.name = "Level",
     .type = "Integer",
     .flags = kAllTargets,
     .getter = reinterpret_cast<uintptr_t>(&GetLevel),
     .setter = reinterpret_cast<uintptr_t>(&SetLevel)},
};
Constant gModuleConstants[] = {{.declaration = "Answer = 42"}};

Module13 gModule = {.base = {.base = {.version = kSdkVersion,
                                      .name = "FixtureModule",
                                      .methods = gModuleMethods,
                                      .methodCount = 1,
                                      .constants = gModuleConstants,
                                      .constantCount = 1,
                                      .properties = gModuleProperties,
                                      .propertyCount = 1}}};

Method gSecretMethods[] = {
    {.function = reinterpret_cast<Function>(&Construct), .declaration = "Constructor", .flags = kPrivate},
};
Class11 gSecret = {.base = {.version = kSdkVersion,
                            .name = "FixtureSecret",
                            .methods = gSecretMethods,
                            .methodCount = 1,
                            .flags = kAllTargets}};
Class11 gWidget = {.base = {.version = kSdkVersion, .name = "FixtureWidget", .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gSecret);
    (*PluginRegisterClass)(&gWidget);
    (*PluginRegisterModule)(&gModule);
}
