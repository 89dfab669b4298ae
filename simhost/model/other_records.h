// The records of controls, structures, enums and interfaces, in the host's layouts (64-bit
// targets), and the copy of a record's own bytes that ReadControl, ReadStructure, ReadEnum or
// ReadInterface gives. Only the one read of a registered record (simhost/model/record_copy.h)
// takes them, and follows the arrays they point to.
//
// A control record ends at 168 before version 11 (no shared members, delegates, enums) and at 232
// from 11; versions are read as class records' are (below 9 as 9). Structure, enum and interface
// records have one size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "registration/definitions.h"

namespace zrkhost::model {

// Also a mobile control's record.
struct ControlRecord {
    uint32_t version = 0;
    uint32_t padding0 = 0;
    const char* name = nullptr;
    uint64_t dataSize = 0;
    uint32_t flags = 0;
    uint32_t toolbarPicture = 0;
    uint32_t toolbarPictureDown = 0;
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    uint32_t padding1 = 0;
    zrk::PropertyDefinition* properties = nullptr;
    uint64_t propertyCount = 0;
    zrk::MethodDefinition* methods = nullptr;
    uint64_t methodCount = 0;
    zrk::EventDefinition* events = nullptr;
    uint64_t eventCount = 0;
    const void* behaviour = nullptr;  // the control's table of callbacks
    uint64_t forSystemUse = 0;        // the host writes the data offset here
    const void* eventInstances = nullptr;
    uint64_t eventInstanceCount = 0;
    const char* interfaces = nullptr;  // names, comma-separated
    zrk::AttributeDefinition* attributes = nullptr;
    uint64_t attributeCount = 0;
    zrk::ConstantDefinition* constants = nullptr;
    uint64_t constantCount = 0;
    // From version 11.
    zrk::PropertyDefinition* sharedProperties = nullptr;
    uint64_t sharedPropertyCount = 0;
    zrk::MethodDefinition* sharedMethods = nullptr;
    uint64_t sharedMethodCount = 0;
    zrk::DelegateDefinition* delegates = nullptr;
    uint64_t delegateCount = 0;
    zrk::EnumDefinition* enums = nullptr;
    uint64_t enumCount = 0;
};

struct StructureRecord {
    const char* name = nullptr;
    uint32_t flags = 0;
    uint32_t padding0 = 0;
    const char* const* fields = nullptr;  // declarations: "Left as Integer"
    uint64_t fieldCount = 0;
    uint64_t attributeCount = 0;
    zrk::AttributeDefinition* attributes = nullptr;
};

// Also the element of a class's or module's `enums`.
struct EnumRecord {
    const char* name = nullptr;
    const char* type = nullptr;  // an integer type; empty or null means Integer
    uint32_t flags = 0;
    uint32_t padding0 = 0;
    const char* const* entries = nullptr;  // "Apple", "Pear = 100"
    uint64_t entryCount = 0;
    uint64_t attributeCount = 0;
    zrk::AttributeDefinition* attributes = nullptr;
};

struct InterfaceRecord {
    uint32_t version = 0;
    uint32_t padding0 = 0;
    const char* name = nullptr;
    zrk::MethodDefinition* methods = nullptr;
    uint64_t methodCount = 0;
    zrk::AttributeDefinition* attributes = nullptr;
    uint64_t attributeCount = 0;
};

static_assert(sizeof(ControlRecord) == 232 && alignof(ControlRecord) == 8);
static_assert(offsetof(ControlRecord, version) == 0 && offsetof(ControlRecord, name) == 8);
static_assert(offsetof(ControlRecord, dataSize) == 16 && offsetof(ControlRecord, flags) == 24);
static_assert(offsetof(ControlRecord, toolbarPicture) == 28 &&
              offsetof(ControlRecord, toolbarPictureDown) == 32);
static_assert(offsetof(ControlRecord, defaultWidth) == 36 && offsetof(ControlRecord, defaultHeight) == 40);
static_assert(offsetof(ControlRecord, properties) == 48 && offsetof(ControlRecord, propertyCount) == 56);
static_assert(offsetof(ControlRecord, methods) == 64 && offsetof(ControlRecord, methodCount) == 72);
static_assert(offsetof(ControlRecord, events) == 80 && offsetof(ControlRecord, eventCount) == 88);
static_assert(offsetof(ControlRecord, behaviour) == 96 && offsetof(ControlRecord, forSystemUse) == 104);
static_assert(offsetof(ControlRecord, eventInstances) == 112 &&
              offsetof(ControlRecord, eventInstanceCount) == 120);
static_assert(offsetof(ControlRecord, interfaces) == 128);
static_assert(offsetof(ControlRecord, attributes) == 136 && offsetof(ControlRecord, attributeCount) == 144);
static_assert(offsetof(ControlRecord, constants) == 152 && offsetof(ControlRecord, constantCount) == 160);
static_assert(offsetof(ControlRecord, sharedProperties) == 168 &&
              offsetof(ControlRecord, sharedPropertyCount) == 176);
static_assert(offsetof(ControlRecord, sharedMethods) == 184 &&
              offsetof(ControlRecord, sharedMethodCount) == 192);
static_assert(offsetof(ControlRecord, delegates) == 200 && offsetof(ControlRecord, delegateCount) == 208);
static_assert(offsetof(ControlRecord, enums) == 216 && offsetof(ControlRecord, enumCount) == 224);

static_assert(sizeof(StructureRecord) == 48 && alignof(StructureRecord) == 8);
static_assert(offsetof(StructureRecord, name) == 0 && offsetof(StructureRecord, flags) == 8);
static_assert(offsetof(StructureRecord, fields) == 16 && offsetof(StructureRecord, fieldCount) == 24);
static_assert(offsetof(StructureRecord, attributeCount) == 32 && offsetof(StructureRecord, attributes) == 40);

static_assert(sizeof(EnumRecord) == 56 && alignof(EnumRecord) == 8);
static_assert(offsetof(EnumRecord, name) == 0 && offsetof(EnumRecord, type) == 8);
static_assert(offsetof(EnumRecord, flags) == 16 && offsetof(EnumRecord, entries) == 24);
static_assert(offsetof(EnumRecord, entryCount) == 32 && offsetof(EnumRecord, attributeCount) == 40);
static_assert(offsetof(EnumRecord, attributes) == 48);
// The library's own view of an enum record knows only its flags; the two must agree on them.
static_assert(sizeof(EnumRecord) == sizeof(zrk::EnumDefinition) &&
              offsetof(EnumRecord, flags) == offsetof(zrk::EnumDefinition, flags));

static_assert(sizeof(InterfaceRecord) == 48 && alignof(InterfaceRecord) == 8);
static_assert(offsetof(InterfaceRecord, version) == 0 && offsetof(InterfaceRecord, name) == 8);
static_assert(offsetof(InterfaceRecord, methods) == 16 && offsetof(InterfaceRecord, methodCount) == 24);
static_assert(offsetof(InterfaceRecord, attributes) == 32 && offsetof(InterfaceRecord, attributeCount) == 40);

// The control record's bytes by its version.
constexpr size_t ControlRecordSize(uint32_t version) {
    return version < 11 ? offsetof(ControlRecord, sharedProperties) : sizeof(ControlRecord);
}
static_assert(ControlRecordSize(9) == 168 && ControlRecordSize(10) == 168 && ControlRecordSize(11) == 232 &&
              ControlRecordSize(15) == 232);

inline ControlRecord ReadControl(const void* record) {
    ControlRecord copy{};
    uint32_t version = 0;
    std::memcpy(&version, record, sizeof version);
    std::memcpy(static_cast<void*>(&copy), record, ControlRecordSize(version));
    return copy;
}

template <typename Record>
Record ReadWhole(const void* record) {
    Record copy{};
    std::memcpy(static_cast<void*>(&copy), record, sizeof copy);
    return copy;
}
inline StructureRecord ReadStructure(const void* record) {
    return ReadWhole<StructureRecord>(record);
}
inline EnumRecord ReadEnum(const void* record) {
    return ReadWhole<EnumRecord>(record);
}
inline InterfaceRecord ReadInterface(const void* record) {
    return ReadWhole<InterfaceRecord>(record);
}

}  // namespace zrkhost::model
