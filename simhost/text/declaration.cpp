// Declaration reading: enough of the host language's member syntax to call a member.
#include "simhost/text/declaration.h"

#include <cctype>
#include <utility>

#include "simhost/text/text_format.h"

namespace zrkhost::text {
namespace {

// Returns a view into the caller's text, valid as long as that text lives. A text of blanks alone
// becomes empty. The casts are needed because isspace is undefined for negative char values.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The part after a leading " as " (any case), or empty.
std::string_view AfterAs(std::string_view text) {
    // The character after "as" must be a blank, so a word such as "assigns" is not mistaken for
    // the clause. A lone "as" gives an empty result, like a missing clause.
    text = Trim(text);
    if (text.size() > 3 && EqualsIgnoringCase(text.substr(0, 2), "as") &&
        std::isspace(static_cast<unsigned char>(text[2]))) {
        return Trim(text.substr(3));
    }
    return {};
}

// Splits one parameter into name and type and reports no faults; ParameterFault is the function
// that judges the text. A part that can't be found stays empty.
Parameter ParseParameter(std::string_view text) {
    Parameter parameter;
    text = Trim(text);
    // A default value is cut off first, so that its text can't end up in the type.
    if (size_t equals = text.find('='); equals != std::string_view::npos) text = Trim(text.substr(0, equals));
    for (std::string_view keyword : {"byref", "byval", "extends", "paramarray", "optional", "assigns"}) {
        // The blank after the keyword is required, so a parameter named optionalCount keeps its
        // name whole.
        if (text.size() > keyword.size() && EqualsIgnoringCase(text.substr(0, keyword.size()), keyword) &&
            std::isspace(static_cast<unsigned char>(text[keyword.size()]))) {
            if (keyword == "extends") parameter.extends = true;
            if (keyword == "byref") parameter.byRef = true;
            text = Trim(text.substr(keyword.size()));
        }
    }
    size_t space = text.find_first_of(" \t");
    std::string_view name = text.substr(0, space);
    std::string_view type =
        space == std::string_view::npos ? std::string_view{} : AfterAs(text.substr(space));
    // The array brackets may follow the name instead of the type. They are moved over, so "names()
    // as String" and "names as String()" both give the name names and the type "String()".
    bool arrayName = name.size() > 2 && name.substr(name.size() - 2) == "()";
    if (arrayName) name.remove_suffix(2);
    parameter.name = std::string(name);
    parameter.type = std::string(type);
    if (arrayName) parameter.type += "()";
    return parameter;
}

// The first character must be a letter or an underscore; digits are allowed after it. An empty
// text is no identifier, which IsTypeName relies on to refuse empty parts.
bool IsIdentifier(std::string_view text) {
    if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text.front())) || text.front() == '_'))
        return false;
    for (char c : text) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    }
    return true;
}

// "Integer", "Xojo.Core.Date", "String()".
bool IsTypeName(std::string_view text) {
    // One pair of array brackets is taken off the end, then each part between dots must be an
    // identifier. "Xojo..Date" and "Xojo." fail on their empty part.
    if (text.size() > 2 && text.substr(text.size() - 2) == "()") text.remove_suffix(2);
    while (true) {
        size_t dot = text.find('.');
        if (!IsIdentifier(text.substr(0, dot))) return false;
        if (dot == std::string_view::npos) return true;
        // Removes the part and its dot, so the text shrinks each round and the loop ends.
        text.remove_prefix(dot + 1);
    }
}

// `text` follows a name: nothing, or "as Type". Gives the fault, or empty.
std::string TypeClauseFault(std::string_view text, const char* owner, bool typeRequired) {
    text = Trim(text);
    // A result may be missing, since a method need not return anything, but a parameter must have
    // its type.
    if (text.empty()) return typeRequired ? std::string("a ") + owner + " without a type" : "";
    // A text of just "as" passes this test and is caught below as a missing type, while
    // "asInteger" is refused here.
    if (text.size() < 2 || !EqualsIgnoringCase(text.substr(0, 2), "as") ||
        (text.size() > 2 && !std::isspace(static_cast<unsigned char>(text[2])))) {
        return std::string("text after a ") + owner + "'s name that is not \"as Type\"";
    }
    std::string_view type = Trim(text.substr(2));
    if (type.empty()) return std::string("a ") + owner + " without a type";
    if (!IsTypeName(type))
        return std::string("a ") + owner + " of type \"" + std::string(type) + "\", no type name";
    return "";
}

// Strips a default value and the leading keywords, then checks the name and hands the rest to
// TypeClauseFault. The fault is a phrase without the declaration's text around it; an empty string
// means there is none.
std::string ParameterFault(std::string_view text) {
    text = Trim(text);
    if (size_t equals = text.find('='); equals != std::string_view::npos) text = Trim(text.substr(0, equals));
    // Goes round again as long as a keyword was taken off, so they are accepted in whatever order
    // they come.
    for (bool stripped = true; stripped;) {
        stripped = false;
        for (std::string_view keyword : {"byref", "byval", "extends", "paramarray", "optional", "assigns"}) {
            if (text.size() > keyword.size() && EqualsIgnoringCase(text.substr(0, keyword.size()), keyword) &&
                std::isspace(static_cast<unsigned char>(text[keyword.size()]))) {
                text = Trim(text.substr(keyword.size()));
                stripped = true;
            }
        }
    }
    if (text.empty()) return "an empty parameter";
    size_t space = text.find_first_of(" \t");
    std::string_view name = text.substr(0, space);
    if (name.size() > 2 && name.substr(name.size() - 2) == "()") name.remove_suffix(2);
    // Without the test for "as", a parameter written "as Integer" would pass its keyword off as
    // the name.
    if (!IsIdentifier(name) || EqualsIgnoringCase(name, "as")) return "a parameter without a name";
    return TypeClauseFault(space == std::string_view::npos ? std::string_view{} : text.substr(space),
                           "parameter", true);
}

}  // namespace

// Reads leniently and reports nothing, so a caller that needs a well-formed text must ask
// DeclarationFault first, as SignatureKey does. The results are copied into strings and don't
// depend on the text passed in.
Declaration ParseDeclaration(std::string_view text) {
    Declaration declaration;
    text = Trim(text);
    size_t end = text.find_first_of("( \t");
    declaration.name = std::string(text.substr(0, end));
    if (end == std::string_view::npos) return declaration;
    std::string_view rest = text.substr(end);
    if (rest.front() == '(') {
        // The opening bracket itself raises the depth to 1, so the parameters are split at commas
        // of depth 1 and the closing bracket is the one that returns it to 0. In "Foo(a() as
        // String, n as Integer)" the brackets after a reach depth 2 and close nothing.
        int depth = 0;
        size_t start = 1;
        size_t i = 0;
        for (; i < rest.size(); ++i) {
            if (rest[i] == '(') {
                ++depth;
            } else if (rest[i] == ')') {
                if (--depth == 0) break;
            } else if (rest[i] == ',' && depth == 1) {
                declaration.parameters.push_back(ParseParameter(rest.substr(start, i - start)));
                start = i + 1;
            }
        }
        std::string_view last = Trim(rest.substr(start, i - start));
        // "Foo()" has no parameters, but an empty piece after a comma is kept as a parameter with
        // an empty name, so that the count matches the commas.
        if (!last.empty() || !declaration.parameters.empty()) {
            declaration.parameters.push_back(ParseParameter(last));
        }
        // If the list is not closed, i has reached the end and nothing is left for a result type.
        rest = i < rest.size() ? rest.substr(i + 1) : std::string_view{};
    }
    declaration.resultType = std::string(AfterAs(rest));
    return declaration;
}

namespace {

struct NamedType {
    std::string_view name;
    NativeType type;
};

// Integer and UInteger share their types with Int64 and UInt64. NativeTypeLabel returns the first
// name it finds for a type, so the order of this table decides that UInt64 is shown as UInteger.
constexpr NamedType kIntrinsicTypes[] = {
    {"Boolean", NativeType::kBoolean}, {"Int8", NativeType::kInt8},         {"UInt8", NativeType::kUInt8},
    {"Int16", NativeType::kInt16},     {"UInt16", NativeType::kUInt16},     {"Int32", NativeType::kInt32},
    {"UInt32", NativeType::kUInt32},   {"Integer", NativeType::kInt64},     {"Int64", NativeType::kInt64},
    {"UInteger", NativeType::kUInt64}, {"UInt64", NativeType::kUInt64},     {"Single", NativeType::kSingle},
    {"Double", NativeType::kDouble},   {"Currency", NativeType::kCurrency}, {"Color", NativeType::kColor},
    {"Ptr", NativeType::kPtr},
};

}  // namespace

// A name outside the table becomes a reference, be it a class, a string or an array: "Integer()"
// is not "Integer". The name is not checked for existence. An empty name means no value.
NativeType NativeTypeOf(std::string_view typeName) {
    typeName = Trim(typeName);
    if (typeName.empty()) return NativeType::kNone;
    for (const NamedType& named : kIntrinsicTypes) {
        if (EqualsIgnoringCase(typeName, named.name)) return named.type;
    }
    return NativeType::kReference;
}

const char* NativeTypeLabel(NativeType type) {
    if (type == NativeType::kNone) return "nothing";
    if (type == NativeType::kReference) return "reference";
    if (type == NativeType::kInt64) return "Integer";
    for (const NamedType& named : kIntrinsicTypes) {
        // data() can serve as a C string here because each name in the table views a whole string
        // literal.
        if (named.type == type) return named.name.data();
    }
    return "?";
}

// Folds the native types into fewer kinds: the integers of up to 32 bits and Color become kInt32,
// Ptr goes with the 64-bit integers, and Currency with Double. Width and sign are lost, so code
// that needs them must use NativeTypeOf or FieldWidth.
ValueType TypeOf(std::string_view typeName) {
    switch (NativeTypeOf(typeName)) {
        case NativeType::kNone:
            return ValueType::kNone;
        case NativeType::kBoolean:
            return ValueType::kBoolean;
        case NativeType::kInt64:
        case NativeType::kUInt64:
        case NativeType::kPtr:
            return ValueType::kInteger;
        case NativeType::kInt8:
        case NativeType::kUInt8:
        case NativeType::kInt16:
        case NativeType::kUInt16:
        case NativeType::kInt32:
        case NativeType::kUInt32:
        case NativeType::kColor:
            return ValueType::kInt32;
        case NativeType::kDouble:
        case NativeType::kCurrency:
            return ValueType::kDouble;
        case NativeType::kSingle:
            return ValueType::kSingle;
        case NativeType::kReference:
            return ValueType::kReference;
    }
    return ValueType::kReference;
}

size_t FieldWidth(std::string_view typeName) {
    typeName = Trim(typeName);
    // The narrow types have to be found by name first: TypeOf gives kInt32 for all of them, which
    // would fall to the default below and make an Int8 eight bytes wide.
    for (auto [name, width] : {std::pair<std::string_view, size_t>{"Int8", 1},
                               {"UInt8", 1},
                               {"Int16", 2},
                               {"UInt16", 2},
                               {"Int32", 4},
                               {"UInt32", 4},
                               {"Color", 4}}) {
        if (EqualsIgnoringCase(typeName, name)) return width;
    }
    switch (TypeOf(typeName)) {
        case ValueType::kNone:
            return 0;
        case ValueType::kBoolean:
            return 1;
        case ValueType::kSingle:
            return 4;
        default:
            return 8;  // Integer, Double, and a reference's pointer
    }
}

// Scans the way ParseDeclaration does but stops at the first fault, from left to right. The two
// must split a text alike, or a declaration accepted here would be read differently there.
std::string DeclarationFault(std::string_view text) {
    text = Trim(text);
    size_t end = text.find_first_of("( \t");
    if (!IsIdentifier(text.substr(0, end))) return "a declaration without a name";
    if (end == std::string_view::npos) return "";
    std::string_view rest = text.substr(end);
    // The bracket must follow the name directly. In "Foo (x as Integer)" the rest starts with a
    // blank, so the list goes to TypeClauseFault, which refuses it as text that is not "as Type".
    if (rest.front() == '(') {
        int depth = 0;
        size_t start = 1;
        size_t close = std::string_view::npos;
        std::vector<std::string_view> parameters;
        for (size_t i = 0; i < rest.size() && close == std::string_view::npos; ++i) {
            if (rest[i] == '(') {
                ++depth;
            } else if (rest[i] == ')') {
                if (--depth == 0) close = i;
            } else if (rest[i] == ',' && depth == 1) {
                parameters.push_back(rest.substr(start, i - start));
                start = i + 1;
            }
        }
        if (close == std::string_view::npos) return "an unclosed parameter list";
        std::string_view last = rest.substr(start, close - start);
        // Empty brackets are allowed, but a comma demands another parameter: "Foo(a as Integer,)"
        // is refused for an empty one.
        if (!parameters.empty() || !Trim(last).empty()) parameters.push_back(last);
        for (std::string_view parameter : parameters) {
            if (std::string fault = ParameterFault(parameter); !fault.empty()) return fault;
        }
        rest = rest.substr(close + 1);
    }
    return TypeClauseFault(rest, "result", false);
}

// Name and parameter types in lower case, without parameter names, keywords or result: "Foo(n As
// Integer, s() As String) As Boolean" gives "foo(integer,string())". Types are compared as
// written, so Integer and Int64 give different keys. A faulty declaration gives an empty key,
// which callers must not take for a match between two members.
std::string SignatureKey(std::string_view text) {
    if (!DeclarationFault(text).empty()) return "";
    Declaration declaration = ParseDeclaration(text);
    std::string key = Lower(declaration.name) + "(";
    for (size_t i = 0; i < declaration.parameters.size(); ++i)
        key += (i == 0 ? "" : ",") + Lower(declaration.parameters[i].type);
    return key + ")";
}

// Names the folded kind and not the declared type: a UInt8 is labelled "Int32" once it has gone
// through TypeOf.
const char* TypeLabel(ValueType type) {
    switch (type) {
        case ValueType::kNone:
            return "nothing";
        case ValueType::kBoolean:
            return "Boolean";
        case ValueType::kInteger:
            return "Integer";
        case ValueType::kInt32:
            return "Int32";
        case ValueType::kDouble:
            return "Double";
        case ValueType::kSingle:
            return "Single";
        case ValueType::kReference:
            return "reference";
    }
    return "?";
}

}  // namespace zrkhost::text
