// Stand-in platform calls for systems without the Windows functions: calloc'd blocks, strdup, and
// standard error as the debugger output.
#if !defined(_WIN32)

#include <sys/uio.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "host/platform_seam_internal.h"

namespace zrk {

void* NativeAllocZeroed(size_t size) {
    return std::calloc(1, size);
}

void NativeFree(void* block) {
    std::free(block);
}

char* NativeDuplicateText(const char* text) {
    return strdup(text);
}

void NativeReleaseText(char* text) {
    std::free(text);
}

void NativeDebugOutput(const char* text) {
    // One writev: the text and the newline that frames it reach the file as a single write.
    char newline = '\n';
    iovec parts[2] = {{const_cast<char*>(text), std::strlen(text)}, {&newline, 1}};
    ssize_t ignored = writev(STDERR_FILENO, parts, 2);
    (void)ignored;
}

}  // namespace zrk

#endif
