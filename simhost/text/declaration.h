// Reading member declarations as the host compiler would: the name, the parameters and the result
// type. The host needs them to call a member with the right parameter list and to read its result
// with the right width.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zrkhost::text {

// What kind of value a declared type holds, for code that only needs to pick a value of it.
enum class ValueType { kNone, kBoolean, kInteger, kInt32, kDouble, kSingle, kReference };

// Each intrinsic type as the host passes it by value, in its own width; everything else (String,
// Variant, objects, arrays) is a reference.
enum class NativeType {
    kNone,
    kBoolean,  // one byte
    kInt8,
    kUInt8,
    kInt16,
    kUInt16,
    kInt32,
    kUInt32,
    kInt64,   // Integer, Int64
    kUInt64,  // UInteger, UInt64
    kSingle,
    kDouble,
    kCurrency,  // a 64-bit integer of ten-thousandths
    kColor,     // 32 bits
    kPtr,
    kReference,
};

struct Parameter {
    std::string name;
    std::string type;  // "String", "NSWindowZRK()"; an array parameter "types() as String" is "String()"
    bool extends = false;
    bool byRef = false;  // passed as a pointer to the value
};

struct Declaration {
    std::string name;
    std::vector<Parameter> parameters;
    std::string resultType;  // empty: no result
};

// "runModalForWindow(win as NSWindowZRK) as Integer", "badgeLabel as string", "showHelp".
Declaration ParseDeclaration(std::string_view text);

// Integer and its 64-bit kin, Int32/UInt32/Color and the narrower integers, Boolean, Double and
// Currency, Single; every other type (String, Variant, objects, arrays) is a reference.
// Case-insensitive, as the host language is.
ValueType TypeOf(std::string_view typeName);
NativeType NativeTypeOf(std::string_view typeName);

// "Int8", "Currency", "reference": for messages.
const char* NativeTypeLabel(NativeType type);

// The bytes a field of the declared type takes in an instance's data area: 1, 2 or 4 for the
// narrow integers (Int8 ... UInt32), 1 for a Boolean, 4 for a Single or a Color, 8 for Integer,
// Int64, UInteger, UInt64, Ptr and Double, and for a String, an object or an array, whose field is a
// reference; 0 for no type.
size_t FieldWidth(std::string_view typeName);

// Why the host's compiler refuses a member declaration (a method, event or delegate: "Name",
// "Name(p as Type, ...)" with an optional "as Type" after it), or empty when it takes it:
// "a parameter without a type", "a result without a type", ...
std::string DeclarationFault(std::string_view text);

// What makes two declarations the same member for the host: the name and the parameter types,
// in any case ("frame(x as integer)" and "Frame(y As Integer)" are one). Empty for a text the
// compiler refuses.
std::string SignatureKey(std::string_view text);

// "Integer", "Boolean", "double", "reference", "nothing": for messages.
const char* TypeLabel(ValueType type);

}  // namespace zrkhost::text
