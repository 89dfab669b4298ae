// The entry points shared by every member that neither logs nor computes.
//
// None of them reads its arguments, so one entry point serves members of any parameter list: on
// both of the host's calling conventions (AArch64 and x64, Windows and elsewhere) the caller
// places the arguments in registers and, past the registers, in its own stack area, and removes
// them itself, so a callee that declares fewer parameters never looks at them and leaves nothing
// behind. What a stub must get right is the register of its result, which the row helpers check
// against each declaration (classes/table_rows.h): hence one stub per result register and kind.
#pragma once

#include <cstdint>

#include "host/host_types.h"

namespace zrk {

// Methods without result, property setters and the assigning half of getter/setter pairs.
void StubNoOp();

// Boolean properties and getters: false.
HostBoolean StubFalse();

// Integer properties, getters and methods: 0.
int64_t StubZero();

// Object, string, variant and array results: nil.
HostObject StubNil();

}  // namespace zrk
