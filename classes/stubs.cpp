/*
 * Constant-result entry points that the table rows share, with no state.
 */
#include "classes/stubs.h"

namespace zrk {

void StubNoOp() {}

HostBoolean StubFalse() {
    return 0;
}

int64_t StubZero() {
    return 0;
}

HostObject StubNil() {
    return nullptr;
}

}  // namespace zrk
