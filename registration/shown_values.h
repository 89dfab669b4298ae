// How texts and numbers appear in registration diagnostics.
//
// A missing text is shown as "(null)", put there by the library itself: the formatting of %s
// with a null pointer is undefined and must never be relied on. Numbers are shown as their low
// 32 bits read as a signed value, whatever their width in the record.
#pragma once

#include <cstdint>

namespace zrk {

inline const char* ShownText(const char* text) {
    return text != nullptr ? text : "(null)";
}

inline int ShownNumber(uint64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

}  // namespace zrk
