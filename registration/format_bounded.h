// FormatBounded: printf-style formatting that never writes past its destination.
#pragma once

#include <cstddef>
#include <initializer_list>

#include "diagnostics/debug_log.h"  // ZRK_PRINTF_FORMAT

namespace zrk {

// Writes at most `capacity` bytes, the terminating NUL included (nothing for a capacity of 0).
// Returns the length of the complete formatted text, which is the number of characters written
// when it fits; a result of `capacity` or more means the text was cut. -1 when formatting fails.
int FormatBounded(char* destination, size_t capacity, const char* format, ...) ZRK_PRINTF_FORMAT(3, 4);

// FormatBounded with a format of nothing but "%s" conversions, one per part: the same bytes
// written and the same result, without the formatter. Registration builds every module name and
// rewritten declaration this way; the formatter costs a thousand instructions a call at load.
// Every part must be a text (callers show a missing one as "(null)" themselves).
int JoinBounded(char* destination, size_t capacity, std::initializer_list<const char*> parts);

}  // namespace zrk
