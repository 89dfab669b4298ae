// Counts the heap blocks of the whole process (library, plug-in and C runtime) while a window is
// open, by standing in for malloc, calloc, realloc and free in the executable.
//
// Blocks allocated inside the window are remembered until freed, so that a run can tell which of
// them are still live afterwards and compare that set with the blocks the host holds.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zrk::bench {

struct HeapWindow {
    int64_t allocated = 0;  // blocks handed out while open
    int64_t freed = 0;      // of those, released while open
    static constexpr size_t kTracked = 256;
    const void* live[kTracked] = {};  // still-live blocks from the window, in allocation order
    size_t liveCount = 0;
    bool overflow = false;  // more than kTracked blocks: the live set is incomplete
};

void OpenHeapWindow();
const HeapWindow& CloseHeapWindow();

bool IsLiveFromWindow(const HeapWindow& window, const void* block);

// Whether the stand-ins are the ones the process calls (another interposer or a static C runtime
// would bypass them); checked before a figure is reported.
bool HeapCounterActive();

}  // namespace zrk::bench
