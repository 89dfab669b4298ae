// The registration entry points a host offers beside the three whose records the host model reads
// in full (PluginRegisterClass, PluginRegisterClassExtension, PluginRegisterModule).
//
// A plug-in built with the vendor's glue may ask for any of them; the host model offers each, so
// that such a plug-in runs, and lists what it handed over. Control (also mobile control),
// interface, structure and enum records are read in full (simhost/model/other_records.h); into a
// control's `forSystemUse` the host writes the data offset as it does into a class record's. The
// other records are kept unread.
#pragma once

#include <cstddef>
#include <string_view>

namespace zrkhost::model {

enum class OtherLayout { kUnread, kControl, kInterface, kStructure, kEnum };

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
    {"PluginRegisterStructure", "structure", "structures", OtherLayout::kStructure},
    {"PluginRegisterEnum", "enum", "enums", OtherLayout::kEnum},
    {"PluginRegisterDBEngine", "database engine", "database engines", OtherLayout::kUnread},
    {"PluginRegisterDBTable", "database table", "database tables", OtherLayout::kUnread},
    {"PluginRegisterDBCursor", "database cursor", "database cursors", OtherLayout::kUnread},
    {"PluginRegisterBackgroundTask", "background task", "background tasks", OtherLayout::kUnread},
    {"RegisterDataSource", "data source", "data sources", OtherLayout::kUnread},
    {"RegisterDataSourceInterface", "data source interface", "data source interfaces", OtherLayout::kUnread},
    {"RegisterDatabaseConnection", "database connection", "database connections", OtherLayout::kUnread},
};

// The row of that entry point, or null.
constexpr const OtherRegistrationEntry* FindOtherRegistrationEntry(std::string_view entry) {
    for (const OtherRegistrationEntry& row : kOtherRegistrationEntries) {
        if (entry == row.entry) return &row;
    }
    return nullptr;
}

}  // namespace zrkhost::model
