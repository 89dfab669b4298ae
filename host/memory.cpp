/*
 * Screens out empty sizes and null text before the platform calls.
 */
#include "host/memory.h"

#include "host/platform.h"

namespace zrk {

void* AllocBlock(int64_t size) {
    // Tested while still signed: -1 cast to size_t would become an enormous request.
    if (size <= 0) return nullptr;
    return PlatformAllocZeroed(static_cast<size_t>(size));
}

void FreeBlock(void* block) {
    PlatformFree(block);
}

char* DuplicateText(const char* text) {
    if (text == nullptr) return nullptr;
    return PlatformDuplicateText(text);
}

void ReleaseText(char* text) {
    if (text != nullptr) PlatformReleaseText(text);
}

}  // namespace zrk
