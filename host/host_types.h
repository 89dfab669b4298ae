// Values that cross the boundary between the plug-in and the Xojo host.
//
// The host owns the objects behind these references; the library only passes them along, so
// they are opaque pointer types that the library never dereferences (except the instance data
// area, see classes/instance_data.h).
#pragma once

#include <cstdint>

namespace zrk {

struct HostStringOpaque;
struct HostObjectOpaque;
struct HostArrayOpaque;

using HostString = HostStringOpaque*;  // nil is nullptr
using HostObject = HostObjectOpaque*;  // nil is nullptr
using HostArray = HostArrayOpaque*;    // nil is nullptr

// The host returns and takes Booleans as one byte; any non-zero byte is true.
using HostBoolean = uint8_t;

// The host's numbering of text encodings.
using Encoding = uint32_t;

// The lookup function the host hands to REALPluginMain: an entry point's address by name, or
// null when the host does not offer it.
using HostResolver = void* (*)(const char* name);

}  // namespace zrk
