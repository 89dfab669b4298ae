// One record for each fault the host finds at registration, each one line of the listing: a
// control and a structure whose counts have no array, a declaration the host's compiler refuses,
// one method declared twice, one class registered twice, and a standard-accessor field past the
// end of the data area.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Control11 gControl{
    .base = {.version = kSdkVersion, .name = "FixtureBlank", .dataSize = 8, .propertyCount = 4}};

Structure gStructure{.name = "FixtureEmpty", .fieldCount = 5};

Method gBroken[] = {{.function = Nothing, .declaration = "Broken( x as ) as", .flags = kAllTargets}};
Class11 gBrokenClass{.base = {.version = kSdkVersion,
                              .name = "FixtureBroken",
                              .dataSize = 8,
                              .methods = gBroken,
                              .methodCount = 1,
                              .flags = kAllTargets}};

Method gTwice[] = {
    {.function = Nothing, .declaration = "Reset(hard as Boolean)", .flags = kAllTargets},
    {.function = Nothing, .declaration = "reset(soft As boolean)", .flags = kAllTargets},
};
Class11 gTwiceClass{.base = {.version = kSdkVersion,
                             .name = "FixtureTwice",
                             .dataSize = 8,
                             .methods = gTwice,
                             .methodCount = 2,
                             .flags = kAllTargets}};
Class11 gTwiceAgain{
    .base = {.version = kSdkVersion, .name = "FixtureTwice", .dataSize = 8, .flags = kAllTargets}};

Property gFar[] = {DirectProperty("Far", "Integer", kAllTargets, 64)};
Class11 gFarClass = PropertyClass("FixtureFar", 24, kAllTargets, gFar);

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterControl)(&gControl);
    (*PluginRegisterStructure)(&gStructure);
    (*PluginRegisterClass)(&gBrokenClass);
    (*PluginRegisterClass)(&gTwiceClass);
    (*PluginRegisterClass)(&gTwiceAgain);
    (*PluginRegisterClass)(&gFarClass);
}
