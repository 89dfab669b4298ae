// The library's UTF-32 to UTF-16 conversion, code point by code point.
#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "bridge/host_string.h"
#include "tests/support/guarded_bytes.h"

namespace {

// `times` copies of `values`, one after the other, for rows too long to write out.
template <typename T>
std::vector<T> Repeated(size_t times, std::vector<T> values) {
    std::vector<T> run;
    for (size_t k = 0; k < times; ++k) run.insert(run.end(), values.begin(), values.end());
    return run;
}

template <typename T>
std::vector<T> Joined(std::initializer_list<std::vector<T>> parts) {
    std::vector<T> joined;
    for (const std::vector<T>& part : parts) joined.insert(joined.end(), part.begin(), part.end());
    return joined;
}

struct ConversionCase {
    const char* label;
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
    // A whole group of four beyond Unicode, in a block that an all-astral block before it sends
    // the pair path's way first.
    {"four beyond Unicode in a row inside an astral run",
     Joined<uint32_t>({Repeated<uint32_t>(24, {0x10000}), Repeated<uint32_t>(4, {0x01000000}),
                       Repeated<uint32_t>(4, {0x10000})}),
     Joined<uint16_t>({Repeated<uint16_t>(24, {0xD800, 0xDC00}), Repeated<uint16_t>(4, {0xFFFD}),
                       Repeated<uint16_t>(4, {0xD800, 0xDC00})})},
};

TEST(Utf32ToUtf16, ConvertsEachCodePointAndEndsWithAZeroUnit) {
    for (const ConversionCase& c : kConversions) {
        SCOPED_TRACE(c.label);
        // Filled with a marker, so that a missing end unit or a write past it shows.
        std::vector<uint16_t> out(2 * c.codePoints.size() + 2, 0xAAAA);
        const size_t written = zrk::UTF32ToUTF16(c.codePoints.data(), c.codePoints.size(), out.data());
        ASSERT_EQ(written, c.units.size());
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), c.units);
        EXPECT_EQ(out[written], 0);
        EXPECT_EQ(out[written + 1], 0xAAAA);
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

// Long texts go through in blocks (eight code points on x86-64, sixteen in groups of four on ARM64),
// each block taking one of three ways by what it holds. Every interesting value is put at every
// position of a block, among plain basic-plane neighbours and among astral ones, at text lengths
// around both block sizes, and the result is held against the conversion stated code point by
// code point.
std::vector<uint16_t> ExpectedUnits(const std::vector<uint32_t>& codePoints) {
    std::vector<uint16_t> units;
    for (uint32_t c : codePoints) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        if (c < 0x10000) {
            units.push_back(static_cast<uint16_t>(c));
        } else if (c < 0x110000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(0xFFFD);
        }
    }
    return units;
}

TEST(Utf32ToUtf16, BlocksOfEveryMixConvertLikeSingleCodePoints) {
    const uint32_t kInteresting[] = {0x0,        0x7F,       0xD7FF,     0xD800,    0xDBFF,
                                     0xDC00,     0xDFFF,     0xE000,     0xFFFF,    0x10000,
                                     0x1F600,    0x10FFFF,   0x110000,   0x1FFFFF,  0xFFFF0,
                                     0x10000000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    // Plain basic-plane, the last basic-plane value, astral, and a mix whose groups of four hold
    // both kinds in every order.
    const uint32_t kBackgrounds[] = {0x61, 0xFFFE, 0x1F601, 0};
    for (size_t length : {7u, 8u, 9u, 15u, 16u, 17u, 31u, 32u, 33u}) {
        for (uint32_t background : kBackgrounds) {
            for (uint32_t value : kInteresting) {
                for (size_t at = 0; at < length; ++at) {
                    std::vector<uint32_t> codePoints(length, background);
                    if (background == 0) {
                        for (size_t k = 0; k < length; ++k) {
                            const size_t mask = (k / 4 * 5 + 3) % 16;
                            codePoints[k] = (mask >> (k % 4) & 1) != 0 ? 0x10437 : 0x4E2D;
                        }
                    }
                    codePoints[at] = value;
                    const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
                    // Exactly the room the contract asks for, then a marker that must stay.
                    std::vector<uint16_t> out(2 * length + 2, 0xAAAA);
                    const size_t written = zrk::UTF32ToUTF16(codePoints.data(), length, out.data());
                    const std::string where = "length " + std::to_string(length) + ", background " +
                                              std::to_string(background) + ", value " +
                                              std::to_string(value) + " at " + std::to_string(at);
                    ASSERT_EQ(written, expected.size()) << where;
                    EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), expected) << where;
                    EXPECT_EQ(out[written], 0) << where;
                    EXPECT_EQ(out[2 * length + 1], 0xAAAA) << where;
                }
            }
        }
    }
}

// A block that is all astral makes the following blocks try a path of their own, which must hand
// back to the block tests at the first block holding anything else and stop at the last whole
// block. Runs of astral code points of every length up to five blocks, starting at every offset
// within a block, are ended by each kind of value; the text goes on with more astral code points
// and a remainder.
TEST(Utf32ToUtf16, AstralRunsEndedByAnyValue) {
    // 0x01010000: its upper half less one, 0x100, is above 0xF only as a whole, in neither byte.
    const uint32_t kEnds[] = {0x61,     0xFFFF,   0xD800,     0xDFFF,    0x10000,
                              0x10FFFF, 0x110000, 0x01010000, 0xFFFFFFFF};
    for (size_t lead : {0u, 3u, 8u}) {
        for (size_t run = 0; run <= 40; ++run) {
            for (uint32_t end : kEnds) {
                std::vector<uint32_t> codePoints(lead, 0x20AC);
                for (size_t k = 0; k < run; ++k)
                    codePoints.push_back(0x10000 + static_cast<uint32_t>(k) * 0x7A31);
                codePoints.push_back(end);
                codePoints.insert(codePoints.end(), 13, 0x10FFFF);
                codePoints.push_back(0x41);
                const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
                std::vector<uint16_t> out(2 * codePoints.size() + 2, 0xAAAA);
                const size_t written = zrk::UTF32ToUTF16(codePoints.data(), codePoints.size(), out.data());
                const std::string where = "lead " + std::to_string(lead) + ", run " + std::to_string(run) +
                                          ", ended by " + std::to_string(end);
                ASSERT_EQ(written, expected.size()) << where;
                EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), expected) << where;
                EXPECT_EQ(out[written], 0) << where;
                EXPECT_EQ(out[2 * codePoints.size() + 1], 0xAAAA) << where;
            }
        }
    }
}

// Astral runs that end where the text ends, with readable memory ending right behind the text and
// right behind the 2 * count + 1 units: a run that loads one byte of a block past the end of the
// text, or one block too many, faults. The text is whole blocks of either kernel; a basic-plane
// block first makes the run start in the mixed path.
TEST(Utf32ToUtf16, AstralRunsToTheEndOfReadableMemory) {
    const struct {
        size_t basic;
        size_t astral;
    } cases[] = {{0, 16}, {0, 32}, {0, 64}, {16, 16}, {16, 48}, {15, 17}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.basic << " basic-plane, then " << c.astral << " astral");
        std::vector<uint32_t> codePoints(c.basic, 0x20AC);
        for (size_t k = 0; k < c.astral; ++k)
            codePoints.push_back(0x10000 + static_cast<uint32_t>(k) * 0x7A31);
        zrk::testing::GuardedBytes text(codePoints.size() * sizeof(uint32_t));
        std::memcpy(text.bytes(), codePoints.data(), codePoints.size() * sizeof(uint32_t));
        const size_t capacity = 2 * codePoints.size() + 1;
        zrk::testing::GuardedBytes units(capacity * sizeof(uint16_t));
        auto* out = reinterpret_cast<uint16_t*>(units.bytes());
        const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
        ASSERT_EQ(zrk::UTF32ToUTF16(text.bytes(), codePoints.size(), out), expected.size());
        EXPECT_EQ(std::vector<uint16_t>(out, out + expected.size()), expected);
        EXPECT_EQ(out[expected.size()], 0);
    }
}

// Mixed groups of four are closed up by their astral mask: every mask, with the group at every
// offset within a block, and the same with the last astral value and a basic-plane value whose
// upper unit would be taken for a surrogate if the halves were mixed up.
TEST(Utf32ToUtf16, EveryAstralMaskOfAGroupAtEveryOffset) {
    for (const auto& [bmp, astral] :
         {std::pair<uint32_t, uint32_t>{0x41, 0x1F600}, {0xFFFF, 0x10FFFF}, {0xE000, 0x1DC00}}) {
        for (size_t offset = 0; offset < 16; ++offset) {
            std::vector<uint32_t> codePoints(offset, 0x20AC);
            for (uint32_t mask = 0; mask < 16; ++mask) {
                for (uint32_t lane = 0; lane < 4; ++lane)
                    codePoints.push_back((mask >> lane & 1) != 0 ? astral : bmp);
            }
            codePoints.insert(codePoints.end(), 5, 0x10000);
            const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
            std::vector<uint16_t> out(2 * codePoints.size() + 2, 0xAAAA);
            const size_t written = zrk::UTF32ToUTF16(codePoints.data(), codePoints.size(), out.data());
            const std::string where =
                "astral " + std::to_string(astral) + ", offset " + std::to_string(offset);
            ASSERT_EQ(written, expected.size()) << where;
            EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), expected) << where;
            EXPECT_EQ(out[written], 0) << where;
            EXPECT_EQ(out[2 * codePoints.size() + 1], 0xAAAA) << where;
        }
    }
}

// Long random texts of every mix the kernels sort blocks by, each with a chosen share of astral code
// points and, in some, a sprinkling of surrogates and values beyond 0x10FFFF; the output buffer has
// exactly the contract's room and a marker after it.
TEST(Utf32ToUtf16, LongRandomTextsOfEveryMix) {
    struct Mix {
        uint32_t astralPercent;
        uint32_t invalidPerMille;
    };
    const Mix kMixes[] = {{0, 0}, {5, 0}, {50, 0}, {95, 0}, {100, 0}, {50, 2}, {100, 1}, {0, 1}, {30, 100}};
    uint64_t state = 0x243F6A8885A308D3u;
    auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    const uint32_t kInvalid[] = {0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000, 0xFFFFFFFF, 0x80000000};
    for (const Mix& mix : kMixes) {
        for (size_t length : {4099u, 20000u}) {
            std::vector<uint32_t> codePoints(length);
            for (uint32_t& c : codePoints) {
                const uint64_t r = next();
                if (r % 1000 < mix.invalidPerMille) {
                    c = kInvalid[(r >> 10) % std::size(kInvalid)];
                } else if ((r >> 20) % 100 < mix.astralPercent) {
                    c = 0x10000 + static_cast<uint32_t>((r >> 32) % 0x100000);
                } else {
                    c = static_cast<uint32_t>((r >> 32) % 0x10000);
                    if ((c & 0xF800) == 0xD800) c ^= 0x4000;
                }
            }
            const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
            std::vector<uint16_t> out(2 * length + 2, 0xAAAA);
            const size_t written = zrk::UTF32ToUTF16(codePoints.data(), length, out.data());
            const std::string where = std::to_string(mix.astralPercent) + " % astral, " +
                                      std::to_string(mix.invalidPerMille) + " per mille invalid, length " +
                                      std::to_string(length);
            ASSERT_EQ(written, expected.size()) << where;
            EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), expected) << where;
            EXPECT_EQ(out[written], 0) << where;
            EXPECT_EQ(out[2 * length + 1], 0xAAAA) << where;
        }
    }
}

TEST(Utf32ToUtf16, LongMixedTextAtAnyAlignment) {
    // A deterministic mix: mostly basic plane, astral runs, the odd surrogate and out-of-range value.
    std::vector<uint32_t> codePoints(1000);
    uint32_t state = 12345;
    for (uint32_t& c : codePoints) {
        state = state * 1103515245u + 12345u;
        const uint32_t pick = (state >> 16) % 100;
        c = pick < 70 ? (state >> 8) % 0x10000 : pick < 97 ? 0x10000 + (state >> 4) % 0x100000 : state;
    }
    const std::vector<uint16_t> expected = ExpectedUnits(codePoints);
    for (size_t offset : {0u, 1u, 2u, 3u}) {
        std::vector<unsigned char> bytes(offset + codePoints.size() * sizeof(uint32_t));
        std::memcpy(bytes.data() + offset, codePoints.data(), codePoints.size() * sizeof(uint32_t));
        std::vector<uint16_t> out(2 * codePoints.size() + 1);
        const size_t written = zrk::UTF32ToUTF16(bytes.data() + offset, codePoints.size(), out.data());
        ASSERT_EQ(written, expected.size()) << "offset " << offset;
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + written), expected) << "offset " << offset;
        EXPECT_EQ(out[written], 0) << "offset " << offset;
    }
}

}  // namespace
