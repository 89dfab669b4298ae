// The per-instance data area of this library's classes, as the host lays it out.
//
// The host keeps an instance's data area 48 bytes after the start of the instance object it passes
// to member entry points; the first word of the area is `Handle`, a signed 64-bit Integer that user
// code reads and writes through the standard accessor. The library only ever reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host_types.h"

namespace zrk {

inline constexpr size_t kInstanceDataOffset = 48;

// The size each class registers: one Integer field, rounded to 16 by the registration.
inline constexpr uint64_t kHandleDataSize = sizeof(int64_t);

// `Handle` of an instance; 0 for nil, which the host never passes for an instance but which must
// not be dereferenced should it ever arrive.
inline int64_t ReadInstanceHandle(HostObject instance) {
    if (instance == nullptr) return 0;
    int64_t handle;
    std::memcpy(&handle, reinterpret_cast<const unsigned char*>(instance) + kInstanceDataOffset,
                sizeof handle);
    return handle;
}

}  // namespace zrk
