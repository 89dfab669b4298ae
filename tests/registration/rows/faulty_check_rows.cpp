// Rows for the negative-compilation test of the check tables (faulty_rows.cmake): ZRK_ROW_CASE
// picks one; case 0 holds only sound rows and must compile, every other case one row whose text's
// conversions differ from the arguments its check passes, or whose fields do not fit its record,
// and must not.
#include <cstddef>
#include <cstdint>

#include "registration/definitions.h"
#include "registration/pair_rule.h"
#include "registration/record_checks.h"

namespace zrk {
namespace {

using enum ArrayRule;

#if ZRK_ROW_CASE == 0
static_assert(HasConversions("Error: The class %s has the wrong methodCount value: %d", "sd"));
static_assert(HasConversions("Error: A class without name.", ""));
static_assert(!HasConversions("Error: The class %s has the wrong methodCount value", "sd"));
static_assert(!HasConversions("Error: The class %d has the wrong methodCount value: %s", "sd"));
static_assert(!HasConversions("Error: %s.%s %d", "sd"));
static_assert(!HasConversions("100%", ""));

constinit const RecordOpening gOpening{
    "Error: A class registered is nil.",
    "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d", "Error: A class without name.",
    false};
// The first and the last array of each record.
constinit const ArrayCheck<ClassDefinition> gClassRows[] = {
    {offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), kPair, kPairLimit,
     "Error: The class %s has the wrong propertyCount value: %d"},
    {offsetof(ClassDefinition, enums), offsetof(ClassDefinition, enumCount), kEmpty, 0,
     "Error: The class extension %s has enums: %d"},
    {offsetof(ClassDefinition, constants), offsetof(ClassDefinition, constantCount), kCountZero,
     kConstantPairLimit, "Warning: The class extension %s has the constantCount value: %d"},
};
constinit const ArrayCheck<ModuleDefinition> gModuleRows[] = {
    {offsetof(ModuleDefinition, methods), offsetof(ModuleDefinition, methodCount), kPair, kPairLimit,
     "Error: The module %s has the wrong methodCount value: %d"},
    // The largest limit a row holds.
    {offsetof(ModuleDefinition, structures), offsetof(ModuleDefinition, structureCount), kPair, UINT16_MAX,
     "Error: The module %s has the wrong structureCount value: %d"},
    {offsetof(ModuleDefinition, delegates), offsetof(ModuleDefinition, delegateCount), kPair, kPairLimit,
     "Error: The module %s has the wrong delegateCount value: %d"},
};
#elif ZRK_ROW_CASE == 1
// The row the check exists for: the count where the name goes, the name where the count goes.
constinit const ArrayCheck<ClassDefinition> gRow{offsetof(ClassDefinition, methods),
                                                 offsetof(ClassDefinition, methodCount), kPair, kPairLimit,
                                                 "Error: The class %d has the wrong methodCount value: %s"};
#elif ZRK_ROW_CASE == 2
// A count where the name goes.
constinit const ArrayCheck<ClassDefinition> gRow{offsetof(ClassDefinition, methods),
                                                 offsetof(ClassDefinition, methodCount), kPair, kPairLimit,
                                                 "Error: The class %d has the wrong methodCount value: %d"};
#elif ZRK_ROW_CASE == 3
// The count left out.
constinit const ArrayCheck<ClassDefinition> gRow{offsetof(ClassDefinition, methods),
                                                 offsetof(ClassDefinition, methodCount), kPair, kPairLimit,
                                                 "Error: The class %s has the wrong methodCount value"};
#elif ZRK_ROW_CASE == 4
// One conversion more than the check passes.
constinit const ArrayCheck<ModuleDefinition> gRow{
    offsetof(ModuleDefinition, methods), offsetof(ModuleDefinition, methodCount), kPair, kPairLimit,
    "Error: The module %s has the wrong methodCount value: %d of %d"};
#elif ZRK_ROW_CASE == 5
// The version line without the value the version should have.
constinit const RecordOpening gRow{"Error: A class registered is nil.",
                                   "Error: The class %s has the wrong kCurrentREALControlVersion: %d",
                                   "Error: A class without name.", false};
#elif ZRK_ROW_CASE == 6
// A conversion in a line written without arguments.
constinit const RecordOpening gRow{"Error: A class %s registered is nil.",
                                   "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d",
                                   "Error: A class without name.", false};
#elif ZRK_ROW_CASE == 7
constinit const RecordOpening gRow{"Error: A class registered is nil.",
                                   "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d",
                                   "Error: A class without name %s.", false};
#elif ZRK_ROW_CASE == 8
// A class's field given to a module row: the pointer would be read past the module record.
constinit const ArrayCheck<ModuleDefinition> gRow{offsetof(ClassDefinition, enums),
                                                  offsetof(ModuleDefinition, enumCount), kPair, kPairLimit,
                                                  "Error: The module %s has the wrong enumCount value: %d"};
#elif ZRK_ROW_CASE == 9
// A limit the row cannot hold.
constinit const ArrayCheck<ClassDefinition> gRow{offsetof(ClassDefinition, constants),
                                                 offsetof(ClassDefinition, constantCount), kPair, 100000,
                                                 "Error: The class %s has the wrong constantCount value: %d"};
#elif ZRK_ROW_CASE == 10
// One above the largest limit a row holds.
constinit const ArrayCheck<ModuleDefinition> gRow{
    offsetof(ModuleDefinition, methods), offsetof(ModuleDefinition, methodCount), kPair, UINT16_MAX + 1,
    "Error: The module %s has the wrong methodCount value: %d"};
#else
#error "unknown ZRK_ROW_CASE"
#endif

}  // namespace
}  // namespace zrk
