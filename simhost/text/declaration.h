// Reading member declarations as the host compiler would: the name, the parameters and the result
// type. The host needs them to call a member with the right parameter list and to read its result
// with the right width.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace simhost {

// How a value of a declared type travels through a call.
enum class ValueType { kNone, kBoolean, kInteger, kInt32, kDouble, kSingle, kReference };

struct Parameter {
    std::string name;
    std::string type;  // "String", "NSWindowZRK()"; an array parameter "types() as String" is "String()"
    bool extends = false;
};

struct Declaration {
    std::string name;
    std::vector<Parameter> parameters;
    std::string resultType;  // empty: no result
};

// "runModalForWindow(win as NSWindowZRK) as Integer", "badgeLabel as string", "showHelp".
Declaration ParseDeclaration(std::string_view text);

// Integer and its 64-bit kin, Int32/UInt32/Color, Boolean, Double, Single; every other type (String,
// Variant, objects, arrays) is a reference. Case-insensitive, as the host language is.
ValueType TypeOf(std::string_view typeName);

// "Integer", "Boolean", "double", "reference", "nothing": for messages.
const char* TypeLabel(ValueType type);

}  // namespace simhost
