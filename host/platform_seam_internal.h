// Shared by the two platform forms only.
#pragma once

#include "host/platform.h"

namespace zrk {

// Counts one allocation and tells whether the seam refuses it.
bool SeamRefusesAllocation();

}  // namespace zrk
