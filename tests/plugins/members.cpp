// A class with the member kinds SDK-built plug-ins use most: overloads, a ParamArray method, events,
// constants, and shared properties and methods (one shared method overloaded too).
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

constexpr uint32_t kPublic = 0x20;

Method gMethods[] = {
    {Nothing, nullptr, "Add(a as Integer, b as Integer) as Integer", kPublic, 0, 0, nullptr},
    {Nothing, nullptr, "Add(a as Double, b as Double) as Double", kPublic, 0, 0, nullptr},
    {Nothing, nullptr, "Sum(ParamArray values as Integer) as Integer", kPublic, 0, 0, nullptr},
};
Event gEvents[] = {
    {"Changed(value as Integer)", nullptr, 0, nullptr},
    {"Closing() as Boolean", nullptr, 0, nullptr},
};
Constant gConstants[] = {
    {"kLimit = 10", 0, 0, 0, nullptr},
    {"kName = \"members\"", 0, 0, 0, nullptr},
};
Property gSharedProperties[] = {{nullptr, "Instances", "Integer", kPublic, 0,
                                 reinterpret_cast<uintptr_t>(&Nothing), 0, 0, 0, nullptr, 0, nullptr, 0,
                                 nullptr}};
Method gSharedMethods[] = {
    {Nothing, nullptr, "Parse(s as String) as Integer", kPublic, 0, 0, nullptr},
    {Nothing, nullptr, "Parse(s as String, base as Integer) as Integer", kPublic, 0, 0, nullptr},
    {Nothing, nullptr, "Make() as MembersZRK", kPublic, 0, 0, nullptr},
};

Class11 gClass{};

}  // namespace

FIXTURE_EXPORT void REALPluginMain(Resolver resolver) {
    gResolver = resolver;
    RegisterPluginVersion(13);
    Class9& c = gClass.base;
    c.version = 13;
    c.name = "MembersZRK";
    c.dataSize = 16;
    c.constructor = Nothing;
    c.destructor = Nothing;
    c.methods = gMethods;
    c.methodCount = 3;
    c.events = gEvents;
    c.eventCount = 2;
    c.constants = gConstants;
    c.constantCount = 2;
    c.flags = 0x200;
    c.sharedProperties = gSharedProperties;
    c.sharedPropertyCount = 1;
    c.sharedMethods = gSharedMethods;
    c.sharedMethodCount = 3;
    RegisterClass(&gClass);
}
