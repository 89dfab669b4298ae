// Record layouts and start-up as a plug-in built with the host vendor's SDK has them, written here
// from the host's published record layouts (nothing of any SDK is used): the plug-in declares its
// records in its own types, sized by the record version it is built for, and its REALPluginMain
// keeps the resolver and asks it for each entry point by name the first time it is needed.
//
// The fixtures in this folder are loaded by zrkhost in tests; none links anything of this
// repository, so they meet the reference host exactly as a plug-in from elsewhere would.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fixture {

using Resolver = void* (*)(const char* name);
inline Resolver gResolver = nullptr;

// Entry points asked for by name on first use, as the SDK's glue does; a missing one is skipped.
template <typename Fn>
Fn Resolve(const char* name) {
    return gResolver != nullptr ? reinterpret_cast<Fn>(gResolver(name)) : nullptr;
}

// Any function address a record holds; the host calls it with the member's own parameters (the
// fixtures' members are never called: they are only listed).
using Function = void (*)();
inline void Nothing() {}
inline constexpr uintptr_t kStandardGetter = ~uintptr_t{0};

struct Attribute {
    const char* name;
    const char* value;
};

struct Method {
    Function function;
    Function setter;
    const char* declaration;
    uint32_t flags;
    uint32_t unused;
    uint64_t attributeCount;
    Attribute* attributes;
};

struct Property {
    const void* reserved;
    const char* name;
    const char* type;
    uint32_t flags;
    uint32_t unused;
    uintptr_t getter;  // a function address, or kStandardGetter: the host reads the data at offset
    uintptr_t setter;
    int32_t offset;
    uint32_t unused1;
    const void* editor;
    uint64_t enumCount;
    const void* enumEntries;
    uint64_t attributeCount;
    Attribute* attributes;
};

struct Event {
    const char* declaration;
    const void* reserved;
    uint64_t attributeCount;
    Attribute* attributes;
};

struct Constant {
    const char* declaration;
    uint64_t reserved1;
    uint64_t reserved2;
    uint64_t attributeCount;
    Attribute* attributes;
};

struct Delegate {
    const char* declaration;
    uint32_t flags;
    uint32_t unused;
    uint64_t attributeCount;
    Attribute* attributes;
};

struct Enumeration {
    unsigned char hostFields[56];
};

// A class record of versions 9 and 10.
struct Class9 {
    uint32_t version;
    uint32_t unused;
    const char* name;
    const char* superName;
    uint64_t dataSize;
    uint64_t forSystemUse;
    Function constructor;
    Function destructor;
    Property* properties;
    uint64_t propertyCount;
    Method* methods;
    uint64_t methodCount;
    Event* events;
    uint64_t eventCount;
    const void* eventInstances;
    uint64_t eventInstanceCount;
    const void* reserved;
    Attribute* attributes;
    uint64_t attributeCount;
    Constant* constants;
    uint64_t constantCount;
    uint32_t flags;
    uint32_t unused1;
    Property* sharedProperties;
    uint64_t sharedPropertyCount;
    Method* sharedMethods;
    uint64_t sharedMethodCount;
};

// From version 11: delegates and enumerations.
struct Class11 {
    Class9 base;
    Delegate* delegates;
    uint64_t delegateCount;
    Enumeration* enums;
    uint64_t enumCount;
};

// A module record of versions 9 and 10.
struct Module9 {
    uint32_t version;
    uint32_t unused;
    const char* name;
    Method* methods;
    uint64_t methodCount;
    Constant* constants;
    uint64_t constantCount;
    Property* properties;
    uint64_t propertyCount;
    const void* structures;
    uint64_t structureCount;
    Enumeration* enums;
    uint64_t enumCount;
    Attribute* attributes;
    uint64_t attributeCount;
};

// From 11: delegates.
struct Module11 {
    Module9 base;
    Delegate* delegates;
    uint64_t delegateCount;
};

// From 13: classes, interfaces, modules and controls declared inside the module.
struct Module13 {
    Module11 base;
    const void* namespaced[8];
};

// From 14: the flag word.
struct Module14 {
    Module13 base;
    uint32_t flags;
    uint32_t unused;
};

// From 15: mobile controls.
struct Module15 {
    Module14 base;
    const void* mobileControls;
    uint64_t mobileControlCount;
};

static_assert(sizeof(Class9) == 200 && sizeof(Class11) == 232);
static_assert(offsetof(Class9, flags) == 160 && offsetof(Class9, sharedMethods) == 184);
static_assert(sizeof(Module9) == 112 && sizeof(Module11) == 128 && sizeof(Module13) == 192);
static_assert(sizeof(Module14) == 200 && sizeof(Module15) == 216 && offsetof(Module14, flags) == 192);

using RegisterVersionFn = void (*)(int32_t);
using RegisterRecordFn = void (*)(void*);

inline void RegisterPluginVersion(int32_t version) {
    if (auto fn = Resolve<RegisterVersionFn>("RegisterPluginVersion")) fn(version);
}
inline void RegisterClass(void* record) {
    if (auto fn = Resolve<RegisterRecordFn>("PluginRegisterClass")) fn(record);
}
inline void RegisterModule(void* record) {
    if (auto fn = Resolve<RegisterRecordFn>("PluginRegisterModule")) fn(record);
}

}  // namespace fixture

#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
