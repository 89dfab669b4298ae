// REALBuildUnicodeStringUTF16: UTF-16 text as a UTF-8 host string.
//
// The host labels the units UTF-16 in an intermediate string and converts that to UTF-8; the
// intermediate is the library's and is released here, the conversion goes to the caller.
#include "bridge/host_reference.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"

namespace zrk {

HostString REALBuildUnicodeStringUTF16(const void* data, uint32_t byteCount) {
    OwnedHostString units;
    if (gHostVersion >= kOneCallBuildVersion) {
        // Converted also when the build gave nil: what the host makes of nil is its own affair.
        units.Reset(REALBuildStringWithEncoding(data, byteCount, kREALTextEncodingUTF16));
    } else {
        units.Reset(REALBuildString(data, byteCount));
        if (!units) {
            if (gDebugMode) DebugLogPrefixed("Out of memory in REALBuildUnicodeStringUTF16.");
            return nullptr;
        }
        REALSetStringEncoding(units.get(), kREALTextEncodingUTF16);
    }
    HostString converted = REALConvertString(units.get(), kREALTextEncodingUTF8);
    units.Reset();
    return converted;
}

}  // namespace zrk
