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
    const int64_t allocation = seam.allocations.fetch_add(1, std::memory_order_relaxed) + 1;
    const int64_t refused = seam.failAllocationAt.load(std::memory_order_relaxed);
    return refused != 0 && allocation == refused;
}

// Hands the line to the seam's capture when one is set; false when none is.
bool SeamCapturesLine(const char* text) {
    PlatformSeam& seam = TestSeam();
    // Acquire: the context the host stored before publishing captureLine is seen with it.
    PlatformSeam::CaptureLineFn capture = seam.captureLine.load(std::memory_order_acquire);
    if (capture == nullptr) return false;
    capture(text, seam.captureContext.load(std::memory_order_relaxed));
    return true;
}

// A block or text copy as the seam sees it: counted, refused when it is the one to fail, and
// tracked while it lives.
template <typename Allocate>
auto SeamAllocation(std::atomic<int64_t>& live, Allocate allocate) -> decltype(allocate()) {
    if (SeamRefusesAllocation()) return nullptr;
    auto* block = allocate();
    if (block != nullptr) live.fetch_add(1, std::memory_order_relaxed);
    return block;
}

void SeamRelease(const void* block, std::atomic<int64_t>& live) {
    if (block != nullptr) live.fetch_sub(1, std::memory_order_relaxed);
}

}  // namespace

void* PlatformAllocZeroed(size_t size) {
    TestSeam().lastBlockSize.store(size, std::memory_order_relaxed);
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
    if (SeamCapturesLine(text)) return;
    NativeDebugOutput(text);
}

}  // namespace zrk
