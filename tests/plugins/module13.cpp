// A module as a plug-in built with the SDK's default record version 13 registers it: a 192-byte
// record with no flag word. In the image the word after it holds 0x192A8520, what a host that read
// a flag word at 192 would show.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Method gMethods[] = {
    {Nothing, nullptr, "Greet(name as String) as String", 0, 0, 0, nullptr},
    {Nothing, Nothing, "Volume as Integer", 0x20, 0, 0, nullptr},
};
Constant gConstants[] = {{"kAnswer = 42", 0, 0, 0, nullptr}};
Property gProperties[] = {{nullptr, "Level", "Double", 0x20, 0, reinterpret_cast<uintptr_t>(&Nothing),
                           reinterpret_cast<uintptr_t>(&Nothing), 0, 0, nullptr, 0, nullptr, 0, nullptr}};

struct {
    Module13 record;
    uint32_t following;
} gImage{};

}  // namespace

FIXTURE_EXPORT void REALPluginMain(Resolver resolver) {
    gResolver = resolver;
    RegisterPluginVersion(13);
    Module9& m = gImage.record.base.base;
    m.version = 13;
    m.name = "GreetingsModule";
    m.methods = gMethods;
    m.methodCount = 2;
    m.constants = gConstants;
    m.constantCount = 1;
    m.properties = gProperties;
    m.propertyCount = 1;
    gImage.following = 0x192A8520;
    RegisterModule(&gImage.record);
}
