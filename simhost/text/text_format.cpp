// Stable texts for call records, faults and listings.
#include "simhost/text/text_format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace zrkhost::text {

// Renders bytes, encodings, flags and numbers as text, and holds the case and UTF-8 helpers that
// go with them. Two functions escape text: QuoteBytes works byte by byte and leaves only printable
// ASCII as is, while Printable keeps well-formed UTF-8 characters and asks IsUtf8 about them one
// at a time. The functions share no state, so they can be called in any order.
std::string QuoteBytes(std::string_view bytes) {
    std::string out = "\"";
    for (unsigned char c : bytes) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    char hex[8];
                    // Always two digits, so a following character that happens to be a hex digit
                    // is not taken into the escape. The unsigned loop variable keeps 0xE9 from
                    // printing as FFFFFFE9.
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                }
        }
    }
    out += '"';
    return out;
}

std::string HexEncoding(zrk::Encoding encoding) {
    char text[16];
    // Four digits for the small values, eight for the wide ones, as the host's tables write them.
    std::snprintf(text, sizeof text, encoding > 0xFFFF ? "0x%08X" : "0x%04X",
                  static_cast<unsigned>(encoding));
    return text;
}

// Dereferencing picks the overload for a plain encoding, so this does not call itself.
std::string HexEncoding(std::optional<zrk::Encoding> encoding) {
    return encoding ? HexEncoding(*encoding) : "no encoding";
}

std::string HexFlags(uint32_t flags) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(flags));
    return text;
}

std::string FormatDouble(double value) {
    char text[64];
    // Without a format or precision, to_chars writes the fewest digits that read back as the same
    // double.
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    std::string out(text, ec == std::errc() ? end : text);
    // A whole number such as 2 comes out as "2" and gets ".0"; a text with an exponent, and nan or
    // inf, stays as it is.
    if (out.find_first_of(".eEn") == std::string::npos) out += ".0";  // n: nan, inf
    return out;
}

std::string FormatCurrency(int64_t tenThousandths) {
    // Through the magnitude as unsigned, so that the most negative value has one too.
    uint64_t magnitude = tenThousandths < 0 ? 0 - static_cast<uint64_t>(tenThousandths)
                                            : static_cast<uint64_t>(tenThousandths);
    // The remainder loses its leading zeros in to_string and is padded back to four digits: -1 has
    // magnitude 1, hence "-", "0", "." and "000" before "1", which makes "-0.0001".
    std::string fraction = std::to_string(magnitude % 10000);
    return (tenThousandths < 0 ? "-" : "") + std::to_string(magnitude / 10000) + "." +
           std::string(4 - fraction.size(), '0') + fraction;
}

std::optional<int64_t> CurrencyOfUnits(double units) {
    // Scaled before rounding, so 1.25 becomes 12500; halves round away from zero.
    double scaled = std::round(units * 10000.0);
    // Short of 2^63, where the double nearest the limit would already overflow the conversion.
    if (!(scaled >= -9.2e18 && scaled <= 9.2e18)) return std::nullopt;
    return static_cast<int64_t>(scaled);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale; bytes of 0x80 and above must match exactly.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is required: tolower is undefined for negative values other than
    // EOF.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = [&](size_t at) { return static_cast<uint8_t>(text[at]); };
        uint8_t lead = byte(i);
        // C0 and C1 could only begin overlong forms, and F5 and above would pass U+10FFFF, so they
        // get length 0 like stray continuation bytes.
        size_t length = lead < 0x80                    ? 1
                        : lead >= 0xC2 && lead <= 0xDF ? 2
                        : lead >= 0xE0 && lead <= 0xEF ? 3
                        : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                       : 0;
        if (length == 0 || i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            if ((byte(i + k) & 0xC0) != 0x80) return false;
        }
        // For four leads the second byte has a narrower range than 80 to BF: ED A0 80 would be the
        // surrogate U+D800, and E0 80 80 an overlong zero.
        uint8_t second = length > 1 ? byte(i + 1) : 0;
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;  // overlong, a surrogate, past U+10FFFF
        i += length;
    }
    return true;
}

std::string Printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    auto escape = [&](uint8_t byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xF];
    };
    size_t i = 0;
    while (i < text.size()) {
        uint8_t lead = static_cast<uint8_t>(text[i]);
        if (lead < 0x20 || lead == 0x7F) {
            escape(lead);
            ++i;
            continue;
        }
        if (lead < 0x80) {
            out += text[i++];
            continue;
        }
        // A rough length only: a stray continuation byte also gets 2 here, and IsUtf8 below turns
        // it down.
        size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        std::string_view character = text.substr(i, length);
        // C1 controls (U+0080 to U+009F: CSI among them) and the line and paragraph separators.
        bool control = character.size() == 2 && lead == 0xC2 && static_cast<uint8_t>(character[1]) < 0xA0;
        bool separator = character == "\xE2\x80\xA8" || character == "\xE2\x80\xA9";
        // Escapes one byte and moves on by one. The continuation bytes left over then fail as
        // leads and are escaped in turn, so U+009B, stored as C2 9B, comes out as \xC2\x9B. The
        // size test catches a character cut off by the end of the text, where substr returns fewer
        // bytes.
        if (character.size() != length || !IsUtf8(character) || control || separator) {
            escape(lead);
            ++i;
            continue;
        }
        out += character;
        i += length;
    }
    return out;
}

}  // namespace zrkhost::text
