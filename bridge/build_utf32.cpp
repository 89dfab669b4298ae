// REALBuildUnicodeStringUTF32: UTF-32 text as a UTF-8 host string.
//
// Hosts from 2013.0 take UTF-32 text themselves. For older ones the library converts to UTF-16:
// short texts in its own stack frame, so that no allocation is needed, longer ones in a zero-filled
// platform block that ScopedBlock releases on every way out, also while an exception passes.
#include <iterator>

#include "bridge/host_reference.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"
#include "host/memory.h"

namespace zrk {
namespace {

// Two units per code point at most, and the zero unit.
constexpr size_t UnitCapacity(size_t codePoints) {
    return 2 * codePoints + 1;
}

HostString BuildFromUnits(const uint16_t* units, size_t count) {
    // The zero unit that ends the conversion is not part of the text.
    return REALBuildUnicodeStringUTF16(units, static_cast<uint32_t>(count * sizeof(uint16_t)));
}

}  // namespace

HostString REALBuildUnicodeStringUTF32(const void* data, int64_t byteCount) {
    // REALBuildUnicodeString has bounded the count already; a direct caller's negative or oversized
    // count would make the host read far past the text, or overflow the buffer size below.
    if (byteCount < 0 || byteCount > kMaxHostStringBytes || (data == nullptr && byteCount != 0)) {
        return nullptr;
    }
    if (gHostVersion >= kFirstHostWithUtf32Strings) {
        OwnedHostString text(
            REALBuildStringWithEncoding(data, static_cast<uint32_t>(byteCount), kREALTextEncodingUTF32));
        HostString converted = REALConvertString(text.get(), kREALTextEncodingUTF8);
        text.Reset();
        return converted;
    }

    const size_t codePoints = static_cast<size_t>(byteCount) / sizeof(uint32_t);
    uint16_t stackUnits[UnitCapacity(kUtf32StackCodePoints - 1)];
    // The stack is taken by what the buffer holds, worked out from its own size: a buffer made
    // too small for kUtf32StackCodePoints sends texts below it to a block instead of past its end.
    if (codePoints <= (std::size(stackUnits) - 1) / 2) {
        return BuildFromUnits(stackUnits, UTF32ToUTF16(data, codePoints, stackUnits));
    }
    ScopedBlock block(AllocBlock(static_cast<int64_t>(UnitCapacity(codePoints) * sizeof(uint16_t))));
    if (block.get() == nullptr) {
        if (gDebugMode) DebugLogPrefixed("Out of memory in REALBuildUnicodeStringUTF32.");
        return nullptr;
    }
    auto* units = static_cast<uint16_t*>(block.get());
    return BuildFromUnits(units, UTF32ToUTF16(data, codePoints, units));
}

}  // namespace zrk
