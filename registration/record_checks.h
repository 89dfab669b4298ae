// The checks a class, class extension or module record opens with, its array checks as rows of a
// table, and the order of its member checks as data. The tables are next to their registrations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "diagnostics/debug_log.h"
#include "host/globals.h"
#include "registration/check_tables.h"
#include "registration/definitions.h"
#include "registration/member_checks.h"
#include "registration/shown_values.h"

namespace zrk {

// The texts of the checks every registration opens with, one row per record kind.
struct RecordOpening {
    consteval RecordOpening(const char* missing, const char* version, const char* unnamed,
                            bool acceptsSdkVersion)
        : missingRecord(missing),
          wrongVersion(version),
          withoutName(unnamed),
          sdkVersionAccepted(acceptsSdkVersion) {
        if (!HasConversions(missing, "") || !HasConversions(version, "sdd") || !HasConversions(unnamed, "")) {
            RowDoesNotFitItsCheck();
        }
    }

    const char* missingRecord;  // no record at all
    const char* wrongVersion;   // name, version, kCurrentREALControlVersion
    const char* withoutName;
    bool sdkVersionAccepted;  // besides kCurrentREALControlVersion, gPluginSdkVersion passes
};

// Writes the line of a missing record or, when the part name is still unknown, its line, and
// returns null: the record must not be registered. Otherwise reports a wrong version and a missing
// name and returns the record's name as the lines show it. Inline, so that each registration
// compiles it with its own texts.
template <typename Record>
const char* OpenRegistration(const RecordOpening& kind, const Record* record) {
    if (record == nullptr) {
        DebugLog("%s", kind.missingRecord);
        return nullptr;
    }
    const char* name = ShownText(record->name);
    if (gpartname == nullptr) {
        DebugLog("Error: gpartname is nil!? %s", name);
        return nullptr;
    }
    const uint32_t version = record->version;
    if (version != kCurrentREALControlVersion &&
        !(kind.sdkVersionAccepted && version == static_cast<uint32_t>(gPluginSdkVersion))) {
        DebugLog(kind.wrongVersion, name, ShownNumber(version), static_cast<int>(kCurrentREALControlVersion));
    }
    if (record->name == nullptr) DebugLog("%s", kind.withoutName);
    return name;
}

enum class ArrayRule : uint8_t {
    kPair,       // the pair rule: both empty, or the pointer set and 1 <= count <= limit
    kEmpty,      // the record cannot carry the array: pointer null and count 0
    kCountZero,  // the count must be 0, whatever the pointer
};

// One array of a record: where its pointer and count are, the rule they obey and the line
// written, with the record's name and the count, when they do not.
template <typename Record>
struct ArrayCheck {
    consteval ArrayCheck(size_t arrayOffset, size_t countOffset, ArrayRule arrayRule, uint64_t countLimit,
                         const char* text)
        : array(static_cast<uint16_t>(arrayOffset)),
          count(static_cast<uint16_t>(countOffset)),
          rule(arrayRule),
          limit(static_cast<uint16_t>(countLimit)),
          message(text) {
        if (arrayOffset + sizeof(void*) > sizeof(Record) || countOffset + sizeof(uint64_t) > sizeof(Record) ||
            countLimit > UINT16_MAX || !HasConversions(text, "sd")) {
            RowDoesNotFitItsCheck();
        }
    }

    uint16_t array;  // offsetof the pointer
    uint16_t count;  // offsetof the count
    ArrayRule rule;
    uint16_t limit;  // kPair only
    const char* message;
};

// A field by its offset. memcpy, because an array pointer of any element type is read as the
// plain pointer it is.
template <typename Field, typename Record>
Field FieldAt(const Record& record, uint16_t offset) {
    Field value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

template <typename Record>
bool BreaksItsRule(const Record& record, const ArrayCheck<Record>& row) {
    const uint64_t count = FieldAt<uint64_t>(record, row.count);
    const bool present = FieldAt<const void*>(record, row.array) != nullptr;
    switch (row.rule) {
        case ArrayRule::kPair:
            return count == 0 ? present : !present || count > row.limit;
        case ArrayRule::kEmpty:
            return count != 0 || present;
        case ArrayRule::kCountZero:
            return count != 0;
    }
    return false;
}

// Walks a table in its order, one line per broken row.
template <const auto& kTable, typename Record>
void CheckArrays(const Record& record, const char* name) {
    ZRK_UNROLL_TABLE
    for (const ArrayCheck<Record>& row : kTable) {
        if (BreaksItsRule(record, row)) {
            DebugLog(row.message, name, ShownNumber(FieldAt<uint64_t>(record, row.count)));
        }
    }
}

// The member arrays of a class or class extension record, for the order of their checks.
enum class MemberArray : uint8_t {
    kMethods,
    kProperties,
    kConstants,
    kEvents,
    kDelegates,
    kSharedMethods,
    kSharedProperties,
};

// The member checks of member_checks.h, array by array in the table's order, with the record's
// name as owner.
template <const auto& kOrder>
void CheckMembers(const ClassDefinition& c) {
    ZRK_UNROLL_TABLE
    for (const MemberArray array : kOrder) {
        switch (array) {
            case MemberArray::kMethods:
                CheckMethods(c.name, c.methods, c.methodCount);
                break;
            case MemberArray::kProperties:
                CheckProperties(c.name, c.properties, c.propertyCount);
                break;
            case MemberArray::kConstants:
                CheckConstants(c.name, c.constants, c.constantCount);
                break;
            case MemberArray::kEvents:
                CheckEvents(c.name, c.events, c.eventCount);
                break;
            case MemberArray::kDelegates:
                CheckDelegates(c.name, c.delegates, c.delegateCount);
                break;
            case MemberArray::kSharedMethods:
                CheckMethods(c.name, c.sharedMethods, c.sharedMethodCount);
                break;
            case MemberArray::kSharedProperties:
                CheckProperties(c.name, c.sharedProperties, c.sharedPropertyCount);
                break;
        }
    }
}

}  // namespace zrk
