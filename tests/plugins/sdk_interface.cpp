// An interface of two methods: `version`, `name` at 8, `methods` at 16 and `methodCount` at 24.
#include <cstddef>

#include "registration/definitions.h"
#include "tests/plugins/sdk_style_glue.h"

namespace {

struct InterfaceRecord {
    uint32_t version;
    uint32_t padding;
    const char* name;
    const zrk::MethodDefinition* methods;
    uint64_t methodCount;
};
static_assert(offsetof(InterfaceRecord, name) == 8);
static_assert(offsetof(InterfaceRecord, methods) == 16);
static_assert(offsetof(InterfaceRecord, methodCount) == 24);
static_assert(sizeof(InterfaceRecord) == 32);

fixture::HostEntry<void (*)(InterfaceRecord*)> PluginRegisterInterface{"PluginRegisterInterface"};

const zrk::MethodDefinition gMethods[] = {
    {.declaration = "Area() as Double", .flags = 0x4},
    {.declaration = "Describe(verbose as Boolean) as String", .flags = 0x4},
};

InterfaceRecord gShape{.version = fixture::kSdkVersion,
                       .padding = 0,
                       .name = "FixtureShape",
                       .methods = gMethods,
                       .methodCount = 2};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterInterface)(&gShape);
}
