// FormatBounded: printf-style formatting that never writes past its destination.
#pragma once

#include <cstddef>

#include "diagnostics/debug_log.h"  // ZRK_PRINTF_FORMAT

namespace zrk {

// Writes at most `capacity` bytes, the terminating NUL included (nothing for a capacity of 0).
// Returns the length of the complete formatted text, which is the number of characters written
// when it fits; a result of `capacity` or more means the text was cut. -1 when formatting fails.
int FormatBounded(char* destination, size_t capacity, const char* format, ...) ZRK_PRINTF_FORMAT(3, 4);

}  // namespace zrk
