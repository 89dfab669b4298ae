/*
 * Joins GetDebugging and SetDebugging to one property record and hangs a one-row attribute table
 * on it, all at compile time, so registration needs no set-up.
 */
#include "classes/debugging_property.h"

#include "classes/table_rows.h"
#include "diagnostics/debug_switch.h"

namespace zrk {

namespace {
constinit AttributeDefinition gDebuggingAttributes[] = {
    {.name = "Hidden", .value = ""},
};
}  // namespace

constinit PropertyDefinition gDebuggingProperty =
    rows::WithAttributes(rows::Property("Debugging", "Boolean", kConsoleSafe | kScopePublic | kRuntimeOnly,
                                        GetDebugging, SetDebugging),
                         gDebuggingAttributes);

}  // namespace zrk
