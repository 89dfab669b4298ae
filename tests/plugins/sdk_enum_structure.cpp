// A structure and an enum, registered before a class that uses both. The host model knows neither
// layout beyond what the class shows, so it lists each record as handed over, unread.
#include "registration/definitions.h"
#include "tests/plugins/sdk_style_glue.h"

namespace {

// Written as such a plug-in's author might: a name, the fields as declarations, their count.
struct StructureRecord {
    const char* name;
    const char* const* fields;
    uint64_t fieldCount;
};
struct EnumRecord {
    const char* name;
    const char* type;
    const char* const* entries;
    uint64_t entryCount;
};

fixture::HostEntry<void (*)(StructureRecord*)> PluginRegisterStructure{"PluginRegisterStructure"};
fixture::HostEntry<void (*)(EnumRecord*)> PluginRegisterEnum{"PluginRegisterEnum"};
fixture::HostEntry<void (*)(zrk::ClassDefinition*)> PluginRegisterClass{"PluginRegisterClass"};

const char* const gFields[] = {"X as Int32", "Y as Int32"};
StructureRecord gPoint{.name = "FixturePoint", .fields = gFields, .fieldCount = 2};

const char* const gEntries[] = {"North = 0", "East = 1", "South = 2", "West = 3"};
EnumRecord gHeading{.name = "FixtureHeading", .type = "Integer", .entries = gEntries, .entryCount = 4};

zrk::PropertyDefinition gProperties[] = {
    {.name = "Heading",
     .type = "FixtureHeading",
     .flags = 0x4,
     .getter = zrk::kStandardAccessor,
     .setter = zrk::kStandardAccessor,
     .offset = 0},
};
zrk::ClassDefinition gCompass{.version = fixture::kSdkVersion,
                              .name = "FixtureCompass",
                              .dataSize = 8,
                              .properties = gProperties,
                              .propertyCount = 1,
                              .flags = 0x4};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterStructure)(&gPoint);
    (*PluginRegisterEnum)(&gHeading);
    (*PluginRegisterClass)(&gCompass);
}
