// How far a class or module record reaches by its version, as the host reads it.
//
// The host's interface adds record fields by version, and a plug-in built for an older version
// hands over a record that ends where that version's layout ends: a module stamped 13 is 192 bytes,
// with no flags word. A host that read the full layout would read whatever follows the record in
// the plug-in's image. So the one read of a registered record (simhost/model/record_copy.h) copies
// it through ReadClassRecord or ReadModuleRecord, which read the 4-byte version first and then only
// the bytes that version defines; the fields it lacks stay zero and are named by AbsentFields.
//
// Versions below 9 are read as 9 (the oldest layout a host knows), versions above 15 as 15 (the
// newest layout known here; what lies beyond is not read).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registration/definitions.h"
#include "simhost/model/host.h"

namespace zrkhost::model {

// A field that the listing shows and that a record has only from `fromVersion` on. `name` is the
// word the listing uses for it (and its JSON key).
struct VersionedField {
    const char* name;
    size_t offset;
    uint32_t fromVersion;
};

inline constexpr VersionedField kClassVersionedFields[] = {
    {"delegates", offsetof(zrk::ClassDefinition, delegates), 11},
    {"enums", offsetof(zrk::ClassDefinition, enums), 11},
};

inline constexpr VersionedField kModuleVersionedFields[] = {
    {"delegates", offsetof(zrk::ModuleDefinition, delegates), 11},
    {"flags", offsetof(zrk::ModuleDefinition, flags), 14},
};

// The record's bytes by version: a class record ends after the shared methods before 11; a module
// record after the attributes before 11, after the delegates before 13, after the four namespace
// pairs before 14, after the flags before 15.
constexpr size_t RecordSize(RegistrationKind kind, uint32_t version) {
    if (kind == RegistrationKind::kModule) {
        if (version < 11) return offsetof(zrk::ModuleDefinition, delegates);
        if (version < 13) return offsetof(zrk::ModuleDefinition, reserved);
        if (version < 14) return offsetof(zrk::ModuleDefinition, flags);
        if (version < 15) return offsetof(zrk::ModuleDefinition, flags) + 8;
        return sizeof(zrk::ModuleDefinition);
    }
    if (version < 11) return offsetof(zrk::ClassDefinition, delegates);
    return sizeof(zrk::ClassDefinition);
}

// The sizes a host reads, pinned per version boundary.
static_assert(RecordSize(RegistrationKind::kClass, 9) == 200 &&
              RecordSize(RegistrationKind::kClass, 10) == 200);
static_assert(RecordSize(RegistrationKind::kClass, 11) == 232 &&
              RecordSize(RegistrationKind::kClass, 15) == 232);
static_assert(RecordSize(RegistrationKind::kModule, 10) == 112 &&
              RecordSize(RegistrationKind::kModule, 11) == 128);
static_assert(RecordSize(RegistrationKind::kModule, 12) == 128 &&
              RecordSize(RegistrationKind::kModule, 13) == 192);
static_assert(RecordSize(RegistrationKind::kModule, 14) == 200 &&
              RecordSize(RegistrationKind::kModule, 15) == 216);

inline uint32_t RecordVersion(const void* record) {
    uint32_t version = 0;
    std::memcpy(&version, record, sizeof version);
    return version;
}

// The fields of the listing that a record of this version lacks, in listing order.
inline std::vector<VersionedField> AbsentFields(RegistrationKind kind, uint32_t version) {
    std::vector<VersionedField> absent;
    size_t size = RecordSize(kind, version);
    if (kind == RegistrationKind::kModule) {
        for (const VersionedField& field : kModuleVersionedFields)
            if (field.offset >= size) absent.push_back(field);
    } else {
        for (const VersionedField& field : kClassVersionedFields)
            if (field.offset >= size) absent.push_back(field);
    }
    return absent;
}

// A copy of what the record's version defines; everything after it zero.
inline zrk::ClassDefinition ReadClassRecord(const void* record) {
    zrk::ClassDefinition copy;
    std::memset(static_cast<void*>(&copy), 0, sizeof copy);
    std::memcpy(static_cast<void*>(&copy), record,
                RecordSize(RegistrationKind::kClass, RecordVersion(record)));
    return copy;
}

inline zrk::ModuleDefinition ReadModuleRecord(const void* record) {
    zrk::ModuleDefinition copy;
    std::memset(static_cast<void*>(&copy), 0, sizeof copy);
    std::memcpy(static_cast<void*>(&copy), record,
                RecordSize(RegistrationKind::kModule, RecordVersion(record)));
    return copy;
}

}  // namespace zrkhost::model
