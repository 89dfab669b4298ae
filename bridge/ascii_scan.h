// Where 7-bit text ends: the scan behind the ASCII relabelling and the "not ascii" diagnostic.
#pragma once

#include <cstddef>

namespace zrk {

// The index of the first byte above 0x7F in `data`, or `length` when every byte is 0x7F or
// below. Reads eight bytes at a time, so long ASCII texts cost about one test per word.
size_t FindNonAsciiByte(const void* data, size_t length);

inline bool IsAsciiText(const void* data, size_t length) {
    return FindNonAsciiByte(data, length) == length;
}

}  // namespace zrk
