/*
 * Builds text in a buffer of fixed size, cutting what does not fit but still reporting the full
 * length, so a caller detects a cut by comparing the result with the capacity.
 */
#include "registration/format_bounded.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace zrk {

int FormatBounded(char* destination, size_t capacity, const char* format, ...) {
    if (destination == nullptr && capacity != 0) return -1;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(destination, capacity, format, arguments);
    va_end(arguments);
    return written < 0 ? -1 : written;
}

int JoinBounded(char* destination, size_t capacity, std::initializer_list<const char*> parts) {
    if (destination == nullptr && capacity != 0) return -1;
    size_t total = 0;
    for (const char* part : parts) {
        const size_t length = std::strlen(part);
        if (capacity != 0 && total < capacity - 1) {
            // With capacity 8, "abc" and "defgh" copy 3 and then 4 bytes, the NUL lands at index 7
            // and the result is 8.
            const size_t room = capacity - 1 - total;
            std::memcpy(destination + total, part, length < room ? length : room);
        }
        total += length;
    }
    if (capacity != 0) destination[total < capacity - 1 ? total : capacity - 1] = '\0';
    return total > INT_MAX ? -1 : static_cast<int>(total);
}

}  // namespace zrk
