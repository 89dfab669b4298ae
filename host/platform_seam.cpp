// The platform functions as the library calls them: the system's own call (platform_posix.cpp,
// platform_windows.cpp) with the test seam's counting, refusals and line capture around it.
#include "host/platform_seam_internal.h"

namespace zrk {

PlatformSeam& TestSeam() {
    static constinit PlatformSeam seam{};
    return seam;
}

namespace {

// Counts one allocation and tells whether the seam refuses it.
bool SeamRefusesAllocation() {
    PlatformSeam& seam = TestSeam();
    ++seam.allocations;
    return seam.failAllocationAt != 0 && seam.allocations == seam.failAllocationAt;
}

}  // namespace

void* PlatformAllocZeroed(size_t size) {
    if (SeamRefusesAllocation()) return nullptr;
    void* block = NativeAllocZeroed(size);
    if (block != nullptr) ++TestSeam().liveBlocks;
    return block;
}

void PlatformFree(void* block) {
    if (block != nullptr) --TestSeam().liveBlocks;
    NativeFree(block);
}

char* PlatformDuplicateText(const char* text) {
    if (SeamRefusesAllocation()) return nullptr;
    char* copy = NativeDuplicateText(text);
    if (copy != nullptr) ++TestSeam().liveTexts;
    return copy;
}

void PlatformReleaseText(char* text) {
    if (text != nullptr) --TestSeam().liveTexts;
    NativeReleaseText(text);
}

void PlatformDebugOutput(const char* text) {
    const PlatformSeam& seam = TestSeam();
    if (seam.captureLine != nullptr) {
        seam.captureLine(text, seam.captureContext);
        return;
    }
    NativeDebugOutput(text);
}

}  // namespace zrk
