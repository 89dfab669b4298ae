/*
 * Formats each line in a local buffer and passes it to the platform's debug output; the prefixed
 * overloads go through DebugLog and share its limit.
 */
#include "diagnostics/debug_log.h"

#include <cstdarg>
#include <cstdio>

#include "host/platform.h"

namespace zrk {

void DebugLog(const char* format, ...) {
    // The buffer belongs to the call: no heap, no state kept between lines.
    char line[kDebugLineCapacity] = {};
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    PlatformDebugOutput(line);
}

void DebugLogPrefixed(const char* text) {
    // The prefix takes 11 of the 4095 characters, leaving 4084; a percent sign in the text prints
    // as is.
    DebugLog("%s%s", kDebugPrefix, text);
}

void DebugLogPrefixed(const char* text, const char* detail) {
    DebugLog("%s%s %s", kDebugPrefix, text, detail);
}

void DebugLogPrefixed(const char* text, const char* detail, const char* more) {
    DebugLog("%s%s %s, %s", kDebugPrefix, text, detail, more);
}

void DebugLogPrefixed(const char* text, uint32_t number) {
    DebugLog("%s%s %u", kDebugPrefix, text, static_cast<unsigned>(number));
}

}  // namespace zrk
