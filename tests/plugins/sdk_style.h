// A plug-in as one built with the host vendor's SDK glue has it, written here from the host's
// published record layouts and behaviour (nothing of any SDK is used): the plug-in declares its
// records in its own types, sized by the record version it is built for, stamps them with its SDK
// version and keeps the data sizes it wrote. REALPluginMain keeps the resolver, reports the SDK
// version and hands over to the fixture's own PluginEntry; every host entry point is asked for by
// name the first time it is used and called through whatever the resolver gave, without a check.
//
// The fixtures in this folder are loaded by zrkhost in tests; none links anything of this
// repository, so they meet the reference host exactly as a plug-in from elsewhere would. Include
// this header in exactly one file of a fixture; the fixture defines fixture::PluginEntry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

// The SDK a fixture is built with; the record-version fixtures are built once per version.
#ifndef FIXTURE_SDK_VERSION
#define FIXTURE_SDK_VERSION 13
#endif

namespace fixture {

inline constexpr uint32_t kSdkVersion = FIXTURE_SDK_VERSION;

using Resolver = void* (*)(const char* name);
inline Resolver gResolver = nullptr;

// A host entry point bound on first use; a null answer is kept and called all the same.
template <typename Fn>
class HostEntry {
  public:
    explicit constexpr HostEntry(const char* name) : name_(name) {}
    Fn operator*() {
        if (fn_ == nullptr) fn_ = reinterpret_cast<Fn>(gResolver(name_));
        return fn_;
    }

  private:
    const char* name_;
    Fn fn_ = nullptr;
};

inline HostEntry<void (*)(int32_t)> RegisterPluginVersion{"RegisterPluginVersion"};
inline HostEntry<void (*)(void*)> PluginRegisterClass{"PluginRegisterClass"};
inline HostEntry<void (*)(void*)> PluginRegisterModule{"PluginRegisterModule"};
inline HostEntry<void (*)(void*)> PluginRegisterControl{"PluginRegisterControl"};
inline HostEntry<void (*)(void*)> PluginRegisterInterface{"PluginRegisterInterface"};
inline HostEntry<void (*)(void*)> PluginRegisterStructure{"PluginRegisterStructure"};
inline HostEntry<void (*)(void*)> PluginRegisterEnum{"PluginRegisterEnum"};

// Flag bits as the fixtures' authors write them.
inline constexpr uint32_t kAllTargets = 0x4;
inline constexpr uint32_t kGlobal = 0x10;
inline constexpr uint32_t kPublic = 0x20;
inline constexpr uint32_t kDesktop = 0x200;

// Any function address a record holds; the host calls it with the member's own parameters (most
// fixtures' members are only listed; sdk_crashing_member's are called, by zrkhost doc).
using Function = void (*)();
inline void Nothing() {}
// Stand-ins for members that give a result: its type's empty value (0, False, Nil; 0.0). A function
// that returns nothing would leave whatever its register held as the member's result.
inline int64_t ZeroWord() {
    return 0;
}
inline double ZeroReal() {
    return 0.0;
}
inline Function Gives(int64_t (*function)()) {
    return reinterpret_cast<Function>(function);
}
inline Function Gives(double (*function)()) {
    return reinterpret_cast<Function>(function);
}
inline constexpr uintptr_t kStandardGetter = ~uintptr_t{0};

// Every field starts empty, so a record names only what it holds.
struct Attribute {
    const char* name = nullptr;
    const char* value = nullptr;
};

struct Method {
    Function function = nullptr;
    Function setter = nullptr;
    const char* declaration = nullptr;
    uint32_t flags = 0;
    uint32_t unused = 0;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Property {
    const void* reserved = nullptr;
    const char* name = nullptr;
    const char* type = nullptr;
    uint32_t flags = 0;
    uint32_t unused = 0;
    uintptr_t getter = 0;  // a function address, or kStandardGetter: the host reads the data at offset
    uintptr_t setter = 0;
    int32_t offset = 0;
    uint32_t unused1 = 0;
    const void* editor = nullptr;
    uint64_t enumCount = 0;
    const void* enumEntries = nullptr;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Event {
    const char* declaration = nullptr;
    uint64_t forSystemUse = 0;  // the host's id for the event, written when it accepts the class
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Constant {
    const char* declaration = nullptr;
    uint64_t reserved1 = 0;
    uint32_t flags = 0;  // scope bits as a method's
    uint32_t unused = 0;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Delegate {
    const char* declaration = nullptr;
    uint32_t flags = 0;
    uint32_t unused = 0;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

// An enum record, also an element of a class's or module's enums.
struct Enumeration {
    const char* name = nullptr;
    const char* type = nullptr;  // an integer type; empty means Integer
    uint32_t flags = 0;
    uint32_t unused = 0;
    const char* const* entries = nullptr;  // "Apple", "Pear = 100"
    uint64_t entryCount = 0;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Structure {
    const char* name = nullptr;
    uint32_t flags = 0;
    uint32_t unused = 0;
    const char* const* fields = nullptr;  // "Left as Integer"
    uint64_t fieldCount = 0;
    uint64_t attributeCount = 0;
    Attribute* attributes = nullptr;
};

struct Interface {
    uint32_t version = 0;
    uint32_t unused = 0;
    const char* name = nullptr;
    Method* methods = nullptr;
    uint64_t methodCount = 0;
    Attribute* attributes = nullptr;
    uint64_t attributeCount = 0;
};

// A control record (also a mobile control's) of versions 9 and 10.
struct Control9 {
    uint32_t version = 0;
    uint32_t unused = 0;
    const char* name = nullptr;
    uint64_t dataSize = 0;
    uint32_t flags = 0;
    uint32_t toolbarPicture = 0;
    uint32_t toolbarPictureDown = 0;
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    uint32_t unused1 = 0;
    Property* properties = nullptr;
    uint64_t propertyCount = 0;
    Method* methods = nullptr;
    uint64_t methodCount = 0;
    Event* events = nullptr;
    uint64_t eventCount = 0;
    const void* behaviour = nullptr;  // the control's callbacks
    uint64_t forSystemUse = 0;        // the host's data offset, written when it accepts the control
    const void* eventInstances = nullptr;
    uint64_t eventInstanceCount = 0;
    const char* interfaces = nullptr;
    Attribute* attributes = nullptr;
    uint64_t attributeCount = 0;
    Constant* constants = nullptr;
    uint64_t constantCount = 0;
};

// From 11: shared members, delegates and enums.
struct Control11 {
    Control9 base = {};
    Property* sharedProperties = nullptr;
    uint64_t sharedPropertyCount = 0;
    Method* sharedMethods = nullptr;
    uint64_t sharedMethodCount = 0;
    Delegate* delegates = nullptr;
    uint64_t delegateCount = 0;
    Enumeration* enums = nullptr;
    uint64_t enumCount = 0;
};

// A class record of versions 9 and 10.
struct Class9 {
    uint32_t version = 0;
    uint32_t unused = 0;
    const char* name = nullptr;
    const char* superName = nullptr;
    uint64_t dataSize = 0;
    uint64_t forSystemUse = 0;
    Function constructor = nullptr;
    Function destructor = nullptr;
    Property* properties = nullptr;
    uint64_t propertyCount = 0;
    Method* methods = nullptr;
    uint64_t methodCount = 0;
    Event* events = nullptr;
    uint64_t eventCount = 0;
    const void* eventInstances = nullptr;
    uint64_t eventInstanceCount = 0;
    const void* reserved = nullptr;
    Attribute* attributes = nullptr;
    uint64_t attributeCount = 0;
    Constant* constants = nullptr;
    uint64_t constantCount = 0;
    uint32_t flags = 0;
    uint32_t unused1 = 0;
    Property* sharedProperties = nullptr;
    uint64_t sharedPropertyCount = 0;
    Method* sharedMethods = nullptr;
    uint64_t sharedMethodCount = 0;
};

// From version 11: delegates and enumerations.
struct Class11 {
    Class9 base = {};
    Delegate* delegates = nullptr;
    uint64_t delegateCount = 0;
    Enumeration* enums = nullptr;
    uint64_t enumCount = 0;
};

// A module record of versions 9 and 10.
struct Module9 {
    uint32_t version = 0;
    uint32_t unused = 0;
    const char* name = nullptr;
    Method* methods = nullptr;
    uint64_t methodCount = 0;
    Constant* constants = nullptr;
    uint64_t constantCount = 0;
    Property* properties = nullptr;
    uint64_t propertyCount = 0;
    const void* structures = nullptr;
    uint64_t structureCount = 0;
    Enumeration* enums = nullptr;
    uint64_t enumCount = 0;
    Attribute* attributes = nullptr;
    uint64_t attributeCount = 0;
};

// From 11: delegates.
struct Module11 {
    Module9 base = {};
    Delegate* delegates = nullptr;
    uint64_t delegateCount = 0;
};

// From 13: classes, interfaces, modules and controls declared inside the module.
struct Module13 {
    Module11 base = {};
    const void* namespaced[8] = {};
};

// From 14: the flag word.
struct Module14 {
    Module13 base = {};
    uint32_t flags = 0;
    uint32_t unused = 0;
};

// From 15: mobile controls.
struct Module15 {
    Module14 base = {};
    const void* mobileControls = nullptr;
    uint64_t mobileControlCount = 0;
};

static_assert(sizeof(Method) == 48 && offsetof(Method, declaration) == 16 && offsetof(Method, flags) == 24);
static_assert(sizeof(Property) == 96 && offsetof(Property, getter) == 32 && offsetof(Property, offset) == 48);
static_assert(sizeof(Event) == 32 && sizeof(Constant) == 40 && sizeof(Delegate) == 32);
static_assert(offsetof(Constant, flags) == 16 && sizeof(Enumeration) == 56 &&
              offsetof(Enumeration, entries) == 24);
static_assert(sizeof(Structure) == 48 && offsetof(Structure, fields) == 16 &&
              offsetof(Structure, attributes) == 40);
static_assert(sizeof(Interface) == 48 && offsetof(Interface, methods) == 16 &&
              offsetof(Interface, attributes) == 32);
static_assert(sizeof(Control9) == 168 && sizeof(Control11) == 232 && offsetof(Control9, properties) == 48);
static_assert(offsetof(Control9, behaviour) == 96 && offsetof(Control9, interfaces) == 128 &&
              offsetof(Control9, constants) == 152);
static_assert(sizeof(Class9) == 200 && sizeof(Class11) == 232);
static_assert(offsetof(Class9, dataSize) == 24 && offsetof(Class9, properties) == 56);
static_assert(offsetof(Class9, flags) == 160 && offsetof(Class9, sharedMethods) == 184);
static_assert(sizeof(Module9) == 112 && sizeof(Module11) == 128 && sizeof(Module13) == 192);
static_assert(sizeof(Module14) == 200 && sizeof(Module15) == 216 && offsetof(Module14, flags) == 192);

// A property the host itself reads, and writes unless it is read-only, at `offset` in the data.
constexpr Property DirectProperty(const char* name, const char* type, uint32_t flags, int32_t offset,
                                  bool assignable = true) {
    return {.name = name,
            .type = type,
            .flags = flags,
            .getter = kStandardGetter,
            .setter = assignable ? kStandardGetter : 0,
            .offset = offset};
}

// A property with a getter function of the plug-in's own, and a setter unless it is read-only.
inline Property AccessorProperty(const char* name, const char* type, uint32_t flags, bool assignable) {
    std::string_view t = type;
    uintptr_t getter = t == "Double" || t == "Single" ? reinterpret_cast<uintptr_t>(&ZeroReal)
                                                      : reinterpret_cast<uintptr_t>(&ZeroWord);
    uintptr_t setter = assignable ? reinterpret_cast<uintptr_t>(&Nothing) : 0;
    return {.name = name, .type = type, .flags = flags, .getter = getter, .setter = setter};
}

// A class of properties alone, stamped with the SDK version.
template <size_t N>
constexpr Class11 PropertyClass(const char* name, uint64_t dataSize, uint32_t flags,
                                Property (&properties)[N]) {
    return {.base = {.version = kSdkVersion,
                     .name = name,
                     .dataSize = dataSize,
                     .properties = properties,
                     .propertyCount = N,
                     .flags = flags}};
}

void PluginEntry();

}  // namespace fixture

FIXTURE_EXPORT void REALPluginMain(fixture::Resolver resolver) {
    fixture::gResolver = resolver;
    (*fixture::RegisterPluginVersion)(static_cast<int32_t>(fixture::kSdkVersion));
    fixture::PluginEntry();
}
