// A control: its record begins with a 32-bit version, the name at 8 and the instance data size at
// 16; what follows (events, behaviours, drawing functions) is all empty here.
#include <cstddef>

#include "tests/plugins/sdk_style.h"

namespace {

struct ControlRecord {
    uint32_t version;
    uint32_t padding;
    const char* name;
    uint64_t dataSize;
    const void* rest[24];
};
static_assert(offsetof(ControlRecord, version) == 0);
static_assert(offsetof(ControlRecord, name) == 8);
static_assert(offsetof(ControlRecord, dataSize) == 16);
static_assert(sizeof(ControlRecord) == 216);

fixture::HostEntry<void (*)(ControlRecord*)> PluginRegisterControl{"PluginRegisterControl"};

ControlRecord gCanvas{
    .version = fixture::kSdkVersion, .padding = 0, .name = "FixtureCanvas", .dataSize = 24, .rest = {}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterControl)(&gCanvas);
}
