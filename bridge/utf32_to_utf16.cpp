// UTF32ToUTF16: the library's own conversion for hosts that take no UTF-32 text.
//
// Text goes through in blocks held in vector registers, with the kernel chosen at compile time:
// NEON on ARM64 (the product's target, where it is always present), SSE2 on x86-64 (baseline, the
// stand-in build). Each block is sorted by one test:
//   - only basic-plane code points, the common case: the block is narrowed and stored at once;
//   - valid code points, some astral: every code point's word (the code point, or its surrogate
//     pair) is formed in the vectors and the words are closed up without a branch per code point,
//     on NEON by a byte shuffle chosen by the four-bit astral mask of each group of four, on SSE2
//     by a shift within each half of the register and two stores advanced by the halves' lengths;
//   - a surrogate or a value from 0x110000 on: code point by code point with every check.
// A mixed block that turns out all astral makes the following blocks try the astral path first:
// one test, then both units of every code point formed and stored at once, until a block holds
// anything else. Astral text comes in runs (scripts beyond the basic plane, emoji), and mixed text
// pays one compare for it. The remainder, and all text on other machines, goes code point by code
// point with every check.
//
// The mixed path stores whole groups and lets the next group overwrite what lies past the units
// formed so far, so it may write garbage after the zero unit, but never past the 2 * count + 1
// units the contract gives: a group of n code points starts at most 2 * (code points before it)
// units in and stores at most 2 * n units.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "bridge/host_string.h"

#if (defined(__aarch64__) && !defined(__ARM_BIG_ENDIAN)) || defined(_M_ARM64)
#include <arm_neon.h>
#define ZRK_UTF16_NEON 1
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ZRK_UTF16_SSE2 1
#endif

namespace zrk {
namespace {

// The definition every kernel is held against.
uint16_t* ConvertOne(uint32_t c, uint16_t* out) {
    if (c < 0x10000) {
        // A lone surrogate has no UTF-16 form of its own; it is dropped rather than passed on.
        if ((c & 0xF800) != 0xD800) *out++ = static_cast<uint16_t>(c);
    } else if (c < 0x110000) {
        const uint32_t v = c - 0x10000;
        *out++ = static_cast<uint16_t>(0xD800 + (v >> 10));
        *out++ = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
    } else {
        *out++ = 0xFFFD;
    }
    return out;
}

uint16_t* ConvertEach(const unsigned char* source, size_t count, uint16_t* out) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t c;
        std::memcpy(&c, source + i * sizeof c, sizeof c);
        out = ConvertOne(c, out);
    }
    return out;
}

// An astral code point's two units as one little-endian word, high surrogate first:
// 0xD800 + ((c - 0x10000) >> 10) is 0xD7C0 + (c >> 10), and the low unit (c & 0x3FF) + 0xDC00
// lands in the upper half without a carry from the lower one, which stays below 0xDC00.
constexpr uint32_t kPairBias = 0xDC00D7C0u;

#if ZRK_UTF16_NEON

constexpr size_t kBlock = 16;  // four registers of four code points

// For a group of four code points whose astral ones are marked in the four bits of the row's
// index (bit k for lane k), the bytes of their units, closed up, taken from two registers: the
// code points (bytes 0-15), of which a basic-plane lane gives its low two bytes, and their
// surrogate pairs (bytes 16-31), of which an astral lane gives all four. Bytes past the group's
// units are 0xFF, which the shuffle turns into zero.
struct GroupShuffle {
    uint8_t bytes[16];
};

struct GroupTables {
    GroupShuffle shuffle[16];
    uint8_t bytes[16];  // the group's units, in bytes: 8 + 2 per astral lane
};

constexpr GroupTables MakeGroupTables() {
    GroupTables tables{};
    for (unsigned mask = 0; mask < 16; ++mask) {
        unsigned at = 0;
        for (unsigned lane = 0; lane < 4; ++lane) {
            const bool astral = (mask >> lane & 1) != 0;
            const unsigned from = (astral ? 16 : 0) + 4 * lane;
            for (unsigned b = 0; b < (astral ? 4u : 2u); ++b)
                tables.shuffle[mask].bytes[at++] = static_cast<uint8_t>(from + b);
        }
        tables.bytes[mask] = static_cast<uint8_t>(at);
        while (at < 16) tables.shuffle[mask].bytes[at++] = 0xFF;
    }
    return tables;
}

constinit const GroupTables kGroups = MakeGroupTables();

// Byte k of the block's narrowed astral flags weighs 1 << (k % 4), so that summing each four
// bytes gives the group's row.
constinit const uint8_t kLaneWeights[16] = {1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8, 1, 2, 4, 8};

uint32x4_t LoadLanes(const unsigned char* at) {
    return vreinterpretq_u32_u8(vld1q_u8(at));
}

// Each lane's surrogate pair (meaningful for astral lanes only).
uint32x4_t SurrogatePairs(uint32x4_t c) {
    const uint32x4_t high = vsraq_n_u32(vdupq_n_u32(kPairBias), c, 10);
    return vsraq_n_u32(high, vshlq_n_u32(c, 22), 6);
}

// One group of four valid code points, `row` its astral mask: the units stored closed up.
uint16_t* StoreGroup(uint32x4_t c, unsigned row, uint16_t* out) {
    const uint8x16x2_t words = {{vreinterpretq_u8_u32(c), vreinterpretq_u8_u32(SurrogatePairs(c))}};
    const uint8x16_t units = vqtbl2q_u8(words, vld1q_u8(kGroups.shuffle[row].bytes));
    vst1q_u8(reinterpret_cast<uint8_t*>(out), units);
    return out + kGroups.bytes[row] / sizeof(uint16_t);
}

uint16_t* StorePairs(uint32x4_t c, uint16_t* out) {
    vst1q_u8(reinterpret_cast<uint8_t*>(out), vreinterpretq_u8_u32(SurrogatePairs(c)));
    return out + 8;
}

uint16_t* ConvertBlocks(const unsigned char* source, const unsigned char* end, uint16_t* out) {
    constexpr size_t kBytes = kBlock * sizeof(uint32_t);
    const uint8x16_t weights = vld1q_u8(kLaneWeights);
    while (source != end) {
        const uint32x4_t c0 = LoadLanes(source);
        const uint32x4_t c1 = LoadLanes(source + 16);
        const uint32x4_t c2 = LoadLanes(source + 32);
        const uint32x4_t c3 = LoadLanes(source + 48);
        // The lower and upper halves of the sixteen code points, in order.
        const uint16x8_t low0 = vuzp1q_u16(vreinterpretq_u16_u32(c0), vreinterpretq_u16_u32(c1));
        const uint16x8_t low1 = vuzp1q_u16(vreinterpretq_u16_u32(c2), vreinterpretq_u16_u32(c3));
        const uint16x8_t high0 = vuzp2q_u16(vreinterpretq_u16_u32(c0), vreinterpretq_u16_u32(c1));
        const uint16x8_t high1 = vuzp2q_u16(vreinterpretq_u16_u32(c2), vreinterpretq_u16_u32(c3));
        // Lower halves 0xD800 to 0xDFFF, moved to 0 to 0x7FF.
        const uint16x8_t surrogateLow0 = vcltq_u16(vaddq_u16(low0, vdupq_n_u16(0x2800)), vdupq_n_u16(0x800));
        const uint16x8_t surrogateLow1 = vcltq_u16(vaddq_u16(low1, vdupq_n_u16(0x2800)), vdupq_n_u16(0x800));
        if (vmaxvq_u16(vorrq_u16(vorrq_u16(high0, high1), vorrq_u16(surrogateLow0, surrogateLow1))) == 0) {
            vst1q_u16(out, low0);
            vst1q_u16(out + 8, low1);
            out += kBlock;
            source += kBytes;
            continue;
        }
        const uint16x8_t astral0 = vtstq_u16(high0, high0);
        const uint16x8_t astral1 = vtstq_u16(high1, high1);
        // A surrogate: surrogate lower half, zero upper half. Beyond Unicode: upper half above 0x10.
        const uint16x8_t invalid =
            vorrq_u16(vorrq_u16(vbicq_u16(surrogateLow0, astral0), vbicq_u16(surrogateLow1, astral1)),
                      vorrq_u16(vcgtq_u16(high0, vdupq_n_u16(0x10)), vcgtq_u16(high1, vdupq_n_u16(0x10))));
        if (vmaxvq_u16(invalid) != 0) {
            out = ConvertEach(source, kBlock, out);
            source += kBytes;
            continue;
        }
        // The four groups' astral masks, one byte each.
        const uint8x16_t flags =
            vandq_u8(vuzp1q_u8(vreinterpretq_u8_u16(astral0), vreinterpretq_u8_u16(astral1)), weights);
        const uint8x16_t pairSums = vpaddq_u8(flags, flags);
        const uint32_t rows = vgetq_lane_u32(vreinterpretq_u32_u8(vpaddq_u8(pairSums, pairSums)), 0);
        out = StoreGroup(c0, rows & 0xF, out);
        out = StoreGroup(c1, (rows >> 8) & 0xF, out);
        out = StoreGroup(c2, (rows >> 16) & 0xF, out);
        out = StoreGroup(c3, rows >> 24, out);
        source += kBytes;
        if (rows != 0x0F0F0F0Fu) continue;
        // Every code point was astral. Astral text tends to stay astral, so the next blocks try
        // the pair path first, until one holds anything else.
        for (; source != end; source += kBytes) {
            const uint32x4_t a0 = LoadLanes(source);
            const uint32x4_t a1 = LoadLanes(source + 16);
            const uint32x4_t a2 = LoadLanes(source + 32);
            const uint32x4_t a3 = LoadLanes(source + 48);
            // Astral: upper half 1 to 0x10, so upper half - 1 is at most 0xF.
            const uint16x8_t ones = vdupq_n_u16(1);
            const uint16x8_t plane0 =
                vsubq_u16(vuzp2q_u16(vreinterpretq_u16_u32(a0), vreinterpretq_u16_u32(a1)), ones);
            const uint16x8_t plane1 =
                vsubq_u16(vuzp2q_u16(vreinterpretq_u16_u32(a2), vreinterpretq_u16_u32(a3)), ones);
            if (vmaxvq_u16(vmaxq_u16(plane0, plane1)) > 0xF) break;
            out = StorePairs(a0, out);
            out = StorePairs(a1, out);
            out = StorePairs(a2, out);
            out = StorePairs(a3, out);
        }
    }
    return out;
}

#elif ZRK_UTF16_SSE2

constexpr size_t kBlock = 8;  // two registers of four code points

// Units of the first and of the second half of a group of four code points, by its astral mask.
constinit const uint8_t kLowHalfUnits[16] = {2, 3, 3, 4, 2, 3, 3, 4, 2, 3, 3, 4, 2, 3, 3, 4};
constinit const uint8_t kHighHalfUnits[16] = {2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4};

bool AllZero(__m128i v) {
    return _mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) == 0xFFFF;
}

__m128i SurrogatePairs(__m128i c) {
    const __m128i high = _mm_srli_epi32(c, 10);
    const __m128i low = _mm_srli_epi32(_mm_slli_epi32(c, 22), 6);
    return _mm_add_epi32(_mm_add_epi32(high, low), _mm_set1_epi32(static_cast<int>(kPairBias)));
}

// Lanes of all ones where the code point is a surrogate.
__m128i SurrogateLanes(__m128i c) {
    return _mm_cmpeq_epi32(_mm_and_si128(c, _mm_set1_epi32(static_cast<int>(0xFFFFF800u))),
                           _mm_set1_epi32(0xD800));
}

// Lanes of all ones where the code point lies beyond 0x10FFFF (its upper half above 0x10).
__m128i BeyondUnicodeLanes(__m128i c) {
    return _mm_cmpgt_epi32(_mm_srli_epi32(c, 16), _mm_set1_epi32(0x10));
}

// Lanes of all ones where the code point is not astral: astral means c - 0x10000 below 0x100000,
// and adding 0x80000000 as well turns that unsigned compare into the signed one SSE2 has.
__m128i NonAstralLanes(__m128i c) {
    const __m128i shifted = _mm_add_epi32(c, _mm_set1_epi32(static_cast<int>(0x80000000u - 0x10000u)));
    return _mm_cmpgt_epi32(shifted, _mm_set1_epi32(static_cast<int>(0x10FFFFu - 0x10000u + 0x80000000u)));
}

// One group of four valid code points. Each lane's word (the code point, or its surrogate pair)
// is formed; in each 64-bit half whose first code point is basic-plane, the second's units move
// down over the first's empty upper half; then each half is stored whole and the output advances
// by the units it holds.
uint16_t* StoreGroup(__m128i c, uint16_t* out) {
    const __m128i astral = _mm_cmpgt_epi32(c, _mm_set1_epi32(0xFFFF));
    const __m128i words = _mm_or_si128(_mm_and_si128(astral, SurrogatePairs(c)), _mm_andnot_si128(astral, c));
    const __m128i moved =
        _mm_and_si128(_mm_xor_si128(words, _mm_srli_epi64(words, 16)),
                      _mm_set_epi32(-1, static_cast<int>(0xFFFF0000u), -1, static_cast<int>(0xFFFF0000u)));
    const __m128i firstAstral = _mm_shuffle_epi32(astral, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128i closed = _mm_xor_si128(words, _mm_andnot_si128(firstAstral, moved));
    const int mask = _mm_movemask_ps(_mm_castsi128_ps(astral));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), closed);
    out += kLowHalfUnits[mask];
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_unpackhi_epi64(closed, closed));
    return out + kHighHalfUnits[mask];
}

uint16_t* ConvertBlocks(const unsigned char* source, const unsigned char* end, uint16_t* out) {
    constexpr size_t kBytes = kBlock * sizeof(uint32_t);
    for (; source != end; source += kBytes) {
        const __m128i c0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i c1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16));
        const __m128i surrogate = _mm_or_si128(SurrogateLanes(c0), SurrogateLanes(c1));
        if (AllZero(_mm_or_si128(_mm_srli_epi32(_mm_or_si128(c0, c1), 16), surrogate))) {
            // Every code point is below 0x10000: c - 0x8000 fits a signed 16-bit unit, so the
            // saturating pack narrows exactly, and the bias comes back off.
            const __m128i bias = _mm_set1_epi32(0x8000);
            const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(c0, bias), _mm_sub_epi32(c1, bias));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000))));
            out += kBlock;
            continue;
        }
        if (!AllZero(_mm_or_si128(surrogate, _mm_or_si128(BeyondUnicodeLanes(c0), BeyondUnicodeLanes(c1))))) {
            out = ConvertEach(source, kBlock, out);
            continue;
        }
        const uint16_t* const allAstralEnd = out + 2 * kBlock;
        out = StoreGroup(c0, out);
        out = StoreGroup(c1, out);
        if (out != allAstralEnd) continue;
        // Every code point was astral. Astral text tends to stay astral, so the next blocks try
        // the pair path first, until one holds anything else.
        for (; end - source > static_cast<std::ptrdiff_t>(kBytes); source += kBytes) {
            const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + kBytes));
            const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + kBytes + 16));
            if (!AllZero(_mm_or_si128(NonAstralLanes(a0), NonAstralLanes(a1)))) break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), SurrogatePairs(a0));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), SurrogatePairs(a1));
            out += 2 * kBlock;
        }
    }
    return out;
}

#endif

}  // namespace

size_t UTF32ToUTF16(const void* codePoints, size_t count, uint16_t* units) {
    const auto* source = static_cast<const unsigned char*>(codePoints);
    uint16_t* out = units;
#if ZRK_UTF16_NEON || ZRK_UTF16_SSE2
    const size_t blocks = count / kBlock;
    out = ConvertBlocks(source, source + blocks * kBlock * sizeof(uint32_t), out);
    source += blocks * kBlock * sizeof(uint32_t);
    count -= blocks * kBlock;
#endif
    out = ConvertEach(source, count, out);
    *out = 0;
    return static_cast<size_t>(out - units);
}

}  // namespace zrk
