// Records and calls a host accepts, though a reader holding them to one plug-in's conventions might
// not: a string unlocked that was never built (the finalizer pattern: unlock whatever the field
// holds, nil or not), an event pointer left beside a count of 0, and a one-byte field in the last
// byte of a 17-byte data area.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

HostEntry<void (*)(void*)> REALUnlockString{"REALUnlockString"};

Event gEvents[] = {{.declaration = "Ticked()"}};
Property gProperties[] = {
    DirectProperty("Name", "String", kAllTargets, 0),
    DirectProperty("Count", "Int64", kAllTargets, 8),
    DirectProperty("Level", "UInt8", kAllTargets, 16),
};
Class11 gGauge{.base = {.version = kSdkVersion,
                        .name = "FixtureGauge",
                        .dataSize = 17,
                        .properties = gProperties,
                        .propertyCount = 3,
                        .events = gEvents,
                        .eventCount = 0,  // the events are not ready in this build
                        .flags = kAllTargets}};

void* gCachedTitle = nullptr;  // never built in this run

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gGauge);
    (*REALUnlockString)(gCachedTitle);
    gCachedTitle = nullptr;
}
