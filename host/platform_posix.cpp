// Stand-in platform layer for systems without the Windows functions: calloc'd blocks, strdup, and
// standard error as the debugger output.
#if !defined(_WIN32)

#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/platform_seam_internal.h"

namespace zrk {

void* PlatformAllocZeroed(size_t size) {
    if (SeamRefusesAllocation()) return nullptr;
    void* block = std::calloc(1, size);
    if (block != nullptr) ++TestSeam().liveBlocks;
    return block;
}

void PlatformFree(void* block) {
    if (block != nullptr) --TestSeam().liveBlocks;
    std::free(block);
}

char* PlatformDuplicateText(const char* text) {
    if (SeamRefusesAllocation()) return nullptr;
    char* copy = strdup(text);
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
    // One writev: the text and the newline that frames it reach the file as a single write.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {&newline, 1}};
    ssize_t ignored = writev(STDERR_FILENO, parts, 2);
    (void)ignored;
}

}  // namespace zrk

#endif
