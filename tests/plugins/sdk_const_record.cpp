// A class record declared const, so that the compiler places it in read-only memory. The host
// writes into every class record it accepts (where an instance's data lies, into forSystemUse), so
// this plug-in cannot be loaded: the write faults inside PluginRegisterClass, as it does in the IDE.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

constexpr Class11 kRecord{.base = {.version = kSdkVersion, .name = "FixtureConst", .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(const_cast<Class11*>(&kRecord));
}
