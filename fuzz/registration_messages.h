// Every line the registration framework may write, as the format it is written with, and a
// matcher that tells whether a captured line is one of them.
//
// Prefixed lines are listed as they come out ("ZRK Debug: " and the shape's blanks and commas).
// The matcher reads %s as any text (texts come from the records and may hold anything), %d as a
// signed and %u as an unsigned decimal. A line of 4095 characters was cut by the log, so a prefix
// of a message counts for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zrk::fuzz {

inline constexpr const char* kRegistrationMessages[] = {
    // Classes.
    "Error: A class registered is nil.",
    "Error: gpartname is nil!? %s",
    "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A class without name.",
    "Error: The class %s has the wrong forSystemUse value: %d",
    "Error: The class %s has the wrong propertyCount value: %d",
    "Error: The class %s has the wrong methodCount value: %d",
    "Error: The class %s has the wrong eventCount value: %d",
    "Error: The class %s has the wrong eventInstanceCount value: %d",
    "Error: The class %s has the wrong constantCount value: %d",
    "Error: The class %s has the wrong sharedPropertyCounttionCount value: %d",
    "Error: The class %s has the wrong sharedMethodCount value: %d",
    "Error: The class %s has the wrong attributeCount value: %d",
    "Error: The class %s has the wrong delegateCount value: %d",
    "Error: The class %s has the wrong enumCount value: %d",
    "Warning: The subclass %s of %s has data size: %d",
    "Warning: iOS only class registered for old Xojo: %s",
    // Attributes and members.
    "Error: attribute count out of range for %s.%s: %d.",
    "Error: %s.%s has an attribute without name! Index: %d",
    "Error: %s.%s has an attribute without value! Name: %s Index: %d",
    "Error: method count out of range for %s: %d.",
    "Error: property count out of range for %s: %d.",
    "Error: constant count out of range for %s: %d.",
    "Error: event count out of range for %s: %d.",
    "Error: delegate count out of range for %s: %d.",
    "Error: The method %s.%d has nil declaration.",
    "Error: The method %s.%s has nil function.",
    "Error: The method %s.%s has the wrong attributeCount value: %d",
    "Error: The constant %s.%d has nil declaration.",
    "Error: The constant %s.%s has the wrong attributeCount value: %d",
    "Error: The event %s.%d has nil declaration.",
    "Error: The event %s.%s has the wrong attributeCount value: %d",
    "Error: The delegate %s.%d has nil declaration.",
    "Warning: The delegate %s.%s has 0 for flags.",
    "Error: The delegate %s.%s has the wrong attributeCount value: %d",
    "Error: The property %s.%d has nil name.",
    "Error: The property %s.%s has nil getter.",
    "Error: The property %s.%d has nil type.",
    "Error: The property %s.%s needs custom getter.",
    "Error: The property %s.%s needs custom setter.",
    "Error: The property %s.%s has unaligned offset %d.",
    "Error: The property %s.%s has editor.",
    "Error: The property %s.%s has wrong enumCount: %d",
    "Error: The property %s.%s has attributes: %d",
    "Error: method %s.%d is NULL.",
    "Error: Constant %s.%d is NULL.",
    // Console safety and data offsets.
    "ZRK Debug: Console-safe method in console-unsafe class:  %s, %s",
    "ZRK Debug: Console-safe shared method in console-unsafe class:  %s, %s",
    "ZRK Debug: Console-safe property in console-unsafe class:  %s, %s",
    "ZRK Debug: Console-safe shared property in console-unsafe class:  %s, %s",
    "Error: Offset for variable too big: %s.%s %d %d",
    // Class extensions.
    "Error: A class extension registered is nil.",
    "Error: The class extension %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A class extension without name.",
    "Error: A class extension can't have super name: %s",
    "Error: The class extension %s has the dataSize value: %d",
    "Error: The class extension %s has the wrong forSystemUse value: %d",
    "Error: The class extension %s has the wrong propertyCount value: %d",
    "Error: The class extension %s has the wrong methodCount value: %d",
    "Error: The class extension %s has events: %d",
    "Error: The class extension %s has event instances: %d",
    "Error: The class extension %s has constants: %d",
    "Error: The class extension %s has shared Properties: %d",
    "Error: The class extension %s has shared Methods: %d",
    "Error: The class extension %s has wrong attributes: %d",
    "Error: The class extension %s has delegates %d",
    "Error: The class extension %s has enums: %d",
    "Warning: The class extension %s has the propertyCount value: %d",
    "Warning: The class extension %s has the constantCount value: %d",
    "Warning: The class extension %s has the eventCount value: %d",
    "Warning: The class extension %s has the sharedProperties value: %d",
    "Warning: The class extension %s has the sharedMethods value: %d",
    "Error: The class extension name %s does not start with capital letter.",
    // Emulation of extensions.
    "ZRK Debug: Warning: Failed to allocate memory for module definition.",
    "ZRK Debug: Warning: Failed to allocate memory for method definitions.",
    "ZRK Debug: Warning: Failed to allocate memory for method declaration.",
    "ZRK Debug: Warning: Failed to allocate memory for module name.",
    "ZRK Debug: Error: Keine Klammer in der Deklaration %s",
    "ZRK Debug: Error: Declaration too long for extension method: %s, %s",
    "ZRK Debug: Error: Module name too long for class extension: %s",
    // Modules.
    "Error: A module registered is nil.",
    "Error: The module %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A module without name.",
    "Error: The module %s has the wrong propertyCount value: %d",
    "Error: The module %s has the wrong methodCount value: %d",
    "Error: The module %s has the wrong structureCount value: %d",
    "Error: The module %s has the wrong enumCount value: %d",
    "Error: The module %s has the wrong attributeCount value: %d",
    "Error: The module %s has the wrong delegateCount value: %d",
    "ZRK Debug: Console-safe method in console-unsafe module:  %s, %s",
    "ZRK Debug: Console-safe property in console-unsafe module:  %s, %s",
    "ZRK Debug: Error: method array is nil while count is not zero!",
    "ZRK Debug: Error: property array is nil while count is not zero!",
    "ZRK Debug: Error: enum array is nil while count is not zero!",
};

inline constexpr size_t kLoggedLineLimit = 4095;

// The oracle is not what is being fuzzed: its branches give libFuzzer no useful feedback.
#if defined(__clang__)
#define ZRK_FUZZ_ORACLE __attribute__((no_sanitize("coverage")))
#else
#define ZRK_FUZZ_ORACLE
#endif

// Whether `line` is `format` with its conversions filled in (or, for a cut line, a prefix of it).
class MessageMatcher {
  public:
    ZRK_FUZZ_ORACLE static bool Matches(std::string_view line, std::string_view format) {
        MessageMatcher matcher(line, format);
        return matcher.Match(0, 0);
    }

  private:
    MessageMatcher(std::string_view line, std::string_view format)
        : line_(line),
          format_(format),
          cut_(line.size() >= kLoggedLineLimit),
          failed_((format.size() + 1) * (line.size() + 1), false) {}

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    ZRK_FUZZ_ORACLE bool Match(size_t f, size_t l) {
        if (l == line_.size() && cut_) return true;  // the rest was cut off
        if (f == format_.size()) return l == line_.size();
        const size_t state = f * (line_.size() + 1) + l;
        if (failed_[state]) return false;
        const bool matched = Step(f, l);
        if (!matched) failed_[state] = true;
        return matched;
    }

    ZRK_FUZZ_ORACLE bool Step(size_t f, size_t l) {
        if (format_[f] != '%' || f + 1 == format_.size()) {
            return l < line_.size() && line_[l] == format_[f] && Match(f + 1, l + 1);
        }
        const char conversion = format_[f + 1];
        if (conversion == '%') return l < line_.size() && line_[l] == '%' && Match(f + 2, l + 1);
        if (conversion == 's') {
            // Only where the text after the conversion can start: its first literal character.
            const bool literalNext = f + 2 < format_.size() && format_[f + 2] != '%';
            for (size_t end = l; end <= line_.size(); ++end) {
                if (literalNext && end < line_.size()) {
                    const size_t next = line_.find(format_[f + 2], end);
                    end = next == std::string_view::npos ? line_.size() : next;
                }
                if (Match(f + 2, end)) return true;
            }
            return false;
        }
        // %d and %u: at least one digit, a sign only for %d.
        size_t at = l;
        if (conversion == 'd' && at < line_.size() && line_[at] == '-') ++at;
        if (at == line_.size()) return cut_;
        if (!IsDigit(line_[at])) return false;
        while (at < line_.size() && IsDigit(line_[at])) {
            ++at;
            if (Match(f + 2, at)) return true;
        }
        return false;
    }

    std::string_view line_;
    std::string_view format_;
    bool cut_;
    std::vector<bool> failed_;
};

ZRK_FUZZ_ORACLE inline bool IsRegistrationMessage(std::string_view line) {
    for (const char* format : kRegistrationMessages) {
        // Every message starts with fixed text; most formats are ruled out by their first bytes.
        const std::string_view f(format);
        const size_t literal = std::min(f.find('%'), f.size());
        const size_t compared = std::min(literal, line.size());
        if (line.substr(0, compared) != f.substr(0, compared)) continue;
        if (MessageMatcher::Matches(line, f)) return true;
    }
    return false;
}

}  // namespace zrk::fuzz
