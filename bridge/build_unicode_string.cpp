// REALBuildUnicodeString: counted bytes in a named encoding as a host string, and the only place
// where the library catches native exceptions.
//
// A native exception that comes out of the host while the string is built is turned into a host
// exception here, so that it never unwinds through the host's frames into user code.
#include <cstring>

#include "bridge/ascii_scan.h"
#include "bridge/boundary_raise.h"
#include "bridge/host_exception.h"
#include "bridge/host_reference.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"

namespace zrk {
namespace {

// Single-byte encodings whose pure-ASCII texts are labelled ASCII.
bool RelabelledWhenAscii(Encoding encoding) {
    return encoding == kREALTextEncodingMacRoman || encoding == kREALTextEncodingISOLatin1 ||
           encoding == kREALTextEncodingWindowsLatin1 || encoding == kREALTextEncodingUnknown;
}

HostString BuildLabelled(const void* data, uint32_t byteCount, Encoding encoding) {
    if (gHostVersion >= kOneCallBuildVersion) return REALBuildStringWithEncoding(data, byteCount, encoding);
    OwnedHostString built(REALBuildString(data, byteCount));
    if (!built) return nullptr;
    REALSetStringEncoding(built.get(), encoding);
    return built.Release();
}

HostString Build(const void* data, int64_t byteCount, Encoding encoding) {
    if (byteCount > kMaxHostStringBytes) {
        if (gDebugMode) DebugLogPrefixed("Count too big for REALBuildUnicodeString.");
        return nullptr;
    }
    const auto count = static_cast<uint32_t>(byteCount);
    switch (encoding) {
        case kREALTextEncodingUTF16:
            return REALBuildUnicodeStringUTF16(data, count);
        case kREALTextEncodingUTF32:
            return REALBuildUnicodeStringUTF32(data, byteCount);
        case kREALTextEncodingASCII:
        case kREALTextEncodingUTF8:
            break;
        default:
            if (RelabelledWhenAscii(encoding)) {
                if (IsAsciiText(data, count)) encoding = kREALTextEncodingASCII;
            } else if (gDebugMode) {
                DebugLogPrefixed("Unknown encoding in REALBuildUnicodeString", encoding);
            }
            break;
    }
    return BuildLabelled(data, count, encoding);
}

}  // namespace

// The raise of a handler builds its message through BuildBoundaryMessage, which never translates,
// so a host that throws at every build cannot make the handlers recurse.
HostString REALBuildUnicodeString(const void* data, int64_t byteCount, Encoding encoding) {
    if (data == nullptr || byteCount <= 0) return nullptr;
    try {
        return Build(data, byteCount, encoding);
    } catch (const std::exception& caught) {
        TranslateNativeException(caught);
        return nullptr;
    } catch (...) {
        if (gDebugMode) DebugLogPrefixed("Unnamed C++ Exception.");
        RaiseFromBoundary(kRuntimeExceptionClass, "Sorry, but there was an unnamed C++ Exception.");
        return nullptr;
    }
}

HostString BuildBoundaryMessage(const char* message) noexcept {
    if (message == nullptr || *message == '\0') return nullptr;
    try {
        return Build(message, static_cast<int64_t>(std::strlen(message)), kREALTextEncodingUTF8);
    } catch (...) {
        return nullptr;
    }
}

}  // namespace zrk
