// Rows for the negative-compilation test (faulty_rows.cmake): ZRK_ROW_CASE picks one; case 0 holds
// only sound rows and must compile, every other case one row whose entry point returns in another
// register than its declaration promises, or a setter that does not fit, and must not.
#include "classes/stubs.h"
#include "classes/table_rows.h"

namespace zrk {
namespace {

// Signatures the entry point record already knows (registration/entry_point.h).
double RealGetter() {
    return 0.0;
}
void BooleanSetter(HostBoolean) {}
HostObject ObjectGetter(HostObject) {
    return nullptr;
}

using namespace rows;

#if ZRK_ROW_CASE == 0
// The result is what follows the parameter list, however its parentheses nest and whatever the
// parameters are declared as.
static_assert(RegisterOfDeclaration("postEvent(e as NSEventZRK, atStart as boolean)") ==
              ResultRegister::kNone);
static_assert(RegisterOfDeclaration("f(types() as String, x as Double) as Integer") ==
              ResultRegister::kInteger);
static_assert(RegisterOfDeclaration("f(d as Double)") == ResultRegister::kNone);
static_assert(RegisterOfDeclaration("ratio  AS  SINGLE ") == ResultRegister::kFloatingPoint);
static_assert(RegisterOfDeclaration("windows as Double()") == ResultRegister::kInteger);
static_assert(RegisterOfDeclaration("Constructor") == ResultRegister::kNone);
static_assert(RegisterOfDeclaration("value as T") == ResultRegister::kInteger);  // the shortest type
static_assert(RegisterOfDeclaration("count asInteger") == ResultRegister::kNone);
static_assert(RegisterOfType("Ptr") == ResultRegister::kInteger &&
              RegisterOfType("") == ResultRegister::kNone);

constinit MethodDefinition gMethods[] = {
    Method("NSAppKitVersionNumber as double", kConsoleSafe, RealGetter),
    Method("showHelp", kConsoleSafe, StubNoOp),
    Method("count(a as Integer) AS integer", kConsoleSafe, StubZero),
    Method("windows as NSWindowZRK()", kTargetDesktop, ObjectGetter),
    Pair("isShown as Boolean", kTargetDesktop, StubFalse, BooleanSetter),
    Pair("badgeLabel as string", kTargetDesktop, StubNil, StubNoOp),
};
constinit PropertyDefinition gProperties[] = {
    Property("Debugging", "boolean", kRuntimeOnly, StubFalse, BooleanSetter),
    ReadOnly("ratio", "Double", kRuntimeOnly, RealGetter),
    ReadOnly("isActive", "Boolean", kRuntimeOnly, StubFalse),
    Field("Handle", "Integer", kRuntimeOnly, 0),
};
#elif ZRK_ROW_CASE == 1
// The row the check exists for: the host would read a floating-point register never written.
constinit MethodDefinition gRow = Method("NSAppKitVersionNumber as double", kConsoleSafe, StubZero);
#elif ZRK_ROW_CASE == 2
constinit MethodDefinition gRow = Method("showHelp", kConsoleSafe, StubZero);
#elif ZRK_ROW_CASE == 3
constinit MethodDefinition gRow = Method("count(a as Integer) as integer", kConsoleSafe, StubNoOp);
#elif ZRK_ROW_CASE == 4
constinit MethodDefinition gRow = Method("sharedApplication as NSApplicationZRK", kConsoleSafe, RealGetter);
#elif ZRK_ROW_CASE == 5
// A setter whose value arrives in an integer register for a double.
constinit MethodDefinition gRow = Pair("ratio as double", kTargetDesktop, RealGetter, BooleanSetter);
#elif ZRK_ROW_CASE == 6
// A setter with a result.
constinit MethodDefinition gRow = Pair("badgeLabel as string", kTargetDesktop, StubNil, StubZero);
#elif ZRK_ROW_CASE == 7
constinit PropertyDefinition gRow = ReadOnly("ratio", "Single", kRuntimeOnly, StubZero);
#elif ZRK_ROW_CASE == 8
constinit PropertyDefinition gRow = Property("isActive", "Boolean", kRuntimeOnly, RealGetter, StubNoOp);
#elif ZRK_ROW_CASE == 9
// A type of one letter is a type all the same.
constinit MethodDefinition gRow = Method("value as T", kConsoleSafe, StubNoOp);
#else
#error "unknown ZRK_ROW_CASE"
#endif

}  // namespace
}  // namespace zrk
