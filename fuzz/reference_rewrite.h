// An independent statement of the "extends" rewriting, on std::string and without buffers: what
// RewriteAsExtensionMethod and FormSetterDeclaration must give, and the line they must write.
//
// The library works in a 1000-byte buffer whose last byte stays zero. Written at the start (no
// "(" and no blank) a result may use 999 characters; spliced in at the opening, the formatted
// part gets what is left of 999 bytes with its own terminating zero, so a spliced result may use
// 998. A longer result is refused with one line naming the class and the text that failed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zrk::fuzz {

struct ExpectedText {
    std::optional<std::string> text;  // nullopt: the function gives null
    std::vector<std::string> lines;   // as formatted, before the log's cut
};

inline constexpr size_t kWrittenAtStartLimit = 999;
inline constexpr size_t kSplicedLimit = 998;

inline std::string TooLongLine(std::string_view className, std::string_view text) {
    return "ZRK Debug: Error: Declaration too long for extension method: " + std::string(className) + ", " +
           std::string(text);
}

// Whether everything between an opening parenthesis and the first ")" is blanks.
inline bool EmptyParameterList(std::string_view afterOpening, size_t* closeAt) {
    const size_t close = afterOpening.find_first_not_of(' ');
    if (close == std::string_view::npos || afterOpening[close] != ')') return false;
    *closeAt = close;
    return true;
}

// `className` nullopt stands for a null class name, shown as "(null)".
inline ExpectedText ExpectedRewrite(std::optional<std::string_view> declaration,
                                    std::optional<std::string_view> className) {
    if (!declaration) return {};
    const std::string d(*declaration);
    const std::string c(className.value_or("(null)"));
    const size_t at = d.find_first_of("( ");
    std::string result;
    size_t limit = kSplicedLimit;
    if (at == std::string::npos) {
        result = d + "(extends ref as " + c + ")";
        limit = kWrittenAtStartLimit;
    } else if (d[at] == '(') {
        const std::string_view after = std::string_view(d).substr(at + 1);
        size_t close = 0;
        if (EmptyParameterList(after, &close)) {
            result = d.substr(0, at) + "(extends ref as " + c + std::string(after.substr(close));
        } else {
            result = d.substr(0, at) + "(extends ref as " + c + ", " + std::string(after);
        }
    } else {
        result = d.substr(0, at) + "(extends ref as " + c + ")" + d.substr(at);
    }
    if (result.size() > limit) return {std::nullopt, {TooLongLine(c, d)}};
    return {result, {}};
}

inline ExpectedText ExpectedSetter(std::optional<std::string_view> rewritten,
                                   std::optional<std::string_view> className) {
    if (!rewritten) return {};
    const std::string t(*rewritten);
    const std::string c(className.value_or("(null)"));
    std::string result;
    if (const size_t close = t.find(')'); close != std::string::npos) {
        result = t.substr(0, close) + ", assigns value" + t.substr(close + 1) + ")";
    } else if (const size_t blank = t.find(' '); blank != std::string::npos) {
        result = t.substr(0, blank) + "(assigns value" + t.substr(blank) + ")";
    } else {
        return {std::nullopt, {"ZRK Debug: Error: Keine Klammer in der Deklaration " + t}};
    }
    if (result.size() > kSplicedLimit) return {std::nullopt, {TooLongLine(c, t)}};
    return {result, {}};
}

// The module name an extension is emulated under; nullopt when it does not fit its 100 bytes.
inline std::optional<std::string> ExpectedModuleName(std::optional<std::string_view> extensionName,
                                                     std::string_view partName) {
    std::string name = std::string(extensionName.value_or("(null)")) + std::string(partName) + "ExtensionZRK";
    if (name.size() > 99) return std::nullopt;
    return name;
}

}  // namespace zrk::fuzz
