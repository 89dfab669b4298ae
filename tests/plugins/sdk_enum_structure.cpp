// A structure and an enum, registered before a class that uses both. The host model knows neither
// layout beyond what the class shows, so it lists each record as handed over, unread.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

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

HostEntry<void (*)(StructureRecord*)> PluginRegisterStructure{"PluginRegisterStructure"};
HostEntry<void (*)(EnumRecord*)> PluginRegisterEnum{"PluginRegisterEnum"};

const char* const gFields[] = {"X as Int32", "Y as Int32"};
StructureRecord gPoint{.name = "FixturePoint", .fields = gFields, .fieldCount = 2};

const char* const gEntries[] = {"North = 0", "East = 1", "South = 2", "West = 3"};
EnumRecord gHeading{.name = "FixtureHeading", .type = "Integer", .entries = gEntries, .entryCount = 4};

Property gProperties[] = {
    DirectProperty("Heading", "FixtureHeading", kAllTargets, 0),
};
Class11 gCompass = PropertyClass("FixtureCompass", 8, kAllTargets, gProperties);

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterStructure)(&gPoint);
    (*PluginRegisterEnum)(&gHeading);
    (*PluginRegisterClass)(&gCompass);
}
