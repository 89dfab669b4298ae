// Windows form of the platform calls: GlobalAlloc, GlobalFree, _strdup and OutputDebugStringA.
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

void* NativeAllocZeroed(size_t size) {
    return GlobalAlloc(kGPTR, size);
}

void NativeFree(void* block) {
    GlobalFree(block);
}

char* NativeDuplicateText(const char* text) {
    return _strdup(text);
}

void NativeReleaseText(char* text) {
    std::free(text);
}

void NativeDebugOutput(const char* text) {
    OutputDebugStringA(text);
}

}  // namespace zrk

#endif
