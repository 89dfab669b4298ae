// A structure and an enum of their own, registered before a class that uses both, and a module that
// declares a structure, an enum and a global constant of its own, and a class with an enum inside.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

// Each field is one string holding name and type, and the array length must be repeated in
// fieldCount, 2 here.
const char* const gFields[] = {"X as Int32", "Y as Int32"};
Structure gPoint{.name = "FixturePoint", .flags = kPublic, .fields = gFields, .fieldCount = 2};

// Every entry states its value, and 0 to 3 fit easily in the Int8 that gHeading names as its type.
const char* const gEntries[] = {"North = 0", "East = 1", "South = 2", "West = 3"};
Enumeration gHeading{.name = "FixtureHeading", .type = "Int8", .entries = gEntries, .entryCount = 4};

// The type is given as text and has to match the name in gHeading exactly. The value lies at
// offset 0 of the 8 bytes of instance data.
Property gProperties[] = {
    DirectProperty("Heading", "FixtureHeading", kAllTargets, 0),
};
// Orange has no value of its own and sits between two entries that do, so numbering it is left to
// the host.
const char* const gFruit[] = {"Apple = 2", "Orange", "Pear = 100"};
Enumeration gClassEnums[] = {
    {.name = "Fruit", .type = "", .flags = kGlobal, .entries = gFruit, .entryCount = 3}};
// The enums list belongs to Class11 itself, outside base, while the properties are inside it.
// Fruit reaches the host only through this record and has no registration call.
Class11 gCompass{.base = {.version = kSdkVersion,
                          .name = "FixtureCompass",
                          .dataSize = 8,
                          .properties = gProperties,
                          .propertyCount = 1,
                          .flags = kAllTargets},
                 .enums = gClassEnums,
                 .enumCount = 1};

const char* const gRectFields[] = {"Left as Integer", "Top as Integer", "Width as Integer",
                                   "Height as Integer"};
Structure gModuleStructures[] = {{.name = "Rect", .fields = gRectFields, .fieldCount = 4}};
// Neither entry gives a value, unlike gEntries, where all do, and gFruit, where only some do.
const char* const gLevels[] = {"Low", "High"};
Enumeration gModuleEnums[] = {
    {.name = "Level", .type = "UInt8", .flags = kPublic, .entries = gLevels, .entryCount = 2}};
Constant gConstants[] = {{.declaration = "kRadius = 6371", .flags = kGlobal}};
// The members go in the innermost of the nested bases. Rect, Level and kRadius are handed over
// with the module, so each array must stay alive and keep its count in step, such as 4 fields in
// Rect.
Module13 gGeometry{.base = {.base = {.version = kSdkVersion,
                                     .name = "FixtureGeometry",
                                     .constants = gConstants,
                                     .constantCount = 1,
                                     .structures = gModuleStructures,
                                     .structureCount = 1,
                                     .enums = gModuleEnums,
                                     .enumCount = 1}}};

}  // namespace

// FixtureHeading goes in ahead of FixtureCompass, whose Heading property refers to it by name;
// keep a type before the class that uses it.
void fixture::PluginEntry() {
    (*PluginRegisterStructure)(&gPoint);
    (*PluginRegisterEnum)(&gHeading);
    (*PluginRegisterClass)(&gCompass);
    (*PluginRegisterModule)(&gGeometry);
}
