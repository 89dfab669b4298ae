// The 7-bit scan, many bytes at a time.
//
// Long texts go in 64-byte blocks: four 16-byte vectors (NEON on ARM64, where the largest byte of the
// block is one instruction; SSE2 on x86-64, where the high bits are gathered by one instruction),
// elsewhere eight machine words, OR-ed together so that an ASCII block costs one test.
// Words are loaded with memcpy, which compiles to one unaligned load on the target and keeps the
// loads well defined for any start address. The block that holds the first high byte, and what
// is left after the blocks, go word by word, the last word being the text's last eight bytes,
// which may overlap bytes already found clean: no text of eight bytes or more is read byte by
// byte. Within a word the byte is found from the lowest set high bit.
#include "bridge/ascii_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if (defined(__aarch64__) && !defined(__ARM_BIG_ENDIAN)) || defined(_M_ARM64)
#include <arm_neon.h>
#elif defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace zrk {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;
constexpr size_t kBlock = 64;

uint64_t LoadWord(const unsigned char* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// The index, within the word loaded from memory, of its first byte with the high bit set.
size_t FirstHighByte(uint64_t highBits) {
    if constexpr (std::endian::native == std::endian::little) {
        return static_cast<size_t>(std::countr_zero(highBits)) / 8;
    } else {
        return static_cast<size_t>(std::countl_zero(highBits)) / 8;
    }
}

#if (defined(__aarch64__) && !defined(__ARM_BIG_ENDIAN)) || defined(_M_ARM64)
bool BlockHasHighByte(const unsigned char* block) {
    const uint8x16_t any = vorrq_u8(vorrq_u8(vld1q_u8(block), vld1q_u8(block + 16)),
                                    vorrq_u8(vld1q_u8(block + 32), vld1q_u8(block + 48)));
    return vmaxvq_u8(any) > 0x7F;
}
#elif defined(__SSE2__) || defined(_M_X64)
__m128i LoadBytes(const unsigned char* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

bool BlockHasHighByte(const unsigned char* block) {
    const __m128i any = _mm_or_si128(_mm_or_si128(LoadBytes(block), LoadBytes(block + 16)),
                                     _mm_or_si128(LoadBytes(block + 32), LoadBytes(block + 48)));
    return _mm_movemask_epi8(any) != 0;
}
#else
bool BlockHasHighByte(const unsigned char* block) {
    uint64_t any = 0;
    for (size_t at = 0; at < kBlock; at += sizeof any) any |= LoadWord(block + at);
    return (any & kHighBits) != 0;
}
#endif

}  // namespace

size_t FindNonAsciiByte(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    if (length < 8) {
        size_t index = 0;
        while (index < length && bytes[index] <= 0x7F) ++index;
        return index;
    }
    const unsigned char* block = bytes;
    const unsigned char* const blocksEnd = bytes + length / kBlock * kBlock;
    while (block != blocksEnd && !BlockHasHighByte(block)) block += kBlock;
    size_t index = static_cast<size_t>(block - bytes);
    const size_t lastWord = length - 8;
    for (; index < lastWord; index += 8) {
        const uint64_t highBits = LoadWord(bytes + index) & kHighBits;
        if (highBits != 0) return index + FirstHighByte(highBits);
    }
    // Bytes before `index` are clean, so the first high byte of the last word, which may overlap
    // them, is the first of the text.
    const uint64_t highBits = LoadWord(bytes + lastWord) & kHighBits;
    return highBits != 0 ? lastWord + FirstHighByte(highBits) : length;
}

}  // namespace zrk
