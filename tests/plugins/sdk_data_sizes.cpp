// Two classes whose instance data is 8 and 24 bytes, as their authors wrote them: a host takes any
// size, so neither is a host fault. Their properties are read and written by the host itself at
// their offsets (no getter or setter functions of the plug-in).
#include "registration/definitions.h"
#include "tests/plugins/sdk_style_glue.h"

namespace {

fixture::HostEntry<void (*)(zrk::ClassDefinition*)> PluginRegisterClass{"PluginRegisterClass"};

zrk::PropertyDefinition gSmallProperties[] = {
    {.name = "Count",
     .type = "Integer",
     .flags = 0x4,
     .getter = zrk::kStandardAccessor,
     .setter = zrk::kStandardAccessor,
     .offset = 0},
};

zrk::PropertyDefinition gWideProperties[] = {
    {.name = "Left",
     .type = "Integer",
     .flags = 0x4,
     .getter = zrk::kStandardAccessor,
     .setter = zrk::kStandardAccessor,
     .offset = 0},
    {.name = "Top",
     .type = "Int32",
     .flags = 0x4,
     .getter = zrk::kStandardAccessor,
     .setter = zrk::kStandardAccessor,
     .offset = 8},
    {.name = "Bottom", .type = "Int32", .flags = 0x4, .getter = zrk::kStandardAccessor, .offset = 20},
};

zrk::ClassDefinition gSmall{.version = fixture::kSdkVersion,
                            .name = "FixtureSmall",
                            .dataSize = 8,
                            .properties = gSmallProperties,
                            .propertyCount = 1,
                            .flags = 0x4};

zrk::ClassDefinition gWide{.version = fixture::kSdkVersion,
                           .name = "FixtureWide",
                           .dataSize = 24,
                           .properties = gWideProperties,
                           .propertyCount = 3,
                           .flags = 0x4};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gSmall);
    (*PluginRegisterClass)(&gWide);
}
