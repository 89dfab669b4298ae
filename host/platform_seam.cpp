// Bookkeeping shared by both platform forms: the test seam's counters and its refusals.
#include "host/platform_seam_internal.h"

namespace zrk {

PlatformSeam& TestSeam() {
    static constinit PlatformSeam seam{};
    return seam;
}

bool SeamRefusesAllocation() {
    PlatformSeam& seam = TestSeam();
    ++seam.allocations;
    return seam.failAllocationAt != 0 && seam.allocations == seam.failAllocationAt;
}

}  // namespace zrk
