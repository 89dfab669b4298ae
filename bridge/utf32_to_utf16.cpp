// UTF32ToUTF16: the library's own conversion for hosts that take no UTF-32 text.
//
// With GCC or Clang on a little-endian machine, text goes through in blocks of eight code points
// held in two vectors of four (the compilers' generic vector types: SSE2 on x86-64, NEON on ARM64),
// sorted by one test of the whole block:
//   - only basic-plane code points, the common case: the block is narrowed and stored at once;
//   - valid code points, some astral: code point by code point, without range checks, each astral
//     one stored as a single word holding both units;
//   - a surrogate or a value from 0x110000 on: code point by code point with every check.
// A block of the second kind that turns out all astral (sixteen units) makes the following blocks
// try the astral path first: one test, then both units of every code point formed in the vectors
// and stored at once, until a block holds anything but astral code points. Astral text comes in
// runs (scripts beyond the basic plane, emoji), and mixed text pays only a pointer compare for it.
// So invalid values cost valid text nothing beyond the block test. The remainder (fewer than
// eight), and all text where no vector types exist, goes code point by code point with every check.
#include <cstddef>
#include <cstring>

#include "bridge/host_string.h"

#if (defined(__GNUC__) || defined(__clang__)) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define ZRK_UTF16_VECTOR_BLOCKS 1
#endif

namespace zrk {
namespace {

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

#if ZRK_UTF16_VECTOR_BLOCKS

using Lanes = uint32_t __attribute__((vector_size(16)));
using SignedLanes = int32_t __attribute__((vector_size(16)));
using Units = uint16_t __attribute__((vector_size(16)));
constexpr size_t kBlock = 8;

// A code point known to be neither a surrogate nor beyond 0x10FFFF.
uint16_t* ConvertValid(uint32_t c, uint16_t* out) {
    if (c < 0x10000) [[likely]] {
        *out++ = static_cast<uint16_t>(c);
    } else {
        // Both units as one little-endian word: 0xD800 + ((c - 0x10000) >> 10), then 0xDC00 + (c & 0x3FF).
        const uint32_t pair = (c >> 10) + ((c & 0x3FF) << 16) + 0xDC00D7C0u;
        std::memcpy(out, &pair, sizeof pair);
        out += 2;
    }
    return out;
}

bool AnyLaneSet(Lanes v) {
    uint64_t halves[2];
    std::memcpy(halves, &v, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Lanes of all ones where the code point is a surrogate.
Lanes SurrogateLanes(Lanes c) {
    return reinterpret_cast<Lanes>((c & 0xFFFFF800u) == 0xD800u);
}

// Lanes that are not zero where the code point lies beyond 0x10FFFF: for a lane's upper half h,
// (h + 0xFFEF) >> 16 is 1 exactly when h is 0x11 or more.
Lanes BeyondUnicodeLanes(Lanes c) {
    return ((c >> 16) + 0xFFEFu) >> 16;
}

// Lanes that are not zero where the code point is not astral (basic plane, surrogate or beyond
// 0x10FFFF): astral means c - 0x10000 below 0x100000, and adding 0x80000000 as well turns that
// unsigned compare into the signed one SSE2 has.
Lanes NonAstralLanes(Lanes c) {
    constexpr auto kLastAstral = static_cast<int32_t>(0x10FFFFu - 0x10000u + 0x80000000u);
    return reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(c + (0x80000000u - 0x10000u)) > kLastAstral);
}

// Each astral code point's two units as one little-endian word, high surrogate first.
Lanes SurrogatePairs(Lanes c) {
    return ((c >> 10) + 0xD7C0u) | (((c & 0x3FFu) | 0xDC00u) << 16);
}

#endif

}  // namespace

size_t UTF32ToUTF16(const void* codePoints, size_t count, uint16_t* units) {
    const auto* source = static_cast<const unsigned char*>(codePoints);
    uint16_t* out = units;
#if ZRK_UTF16_VECTOR_BLOCKS
    constexpr size_t kBlockBytes = kBlock * sizeof(uint32_t);
    const unsigned char* const blocksEnd = source + (count / kBlock) * kBlockBytes;
    for (; source != blocksEnd; source += kBlockBytes) {
        Lanes low;
        Lanes high;
        std::memcpy(&low, source, sizeof low);
        std::memcpy(&high, source + sizeof low, sizeof high);
        const Lanes surrogate = SurrogateLanes(low) | SurrogateLanes(high);
        if (!AnyLaneSet(((low | high) >> 16) | surrogate)) {
            // Every upper half is zero: the block's units are the even (low) halves, in order.
            const Units narrowed = __builtin_shufflevector(
                reinterpret_cast<Units>(low), reinterpret_cast<Units>(high), 0, 2, 4, 6, 8, 10, 12, 14);
            std::memcpy(out, &narrowed, sizeof narrowed);
            out += kBlock;
        } else if (!AnyLaneSet(surrogate | BeyondUnicodeLanes(low) | BeyondUnicodeLanes(high))) {
            const uint16_t* const allAstralEnd = out + 2 * kBlock;
            for (size_t k = 0; k < kBlock; ++k) {
                uint32_t c;
                std::memcpy(&c, source + k * sizeof c, sizeof c);
                out = ConvertValid(c, out);
            }
            if (out == allAstralEnd) {
                // Every code point was astral. Astral text tends to stay astral, so the next blocks
                // try the pair path first, until one holds anything else.
                for (; blocksEnd - source > static_cast<std::ptrdiff_t>(kBlockBytes); source += kBlockBytes) {
                    std::memcpy(&low, source + kBlockBytes, sizeof low);
                    std::memcpy(&high, source + kBlockBytes + sizeof low, sizeof high);
                    if (AnyLaneSet(NonAstralLanes(low) | NonAstralLanes(high))) break;
                    const Lanes pairsLow = SurrogatePairs(low);
                    const Lanes pairsHigh = SurrogatePairs(high);
                    std::memcpy(out, &pairsLow, sizeof pairsLow);
                    std::memcpy(out + kBlock, &pairsHigh, sizeof pairsHigh);
                    out += 2 * kBlock;
                }
            }
        } else {
            for (size_t k = 0; k < kBlock; ++k) {
                uint32_t c;
                std::memcpy(&c, source + k * sizeof c, sizeof c);
                out = ConvertOne(c, out);
            }
        }
    }
    count %= kBlock;
#endif
    for (size_t i = 0; i < count; ++i) {
        uint32_t c;
        std::memcpy(&c, source + i * sizeof c, sizeof c);
        out = ConvertOne(c, out);
    }
    *out = 0;
    return static_cast<size_t>(out - units);
}

}  // namespace zrk
