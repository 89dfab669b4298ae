// CString2RB: a NUL-terminated text as a host string.
#include <cstring>

#include "bridge/ascii_scan.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"

namespace zrk {

HostString CString2RB(const char* text, Encoding encoding) {
    if (gDebugMode) {
        // A zero unit ends the text early, so wide encodings are served but rarely what was meant.
        if (encoding == kREALTextEncodingUTF16) {
            DebugLogPrefixed("Error: kREALTextEncodingUTF16 not useful for CString2RB!");
        } else if (encoding == kREALTextEncodingUTF32) {
            DebugLogPrefixed("Error: kREALTextEncodingUTF32 not useful for CString2RB!");
        }
    }
    if (text == nullptr) return nullptr;
    const size_t length = std::strlen(text);
    // Only a warning: the text is still labelled ASCII as asked.
    if (gDebugMode && encoding == kREALTextEncodingASCII && !IsAsciiText(text, length)) {
        DebugLogPrefixed("Error: text is not ascii", text);
    }
    return REALBuildUnicodeString(text, static_cast<int64_t>(length), encoding);
}

}  // namespace zrk
