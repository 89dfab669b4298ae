// What the host reads of a registered record, read once: a class, extension or module record as
// far as its version defines (simhost/model/record_versions.h), or a control, interface, structure
// or enum record (simhost/model/other_records.h), with every element of every array it reaches and
// every text copied. ReadRecord and ReadOtherRecord are the one place that reads a registered
// record's memory; the checks (simhost/model/record_checks.h), the listing and user code take the
// copy kept in the Registration, and Host::EndScenario reads the record again to compare the copies.
//
// Each element is copied with the size of its record type, so a record or an array shorter than
// the host's layout shows under the sanitizers and valgrind.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "registration/definitions.h"
#include "simhost/model/host.h"
#include "simhost/model/registration_entries.h"

namespace zrkhost::model {

// How many elements of one array the host model reads. No table of a real plug-in comes near
// this; a larger count is garbage, and following it would read far beyond the plug-in's memory.
inline constexpr uint64_t kMostElements = 1u << 16;

// A text of a record as read: nullopt where the record holds a null pointer.
using RecordText = std::optional<std::string>;

// The text as the host names it: "(null)" for a null pointer.
inline std::string Shown(const RecordText& text) {
    return text.value_or("(null)");
}

// Entry points compare by their word, as the host reads it.
inline bool operator==(const zrk::EntryPoint& a, const zrk::EntryPoint& b) {
    return a.Bits() == b.Bits();
}

// What the host finds at an array pointer beside its count.
enum class ArrayState {
    kEmpty,          // a count of 0 and a null pointer
    kReadable,       // a count within kMostElements, and a pointer
    kNullWithCount,  // a count with a null pointer
    kBeyondLimit,    // a count beyond kMostElements, not followed
    kStale,          // a pointer beside a count of 0, which a host never follows
};

// A pointer and its count whose elements the host does not read (event instances, a property's
// enum entries). Two compare by their counts: where an array lies is not what the host reads.
struct PairCopy {
    const void* address = nullptr;  // the plug-in's
    uint64_t count = 0;

    ArrayState State() const {
        if (count != 0 && address == nullptr) return ArrayState::kNullWithCount;
        if (count == 0) return address != nullptr ? ArrayState::kStale : ArrayState::kEmpty;
        return count > kMostElements ? ArrayState::kBeyondLimit : ArrayState::kReadable;
    }
    friend bool operator==(const PairCopy& a, const PairCopy& b) { return a.count == b.count; }
};

// An array with every element copied where it is readable; none otherwise.
template <typename Element>
struct ArrayCopy : PairCopy {
    std::vector<Element> elements;
    friend bool operator==(const ArrayCopy& a, const ArrayCopy& b) {
        return a.count == b.count && a.elements == b.elements;
    }
};

struct AttributeCopy {
    RecordText name;
    RecordText value;
    friend bool operator==(const AttributeCopy&, const AttributeCopy&) = default;
};

struct MethodCopy {
    zrk::EntryPoint function;
    zrk::EntryPoint setter;
    RecordText declaration;
    uint32_t flags = 0;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const MethodCopy&, const MethodCopy&) = default;
};

struct PropertyCopy {
    RecordText name;
    RecordText type;
    uint32_t flags = 0;
    zrk::EntryPoint getter;
    zrk::EntryPoint setter;
    int32_t offset = 0;
    const void* editor = nullptr;
    PairCopy enumEntries;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const PropertyCopy&, const PropertyCopy&) = default;
};

// The id the host writes into an event record is its own, not read back.
struct EventCopy {
    RecordText declaration;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const EventCopy&, const EventCopy&) = default;
};

struct ConstantCopy {
    RecordText declaration;
    uint32_t flags = 0;  // the 32-bit word at 16 of the record, the host's flag word of a constant
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const ConstantCopy&, const ConstantCopy&) = default;
};

struct DelegateCopy {
    RecordText declaration;
    uint32_t flags = 0;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const DelegateCopy&, const DelegateCopy&) = default;
};

// An enum record, or an element of a class's, module's or control's `enums`.
struct EnumCopy {
    RecordText name;
    RecordText type;
    uint32_t flags = 0;
    ArrayCopy<RecordText> entries;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const EnumCopy&, const EnumCopy&) = default;
};

// A structure record, or an element of a module's `structures`.
struct StructureCopy {
    RecordText name;
    uint32_t flags = 0;
    ArrayCopy<RecordText> fields;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const StructureCopy&, const StructureCopy&) = default;
};

// A class, extension or module record. A module has only its version, name, flags, methods,
// constants, properties, structures, enums, attributes and delegates; what the record's version
// lacks (simhost/model/record_versions.h) stays empty, as it was never read.
struct RecordCopy {
    uint32_t version = 0;
    RecordText name;
    RecordText superName;
    uint64_t dataSize = 0;
    uint64_t forSystemUse = 0;  // the host's data offset once it accepted a class
    zrk::EntryPoint constructor;
    zrk::EntryPoint destructor;
    uint32_t flags = 0;
    ArrayCopy<PropertyCopy> properties;
    ArrayCopy<MethodCopy> methods;
    ArrayCopy<EventCopy> events;
    PairCopy eventInstances;
    ArrayCopy<AttributeCopy> attributes;
    ArrayCopy<ConstantCopy> constants;
    ArrayCopy<PropertyCopy> sharedProperties;
    ArrayCopy<MethodCopy> sharedMethods;
    ArrayCopy<DelegateCopy> delegates;
    ArrayCopy<EnumCopy> enums;
    ArrayCopy<StructureCopy> structures;
    friend bool operator==(const RecordCopy&, const RecordCopy&) = default;
};

// A control (also a mobile control) record; before version 11 it ends before the shared members,
// delegates and enums, which then stay empty. The data offset the host writes into it is its own.
struct ControlCopy {
    uint32_t version = 0;
    RecordText name;
    uint64_t dataSize = 0;
    uint32_t flags = 0;
    uint32_t toolbarPicture = 0;
    uint32_t toolbarPictureDown = 0;
    uint32_t defaultWidth = 0;
    uint32_t defaultHeight = 0;
    ArrayCopy<PropertyCopy> properties;
    ArrayCopy<MethodCopy> methods;
    ArrayCopy<EventCopy> events;
    const void* behaviour = nullptr;
    PairCopy eventInstances;
    RecordText interfaces;
    ArrayCopy<AttributeCopy> attributes;
    ArrayCopy<ConstantCopy> constants;
    ArrayCopy<PropertyCopy> sharedProperties;
    ArrayCopy<MethodCopy> sharedMethods;
    ArrayCopy<DelegateCopy> delegates;
    ArrayCopy<EnumCopy> enums;
    friend bool operator==(const ControlCopy&, const ControlCopy&) = default;
};

struct InterfaceCopy {
    uint32_t version = 0;
    RecordText name;
    ArrayCopy<MethodCopy> methods;
    ArrayCopy<AttributeCopy> attributes;
    friend bool operator==(const InterfaceCopy&, const InterfaceCopy&) = default;
};

// A record of one of the other layouts the host reads.
struct OtherRecordCopy {
    std::variant<ControlCopy, InterfaceCopy, StructureCopy, EnumCopy> record;
    uint32_t Version() const;  // 0 for a layout without one
    const RecordText& Name() const;
    friend bool operator==(const OtherRecordCopy&, const OtherRecordCopy&) = default;
};

// The record as the host reads it; `record` is not null.
RecordCopy ReadRecord(RegistrationKind kind, const void* record);
// The same of a control, interface, structure or enum record; nothing for a layout kept unread.
std::optional<OtherRecordCopy> ReadOtherRecord(OtherLayout layout, const void* record);

}  // namespace zrkhost::model
