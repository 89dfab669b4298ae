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

union EntryPoint {
    constexpr EntryPoint() : bits(0) {}
    constexpr explicit EntryPoint(uintptr_t raw) : bits(raw) {}
    constexpr EntryPoint(void (*fn)()) : action(fn) {}
    constexpr EntryPoint(HostBoolean (*fn)()) : booleanResult(fn) {}
    constexpr EntryPoint(int64_t (*fn)()) : integerResult(fn) {}
    constexpr EntryPoint(double (*fn)()) : realResult(fn) {}
    constexpr EntryPoint(HostObject (*fn)()) : objectResult(fn) {}
    constexpr EntryPoint(HostArray (*fn)()) : arrayResult(fn) {}
    constexpr EntryPoint(void (*fn)(HostObject)) : onInstance(fn) {}
    constexpr EntryPoint(void (*fn)(HostBoolean)) : booleanSetter(fn) {}

    // The word as the host sees it (the member written last is irrelevant to the host).
    uintptr_t Bits() const {
        uintptr_t word;
        std::memcpy(&word, this, sizeof word);
        return word;
    }
    bool IsNull() const { return Bits() == 0; }

    uintptr_t bits;
    void (*action)();
    HostBoolean (*booleanResult)();
    int64_t (*integerResult)();
    double (*realResult)();
    HostObject (*objectResult)();
    HostArray (*arrayResult)();
    void (*onInstance)(HostObject);
    void (*booleanSetter)(HostBoolean);
};

static_assert(sizeof(EntryPoint) == 8);

// In a property's getter or setter: the host reads or writes the instance data at `offset` itself.
inline constexpr EntryPoint kStandardAccessor{~uintptr_t{0}};

inline bool IsStandardAccessor(const EntryPoint& entry) {
    return entry.Bits() == ~uintptr_t{0};
}

}  // namespace zrk
