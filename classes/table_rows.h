// Row helpers for the class tables: one short call per member, so that each table reads like the
// table it implements (declaration, flags, entry point) and a value in the wrong column fails to
// compile. Every field a helper does not name stays zero or null.
//
// The host reads a member's result from the register its declared type travels in: none, the
// integer register (Integer, Boolean, Ptr and every reference: objects, strings, arrays,
// variants) or the floating-point register (Double, Single). The helpers are consteval and take
// the entry point with its C++ type, read the declared type from the row's own text and refuse a
// row whose entry point returns in another register, so that "NSAppKitVersionNumber as double"
// bound to an integer stub does not compile. A refused row fails with a call to
// ResultRegisterDisagreesWithDeclaration in the compiler's message.
#pragma once

#include <cstdint>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "diagnostics/ascii_case.h"
#include "registration/definitions.h"

namespace zrk::rows {

enum class ResultRegister { kNone, kInteger, kFloatingPoint };

// Never defined and not constexpr: reaching it during a row's constant evaluation is the error.
void ResultRegisterDisagreesWithDeclaration();

namespace detail {

constexpr bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace detail

// The register of a declared type name, in any letter case as the host language allows; the empty
// name is no result.
constexpr ResultRegister RegisterOfType(std::string_view type) {
    type = detail::Trim(type);
    if (type.empty()) return ResultRegister::kNone;
    if (EqualsIgnoringAsciiCase(type, "double") || EqualsIgnoringAsciiCase(type, "single")) {
        return ResultRegister::kFloatingPoint;
    }
    return ResultRegister::kInteger;  // an array "NSWindowZRK()" too: a reference
}

// The register of a declaration's result: the type after " as " that follows the name and the
// parameter list ("name(p as T) as R", "name as R"), none without one.
constexpr ResultRegister RegisterOfDeclaration(std::string_view declaration) {
    size_t at = 0;
    while (at < declaration.size() && declaration[at] != '(' && !detail::IsBlank(declaration[at])) ++at;
    if (at < declaration.size() && declaration[at] == '(') {
        int depth = 0;
        for (; at < declaration.size(); ++at) {
            if (declaration[at] == '(') ++depth;
            if (declaration[at] == ')' && --depth == 0) break;
        }
        ++at;
    }
    std::string_view rest =
        detail::Trim(declaration.substr(at < declaration.size() ? at : declaration.size()));
    if (rest.size() > 3 && EqualsIgnoringAsciiCase(rest.substr(0, 2), "as") && detail::IsBlank(rest[2])) {
        return RegisterOfType(rest.substr(3));
    }
    return ResultRegister::kNone;
}

// The register a C++ result type comes back in on AArch64 and x64.
template <typename R>
constexpr ResultRegister RegisterOfReturn() {
    if constexpr (std::is_void_v<R>) {
        return ResultRegister::kNone;
    } else if constexpr (std::is_floating_point_v<R>) {
        return ResultRegister::kFloatingPoint;
    } else {
        static_assert(std::is_integral_v<R> || std::is_pointer_v<R>,
                      "an entry point returns a word or a real");
        return ResultRegister::kInteger;
    }
}

namespace detail {

constexpr void Expect(ResultRegister declared, ResultRegister returned) {
    if (declared != returned) ResultRegisterDisagreesWithDeclaration();
}

// A setter returns nothing, and takes its value (the last parameter) in the register of the type.
template <typename R, typename... A>
constexpr void ExpectSetter(ResultRegister type, R (*)(A...)) {
    Expect(ResultRegister::kNone, RegisterOfReturn<R>());
    if constexpr (sizeof...(A) > 0) {
        using Value = std::tuple_element_t<sizeof...(A) - 1, std::tuple<A...>>;
        Expect(type, RegisterOfReturn<Value>());
    }
}

}  // namespace detail

// A plain method (instance or shared), or a getter without setter declared "name as type".
template <typename R, typename... A>
consteval MethodDefinition Method(const char* declaration, uint32_t flags, R (*function)(A...)) {
    detail::Expect(RegisterOfDeclaration(declaration), RegisterOfReturn<R>());
    return {.function = function, .declaration = declaration, .flags = flags};
}

// A member declared "name as type" that user code reads through `getter` and assigns through `setter`.
template <typename R, typename... A, typename S, typename... B>
consteval MethodDefinition Pair(const char* declaration, uint32_t flags, R (*getter)(A...),
                                S (*setter)(B...)) {
    const ResultRegister type = RegisterOfDeclaration(declaration);
    detail::Expect(type, RegisterOfReturn<R>());
    detail::ExpectSetter(type, setter);
    return {.function = getter, .setter = setter, .declaration = declaration, .flags = flags};
}

// A property (instance or shared) user code can read and assign through entry points.
template <typename R, typename... A, typename S, typename... B>
consteval PropertyDefinition Property(const char* name, const char* type, uint32_t flags, R (*getter)(A...),
                                      S (*setter)(B...)) {
    detail::Expect(RegisterOfType(type), RegisterOfReturn<R>());
    detail::ExpectSetter(RegisterOfType(type), setter);
    return {.name = name, .type = type, .flags = flags, .getter = getter, .setter = setter};
}

// A property without setter.
template <typename R, typename... A>
consteval PropertyDefinition ReadOnly(const char* name, const char* type, uint32_t flags, R (*getter)(A...)) {
    detail::Expect(RegisterOfType(type), RegisterOfReturn<R>());
    return {.name = name, .type = type, .flags = flags, .getter = getter};
}

// A property the host reads and writes itself at `offset` of the instance data (the standard
// accessor both ways): no entry point, so nothing to check.
consteval PropertyDefinition Field(const char* name, const char* type, uint32_t flags, int32_t offset) {
    return {.name = name,
            .type = type,
            .flags = flags,
            .getter = kStandardAccessor,
            .setter = kStandardAccessor,
            .offset = offset};
}

// A row with attributes attached.
template <size_t N>
consteval PropertyDefinition WithAttributes(PropertyDefinition row, AttributeDefinition (&attributes)[N]) {
    row.attributeCount = N;
    row.attributes = attributes;
    return row;
}

consteval ConstantDefinition Constant(const char* declaration) {
    return {.declaration = declaration};
}

consteval EventDefinition Event(const char* declaration) {
    return {.declaration = declaration};
}

}  // namespace zrk::rows
