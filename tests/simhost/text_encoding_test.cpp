// The host's text conversion on both sides of every decision its decoders make about a plug-in's
// bytes: the smallest value of each UTF-8 length, the end of Unicode, the surrogates, sequences cut
// short, UTF-16 pairs and the units that end a text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/text/text_encoding.h"

namespace {

using zrkhost::text::ConvertText;
using zrkhost::text::kEncodingASCII;
using zrkhost::text::kEncodingUTF16;
using zrkhost::text::kEncodingUTF32;
using zrkhost::text::kEncodingUTF8;

// Here a byte and its code point have the same value: byte 0x80 reads as U+0080 and U+00FF is
// written as 0xFF. U+0100 has no byte and comes out as "?".
constexpr zrk::Encoding kLatin1 = 0x0201;
// U+FFFD, the replacement character, which the decoders put in place of what they refuse. Writing
// to ASCII or Latin-1 uses "?" instead, since neither can hold this one.
constexpr char32_t kBad = 0xFFFD;

// The code points of a text in machine-order UTF-32, as ConvertText writes it.
std::u32string Points(const std::string& utf32) {
    // Eight bytes give two points. The division drops a partial unit at the end, so a result whose
    // length is not a multiple of 4 is compared without its last bytes.
    std::u32string points(utf32.size() / 4, U'\0');
    // Copied rather than read through a cast pointer, because the bytes of a std::string need not
    // be aligned for char32_t.
    std::memcpy(points.data(), utf32.data(), points.size() * 4);
    return points;
}

// Lays the units out in the machine's byte order, the order in which the conversion reads them.
// Callers that pass a braced list name the unit type, which cannot be deduced from it. The result
// holds zero bytes, which are kept because the string is built by size and not from a C string.
template <typename Unit>
std::string Units(const std::vector<Unit>& units) {
    std::string bytes(units.size() * sizeof(Unit), '\0');
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// Builds the expected UTF-16 without going through ConvertText, so a mistake there cannot hide in
// both sides of a comparison. The last point shows the pair: 0x10FFFF - 0x10000 = 0xFFFFF, whose
// upper ten bits give 0xDBFF and lower ten 0xDFFF.
std::string Utf16(const std::u32string& points) {
    std::vector<char16_t> units;
    for (char32_t c : points) {
        // 0x10000 is the first value that no longer fits one unit. U+FFFD lies below it, so a
        // refused sequence is a single unit in the expected text.
        if (c < 0x10000) {
            units.push_back(static_cast<char16_t>(c));
        } else {
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        }
    }
    return Units(units);
}

// Neighbouring values stand on both sides of each limit, so a bound that is off by one fails a
// case. E0 9F BF carries 0x7FF, one below the smallest three-byte value, and is refused; E0 A0 80
// carries 0x800 and is accepted. At the upper end F4 8F BF BF is 0x10FFFF, while F4 90 80 80 would
// be 0x110000.
TEST(SimhostTextEncodingTest, Utf8IsDecodedOnBothSidesOfEachBoundary) {
    const struct {
        const char* label;
        // Where the next character is itself a hex digit, the literal is split: "\xC2A" would be
        // read as one escape, not as the byte C2 and the letter A.
        std::string bytes;
        // After a refusal decoding goes on at the very next byte, not behind the broken sequence.
        // In E0 A0 C2 80 the lead E0 lacks its second continuation byte and A0 cannot start a
        // sequence, which makes two U+FFFD; C2 80 is then read as 0x80.
        std::u32string points;  // each byte of a refused sequence is one U+FFFD
    } cases[] = {
        {"the last one-byte value", "\x7F", {0x7F}},
        {"a continuation byte alone", "\x80", {kBad}},
        {"0x7F in two bytes (overlong)", "\xC1\xBF", {kBad, kBad}},
        {"the smallest two-byte value", "\xC2\x80", {0x80}},
        {"the largest two-byte value", "\xDF\xBF", {0x7FF}},
        {"0x7FF in three bytes (overlong)", "\xE0\x9F\xBF", {kBad, kBad, kBad}},
        {"the smallest three-byte value", "\xE0\xA0\x80", {0x800}},
        {"0x0FFF, below the smallest a wrong bound would allow", "\xE0\xBF\xBF", {0xFFF}},
        {"the last value before the surrogates", "\xED\x9F\xBF", {0xD7FF}},
        {"the first surrogate", "\xED\xA0\x80", {kBad, kBad, kBad}},
        {"the last surrogate", "\xED\xBF\xBF", {kBad, kBad, kBad}},
        {"the first value after the surrogates", "\xEE\x80\x80", {0xE000}},
        {"the largest three-byte value", "\xEF\xBF\xBF", {0xFFFF}},
        {"0xFFFF in four bytes (overlong)", "\xF0\x8F\xBF\xBF", {kBad, kBad, kBad, kBad}},
        {"the smallest four-byte value", "\xF0\x90\x80\x80", {0x10000}},
        {"the end of Unicode", "\xF4\x8F\xBF\xBF", {0x10FFFF}},
        {"one past the end of Unicode", "\xF4\x90\x80\x80", {kBad, kBad, kBad, kBad}},
        {"the largest four-byte lead", "\xF7\xBF\xBF\xBF", {kBad, kBad, kBad, kBad}},
        {"a five-byte lead", "\xF8\x88\x80\x80\x80", {kBad, kBad, kBad, kBad, kBad}},
        {"a two-byte sequence ending the text", "a\xC2\x80", {U'a', 0x80}},
        {"a two-byte sequence cut short", "a\xC2", {U'a', kBad}},
        {"a three-byte sequence cut short", "\xE0\xA0", {kBad, kBad}},
        {"a four-byte sequence cut short", "\xF0\x90\x80", {kBad, kBad, kBad}},
        {"a four-byte sequence ending the text", "\xF0\x90\x80\x80", {0x10000}},
        {"a sequence broken by a plain byte",
         "\xC2"
         "A",
         {kBad, U'A'}},
        {"a sequence broken by a lead byte", "\xE0\xA0\xC2\x80", {kBad, kBad, 0x80}},
        {"a sequence broken at its last byte",
         "\xF0\x90\x80"
         "A",
         {kBad, kBad, kBad, U'A'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // UTF-32 output holds one unit per code point, so both the number of replacements and
        // their places can be compared directly.
        EXPECT_EQ(Points(ConvertText(c.bytes, kEncodingUTF8, kEncodingUTF32)), c.points);
    }
}

// The two encodings treat a surrogate differently: a lone one in UTF-16 becomes U+FFFD, while in
// UTF-32 it leaves nothing behind. Bytes too few for a whole unit at the end are dropped in both,
// without a replacement.
TEST(SimhostTextEncodingTest, Utf16AndUtf32AreDecodedOnBothSidesOfEachBoundary) {
    const struct {
        const char* label;
        std::string bytes;
        zrk::Encoding from;
        // In the case of two high surrogates only the first is refused, and the second still pairs
        // with the low one: D800 gives U+FFFD, then DBFF DC00 gives 0xFFC00 + 0x10000 = 0x10FC00.
        // A decoder that skipped both units would lose that character.
        std::u32string points;
    } cases[] = {
        {"UTF-16: the last unit before the surrogates", Units<char16_t>({0xD7FF}), kEncodingUTF16, {0xD7FF}},
        {"UTF-16: the first pair", Units<char16_t>({0xD800, 0xDC00}), kEncodingUTF16, {0x10000}},
        {"UTF-16: the last pair", Units<char16_t>({0xDBFF, 0xDFFF}), kEncodingUTF16, {0x10FFFF}},
        {"UTF-16: a high surrogate ending the text",
         Units<char16_t>({0x41, 0xD800}),
         kEncodingUTF16,
         {U'A', kBad}},
        {"UTF-16: a high surrogate before a plain unit",
         Units<char16_t>({0xDBFF, 0xE000}),
         kEncodingUTF16,
         {kBad, 0xE000}},
        {"UTF-16: a high surrogate before a high one",
         Units<char16_t>({0xD800, 0xDBFF, 0xDC00}),
         kEncodingUTF16,
         {kBad, 0x10FC00}},
        {"UTF-16: a low surrogate alone", Units<char16_t>({0xDC00}), kEncodingUTF16, {kBad}},
        {"UTF-16: the last low surrogate alone",
         Units<char16_t>({0xDFFF, 0x41}),
         kEncodingUTF16,
         {kBad, U'A'}},
        {"UTF-16: the first unit after the surrogates", Units<char16_t>({0xE000}), kEncodingUTF16, {0xE000}},
        {"UTF-16: a trailing half unit", Units<char16_t>({0x41}) + "B", kEncodingUTF16, {U'A'}},
        {"UTF-16: a pair cut in its low unit",
         Units<char16_t>({0xD800}) + std::string(1, '\0'),
         kEncodingUTF16,
         {kBad}},
        {"UTF-32: the end of Unicode", Units<char32_t>({0x10FFFF}), kEncodingUTF32, {0x10FFFF}},
        {"UTF-32: one past the end of Unicode", Units<char32_t>({0x110000}), kEncodingUTF32, {kBad}},
        {"UTF-32: the last value before the surrogates", Units<char32_t>({0xD7FF}), kEncodingUTF32, {0xD7FF}},
        {"UTF-32: the surrogates vanish", Units<char32_t>({0xD800, 0x41, 0xDFFF}), kEncodingUTF32, {U'A'}},
        {"UTF-32: the first value after the surrogates", Units<char32_t>({0xE000}), kEncodingUTF32, {0xE000}},
        {"UTF-32: a trailing partial unit", Units<char32_t>({0x41}) + "BCD", kEncodingUTF32, {U'A'}},
        {"ASCII: the last ASCII byte", "\x7F", kEncodingASCII, {0x7F}},
        {"ASCII: the first byte beyond it", "\x80", kEncodingASCII, {kBad}},
        {"Latin-1: every byte is its code point", "\x80\xFF", kLatin1, {0x80, 0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // A conversion to the encoding a text already has copies it: UTF-32 is read through UTF-16.
        if (c.from == kEncodingUTF32) {
            // Sees reading and writing together, so the expected points are put through Utf16 as
            // well: U+10FFFF is expected as DBFF DFFF, and a refused unit as the single unit FFFD.
            EXPECT_EQ(ConvertText(c.bytes, c.from, kEncodingUTF16), Utf16(c.points));
        } else {
            EXPECT_EQ(Points(ConvertText(c.bytes, c.from, kEncodingUTF32)), c.points);
        }
    }
}

// The text ends where its length says, though the memory after it may continue a sequence.
TEST(SimhostTextEncodingTest, NothingPastTheEndOfATextIsRead) {
    // The expected points are those of the text cut short. Reading too far would show in the
    // result: a\xC2 followed by \x80 would give 0x80 instead of U+FFFD.
    const struct {
        const char* label;
        std::string text;
        // Chosen to complete what the text leaves open: the missing continuation byte, the low
        // surrogate, or the last byte of a unit. After 0x41 and "B", the "C" would make a second
        // UTF-16 unit, where only U'A' is expected.
        std::string after;  // in the same buffer, outside the text
        zrk::Encoding from;
        std::u32string points;
    } cases[] = {
        {"UTF-8: two bytes, the second outside", "a\xC2", "\x80", kEncodingUTF8, {U'a', kBad}},
        {"UTF-8: three bytes, the last outside", "\xE0\xA0", "\x80", kEncodingUTF8, {kBad, kBad}},
        {"UTF-8: four bytes, the last outside", "\xF0\x90\x80", "\x80", kEncodingUTF8, {kBad, kBad, kBad}},
        {"UTF-16: a pair, its low unit outside",
         Units<char16_t>({0xD800}),
         Units<char16_t>({0xDC00}),
         kEncodingUTF16,
         {kBad}},
        {"UTF-16: a unit, its second byte outside",
         Units<char16_t>({0x41}) + "B",
         "C",
         kEncodingUTF16,
         {U'A'}},
        {"UTF-32: a unit, its last byte outside",
         Units<char32_t>({0x41}) + "BCD",
         "E",
         kEncodingUTF32,
         {U'A'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Text and continuation are joined so that the byte right behind the text is known. In a
        // string of its own the text would be followed by the terminating zero, which continues no
        // UTF-8 sequence.
        const std::string buffer = c.text + c.after;
        // A view carries its length and has no terminator at its end, so the size is the only
        // thing that marks where the text stops. It points into `buffer`, which must outlive it.
        const std::string_view text(buffer.data(), c.text.size());
        if (c.from == kEncodingUTF32) {
            EXPECT_EQ(ConvertText(text, c.from, kEncodingUTF16), Utf16(c.points));
        } else {
            EXPECT_EQ(Points(ConvertText(text, c.from, kEncodingUTF32)), c.points);
        }
    }
}

// The opposite direction: well-formed points go in and the exact bytes are compared. The values
// lie where the output changes length, such as 0x7FF as DF BF and 0x800 as E0 A0 80, or where a
// value no longer fits the encoding.
TEST(SimhostTextEncodingTest, EachEncodingIsWrittenOnBothSidesOfEachBoundary) {
    const struct {
        const char* label;
        std::u32string points;
        // Never UTF-32, the encoding the input is in: the conversion would then only copy the
        // bytes and test no writer.
        zrk::Encoding to;
        std::string bytes;
    } cases[] = {
        {"UTF-8: the last one-byte value", {0x7F}, kEncodingUTF8, "\x7F"},
        {"UTF-8: the first two-byte value", {0x80}, kEncodingUTF8, "\xC2\x80"},
        {"UTF-8: the last two-byte value", {0x7FF}, kEncodingUTF8, "\xDF\xBF"},
        {"UTF-8: the first three-byte value", {0x800}, kEncodingUTF8, "\xE0\xA0\x80"},
        {"UTF-8: the last three-byte value", {0xFFFF}, kEncodingUTF8, "\xEF\xBF\xBF"},
        {"UTF-8: the first four-byte value", {0x10000}, kEncodingUTF8, "\xF0\x90\x80\x80"},
        {"UTF-8: the end of Unicode", {0x10FFFF}, kEncodingUTF8, "\xF4\x8F\xBF\xBF"},
        {"UTF-16: the last single unit", {0xFFFF}, kEncodingUTF16, Units<char16_t>({0xFFFF})},
        {"UTF-16: the first pair", {0x10000}, kEncodingUTF16, Units<char16_t>({0xD800, 0xDC00})},
        {"UTF-16: the last pair", {0x10FFFF}, kEncodingUTF16, Units<char16_t>({0xDBFF, 0xDFFF})},
        {"ASCII: the last ASCII value", {0x7F}, kEncodingASCII, "\x7F"},
        {"ASCII: the first value beyond it", {0x80}, kEncodingASCII, "?"},
        {"Latin-1: the last Latin-1 value", {0xFF}, kLatin1, "\xFF"},
        {"Latin-1: the first value beyond it", {0x100}, kLatin1, "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The reverse of Points: four bytes for each point, in machine order, as the conversion
        // expects its UTF-32 input.
        std::string utf32(c.points.size() * 4, '\0');
        std::memcpy(utf32.data(), c.points.data(), utf32.size());
        EXPECT_EQ(ConvertText(utf32, kEncodingUTF32, c.to), c.bytes);
    }
}

}  // namespace
