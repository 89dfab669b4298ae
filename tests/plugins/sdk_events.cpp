// A button whose Click method fires its Action event: it finds the event's id where the host wrote
// it (the event record's forSystemUse), asks the host for the instance's handler and, when user
// code implements one, calls it with the click count and returns what it gave; without one it
// answers "unhandled". Closing is fired without a handler ever being there.
#include <string>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

using String = void*;
constexpr uint32_t kUTF8 = 0x08000100;

HostEntry<void* (*)(void*, uintptr_t)> GetEventInstance{"GetEventInstance"};
HostEntry<String (*)(const char*, int, uint32_t)> REALBuildStringWithEncoding{"REALBuildStringWithEncoding"};

Event gEvents[] = {
    {.declaration = "Action(clicks as Integer, twice as Boolean) as String"},
    {.declaration = "Closing"},
};

uintptr_t IdOf(const Event& event) {
    return static_cast<uintptr_t>(event.forSystemUse);
}

String Click(void* self, int64_t clicks) {
    auto action =
        reinterpret_cast<String (*)(void*, int64_t, uint8_t)>((*GetEventInstance)(self, IdOf(gEvents[0])));
    if (auto closing = reinterpret_cast<void (*)(void*)>((*GetEventInstance)(self, IdOf(gEvents[1]))))
        closing(self);
    if (action == nullptr) return (*REALBuildStringWithEncoding)("unhandled", 9, kUTF8);
    return action(self, clicks, clicks > 1 ? 1 : 0);  // the handler's string is the plug-in's to hand on
}

Method gMethods[] = {
    {.function = reinterpret_cast<Function>(&Click),
     .declaration = "Click(clicks as Integer) as String",
     .flags = kAllTargets},
};

Class11 gButton = {.base = {.version = kSdkVersion,
                            .name = "FixtureButton",
                            .methods = gMethods,
                            .methodCount = 1,
                            .events = gEvents,
                            .eventCount = 2,
                            .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gButton);
}
