// The stable texts the host writes of a plug-in's bytes and numbers, on both sides of each choice:
// which bytes are shown as themselves, when an encoding takes eight hex digits, which letters
// compare equal, and when a double gets its ".0".
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "simhost/text/text_format.h"

namespace {

// The cases come in neighbours so that a moved bound fails: 0x1F is escaped and the space at 0x20
// is not, "~" at 0x7E is not and 0x7F is. Bytes from 0x80 up are escaped one by one, and 0x0B has
// no short form here as tab, newline and return do.
TEST(SimhostTextFormatTest, BytesAreQuotedOnBothSidesOfThePrintableRange) {
    const struct {
        // A std::string rather than a C string, because the first case is a single NUL byte, at
        // which a C string would already end.
        std::string bytes;
        std::string quoted;
    } cases[] = {
        {std::string(1, '\0'), R"("\x00")"},
        {"\x1F", R"("\x1F")"},
        {" ", R"(" ")"},
        {"~", R"("~")"},
        {"\x7F", R"("\x7F")"},
        {"\x80", R"("\x80")"},
        {"\xFF", R"("\xFF")"},
        {"\t\n\r", R"("\t\n\r")"},
        {"\x0B", R"("\x0B")"},
        {"\"\\", R"("\"\\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(zrkhost::text::QuoteBytes(c.bytes), c.quoted);
    }
}

TEST(SimhostTextFormatTest, NumbersAreWrittenOnBothSidesOfEachChoice) {
    EXPECT_EQ(zrkhost::text::HexEncoding(zrk::Encoding{0}), "0x0000");
    EXPECT_EQ(zrkhost::text::HexEncoding(zrk::Encoding{0xFFFF}), "0xFFFF");
    // 0xFFFF is the last value written in four digits; one more and the width jumps to eight, not
    // five.
    EXPECT_EQ(zrkhost::text::HexEncoding(zrk::Encoding{0x10000}), "0x00010000");
    EXPECT_EQ(zrkhost::text::HexEncoding(std::optional<zrk::Encoding>{}), "no encoding");
    // The ".0" goes only to text that would otherwise read as a whole number: "1e+300" has an
    // exponent, and "inf" and "nan" stay bare.
    const struct {
        double value;
        std::string text;
    } doubles[] = {
        {0.0, "0.0"},
        {2023.03, "2023.03"},
        {2019.1, "2019.1"},
        {-3.0, "-3.0"},
        {1e300, "1e+300"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {std::numeric_limits<double>::quiet_NaN(), "nan"},
    };
    for (const auto& d : doubles) {
        SCOPED_TRACE(d.text);
        EXPECT_EQ(zrkhost::text::FormatDouble(d.value), d.text);
    }
}

TEST(SimhostTextFormatTest, OnlyAsciiLettersCompareIgnoringCase) {
    // "@" and "`" (0x40, 0x60), "[" and "{" (0x5B, 0x7B), and the last bytes 0x84 and 0xA4 differ
    // by 0x20 just as "A" and "a" do, so folding by that bit alone would wrongly match them.
    const struct {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"A", "a", true},
        {"Z", "z", true},
        {"@", "`", false},
        {"[", "{", false},
        {"a", "A", true},
        {"ab", "a", false},
        {"", "", true},
        {"\xC3\x84", "\xC3\xA4", false},
        {"Integer", "INTEGER", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(zrkhost::text::EqualsIgnoringCase(c.a, c.b), c.equal);
    }
}

}  // namespace
