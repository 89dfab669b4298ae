// What the host checks in a record handed to a registration entry point, and the snapshot it keeps
// to notice a record that changes after it was handed over.
//
// The host reads the registered record as far as its version defines (simhost/model/record_versions.h)
// and every array and text reachable from it with the sizes of the record types (so a record too
// short, or an array shorter than its count, shows under the sanitizers and valgrind), and reports
// what a host relies on: a count that does not match its pointer, a `version` other than the SDK
// version the plug-in reported. Conventions of one plug-in (such as a rounded `dataSize`) are not
// the host's business: see simhost/part_checks.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/registration_entries.h"

namespace zrkhost::model {

// No table of a real plug-in comes near this; a larger count is garbage and is not followed.
inline constexpr uint64_t kMostElements = 1u << 16;

// One text per breach, each beginning with `where` (e.g. "PluginRegisterClass NSApplicationZRK").
// Without an expected version (none was reported) the stamp is not checked.
std::vector<std::string> CheckRecord(RegistrationKind kind, const void* record,
                                     std::optional<int32_t> expectedVersion, const std::string& where);

// Every field of the record and of everything reachable from it, as text.
std::string SnapshotRecord(RegistrationKind kind, const void* record);

// The same of a control, interface, structure or enum record (simhost/model/other_records.h);
// nothing for a layout kept unread.
std::vector<std::string> CheckOtherRecord(OtherLayout layout, const void* record,
                                          std::optional<int32_t> expectedVersion, const std::string& where);
std::string SnapshotOtherRecord(OtherLayout layout, const void* record);

// Each array pointer left beside a count of 0. A host never follows it, so it is no host fault;
// this part promises null there, a check of its own (simhost/model/part_checks.h).
std::vector<std::string> StalePointers(RegistrationKind kind, const void* record, const std::string& where);

// The record's name field, "(null)" when missing.
std::string RecordName(RegistrationKind kind, const void* record);

}  // namespace zrkhost::model
