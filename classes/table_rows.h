// Row helpers for the class tables: one short call per member, so that each table reads like the
// table it implements (declaration, flags, entry point) and a value in the wrong column fails to
// compile. Every field a helper does not name stays zero or null.
#pragma once

#include <cstdint>

#include "registration/definitions.h"

namespace zrk::rows {

// A plain method, or a getter without setter.
constexpr MethodDefinition Method(const char* declaration, uint32_t flags, EntryPoint function) {
    return {.function = function, .declaration = declaration, .flags = flags};
}

// A member declared "name as type" that user code reads through `getter` and assigns through `setter`.
constexpr MethodDefinition Pair(const char* declaration, uint32_t flags, EntryPoint getter,
                                EntryPoint setter) {
    return {.function = getter, .setter = setter, .declaration = declaration, .flags = flags};
}

// A property user code can read and assign; `offset` matters only for the standard accessor.
constexpr PropertyDefinition Property(const char* name, const char* type, uint32_t flags, EntryPoint getter,
                                      EntryPoint setter, int32_t offset = 0) {
    return {.name = name, .type = type, .flags = flags, .getter = getter, .setter = setter, .offset = offset};
}

// A property without setter.
constexpr PropertyDefinition ReadOnly(const char* name, const char* type, uint32_t flags, EntryPoint getter) {
    return {.name = name, .type = type, .flags = flags, .getter = getter};
}

constexpr ConstantDefinition Constant(const char* declaration) {
    return {.declaration = declaration};
}

constexpr EventDefinition Event(const char* declaration) {
    return {.declaration = declaration};
}

}  // namespace zrk::rows
