#include "registration/format_bounded.h"

#include <cstdarg>
#include <cstdio>

namespace zrk {

int FormatBounded(char* destination, size_t capacity, const char* format, ...) {
    if (destination == nullptr && capacity != 0) return -1;
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(destination, capacity, format, arguments);
    va_end(arguments);
    return written < 0 ? -1 : written;
}

}  // namespace zrk
