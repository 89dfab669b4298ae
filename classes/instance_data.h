// The per-instance data area of this library's classes, as the host lays it out.
//
// The first word of an instance's data area is `Handle`, a signed 64-bit Integer that user code
// reads and writes through the standard accessor; the library only ever reads it. Where the area
// lies inside the instance object is the host's: when it accepts a class record it writes that
// offset into the record's forSystemUse. A host that writes nothing leaves the 0 the registration
// checked for, and the area is then where the Xojo host keeps it, 48 bytes in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/host_types.h"
#include "registration/definitions.h"

namespace zrk {

inline constexpr uint64_t kDefaultInstanceDataOffset = 48;

// The size each class registers: one Integer field, rounded to 16 by the registration.
inline constexpr uint64_t kHandleDataSize = sizeof(int64_t);

// The offset of an instance's data area for instances of the class registered with `record`.
// The host writes forSystemUse once, inside REALPluginMain on its own thread, before it runs any
// member; members read it later, perhaps on several threads at once, and the host's own sequencing
// orders that write before every such read, so a plain read is free of races.
inline uint64_t InstanceDataOffset(const ClassDefinition& record) {
    return record.forSystemUse != 0 ? record.forSystemUse : kDefaultInstanceDataOffset;
}

// `Handle` of an instance of the class registered with `record`; 0 for nil, which the host never
// passes for an instance but which must not be dereferenced should it ever arrive.
inline int64_t ReadInstanceHandle(const ClassDefinition& record, HostObject instance) {
    if (instance == nullptr) return 0;
    int64_t handle;
    std::memcpy(&handle, reinterpret_cast<const unsigned char*>(instance) + InstanceDataOffset(record),
                sizeof handle);
    return handle;
}

}  // namespace zrk
