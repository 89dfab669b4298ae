// REALBuildUnicodeString: counted bytes in a named encoding as a host string, and the only place
// where the library catches native exceptions.
//
// A native exception that comes out of the host while the string is built is turned into a host
// exception here, so that it never unwinds through the host's frames into user code.
#include "bridge/ascii_scan.h"
#include "bridge/host_exception.h"
#include "bridge/host_reference.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"

namespace zrk {
namespace {

// Set while a boundary handler raises its host exception. That raise builds its message through
// this same function; should the host throw again there (a host out of memory throws at every
// build), the nested catch gives nil instead of translating once more, so the raise goes on with a
// nil "Message" rather than recursing until the stack is gone.
constinit bool gTranslating = false;

class TranslatingScope {
  public:
    TranslatingScope() { gTranslating = true; }
    TranslatingScope(const TranslatingScope&) = delete;
    TranslatingScope& operator=(const TranslatingScope&) = delete;
    ~TranslatingScope() { gTranslating = false; }
};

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

HostString REALBuildUnicodeString(const void* data, int64_t byteCount, Encoding encoding) {
    if (data == nullptr || byteCount <= 0) return nullptr;
    try {
        return Build(data, byteCount, encoding);
    } catch (const std::exception& caught) {
        if (gTranslating) return nullptr;
        TranslatingScope translating;
        TranslateNativeException(caught);
        return nullptr;
    } catch (...) {
        if (gTranslating) return nullptr;
        TranslatingScope translating;
        if (gDebugMode) DebugLogPrefixed("Unnamed C++ Exception.");
        RaiseHostException(kRuntimeExceptionClass, "Sorry, but there was an unnamed C++ Exception.");
        return nullptr;
    }
}

}  // namespace zrk
