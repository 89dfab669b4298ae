// Host strings from native text: NUL-terminated bytes, counted bytes in a named encoding, and
// counted UTF-16 or UTF-32 text.
//
// Every host string these operations return belongs to the caller, who releases it once with
// REALUnlockString. Strings made along the way are released before the operation returns. The
// builders read gHostVersion and gDebugMode at every call: hosts before 2012.0 build in two calls,
// hosts before 2013.0 get UTF-32 text converted to UTF-16 by the library.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/host_types.h"

namespace zrk {

// The host's encoding values (Apple's Text Encoding Conversion Manager numbering) that the
// builders treat specially; any other value is passed through as given.
inline constexpr Encoding kREALTextEncodingMacRoman = 0x0000;
inline constexpr Encoding kREALTextEncodingUTF16 = 0x0100;
inline constexpr Encoding kREALTextEncodingISOLatin1 = 0x0201;
inline constexpr Encoding kREALTextEncodingWindowsLatin1 = 0x0500;
inline constexpr Encoding kREALTextEncodingASCII = 0x0600;
inline constexpr Encoding kREALTextEncodingUnknown = 0xFFFF;
inline constexpr Encoding kREALTextEncodingUTF8 = 0x08000100;
inline constexpr Encoding kREALTextEncodingUTF32 = 0x0C000100;

// The longest run of bytes a host string can be built from: the host counts in 32 bits.
inline constexpr int64_t kMaxHostStringBytes = 0x7FFFFFFF;

// Below this many code points the UTF-32 conversion stays in the caller's stack frame.
inline constexpr size_t kUtf32StackCodePoints = 200;

// The bytes before the first zero byte; nil for a null or empty text. Meant for 8-bit encodings:
// a UTF-16 or UTF-32 request is served all the same, but in debug mode it is reported as useless.
HostString CString2RB(const char* text, Encoding encoding);

// `byteCount` bytes of `data` in `encoding`; nil for null data, a count outside 1..0x7FFFFFFF, or
// a native exception on the way (which is raised as a host exception instead). Single-byte text
// that is pure ASCII comes back labelled ASCII; UTF-16 and UTF-32 come back as UTF-8.
HostString REALBuildUnicodeString(const void* data, int64_t byteCount, Encoding encoding);

// UTF-16 units in machine byte order, converted to a UTF-8 host string. The count is handed to
// the host unchecked (0 and odd counts are the host's affair).
HostString REALBuildUnicodeStringUTF16(const void* data, uint32_t byteCount);

// UTF-32 code points in machine byte order, converted to a UTF-8 host string; one to three
// trailing bytes are ignored. `data` needs no particular alignment.
HostString REALBuildUnicodeStringUTF32(const void* data, int64_t byteCount);

// Converts `count` code points (read from `codePoints` with any alignment) into `units`, which
// must have room for 2 * count + 1 units, and ends them with a zero unit. Surrogate code points
// are dropped and values from 0x110000 on become 0xFFFD. Gives the number of units before the
// zero.
size_t UTF32ToUTF16(const void* codePoints, size_t count, uint16_t* units);

}  // namespace zrk
