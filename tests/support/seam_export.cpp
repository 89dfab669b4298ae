// The one extra export of the test plug-in: the platform seam, through which the reference host
// captures debug lines exactly as formatted, fails chosen allocations and reads the live counters.
#include "entry/plugin_main.h"
#include "host/platform.h"

extern "C" ZRK_EXPORT zrk::PlatformSeam* ZRKTestSeam() {
    return &zrk::TestSeam();
}
