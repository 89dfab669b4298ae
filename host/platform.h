// The only platform calls of the library: zero-filled fixed blocks, text duplication and the
// debugger output. Each wraps one Windows call (platform_windows.cpp) or its stand-in on other
// systems (platform_posix.cpp) with the seam below (platform_seam.cpp), through which tests reach
// all of them.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace zrk {

// GlobalAlloc(0x40 = fixed, zero-initialised); null when the platform refuses.
void* PlatformAllocZeroed(size_t size);
void PlatformFree(void* block);  // GlobalFree

// The runtime's string duplication, and its release.
char* PlatformDuplicateText(const char* text);
void PlatformReleaseText(char* text);

// OutputDebugStringA. The stand-in writes the text and one newline to standard error in a single
// write, so lines from concurrent writers never interleave and a terminal sees one line per call.
void PlatformDebugOutput(const char* text);

// Test seam, shared by the four functions above. With every field at its default the seam is
// inert and costs one test per call.
//
// Members may run on several threads at once, so the library reaches every field atomically: the
// counters with relaxed increments (a count orders nothing; whoever reads it joins the threads
// first), the capture as a pointer pair published by captureLine. Set captureContext before
// captureLine, and change either only while no member runs. A copy or an assignment takes each
// field's value, for a test that compares counters or resets the seam.
struct PlatformSeam {
    using CaptureLineFn = void (*)(const char* line, void* context);

    constexpr PlatformSeam() = default;
    PlatformSeam(const PlatformSeam& other) noexcept
        : captureLine(other.captureLine.load()),
          captureContext(other.captureContext.load()),
          failAllocationAt(other.failAllocationAt.load()),
          allocations(other.allocations.load()),
          liveBlocks(other.liveBlocks.load()),
          liveTexts(other.liveTexts.load()),
          lastBlockSize(other.lastBlockSize.load()) {}
    PlatformSeam& operator=(const PlatformSeam& other) noexcept {
        captureContext = other.captureContext.load();
        captureLine = other.captureLine.load();
        failAllocationAt = other.failAllocationAt.load();
        allocations = other.allocations.load();
        liveBlocks = other.liveBlocks.load();
        liveTexts = other.liveTexts.load();
        lastBlockSize = other.lastBlockSize.load();
        return *this;
    }

    // Receives each debug line instead of the debugger output while set.
    std::atomic<CaptureLineFn> captureLine = nullptr;
    std::atomic<void*> captureContext = nullptr;
    // The allocation (block or text copy, counted together from 1) that is refused; 0 refuses none.
    std::atomic<int64_t> failAllocationAt = 0;
    std::atomic<int64_t> allocations = 0;   // blocks and text copies asked for so far
    std::atomic<int64_t> liveBlocks = 0;    // blocks handed out and not yet released
    std::atomic<int64_t> liveTexts = 0;     // text copies handed out and not yet released
    std::atomic<size_t> lastBlockSize = 0;  // the size of the last block asked for, refused or not
};

// The host and the test plug-in share this layout: each atomic is its plain value.
static_assert(std::atomic<int64_t>::is_always_lock_free && sizeof(std::atomic<int64_t>) == sizeof(int64_t));
static_assert(std::atomic<void*>::is_always_lock_free && sizeof(std::atomic<void*>) == sizeof(void*));
static_assert(std::atomic<size_t>::is_always_lock_free && sizeof(std::atomic<size_t>) == sizeof(size_t));
static_assert(sizeof(PlatformSeam) == 2 * sizeof(void*) + 4 * sizeof(int64_t) + sizeof(size_t));

PlatformSeam& TestSeam();

}  // namespace zrk
