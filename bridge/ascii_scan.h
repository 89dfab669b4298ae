// Where 7-bit text ends: the scan behind the ASCII relabelling and the "not ascii" diagnostic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zrk {

// The index of the first byte above 0x7F in `data`, or `length` when every byte is 0x7F or
// below. Reads 64 bytes at a time while the text is clean, so a long ASCII text costs about one
// test per 64 bytes, and never reads a byte at or after `length`.
size_t FindNonAsciiByte(const void* data, size_t length);

// Whether every byte is 0x7F or below. Texts of 8 to 16 bytes, the usual size of a short message,
// are tested inline with two words that may overlap; the rest goes to FindNonAsciiByte.
inline bool IsAsciiText(const void* data, size_t length) {
    if (length - 8 <= 8) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        uint64_t first;
        uint64_t last;
        std::memcpy(&first, bytes, sizeof first);
        std::memcpy(&last, bytes + length - 8, sizeof last);
        return ((first | last) & 0x8080808080808080u) == 0;
    }
    return FindNonAsciiByte(data, length) == length;
}

}  // namespace zrk
