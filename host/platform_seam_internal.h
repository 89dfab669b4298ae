// Shared by the platform layer's files only.
#pragma once

#include <cstddef>

#include "host/platform.h"

namespace zrk {

// The platform's own calls, in one form per system (platform_windows.cpp, platform_posix.cpp).
// The functions of platform.h wrap them with the test seam's bookkeeping (platform_seam.cpp), so
// that bookkeeping exists once whatever the system.
void* NativeAllocZeroed(size_t size);
void NativeFree(void* block);
char* NativeDuplicateText(const char* text);
void NativeReleaseText(char* text);
void NativeDebugOutput(const char* text);

}  // namespace zrk
