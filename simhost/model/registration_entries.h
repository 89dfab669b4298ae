// The registration entry points a host offers beside the three whose records the host model reads
// in full (PluginRegisterClass, PluginRegisterClassExtension, PluginRegisterModule).
//
// A plug-in built with the vendor's glue may ask for any of them; the host model offers each, so
// that such a plug-in runs, and lists what it handed over. Of a control and an interface record the
// layout is known as far as the name: `version` (32 bits) at 0, `name` at 8, for a control
// `forSystemUse` at 104 (after its behaviour table), which the host writes as it does a class
// record's, and for an interface `methods` at 16 and `methodCount` at 24. The other records are kept unread.
#pragma once

#include <cstddef>
#include <string_view>

namespace simhost {

enum class OtherLayout { kUnread, kControl, kInterface };

struct OtherRegistrationEntry {
    const char* entry;
    const char* kind;    // "control": the listing's word for one record
    const char* plural;  // "controls"
    OtherLayout layout;
};

inline constexpr OtherRegistrationEntry kOtherRegistrationEntries[] = {
    {"PluginRegisterControl", "control", "controls", OtherLayout::kControl},
    {"PluginRegisterMobileControl", "mobile control", "mobile controls", OtherLayout::kControl},
    {"PluginRegisterInterface", "interface", "interfaces", OtherLayout::kInterface},
    {"PluginRegisterMethod", "global method", "global methods", OtherLayout::kUnread},
    {"PluginRegisterStructure", "structure", "structures", OtherLayout::kUnread},
    {"PluginRegisterEnum", "enum", "enums", OtherLayout::kUnread},
    {"PluginRegisterDBEngine", "database engine", "database engines", OtherLayout::kUnread},
    {"PluginRegisterDBTable", "database table", "database tables", OtherLayout::kUnread},
    {"PluginRegisterDBCursor", "database cursor", "database cursors", OtherLayout::kUnread},
    {"PluginRegisterBackgroundTask", "background task", "background tasks", OtherLayout::kUnread},
    {"RegisterDataSource", "data source", "data sources", OtherLayout::kUnread},
    {"RegisterDataSourceInterface", "data source interface", "data source interfaces", OtherLayout::kUnread},
    {"RegisterDatabaseConnection", "database connection", "database connections", OtherLayout::kUnread},
};

// Byte offsets in a control or interface record.
inline constexpr size_t kOtherVersionOffset = 0;
inline constexpr size_t kOtherNameOffset = 8;
inline constexpr size_t kControlForSystemUseOffset = 104;
inline constexpr size_t kInterfaceMethodsOffset = 16;
inline constexpr size_t kInterfaceMethodCountOffset = 24;

// The row of that entry point, or null.
constexpr const OtherRegistrationEntry* FindOtherRegistrationEntry(std::string_view entry) {
    for (const OtherRegistrationEntry& row : kOtherRegistrationEntries) {
        if (entry == row.entry) return &row;
    }
    return nullptr;
}

}  // namespace simhost
