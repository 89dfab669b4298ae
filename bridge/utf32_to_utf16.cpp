// UTF32ToUTF16: the library's own conversion for hosts that take no UTF-32 text.
#include <cstring>

#include "bridge/host_string.h"

namespace zrk {

size_t UTF32ToUTF16(const void* codePoints, size_t count, uint16_t* units) {
    const auto* source = static_cast<const unsigned char*>(codePoints);
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        uint32_t c;
        std::memcpy(&c, source + i * sizeof c, sizeof c);
        if (c < 0x10000) {
            // A lone surrogate has no UTF-16 form of its own; it is dropped rather than passed on.
            if (c >= 0xD800 && c <= 0xDFFF) continue;
            units[written++] = static_cast<uint16_t>(c);
        } else if (c < 0x110000) {
            const uint32_t v = c - 0x10000;
            units[written++] = static_cast<uint16_t>(0xD800 + (v >> 10));
            units[written++] = static_cast<uint16_t>(0xDC00 + (v & 0x3FF));
        } else {
            units[written++] = 0xFFFD;
        }
    }
    units[written] = 0;
    return written;
}

}  // namespace zrk
