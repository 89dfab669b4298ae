// What the host checks in a record handed to a registration entry point, judged on what it read of
// the record (simhost/model/record_copy.h).
//
// It reports what a host relies on: a count that does not match its pointer, a `version` other
// than the SDK version the plug-in reported, a declaration its compiler refuses, a field outside
// the data area. Conventions of one plug-in (such as a rounded `dataSize`) are not the host's
// business: see simhost/part_checks.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/model/record_copy.h"

namespace zrkhost::model {

// One text per breach, each beginning with `where` (e.g. "PluginRegisterClass NSApplicationZRK").
// Without an expected version (none was reported) the stamp is not checked.
std::vector<std::string> CheckRecord(RegistrationKind kind, const RecordCopy& record,
                                     std::optional<int32_t> expectedVersion, const std::string& where);

// The same of a control, interface, structure or enum record.
std::vector<std::string> CheckOtherRecord(const OtherRecordCopy& record,
                                          std::optional<int32_t> expectedVersion, const std::string& where);

// Each array pointer left beside a count of 0. A host never follows it, so it is no host fault;
// this part promises null there, a check of its own (simhost/model/part_checks.h).
std::vector<std::string> StalePointers(RegistrationKind kind, const RecordCopy& record,
                                       const std::string& where);

}  // namespace zrkhost::model
