// A class whose members use the runtime a plug-in built with the vendor's glue asks for: strings
// built, read, locked and released (nil too), framework methods loaded by declaration, MsgBox,
// objects made by class name and by class reference, properties read and assigned by name (the
// class's and user code's own), a variant, and the elements of an array of a structure it
// registers. Each entry point is bound by name on first use and called without a check.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

using String = void*;
using Object = void*;
constexpr uint32_t kUTF8 = 0x08000100;

HostEntry<String (*)(const char*, int, uint32_t)> REALBuildStringWithEncoding{"REALBuildStringWithEncoding"};
HostEntry<const char* (*)(String)> StringGetCString{"StringGetCString"};
HostEntry<void (*)(String)> REALLockString{"REALLockString"};
HostEntry<void (*)(String)> REALUnlockString{"REALUnlockString"};
HostEntry<uint32_t (*)(String)> REALGetStringEncoding{"REALGetStringEncoding"};
HostEntry<void* (*)(const char*, const char*)> REALLoadGlobalMethod{"REALLoadGlobalMethod"};
HostEntry<void (*)(String)> RuntimeMsgBox{"RuntimeMsgBox"};
HostEntry<void* (*)(const char*)> pluginObjectType{"pluginObjectType"};
HostEntry<Object (*)(void*)> CreateInstance{"CreateInstance"};
HostEntry<Object (*)(const char*)> PluginNewInstance{"PluginNewInstance"};
HostEntry<void (*)(Object)> REALLockObject{"REALLockObject"};
HostEntry<void (*)(Object)> REALUnlockObject{"REALUnlockObject"};
HostEntry<uint8_t (*)(Object, void*)> RuntimeObjectIsa{"RuntimeObjectIsa"};
HostEntry<uint8_t (*)(Object, const char*, String*)> REALGetPropValueString{"REALGetPropValueString"};
HostEntry<uint8_t (*)(Object, const char*, int64_t*)> REALGetPropValueInteger{"REALGetPropValueInteger"};
HostEntry<uint8_t (*)(Object, const char*, double)> REALSetPropValueDouble{"REALSetPropValueDouble"};
HostEntry<Object (*)(int64_t)> IntegerToVariant{"IntegerToVariant"};
HostEntry<uint8_t (*)(Object, const char*, double*)> REALGetPropValueDouble{"REALGetPropValueDouble"};
HostEntry<uint8_t (*)(Object, const char*, int64_t)> REALSetPropValueInteger{"REALSetPropValueInteger"};
HostEntry<uint8_t (*)(Object, const char*, String)> REALSetPropValueString{"REALSetPropValueString"};
HostEntry<int64_t (*)(void*)> RuntimeUBound{"RuntimeUBound"};
HostEntry<void (*)(void*, int64_t, void*)> RuntimeDirectReadStructureArray{"RuntimeDirectReadStructureArray"};

String Build(const std::string& text) {
    return (*REALBuildStringWithEncoding)(text.data(), static_cast<int>(text.size()), kUTF8);
}

// Its own Name property, read by name, with "'s Owner" after it.
String Owner(Object self) {
    String name = nullptr;
    (*REALGetPropValueString)(self, "Name", &name);
    std::string text = name != nullptr ? (*StringGetCString)(name) : "";
    (*REALUnlockString)(name);
    (*REALUnlockString)(nullptr);  // nil is nothing to release
    return Build(text + "'s Owner");
}

// MsgBox through the framework and the runtime; LenB; a framework method the host lacks.
int64_t Announce(Object, String text) {
    (*REALLockString)(text);
    auto msgBox = reinterpret_cast<void (*)(String)>((*REALLoadGlobalMethod)(nullptr, "MsgBox(s As String)"));
    auto lenB = reinterpret_cast<int64_t (*)(String)>(
        (*REALLoadGlobalMethod)(nullptr, "lenb(S AS String)  As Integer"));
    void* beep = (*REALLoadGlobalMethod)(nullptr, "Beep()");
    msgBox(text);
    (*RuntimeMsgBox)(text);
    int64_t length =
        lenB(text) + (beep != nullptr ? 1000 : 0) + ((*REALGetStringEncoding)(text) == kUTF8 ? 0 : 2000);
    (*REALUnlockString)(text);
    return length;
}

// A second instance through its class reference, checked to be one, given its Name by the host.
Object Sibling(Object self) {
    void* type = (*pluginObjectType)("FixturePixel");
    Object other = (*CreateInstance)(type);
    if ((*RuntimeObjectIsa)(other, type) == 0 || (*RuntimeObjectIsa)(nullptr, type) != 0) return nullptr;
    (*REALLockObject)(self);
    (*REALUnlockObject)(self);
    (*REALUnlockObject)(nullptr);
    (*REALSetPropValueDouble)(other, "Scale", 2.5);
    return other;
}

// A throwaway instance by class name, released at once, and the Size property read by name.
Object Boxed(Object self) {
    (*REALUnlockObject)((*PluginNewInstance)("FixturePixel"));
    int64_t size = 0;
    (*REALGetPropValueInteger)(self, "Size", &size);
    return (*IntegerToVariant)(size * 2);
}

// User code's own properties, found by name as the class's are: Nickname (a String) read, Visits
// (an Integer) counted up. Asked for as a type they are not, each is no property.
String Visit(Object self) {
    String nickname = nullptr;
    int64_t visits = 0;
    int64_t asInteger = 0;
    double asDouble = 0;
    bool found = (*REALGetPropValueString)(self, "Nickname", &nickname) != 0 &&
                 (*REALGetPropValueInteger)(self, "Visits", &visits) != 0;
    bool mistyped = (*REALGetPropValueInteger)(self, "Nickname", &asInteger) != 0 ||
                    (*REALGetPropValueDouble)(self, "Visits", &asDouble) != 0 ||
                    (*REALSetPropValueString)(self, "Visits", nickname) != 0;
    (*REALSetPropValueInteger)(self, "Visits", visits + 1);
    // snprintf rather than std::to_string, whose digit table would keep the image from unloading.
    char text[128];
    std::snprintf(text, sizeof text, "%s visited %d times%s",
                  nickname != nullptr ? (*StringGetCString)(nickname) : "", static_cast<int>(visits + 1),
                  found && !mistyped ? "" : ", found wrong");
    (*REALUnlockString)(nickname);
    return Build(text);
}

// FixtureSample as the host lays it out, each field at its natural alignment in declaration order,
// as this compiler lays the same fields out.
const char* const gSampleFields[] = {"Tag as Int8", "Weight as Double", "Level as UInt16",
                                     "Label as String * 5", "Sealed as Boolean"};
Structure gSample{.name = "FixtureSample", .fields = gSampleFields, .fieldCount = 5};
struct Sample {
    int8_t tag;
    double weight;
    uint16_t level;
    char label[5];
    bool sealed;
};
static_assert(sizeof(Sample) == 24 && offsetof(Sample, weight) == 8 && offsetof(Sample, level) == 16 &&
              offsetof(Sample, label) == 18 && offsetof(Sample, sealed) == 23);

// Every element read, the heaviest described by its fields.
String Heaviest(Object, void* samples) {
    int64_t bound = (*RuntimeUBound)(samples);
    Sample heaviest{};
    for (int64_t i = 0; i <= bound; ++i) {
        Sample sample{};
        (*RuntimeDirectReadStructureArray)(samples, i, &sample);
        if (i == 0 || sample.weight > heaviest.weight) heaviest = sample;
    }
    if (bound < 0) return Build("no samples");
    char text[128];
    std::snprintf(text, sizeof text, "%.*s: tag %d, weight %g, level %u%s (%d samples)",
                  static_cast<int>(strnlen(heaviest.label, sizeof heaviest.label)), heaviest.label,
                  heaviest.tag, heaviest.weight, static_cast<unsigned>(heaviest.level),
                  heaviest.sealed ? ", sealed" : "", static_cast<int>(bound + 1));
    return Build(text);
}

// One element's tag, as the host left it: 99 where it wrote nothing.
int64_t TagAt(Object, void* samples, int64_t index) {
    Sample sample{};
    sample.tag = 99;
    (*RuntimeDirectReadStructureArray)(samples, index, &sample);
    return sample.tag;
}

Property gProperties[] = {
    DirectProperty("Name", "String", kAllTargets, 0),
    DirectProperty("Size", "Integer", kAllTargets, 8),
    DirectProperty("Scale", "Double", kAllTargets, 16),
};

Method gMethods[] = {
    {.function = reinterpret_cast<Function>(&Owner), .declaration = "Owner as String", .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Announce),
     .declaration = "Announce(text as String) as Integer",
     .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Sibling),
     .declaration = "Sibling as FixturePixel",
     .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Boxed), .declaration = "Boxed as Variant", .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Visit), .declaration = "Visit as String", .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&Heaviest),
     .declaration = "Heaviest(samples() as FixtureSample) as String",
     .flags = kAllTargets},
    {.function = reinterpret_cast<Function>(&TagAt),
     .declaration = "TagAt(samples() as FixtureSample, index as Integer) as Integer",
     .flags = kAllTargets},
};

Class11 gPixel = {.base = {.version = kSdkVersion,
                           .name = "FixturePixel",
                           .dataSize = 24,
                           .properties = gProperties,
                           .propertyCount = 3,
                           .methods = gMethods,
                           .methodCount = sizeof gMethods / sizeof gMethods[0],
                           .flags = kAllTargets}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterStructure)(&gSample);
    (*PluginRegisterClass)(&gPixel);
}
