// DebugLog and DebugLogPrefixed: one line per call to the debugger output.
//
// DebugLog always writes. Sites that write only in debug mode test gDebugMode themselves, before
// anything is formatted, so a member call with debug mode off costs one byte test.
#pragma once

#include <cstdint>

#include "diagnostics/debug_switch.h"

#if defined(__GNUC__) || defined(__clang__)
#define ZRK_PRINTF_FORMAT(format_index, first_arg) __attribute__((format(printf, format_index, first_arg)))
#else
#define ZRK_PRINTF_FORMAT(format_index, first_arg)
#endif

namespace zrk {

inline constexpr int kDebugLineCapacity = 4096;  // a longer line is cut after 4095 characters
inline constexpr const char kDebugPrefix[] = "ZRK Debug: ";

// Formats with vsnprintf into a 4096-byte buffer of its own and hands the result over as one line.
void DebugLog(const char* format, ...) ZRK_PRINTF_FORMAT(1, 2);

// "ZRK Debug: " and then, by shape: text; text, a blank, detail; text, a blank, detail, ", ", more;
// text, a blank, the number in unsigned decimal.
void DebugLogPrefixed(const char* text);
void DebugLogPrefixed(const char* text, const char* detail);
void DebugLogPrefixed(const char* text, const char* detail, const char* more);
void DebugLogPrefixed(const char* text, uint32_t number);

// The log line of a member that announces itself: written only in debug mode.
inline void LogMember(const char* logName) {
    if (gDebugMode) DebugLogPrefixed(logName);
}

}  // namespace zrk
