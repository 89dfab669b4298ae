// Where 7-bit text ends: the scan behind the ASCII relabelling and the "not ascii" diagnostic.
#pragma once

#include <cstddef>

namespace zrk {

// The index of the first byte above 0x7F in `data`, or `length` when every byte is 0x7F or
// below. Reads 64 bytes at a time while the text is clean, so a long ASCII text costs about one
// test per 64 bytes, and never reads a byte at or after `length`.
size_t FindNonAsciiByte(const void* data, size_t length);

inline bool IsAsciiText(const void* data, size_t length) {
    return FindNonAsciiByte(data, length) == length;
}

}  // namespace zrk
