// Definition records exchanged with the host, and the flag bits the registration gives a role.
//
// The host reads these records from memory by address and keeps them for the life of the
// process, so every size and offset below is an interface: each is pinned by a static_assert.
// Records are plain aggregates so that the class tables can be constinit static data; the
// registration changes version, dataSize and flag words in place, hence no const.
#pragma once

#include <cstddef>
#include <cstdint>

#include "registration/entry_point.h"

namespace zrk {

// The record version the tables are written with (the host's kCurrentREALControlVersion); replaced
// by gPluginSdkVersion just before registration.
inline constexpr uint32_t kCurrentREALControlVersion = 15;

// Flag bits, by the names the host's own interface gives them. Every bit not named here is passed
// to the host unchanged.
inline constexpr uint32_t kRuntimeOnly = 0x2;  // not examined by the registration
inline constexpr uint32_t kConsoleSafe = 0x4;  // newer hosts call it "all targets"
inline constexpr uint32_t kTargetConsole = 0x8;
inline constexpr uint32_t kScopeGlobal = 0x10;
inline constexpr uint32_t kScopePublic = 0x20;
inline constexpr uint32_t kScopeProtected = 0x40;
inline constexpr uint32_t kScopePrivate = 0x80;
inline constexpr uint32_t kTargetWeb = 0x100;
inline constexpr uint32_t kTargetDesktop = 0x200;
inline constexpr uint32_t kTargetIOS = 0x400;
inline constexpr uint32_t kDeferredConsoleSafe = 0x40000;  // the framework's own; the host has no name

// Masks, and the roles the registration gives some bits.
inline constexpr uint32_t kTargetMask = kTargetConsole | kTargetWeb | kTargetDesktop | kTargetIOS;
inline constexpr uint32_t kConsoleCheckMask = kTargetMask | kConsoleSafe;
// Folded to kConsoleSafe on hosts before 2020.02.
inline constexpr uint32_t kTargetFoldPattern = kTargetConsole | kTargetWeb | kTargetDesktop;
inline constexpr uint32_t kScopeMask = kScopeGlobal | kScopePublic | kScopeProtected | kScopePrivate;
// The framework's "member groups" are the host's scopes.
inline constexpr uint32_t kMemberGroupMask = kScopeMask;
inline constexpr uint32_t kMemberGroupExtension =
    kScopeGlobal;  // added to methods built for an emulated extension
inline constexpr uint32_t kMemberGroupDefault = kScopeProtected;  // given to module members without a scope

static_assert(kTargetMask == 0x708 && kConsoleCheckMask == 0x70C && kTargetFoldPattern == 0x308);
static_assert(kScopeMask == 0xF0);

struct AttributeDefinition {
    const char* name = nullptr;
    const char* value = nullptr;  // the empty text is a valid value
};

struct MethodDefinition {
    EntryPoint function = {};  // for a getter/setter pair, the getter
    EntryPoint setter = {};    // null for a plain method
    const char* declaration = nullptr;
    uint32_t flags = 0;
    uint32_t padding0 = 0;
    uint64_t attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

struct PropertyDefinition {
    const void* reserved = nullptr;
    const char* name = nullptr;
    const char* type = nullptr;
    uint32_t flags = 0;
    uint32_t padding0 = 0;
    EntryPoint getter = {};  // an entry point or kStandardAccessor; never null
    EntryPoint setter = {};  // an entry point, kStandardAccessor, or null for read-only
    int32_t offset = 0;      // in the instance data area, for the standard accessor
    uint32_t padding1 = 0;
    const void* editor = nullptr;
    uint64_t enumCount = 0;
    const void* enumEntries = nullptr;
    uint64_t attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

struct EventDefinition {
    const char* declaration = nullptr;
    uint64_t forSystemUse = 0;  // the host writes the event's id here when it accepts the class
    uint64_t attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

struct ConstantDefinition {
    const char* declaration = nullptr;  // "Name = value"
    uint64_t reserved1 = 0;
    uint64_t reserved2 = 0;
    uint64_t attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

struct DelegateDefinition {
    const char* declaration = nullptr;
    uint32_t flags = 0;
    uint32_t padding0 = 0;
    uint64_t attributeCount = 0;
    AttributeDefinition* attributes = nullptr;
};

// Only `flags` is touched by the registration; the rest follows the host's interface and this
// library defines no enumerations.
struct alignas(8) EnumDefinition {
    uint8_t hostFields0[16] = {};
    uint32_t flags = 0;
    uint8_t hostFields1[36] = {};
};

struct ClassDefinition {
    uint32_t version = kCurrentREALControlVersion;
    uint32_t padding0 = 0;
    const char* name = nullptr;
    const char* superName = nullptr;
    uint64_t dataSize = 0;
    uint64_t forSystemUse = 0;
    EntryPoint constructor = {};
    EntryPoint destructor = {};
    PropertyDefinition* properties = nullptr;
    uint64_t propertyCount = 0;
    MethodDefinition* methods = nullptr;
    uint64_t methodCount = 0;
    EventDefinition* events = nullptr;
    uint64_t eventCount = 0;
    const void* eventInstances = nullptr;
    uint64_t eventInstanceCount = 0;
    const void* reserved = nullptr;
    AttributeDefinition* attributes = nullptr;
    uint64_t attributeCount = 0;
    ConstantDefinition* constants = nullptr;
    uint64_t constantCount = 0;
    uint32_t flags = 0;
    uint32_t padding1 = 0;
    PropertyDefinition* sharedProperties = nullptr;
    uint64_t sharedPropertyCount = 0;
    MethodDefinition* sharedMethods = nullptr;
    uint64_t sharedMethodCount = 0;
    DelegateDefinition* delegates = nullptr;
    uint64_t delegateCount = 0;
    EnumDefinition* enums = nullptr;
    uint64_t enumCount = 0;
};

struct ModuleDefinition {
    uint32_t version = kCurrentREALControlVersion;
    uint32_t padding0 = 0;
    const char* name = nullptr;
    MethodDefinition* methods = nullptr;
    uint64_t methodCount = 0;
    ConstantDefinition* constants = nullptr;
    uint64_t constantCount = 0;
    PropertyDefinition* properties = nullptr;
    uint64_t propertyCount = 0;
    const void* structures = nullptr;
    uint64_t structureCount = 0;
    EnumDefinition* enums = nullptr;
    uint64_t enumCount = 0;
    AttributeDefinition* attributes = nullptr;
    uint64_t attributeCount = 0;
    DelegateDefinition* delegates = nullptr;
    uint64_t delegateCount = 0;
    const void* reserved[8] = {};
    uint32_t flags = 0;
    uint32_t reservedTail[5] = {};
};

// Layouts: 64-bit, little-endian, every record aligned to 8 bytes.
static_assert(sizeof(AttributeDefinition) == 16 && alignof(AttributeDefinition) == 8);
static_assert(offsetof(AttributeDefinition, name) == 0);
static_assert(offsetof(AttributeDefinition, value) == 8);

static_assert(sizeof(MethodDefinition) == 48 && alignof(MethodDefinition) == 8);
static_assert(offsetof(MethodDefinition, function) == 0);
static_assert(offsetof(MethodDefinition, setter) == 8);
static_assert(offsetof(MethodDefinition, declaration) == 16);
static_assert(offsetof(MethodDefinition, flags) == 24);
static_assert(offsetof(MethodDefinition, padding0) == 28);
static_assert(offsetof(MethodDefinition, attributeCount) == 32);
static_assert(offsetof(MethodDefinition, attributes) == 40);

static_assert(sizeof(PropertyDefinition) == 96 && alignof(PropertyDefinition) == 8);
static_assert(offsetof(PropertyDefinition, reserved) == 0);
static_assert(offsetof(PropertyDefinition, name) == 8);
static_assert(offsetof(PropertyDefinition, type) == 16);
static_assert(offsetof(PropertyDefinition, flags) == 24);
static_assert(offsetof(PropertyDefinition, padding0) == 28);
static_assert(offsetof(PropertyDefinition, getter) == 32);
static_assert(offsetof(PropertyDefinition, setter) == 40);
static_assert(offsetof(PropertyDefinition, offset) == 48);
static_assert(offsetof(PropertyDefinition, padding1) == 52);
static_assert(offsetof(PropertyDefinition, editor) == 56);
static_assert(offsetof(PropertyDefinition, enumCount) == 64);
static_assert(offsetof(PropertyDefinition, enumEntries) == 72);
static_assert(offsetof(PropertyDefinition, attributeCount) == 80);
static_assert(offsetof(PropertyDefinition, attributes) == 88);

static_assert(sizeof(EventDefinition) == 32 && alignof(EventDefinition) == 8);
static_assert(offsetof(EventDefinition, declaration) == 0);
static_assert(offsetof(EventDefinition, forSystemUse) == 8);
static_assert(offsetof(EventDefinition, attributeCount) == 16);
static_assert(offsetof(EventDefinition, attributes) == 24);

static_assert(sizeof(ConstantDefinition) == 40 && alignof(ConstantDefinition) == 8);
static_assert(offsetof(ConstantDefinition, declaration) == 0);
static_assert(offsetof(ConstantDefinition, reserved1) == 8);
static_assert(offsetof(ConstantDefinition, reserved2) == 16);
static_assert(offsetof(ConstantDefinition, attributeCount) == 24);
static_assert(offsetof(ConstantDefinition, attributes) == 32);

static_assert(sizeof(DelegateDefinition) == 32 && alignof(DelegateDefinition) == 8);
static_assert(offsetof(DelegateDefinition, declaration) == 0);
static_assert(offsetof(DelegateDefinition, flags) == 8);
static_assert(offsetof(DelegateDefinition, padding0) == 12);
static_assert(offsetof(DelegateDefinition, attributeCount) == 16);
static_assert(offsetof(DelegateDefinition, attributes) == 24);

static_assert(sizeof(EnumDefinition) == 56 && alignof(EnumDefinition) == 8);
static_assert(offsetof(EnumDefinition, flags) == 16);

static_assert(sizeof(ClassDefinition) == 232 && alignof(ClassDefinition) == 8);
static_assert(offsetof(ClassDefinition, version) == 0);
static_assert(offsetof(ClassDefinition, padding0) == 4);
static_assert(offsetof(ClassDefinition, name) == 8);
static_assert(offsetof(ClassDefinition, superName) == 16);
static_assert(offsetof(ClassDefinition, dataSize) == 24);
static_assert(offsetof(ClassDefinition, forSystemUse) == 32);
static_assert(offsetof(ClassDefinition, constructor) == 40);
static_assert(offsetof(ClassDefinition, destructor) == 48);
static_assert(offsetof(ClassDefinition, properties) == 56);
static_assert(offsetof(ClassDefinition, propertyCount) == 64);
static_assert(offsetof(ClassDefinition, methods) == 72);
static_assert(offsetof(ClassDefinition, methodCount) == 80);
static_assert(offsetof(ClassDefinition, events) == 88);
static_assert(offsetof(ClassDefinition, eventCount) == 96);
static_assert(offsetof(ClassDefinition, eventInstances) == 104);
static_assert(offsetof(ClassDefinition, eventInstanceCount) == 112);
static_assert(offsetof(ClassDefinition, reserved) == 120);
static_assert(offsetof(ClassDefinition, attributes) == 128);
static_assert(offsetof(ClassDefinition, attributeCount) == 136);
static_assert(offsetof(ClassDefinition, constants) == 144);
static_assert(offsetof(ClassDefinition, constantCount) == 152);
static_assert(offsetof(ClassDefinition, flags) == 160);
static_assert(offsetof(ClassDefinition, padding1) == 164);
static_assert(offsetof(ClassDefinition, sharedProperties) == 168);
static_assert(offsetof(ClassDefinition, sharedPropertyCount) == 176);
static_assert(offsetof(ClassDefinition, sharedMethods) == 184);
static_assert(offsetof(ClassDefinition, sharedMethodCount) == 192);
static_assert(offsetof(ClassDefinition, delegates) == 200);
static_assert(offsetof(ClassDefinition, delegateCount) == 208);
static_assert(offsetof(ClassDefinition, enums) == 216);
static_assert(offsetof(ClassDefinition, enumCount) == 224);

static_assert(sizeof(ModuleDefinition) == 216 && alignof(ModuleDefinition) == 8);
static_assert(offsetof(ModuleDefinition, version) == 0);
static_assert(offsetof(ModuleDefinition, padding0) == 4);
static_assert(offsetof(ModuleDefinition, name) == 8);
static_assert(offsetof(ModuleDefinition, methods) == 16);
static_assert(offsetof(ModuleDefinition, methodCount) == 24);
static_assert(offsetof(ModuleDefinition, constants) == 32);
static_assert(offsetof(ModuleDefinition, constantCount) == 40);
static_assert(offsetof(ModuleDefinition, properties) == 48);
static_assert(offsetof(ModuleDefinition, propertyCount) == 56);
static_assert(offsetof(ModuleDefinition, structures) == 64);
static_assert(offsetof(ModuleDefinition, structureCount) == 72);
static_assert(offsetof(ModuleDefinition, enums) == 80);
static_assert(offsetof(ModuleDefinition, enumCount) == 88);
static_assert(offsetof(ModuleDefinition, attributes) == 96);
static_assert(offsetof(ModuleDefinition, attributeCount) == 104);
static_assert(offsetof(ModuleDefinition, delegates) == 112);
static_assert(offsetof(ModuleDefinition, delegateCount) == 120);
static_assert(offsetof(ModuleDefinition, reserved) == 128);
static_assert(offsetof(ModuleDefinition, flags) == 192);
static_assert(offsetof(ModuleDefinition, reservedTail) == 196);

}  // namespace zrk
