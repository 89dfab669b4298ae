// Flag words adapted to the host's version just before a record is registered.
//
// Two rules, in this order: on hosts before 2020.02 the target combination 0x308 becomes
// kConsoleSafe; kDeferredConsoleSafe is removed everywhere and becomes kConsoleSafe from host
// 2010.029 on. Both rules remove what triggers them, so a record shared by several registrations
// ends as after its first one. Nothing here writes a diagnostic line.
#pragma once

#include <cstdint>

#include "registration/definitions.h"

namespace zrk {

// One flag word as a host of version `hostVersion` needs it.
uint32_t NormalizeFlagWord(uint32_t flags, double hostVersion);

// The class's own flags, then its methods, shared methods, properties and shared properties.
void NormalizeFlags(ClassDefinition* definition);

// Every element's flags; a missing array, a count of 0 or a count the member checks reject as out
// of range (negative ones included) leaves the array alone.
void NormalizeMethodFlags(MethodDefinition* methods, uint64_t count);
void NormalizePropertyFlags(PropertyDefinition* properties, uint64_t count);

}  // namespace zrk
