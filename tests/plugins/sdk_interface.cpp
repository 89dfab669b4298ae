// An interface of two methods and an attribute, as a version-13 plug-in hands it over (48 bytes).
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Method gMethods[] = {
    {.declaration = "Area() as Double", .flags = kAllTargets},
    {.declaration = "Describe(verbose as Boolean) as String", .flags = kAllTargets},
};
Attribute gAttributes[] = {{.name = "Description", .value = "A shape"}};

Interface gShape{.version = kSdkVersion,
                 .name = "FixtureShape",
                 .methods = gMethods,
                 .methodCount = 2,
                 .attributes = gAttributes,
                 .attributeCount = 1};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterInterface)(&gShape);
}
