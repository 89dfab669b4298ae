// Windows form of the platform layer: GlobalAlloc, GlobalFree, _strdup and OutputDebugStringA.
#if defined(_WIN32)

#include <cstdlib>
#include <cstring>

#include "host/platform_seam_internal.h"

// Declared here rather than through <windows.h>: the library needs four functions and no types.
extern "C" {
__declspec(dllimport) void* __stdcall GlobalAlloc(unsigned int flags, size_t bytes);
__declspec(dllimport) void* __stdcall GlobalFree(void* block);
__declspec(dllimport) void __stdcall OutputDebugStringA(const char* text);
}

namespace zrk {

namespace {
constexpr unsigned int kGPTR = 0x40;  // GMEM_FIXED | GMEM_ZEROINIT
}

void* PlatformAllocZeroed(size_t size) {
    if (SeamRefusesAllocation()) return nullptr;
    void* block = GlobalAlloc(kGPTR, size);
    if (block != nullptr) ++TestSeam().liveBlocks;
    return block;
}

void PlatformFree(void* block) {
    if (block != nullptr) --TestSeam().liveBlocks;
    GlobalFree(block);
}

char* PlatformDuplicateText(const char* text) {
    if (SeamRefusesAllocation()) return nullptr;
    char* copy = _strdup(text);
    if (copy != nullptr) ++TestSeam().liveTexts;
    return copy;
}

void PlatformReleaseText(char* text) {
    if (text != nullptr) --TestSeam().liveTexts;
    std::free(text);
}

void PlatformDebugOutput(const char* text) {
    PlatformSeam& seam = TestSeam();
    if (seam.captureLine != nullptr) {
        seam.captureLine(text, seam.captureContext);
        return;
    }
    OutputDebugStringA(text);
}

}  // namespace zrk

#endif
