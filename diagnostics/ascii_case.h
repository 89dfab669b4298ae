// Comparison of plain ASCII texts without regard to letter case.
#pragma once

namespace zrk {

// Whether `text` is `lowerCaseWord` in any letter case. Only A to Z are folded: the texts compared
// (environment switches, type names in declarations) are plain ASCII.
inline bool EqualsIgnoringAsciiCase(const char* text, const char* lowerCaseWord) {
    for (; *lowerCaseWord != '\0'; ++text, ++lowerCaseWord) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *lowerCaseWord) return false;
    }
    return *text == '\0';
}

}  // namespace zrk
