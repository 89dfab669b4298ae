// The library's UTF-32 to UTF-16 conversion, code point by code point.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bridge/host_string.h"

namespace {

struct ConversionCase {
    const char* name;
    std::vector<uint32_t> codePoints;
    std::vector<uint16_t> units;
};

const ConversionCase kConversions[] = {
    {"nothing", {}, {}},
    {"basic plane", {0x41, 0xE9, 0x20AC}, {0x41, 0xE9, 0x20AC}},
    {"astral code point as a pair", {0x1F600}, {0xD83D, 0xDE00}},
    {"first and last astral code points", {0x10000, 0x10FFFF}, {0xD800, 0xDC00, 0xDBFF, 0xDFFF}},
    {"beyond Unicode becomes the replacement unit", {0x110000, 0xFFFFFFFF}, {0xFFFD, 0xFFFD}},
    {"lone surrogates vanish", {0x61, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x62}, {0x61, 0x62}},
    {"non-characters pass unchanged", {0xFFFE, 0xFFFF, 0xD7FF, 0xE000}, {0xFFFE, 0xFFFF, 0xD7FF, 0xE000}},
    {"zero code point is written like any other", {0x0, 0x61}, {0x0, 0x61}},
};

TEST(Utf32ToUtf16, ConvertsEachCodePointAndEndsWithAZeroUnit) {
    for (const ConversionCase& c : kConversions) {
        // Filled with a marker, so that a missing end unit or a write past it shows.
        std::vector<uint16_t> out(2 * c.codePoints.size() + 2, 0xAAAA);
        const size_t written = zrk::UTF32ToUTF16(c.codePoints.data(), c.codePoints.size(), out.data());
        ASSERT_EQ(written, c.units.size()) << c.name;
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), c.units) << c.name;
        EXPECT_EQ(out[written], 0) << c.name;
        EXPECT_EQ(out[written + 1], 0xAAAA) << c.name;
    }
}

TEST(Utf32ToUtf16, ReadsCodePointsAtAnyAlignment) {
    const uint32_t codePoints[] = {0x1F600, 0x41};
    alignas(4) unsigned char bytes[1 + sizeof codePoints];
    std::memcpy(bytes + 1, codePoints, sizeof codePoints);
    uint16_t out[5];
    ASSERT_EQ(zrk::UTF32ToUTF16(bytes + 1, 2, out), 3u);
    EXPECT_EQ(out[0], 0xD83D);
    EXPECT_EQ(out[1], 0xDE00);
    EXPECT_EQ(out[2], 0x41);
}

TEST(Utf32ToUtf16, AllAstralTextFillsTheWholeCapacity) {
    const std::vector<uint32_t> codePoints(199, 0x1F600);
    std::vector<uint16_t> out(2 * codePoints.size() + 1, 0xAAAA);
    ASSERT_EQ(zrk::UTF32ToUTF16(codePoints.data(), codePoints.size(), out.data()), 398u);
    EXPECT_EQ(out[396], 0xD83D);
    EXPECT_EQ(out[397], 0xDE00);
    EXPECT_EQ(out[398], 0);
}

}  // namespace
