// A module as a plug-in built with the SDK's default record version 13 registers it: a 192-byte
// record with no flag word. In the image the word after it holds 0x192A8520, what a host that read
// a flag word at 192 would show.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Method gMethods[] = {
    {.function = Gives(ZeroWord), .declaration = "Greet(name as String) as String"},
    {.function = Gives(ZeroWord), .setter = Nothing, .declaration = "Volume as Integer", .flags = kPublic},
};
Constant gConstants[] = {{.declaration = "kAnswer = 42"}};
Property gProperties[] = {AccessorProperty("Level", "Double", kPublic, true)};

struct {
    Module13 record;
    uint32_t following;
} gImage{.record = {.base = {.base = {.version = kSdkVersion,
                                      .name = "GreetingsModule",
                                      .methods = gMethods,
                                      .methodCount = 2,
                                      .constants = gConstants,
                                      .constantCount = 1,
                                      .properties = gProperties,
                                      .propertyCount = 1}}},
         .following = 0x192A8520};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterModule)(&gImage.record);
}
