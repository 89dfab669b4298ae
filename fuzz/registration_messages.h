// Every line the registration framework may write, as the format it is written with, and a
// matcher that tells whether a captured line is one of them.
//
// Prefixed lines are listed as they come out ("ZRK Debug: " and the shape's blanks and commas).
// The matcher reads %s as any text (texts come from the records and may hold anything), %d as a
// signed and %u as an unsigned decimal. A line of 4095 characters was cut by the log, so a prefix
// of a message counts for it.
#pragma once

#include <cstdint>
#include <string_view>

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

// The oracle is not what is being fuzzed: its branches give libFuzzer no useful feedback, and the
// address checks of its own arrays would cost more than the library's run it judges.
#if defined(__clang__)
#define ZRK_FUZZ_ORACLE __attribute__((no_sanitize("coverage", "address")))
#else
#define ZRK_FUZZ_ORACLE
#endif

// Whether `line` is `format` with its conversions filled in (or, for a cut line, a prefix of it).
//
// Run as an automaton over the format's items, every live choice at once, one pass over the line:
// no allocation and no backtracking, whatever a %s may hold (lines run to 4095 characters). Only
// the live states are visited, and there are seldom more than three. Plain loops over pointers:
// the library calls it tens of thousands of times an input, and what it calls would carry the
// instrumentation the oracle is kept free of.
class MessageMatcher {
  public:
    ZRK_FUZZ_ORACLE static bool Matches(const char* line, size_t length, const char* format) {
        MessageMatcher matcher(format);
        if (!matcher.compiled_) return false;
        // The opening literal text has one way through: read it without the automaton.
        size_t i = 0;
        size_t item = 0;
        while (item < matcher.count_ && matcher.items_[item] == Item::kLiteral && i < length &&
               line[i] == matcher.literals_[item]) {
            ++i;
            ++item;
        }
        matcher.Add(State(item, kBefore));
        for (; i < length; ++i) {
            // Inside a %s that waits for one literal, every other character leaves the states as
            // they are: skip to the next occurrence (a %s ending the format takes all the rest).
            char next = '\0';
            if (const int wait = matcher.WaitingInText(&next); wait != 0) {
                if (wait < 0) return true;
                while (i < length && line[i] != next) ++i;
                if (i == length) break;
            }
            if (!matcher.Step(line[i])) return false;
        }
        if (length >= kLoggedLineLimit) return matcher.liveCount_ != 0;  // the rest was cut off
        return matcher.mark_[State(matcher.count_, kBefore)] == matcher.generation_;
    }

  private:
    // A literal character, any text (%s), a signed (%d) or an unsigned (%u) decimal.
    enum class Item : uint8_t { kLiteral, kText, kSigned, kUnsigned };
    // Where in an item a state is: before it; after a %d's sign, a digit must follow; after at
    // least one digit of a decimal, more may follow.
    enum Phase : uint16_t { kBefore, kSign, kDigits, kPhases };
    static constexpr size_t kMostItems = 160;
    static constexpr size_t kStates = (kMostItems + 1) * kPhases;

    static constexpr uint16_t State(size_t item, Phase phase) {
        return static_cast<uint16_t>(item * kPhases + phase);
    }
    static constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    ZRK_FUZZ_ORACLE explicit MessageMatcher(const char* format) {
        for (size_t f = 0; format[f] != '\0'; ++f) {
            if (count_ == kMostItems) return;
            char c = format[f];
            Item item = Item::kLiteral;
            if (c == '%' && format[f + 1] != '\0') {
                const char conversion = format[++f];
                if (conversion == '%') {
                    c = '%';
                } else {
                    item = conversion == 's'   ? Item::kText
                           : conversion == 'd' ? Item::kSigned
                                               : Item::kUnsigned;
                }
            }
            items_[count_] = item;
            literals_[count_] = c;
            ++count_;
        }
        compiled_ = true;
    }

    // Makes `state` live for the next character, with the states it reaches without reading one.
    ZRK_FUZZ_ORACLE void Add(uint16_t state) {
        if (mark_[state] == generation_) return;
        mark_[state] = generation_;
        live_[liveCount_++] = state;
        const size_t item = state / kPhases;
        const Phase phase = static_cast<Phase>(state % kPhases);
        if (item == count_) return;
        if ((phase == kBefore && items_[item] == Item::kText) || phase == kDigits)
            Add(State(item + 1, kBefore));
    }

    // 1 with the literal in `next` when the only live states are a %s and the literal after it;
    // -1 when they are a %s and the end of the format; else 0.
    ZRK_FUZZ_ORACLE int WaitingInText(char* next) const {
        if (liveCount_ != 2) return 0;
        const size_t item = live_[0] / kPhases;
        if (live_[0] % kPhases != kBefore || item >= count_ || items_[item] != Item::kText) return 0;
        if (live_[1] != State(item + 1, kBefore)) return 0;
        if (item + 1 == count_) return -1;
        if (items_[item + 1] != Item::kLiteral) return 0;
        *next = literals_[item + 1];
        return 1;
    }

    ZRK_FUZZ_ORACLE bool Step(char c) {
        const uint16_t* current = live_;
        const size_t currentCount = liveCount_;
        live_ = live_ == lists_[0] ? lists_[1] : lists_[0];
        liveCount_ = 0;
        ++generation_;
        for (size_t n = 0; n < currentCount; ++n) {
            const size_t item = current[n] / kPhases;
            const Phase phase = static_cast<Phase>(current[n] % kPhases);
            if (item == count_) continue;
            if (phase != kBefore) {
                if (IsDigit(c)) Add(State(item, kDigits));
                continue;
            }
            switch (items_[item]) {
                case Item::kLiteral:
                    if (c == literals_[item]) Add(State(item + 1, kBefore));
                    break;
                case Item::kText:
                    Add(State(item, kBefore));
                    break;
                case Item::kSigned:
                    if (c == '-') Add(State(item, kSign));
                    [[fallthrough]];
                case Item::kUnsigned:
                    if (IsDigit(c)) Add(State(item, kDigits));
                    break;
            }
        }
        return liveCount_ != 0;
    }

    Item items_[kMostItems] = {};
    char literals_[kMostItems] = {};
    size_t count_ = 0;
    bool compiled_ = false;
    uint32_t generation_ = 1;
    uint32_t mark_[kStates] = {};
    uint16_t lists_[2][kStates] = {};
    uint16_t* live_ = lists_[0];  // the states live now; Step fills the other list
    size_t liveCount_ = 0;
};

// Whether a whole line can be `format` at all, by its fixed texts alone: the opening text starts
// it, the closing text (after the last conversion) ends it, and the texts between occur in
// order. Most lines run past a shared opening ("Error: The ") into a %s, so the opening alone
// rules out little. A cut line is only held to its opening.
ZRK_FUZZ_ORACLE inline bool FixedTextsFit(const char* line, size_t length, const char* format) {
    size_t f = 0;
    size_t at = 0;
    while (format[f] != '\0' && format[f] != '%' && at < length && line[at] == format[f]) ++f, ++at;
    if (format[f] != '\0' && format[f] != '%') return at == length && length >= kLoggedLineLimit;
    if (length >= kLoggedLineLimit) return true;
    if (format[f] == '\0') return at == length;  // no conversion: the opening is the whole text
    while (format[f] != '\0') {
        f += format[f + 1] != '\0' ? 2 : 1;  // a conversion
        size_t piece = f;
        while (format[f] != '\0' && format[f] != '%') ++f;
        const size_t pieceLength = f - piece;
        if (format[f] == '\0') {  // the closing text
            if (pieceLength > length - at) return false;
            for (size_t k = 0; k < pieceLength; ++k) {
                if (line[length - pieceLength + k] != format[piece + k]) return false;
            }
            return true;
        }
        bool found = false;
        for (; !found && at + pieceLength <= length; ++at) {
            size_t k = 0;
            while (k < pieceLength && line[at + k] == format[piece + k]) ++k;
            found = k == pieceLength;
        }
        if (!found) return false;
        at += pieceLength - 1;
    }
    return true;
}

// Whether every conversion of `format` is a %s.
ZRK_FUZZ_ORACLE inline bool OnlyTexts(const char* format) {
    for (size_t f = 0; format[f] != '\0'; ++f) {
        if (format[f] == '%' && format[f + 1] != '\0' && format[++f] != 's') return false;
    }
    return true;
}

ZRK_FUZZ_ORACLE inline bool IsRegistrationMessage(std::string_view text) {
    const char* line = text.data();
    const size_t length = text.size();
    for (const char* format : kRegistrationMessages) {
        if (!FixedTextsFit(line, length, format)) continue;
        // A %s takes any text, so for a whole line the fixed texts in their places are the match.
        if ((length < kLoggedLineLimit && OnlyTexts(format)) ||
            MessageMatcher::Matches(line, length, format)) {
            return true;
        }
    }
    return false;
}

}  // namespace zrk::fuzz
