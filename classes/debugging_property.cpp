#include "classes/debugging_property.h"

#include "diagnostics/debug_switch.h"

namespace zrk {

namespace {
constinit AttributeDefinition gDebuggingAttributes[] = {
    {.name = "Hidden", .value = ""},
};
}  // namespace

constinit PropertyDefinition gDebuggingProperty{
    .name = "Debugging",
    .type = "Boolean",
    .flags = 0x26,  // kConsoleSafe, member group 0x20 and 0x2
    .getter = GetDebugging,
    .setter = SetDebugging,
    .offset = 0,
    .attributeCount = 1,
    .attributes = gDebuggingAttributes,
};

}  // namespace zrk
