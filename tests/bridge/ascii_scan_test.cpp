// The word-at-a-time ASCII scan against the obvious byte loop, over every length, start alignment
// and position of the first high byte that a word, a block, the tail and the short inline test
// can meet.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "bridge/ascii_scan.h"
#include "tests/support/guarded_bytes.h"

namespace {

size_t ByteByByte(const unsigned char* bytes, size_t length) {
    size_t i = 0;
    while (i < length && bytes[i] <= 0x7F) ++i;
    return i;
}

TEST(AsciiScan, FindsTheFirstHighByteWhereverItLies) {
    // Every length up to 100 (the inline test, one block and the tail), and lengths around two,
    // three and four blocks, where a clean block lies before the one that holds the high byte.
    std::vector<size_t> lengths(101);
    std::iota(lengths.begin(), lengths.end(), size_t{0});
    lengths.insert(lengths.end(), {127, 128, 129, 191, 192, 193, 256});
    std::vector<unsigned char> buffer(8 + lengths.back());
    for (size_t offset = 0; offset < 8; ++offset) {
        for (const size_t length : lengths) {
            unsigned char* text = buffer.data() + offset;
            // Position `length` stands for "none": the text is pure ASCII up to 0x7F.
            for (size_t high = 0; high <= length; ++high) {
                // With a second high byte last, a later high byte must not be the one reported;
                // without it, the one high byte must be seen wherever it lies, also where the
                // last word would not reach it.
                for (const bool alsoLast : {false, true}) {
                    for (size_t i = 0; i < length; ++i)
                        text[i] = static_cast<unsigned char>(0x01 + (i % 0x7F));
                    if (high < length) {
                        text[high] = 0x80;
                        if (alsoLast && high + 1 < length) text[length - 1] = 0xFF;
                    }
                    ASSERT_EQ(zrk::FindNonAsciiByte(text, length), ByteByByte(text, length))
                        << "offset " << offset << " length " << length << " high byte at " << high
                        << (alsoLast ? " and last" : "");
                    ASSERT_EQ(zrk::IsAsciiText(text, length), high == length)
                        << "offset " << offset << " length " << length << " high byte at " << high
                        << (alsoLast ? " and last" : "");
                }
            }
        }
    }
}

TEST(AsciiScan, BytesBeyondTheLengthAreNotExamined) {
    const unsigned char text[] = {'a', 'b', 'c', 0xE9, 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    EXPECT_EQ(zrk::FindNonAsciiByte(text, 3), 3u);
    EXPECT_TRUE(zrk::IsAsciiText(text, 3));
    EXPECT_FALSE(zrk::IsAsciiText(text, 4));
    EXPECT_TRUE(zrk::IsAsciiText(nullptr, 0));
}

// Readable memory ends right behind the text: a scan that reads a byte or a block past its end
// faults, also where the result would come out right.
TEST(AsciiScan, ReadsNothingPastTheEndOfTheText) {
    for (size_t length = 0; length <= 256; ++length) {
        SCOPED_TRACE(length);
        zrk::testing::GuardedBytes text(length);
        std::memset(text.bytes(), 'a', length);
        EXPECT_EQ(zrk::FindNonAsciiByte(text.bytes(), length), length);
        EXPECT_TRUE(zrk::IsAsciiText(text.bytes(), length));
        if (length == 0) continue;
        text.bytes()[length - 1] = 0x80;
        EXPECT_EQ(zrk::FindNonAsciiByte(text.bytes(), length), length - 1);
        EXPECT_FALSE(zrk::IsAsciiText(text.bytes(), length));
    }
}

// Each value alone among the others: in a word, and in a block whose other bytes are NUL, so that
// nothing OR-ed into its lane raises a byte that is exactly 0x80.
TEST(AsciiScan, EveryHighByteValueCountsAndNoLowOneDoes) {
    const struct {
        size_t length;
        size_t at;
        unsigned char filler;
    } cases[] = {{40, 33, 'x'}, {200, 100, '\0'}, {200, 100, 'x'}};
    for (const auto& c : cases) {
        for (int value = 0; value <= 0xFF; ++value) {
            std::vector<unsigned char> text(c.length, c.filler);
            text[c.at] = static_cast<unsigned char>(value);
            EXPECT_EQ(zrk::FindNonAsciiByte(text.data(), text.size()), value >= 0x80 ? c.at : c.length)
                << value << " at " << c.at << " of " << c.length << " among " << int{c.filler};
        }
    }
}

}  // namespace
