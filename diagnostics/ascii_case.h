// Comparison of plain ASCII texts without regard to letter case.
#pragma once

#include <string_view>

namespace zrk {

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether `text` is `lowerCaseWord` in any letter case. Only A to Z are folded: the texts compared
// (environment switches, type names in declarations) are plain ASCII.
inline bool EqualsIgnoringAsciiCase(const char* text, const char* lowerCaseWord) {
    for (; *lowerCaseWord != '\0'; ++text, ++lowerCaseWord) {
        if (LowerAscii(*text) != *lowerCaseWord) return false;
    }
    return *text == '\0';
}

// The same for texts with a length, at compile time too (the class tables' declarations).
constexpr bool EqualsIgnoringAsciiCase(std::string_view text, std::string_view lowerCaseWord) {
    if (text.size() != lowerCaseWord.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (LowerAscii(text[i]) != lowerCaseWord[i]) return false;
    }
    return true;
}

}  // namespace zrk
