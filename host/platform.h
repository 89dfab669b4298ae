// The only platform calls of the library: zero-filled fixed blocks, text duplication and the
// debugger output. Each wraps one Windows call (platform_windows.cpp) or its stand-in on other
// systems (platform_posix.cpp) with the seam below (platform_seam.cpp), through which tests reach
// all of them.
#pragma once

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
struct PlatformSeam {
    // Receives each debug line instead of the debugger output while set.
    void (*captureLine)(const char* line, void* context) = nullptr;
    void* captureContext = nullptr;
    // The allocation (block or text copy, counted together from 1) that is refused; 0 refuses none.
    int64_t failAllocationAt = 0;
    int64_t allocations = 0;   // blocks and text copies asked for so far
    int64_t liveBlocks = 0;    // blocks handed out and not yet released
    int64_t liveTexts = 0;     // text copies handed out and not yet released
    size_t lastBlockSize = 0;  // the size of the last block asked for, refused or not
};

PlatformSeam& TestSeam();

}  // namespace zrk
