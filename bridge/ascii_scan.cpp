// The 7-bit scan, a machine word at a time.
//
// Words are loaded with memcpy, which compiles to one unaligned load on the target and keeps the
// loads well defined for any start address. Four words are tested together while the text lasts,
// so a long ASCII text costs one branch per 32 bytes; the word that holds the first high byte is
// then found word by word and the byte within it from the lowest set bit.
#include "bridge/ascii_scan.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zrk {
namespace {

constexpr uint64_t kHighBits = 0x8080808080808080u;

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

}  // namespace

size_t FindNonAsciiByte(const void* data, size_t length) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    size_t index = 0;
    while (length - index >= 32) {
        const unsigned char* block = bytes + index;
        uint64_t any = LoadWord(block) | LoadWord(block + 8) | LoadWord(block + 16) | LoadWord(block + 24);
        if ((any & kHighBits) != 0) break;
        index += 32;
    }
    while (length - index >= 8) {
        uint64_t highBits = LoadWord(bytes + index) & kHighBits;
        if (highBits != 0) return index + FirstHighByte(highBits);
        index += 8;
    }
    while (index < length && bytes[index] <= 0x7F) ++index;
    return index;
}

}  // namespace zrk
