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

// A block or text copy as the seam sees it: counted, refused when it is the one to fail, and
// tracked while it lives.
template <typename Allocate>
auto SeamAllocation(int64_t& live, Allocate allocate) -> decltype(allocate()) {
    if (SeamRefusesAllocation()) return nullptr;
    auto* block = allocate();
    if (block != nullptr) ++live;
    return block;
}

void SeamRelease(const void* block, int64_t& live) {
    if (block != nullptr) --live;
}

}  // namespace

void* PlatformAllocZeroed(size_t size) {
    TestSeam().lastBlockSize = size;
    return SeamAllocation(TestSeam().liveBlocks, [size] { return NativeAllocZeroed(size); });
}

void PlatformFree(void* block) {
    SeamRelease(block, TestSeam().liveBlocks);
    NativeFree(block);
}

char* PlatformDuplicateText(const char* text) {
    return SeamAllocation(TestSeam().liveTexts, [text] { return NativeDuplicateText(text); });
}

void PlatformReleaseText(char* text) {
    SeamRelease(text, TestSeam().liveTexts);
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
