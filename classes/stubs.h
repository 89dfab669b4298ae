// The entry points shared by every member that neither logs nor computes.
//
// None of them reads its arguments, so one entry point serves members of any parameter list: on
// the host's calling convention the arguments a callee ignores cost it nothing.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace zrk {

// Methods without result, property setters and the assigning half of getter/setter pairs.
void StubNoOp();

// Boolean properties and getters: false.
HostBoolean StubFalse();

// Integer, object, string and variant results: a pointer-sized zero, which is 0 or nil.
int64_t StubZero();

}  // namespace zrk
