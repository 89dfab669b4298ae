// The 7-bit scan, many bytes at a time.
//
// Long texts go in 64-byte blocks: with GCC or Clang four 16-byte vectors (SSE2 on x86-64, NEON on
// ARM64), elsewhere eight machine words, OR-ed together so that an ASCII block costs one test.
// Words are loaded with memcpy, which compiles to one unaligned load on the target and keeps the
// loads well defined for any start address. The block that holds the first high byte, and what
// is left after the blocks, go word by word, the last word being the text's last eight bytes,
// which may overlap bytes already found clean: no text of eight bytes or more is read byte by
// byte. Within a word the byte is found from the lowest set high bit.
#include "bridge/ascii_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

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

#if defined(__GNUC__) || defined(__clang__)
using Bytes = uint64_t __attribute__((vector_size(16)));

Bytes LoadBytes(const unsigned char* bytes) {
    Bytes v;
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

bool BlockHasHighByte(const unsigned char* block) {
    const Bytes any =
        LoadBytes(block) | LoadBytes(block + 16) | LoadBytes(block + 32) | LoadBytes(block + 48);
    return ((any[0] | any[1]) & kHighBits) != 0;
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
    size_t index = 0;
    for (size_t blocks = length / kBlock; blocks != 0 && !BlockHasHighByte(bytes + index); --blocks) {
        index += kBlock;
    }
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
