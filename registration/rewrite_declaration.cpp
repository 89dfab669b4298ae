/*
 * Splices extra parameters into a declaration by finding a split point, copying the text before it
 * into a zeroed stack buffer and joining the new parameter and the remaining text behind it. Each
 * path checks the joined length before it makes a heap copy, so a cut text never leaves the file.
 * The setter form takes the output of the extension form as its input, and a null from the first
 * step passes through the second silently.
 */
#include "registration/rewrite_declaration.h"

#include <cstring>

#include "diagnostics/debug_log.h"
#include "host/memory.h"
#include "registration/format_bounded.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// What is formatted at position i gets the capacity left of 999 bytes, so the buffer's last byte
// always stays zero.
constexpr size_t kSplicedCapacity = kDeclarationBufferSize - 1;

// A count equal to the capacity is already too long, because the terminator needs a byte: with
// capacity 10, 9 fits and 10 does not. The sign is tested before the cast, which would turn a
// negative count into a huge one.
bool Fits(int written, size_t capacity) {
    return written >= 0 && static_cast<size_t>(written) < capacity;
}

char* RefuseTooLong(const char* className, const char* declaration) {
    DebugLogPrefixed("Error: Declaration too long for extension method:", ShownText(className), declaration);
    return nullptr;
}

char* CopyOut(const char* buffer) {
    char* copy = DuplicateText(buffer);
    if (copy == nullptr) DebugLogPrefixed("Warning: Failed to allocate memory for method declaration.");
    return copy;
}

// Whether the text after an opening parenthesis holds no parameter, only blanks up to the ")".
const char* EmptyParameterListEnd(const char* afterParenthesis) {
    // Only blanks are skipped, so "( )" counts as empty while a tab or a parameter name does not.
    const char* c = afterParenthesis + std::strspn(afterParenthesis, " ");
    return *c == ')' ? c : nullptr;
}

}  // namespace

char* RewriteAsExtensionMethod(const char* declaration, const char* className) {
    if (declaration == nullptr) return nullptr;
    const char* shownClass = ShownText(className);
    char buffer[kDeclarationBufferSize] = {};

    const size_t at = std::strcspn(declaration, "( ");
    // strcspn stops at the terminator when there is neither a parenthesis nor a blank, so this is
    // the bare "name" form.
    if (declaration[at] == '\0') {
        if (!Fits(JoinBounded(buffer, sizeof buffer, {declaration, "(extends ref as ", shownClass, ")"}),
                  sizeof buffer)) {
            return RefuseTooLong(className, declaration);
        }
        return CopyOut(buffer);
    }

    // Guards both the memcpy and the subtraction below, which is unsigned and would wrap for a
    // longer name.
    if (at >= kSplicedCapacity) return RefuseTooLong(className, declaration);
    std::memcpy(buffer, declaration, at);
    const size_t capacity = kSplicedCapacity - at;
    int written;
    if (declaration[at] == '(') {
        const char* parameters = declaration + at + 1;
        if (const char* close = EmptyParameterListEnd(parameters)) {
            // "Refresh()" must not become "Refresh(extends ref as C, )", which does not compile.
            written = JoinBounded(buffer + at, capacity, {"(extends ref as ", shownClass, close});
        } else {
            written = JoinBounded(buffer + at, capacity, {"(extends ref as ", shownClass, ", ", parameters});
        }
    } else {
        // The remaining text starts with its blank, so "name as T" gives "name", "(extends ref as
        // C)" and " as T".
        written = JoinBounded(buffer + at, capacity, {"(extends ref as ", shownClass, ")", declaration + at});
    }
    if (!Fits(written, capacity)) return RefuseTooLong(className, declaration);
    return CopyOut(buffer);
}

char* FormSetterDeclaration(const char* rewritten, const char* className) {
    if (rewritten == nullptr) return nullptr;
    char buffer[kDeclarationBufferSize] = {};

    const char* close = std::strchr(rewritten, ')');
    const char* opening = close != nullptr ? close : std::strchr(rewritten, ' ');
    if (opening == nullptr) {
        DebugLogPrefixed("Error: Keine Klammer in der Deklaration", rewritten);
        return nullptr;
    }
    const size_t at = static_cast<size_t>(opening - rewritten);
    if (at >= kSplicedCapacity) return RefuseTooLong(className, rewritten);
    std::memcpy(buffer, rewritten, at);
    const size_t capacity = kSplicedCapacity - at;
    // With a ")" the text after it moves inside the list: "f(extends ref as C) as T" becomes
    // "f(extends ref as C" + ", assigns value" + " as T" + ")".
    const int written = close != nullptr
                            ? JoinBounded(buffer + at, capacity, {", assigns value", close + 1, ")"})
                            : JoinBounded(buffer + at, capacity, {"(assigns value", opening, ")"});
    if (!Fits(written, capacity)) return RefuseTooLong(className, rewritten);
    return CopyOut(buffer);
}

}  // namespace zrk
