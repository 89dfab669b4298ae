// The console-safety checks of class, class extension and module records, and the data-offset
// check of a class or extension.
#pragma once

#include "registration/definitions.h"

namespace zrk {

// Whether a member's flags mark it console-safe (kConsoleSafe among the target bits, nothing else).
inline bool IsConsoleSafeMember(uint32_t flags) {
    return (flags & kConsoleCheckMask) == kConsoleSafe;
}

// Whether an owner's flags make it console-unsafe: any bit besides kConsoleSafe.
inline bool IsConsoleUnsafeOwner(uint32_t flags) {
    return (flags & ~kConsoleSafe) != 0;
}

// In a console-unsafe class, one prefixed line per console-safe member (the shared property
// "Debugging" excepted); then one line per standard-accessor property whose field ends beyond
// dataSize. Reads the record only.
void CheckConsoleSafety(const ClassDefinition* definition);

// In a console-unsafe module, one prefixed line per console-safe method and property. Reads the
// record only.
void CheckConsoleSafety(const ModuleDefinition* module);

}  // namespace zrk
