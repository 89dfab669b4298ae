// REALConvertString's conversions, through code points.
#include "simhost/text/text_encoding.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace zrkhost::text {
namespace {

// Converts text in two steps: Decode turns the source bytes into code points, and Encode writes
// those points in the target encoding, so no pair of encodings needs a conversion of its own.
// ConvertText is the way in and skips both steps when there is nothing to convert or an encoding
// is not supported. No step reports an error: undecodable input becomes U+FFFD or is dropped, and
// a point that ASCII or Latin-1 cannot hold becomes a question mark.
constexpr zrk::Encoding kLatin1 = 0x0201;
constexpr char32_t kReplacement = 0xFFFD;

// Decode and Encode handle whatever they do not test for as a single-byte encoding, so an encoding
// added here needs its own branches there too.
bool Supported(zrk::Encoding e) {
    return e == kEncodingUTF8 || e == kEncodingUTF16 || e == kEncodingUTF32 || e == kEncodingASCII ||
           e == kLatin1;
}

// Copied with memcpy because the text may start at any address, aligned or not. The caller makes
// sure that a whole unit lies at `at`.
template <typename Unit>
Unit LoadUnit(const char* at) {
    Unit unit;
    std::memcpy(&unit, at, sizeof unit);
    return unit;
}

std::vector<char32_t> DecodeUTF8(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int length = lead < 0x80           ? 1
                     : (lead >> 5) == 0x6  ? 2
                     : (lead >> 4) == 0xE  ? 3
                     : (lead >> 3) == 0x1E ? 4
                                           : 0;
        // Only the lead byte is consumed on a failure, so decoding picks up again at the very next
        // byte.
        if (length == 0 || i + length > text.size()) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // The mask keeps the payload bits of the lead: for C3 A9 it is 0x1F, which leaves 3, and
        // the loop then makes (3 << 6) | 0x29 = 0xE9.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        bool valid = true;
        for (int k = 1; k < length; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (next & 0x3F);
        }
        // Indexed by length, the smallest value that needs that many bytes. C0 80 decodes to 0,
        // below 0x80, and is refused as overlong.
        static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (!valid || c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        out.push_back(c);
        i += length;
    }
    return out;
}

std::vector<char32_t> DecodeUTF16(std::string_view text) {
    std::vector<char32_t> out;
    size_t units = text.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        char16_t u = LoadUnit<char16_t>(text.data() + 2 * i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            char16_t low = LoadUnit<char16_t>(text.data() + 2 * (i + 1));
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A surrogate without its partner is replaced alone; the unit after it is still read in
        // its own right.
        out.push_back((u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    return out;
}

std::vector<char32_t> DecodeUTF32(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        char32_t c = LoadUnit<char32_t>(text.data() + i);
        // As the library's own conversion for older hosts: surrogates vanish, the rest beyond
        // Unicode is replaced, so a text reads the same on every host version.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        out.push_back(c > 0x10FFFF ? kReplacement : c);
    }
    return out;
}

std::vector<char32_t> Decode(std::string_view text, zrk::Encoding from) {
    if (from == kEncodingUTF8) return DecodeUTF8(text);
    if (from == kEncodingUTF16) return DecodeUTF16(text);
    if (from == kEncodingUTF32) return DecodeUTF32(text);
    std::vector<char32_t> out;
    // A Latin-1 byte is its own code point. Reading it as unsigned keeps 0xE9 from turning
    // negative and widening to a huge value.
    for (unsigned char c : text) out.push_back(from == kEncodingASCII && c >= 0x80 ? kReplacement : c);
    return out;
}

void AppendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

template <typename Unit>
void AppendUnit(std::string& out, Unit unit) {
    char bytes[sizeof unit];
    std::memcpy(bytes, &unit, sizeof unit);
    out.append(bytes, sizeof unit);
}

std::string Encode(const std::vector<char32_t>& points, zrk::Encoding to) {
    std::string out;
    for (char32_t c : points) {
        if (to == kEncodingUTF8) {
            AppendUTF8(out, c);
        } else if (to == kEncodingUTF16) {
            // The reverse of DecodeUTF16: 0x1F600 less 0x10000 is 0xF600, whose upper ten bits
            // give D83D and lower ten DE00.
            if (c >= 0x10000) {
                AppendUnit(out, static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
                AppendUnit(out, static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                AppendUnit(out, static_cast<char16_t>(c));
            }
        } else if (to == kEncodingUTF32) {
            AppendUnit(out, c);
        } else {
            char32_t limit = to == kEncodingASCII ? 0x80 : 0x100;
            out += static_cast<char>(c < limit ? c : '?');
        }
    }
    return out;
}

}  // namespace

std::string ConvertText(std::string_view text, std::optional<zrk::Encoding> from, zrk::Encoding to) {
    // Equal encodings return the bytes unchecked, so malformed text is replaced only when a real
    // conversion takes place.
    if (!from || *from == to || !Supported(*from) || !Supported(to)) return std::string(text);
    return Encode(Decode(text, *from), to);
}

}  // namespace zrkhost::text
