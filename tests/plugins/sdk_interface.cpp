// An interface of two methods: `version`, `name` at 8, `methods` at 16 and `methodCount` at 24.
#include <cstddef>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

// The explicit padding word after the 4-byte version puts the first pointer at 8 on every compiler
// the asserts accept; three 8-byte fields follow, so the record is 8 + 3 * 8 = 32 bytes.
struct InterfaceRecord {
    uint32_t version;
    uint32_t padding;
    const char* name;
    const Method* methods;
    uint64_t methodCount;
};
static_assert(offsetof(InterfaceRecord, name) == 8);
static_assert(offsetof(InterfaceRecord, methods) == 16);
static_assert(offsetof(InterfaceRecord, methodCount) == 24);
static_assert(sizeof(InterfaceRecord) == 32);

HostEntry<void (*)(InterfaceRecord*)> PluginRegisterInterface{"PluginRegisterInterface"};

// Only declarations and flags are given: function and setter keep their null defaults, so these
// methods carry no code.
const Method gMethods[] = {
    {.declaration = "Area() as Double", .flags = kAllTargets},
    {.declaration = "Describe(verbose as Boolean) as String", .flags = kAllTargets},
};

InterfaceRecord gShape{
    .version = kSdkVersion, .padding = 0, .name = "FixtureShape", .methods = gMethods, .methodCount = 2};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterInterface)(&gShape);
}
