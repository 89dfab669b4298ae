// EntryPoint: a function address as the host reads it from a definition record.
//
// The host calls every entry point with the parameter list its member kind fixes, so the record
// field is one pointer-sized word whatever the function's C++ type. A union with one member per
// signature the library uses keeps the tables constant-initialised (a reinterpret_cast would not
// be), and the standard accessor value -1 is just another bit pattern of the word.
#pragma once

#include <cstdint>
#include <cstring>

#include "host/host_types.h"

namespace zrk {

// Every signature an entry point of this library has, as X(member, result, parameters).
#define ZRK_ENTRY_SIGNATURES(X)                                             \
    X(action, void, ())                                                     \
    X(booleanResult, HostBoolean, ())                                       \
    X(integerResult, int64_t, ())                                           \
    X(realResult, double, ())                                               \
    X(objectResult, HostObject, ())                                         \
    X(arrayResult, HostArray, ())                                           \
    X(onInstance, void, (HostObject))                                       \
    X(booleanSetter, void, (HostBoolean))                                   \
    X(objectOfObject, HostObject, (HostObject))                             \
    X(arrayOfInstance, HostArray, (HostObject))                             \
    X(integerOfObjects, int64_t, (HostObject, HostObject))                  \
    X(objectsAndBoolean, void, (HostObject, HostObject, HostBoolean))       \
    X(objectIntegerObject, void, (HostObject, int64_t, HostObject))         \
    X(windowsItem, void, (HostObject, HostObject, HostString, HostBoolean)) \
    X(nextEvent, HostObject, (HostObject, int64_t, HostObject, HostString, HostBoolean))

union EntryPoint {
    constexpr EntryPoint() : bits(0) {}
    constexpr explicit EntryPoint(uintptr_t raw) : bits(raw) {}
#define ZRK_ENTRY_CONSTRUCTOR(member, result, parameters) \
    constexpr EntryPoint(result(*fn) parameters) : member(fn) {}
    ZRK_ENTRY_SIGNATURES(ZRK_ENTRY_CONSTRUCTOR)
#undef ZRK_ENTRY_CONSTRUCTOR

    // The word as the host sees it (the member written last is irrelevant to the host).
    uintptr_t Bits() const {
        uintptr_t word;
        std::memcpy(&word, this, sizeof word);
        return word;
    }
    bool IsNull() const {
        return Bits() == 0;
    }

    uintptr_t bits;
#define ZRK_ENTRY_MEMBER(member, result, parameters) result(*member) parameters;
    ZRK_ENTRY_SIGNATURES(ZRK_ENTRY_MEMBER)
#undef ZRK_ENTRY_MEMBER
};

static_assert(sizeof(EntryPoint) == 8);

// In a property's getter or setter: the host reads or writes the instance data at `offset` itself.
inline constexpr EntryPoint kStandardAccessor{~uintptr_t{0}};

inline bool IsStandardAccessor(const EntryPoint& entry) {
    return entry.Bits() == ~uintptr_t{0};
}

}  // namespace zrk
