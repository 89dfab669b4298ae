// The stand-ins forward to glibc's own entry points, so they neither allocate nor lock anything of
// their own; they only count while the window is open. Exported with default visibility so that
// the plug-in's calls, resolved at load, reach them.
#include "bench/heap_counter.h"

#include <cstdlib>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void __libc_free(void* block);
}

namespace zrk::bench {
namespace {

// Constant initialisation matters because malloc can be called before any dynamic initialiser has
// run.
constinit HeapWindow gWindow;
constinit bool gOpen = false;
constinit bool gSeen = false;

void Note(const void* block) {
    // Set before the window check, so that HeapCounterActive works with the window closed.
    gSeen = true;
    if (!gOpen || block == nullptr) return;
    ++gWindow.allocated;
    if (gWindow.liveCount < HeapWindow::kTracked) {
        gWindow.live[gWindow.liveCount++] = block;
    } else {
        gWindow.overflow = true;
    }
}

void Forget(const void* block) {
    if (!gOpen || block == nullptr) return;
    // Blocks allocated before the window are not in the list and leave freed unchanged. Closing
    // the gap keeps allocation order: A, B, C without B becomes A, C.
    for (size_t i = 0; i < gWindow.liveCount; ++i) {
        if (gWindow.live[i] == block) {
            ++gWindow.freed;
            for (size_t j = i + 1; j < gWindow.liveCount; ++j) gWindow.live[j - 1] = gWindow.live[j];
            --gWindow.liveCount;
            return;
        }
    }
}

}  // namespace

void OpenHeapWindow() {
    gWindow = HeapWindow{};
    gOpen = true;
}

// The reference is to the one shared window: it stays as it was at closing until the next
// OpenHeapWindow resets it.
const HeapWindow& CloseHeapWindow() {
    gOpen = false;
    return gWindow;
}

bool IsLiveFromWindow(const HeapWindow& window, const void* block) {
    for (size_t i = 0; i < window.liveCount; ++i) {
        if (window.live[i] == block) return true;
    }
    return false;
}

bool HeapCounterActive() {
    gSeen = false;
    // The volatile pointer keeps the compiler from removing the otherwise pointless malloc and
    // free pair.
    void* volatile probe = std::malloc(1);
    std::free(probe);
    return gSeen;
}

}  // namespace zrk::bench

extern "C" {

__attribute__((visibility("default"))) void* malloc(size_t size) {
    void* block = __libc_malloc(size);
    zrk::bench::Note(block);
    return block;
}

__attribute__((visibility("default"))) void* calloc(size_t count, size_t size) {
    void* block = __libc_calloc(count, size);
    zrk::bench::Note(block);
    return block;
}

__attribute__((visibility("default"))) void* realloc(void* block, size_t size) {
    // A successful realloc counts as a new allocation, and also as a release if the old block came
    // from the window, even when the address stays the same.
    zrk::bench::Forget(block);
    void* moved = __libc_realloc(block, size);
    zrk::bench::Note(moved);
    return moved;
}

__attribute__((visibility("default"))) void free(void* block) {
    // Forgotten first, while the address still belongs to this block and cannot have been handed
    // out again.
    zrk::bench::Forget(block);
    __libc_free(block);
}
}
