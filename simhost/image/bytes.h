// How the image readers touch an image: every number is read through here, checked against the
// image's end first, so a header that points anywhere reads zeros there and never past the buffer.
// The readers still check with Fits before they rely on what they read.
#pragma once

#include <cstdint>
#include <string_view>

namespace zrkhost::image {

// Whether [at, at + size) lies inside `bytes`; written so that at + size cannot wrap.
inline bool Fits(std::string_view bytes, uint64_t at, uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// The unsigned number of `size` bytes (at most 8) at `at`, big- or little-endian; 0 when it does
// not lie inside `bytes`.
inline uint64_t Number(std::string_view bytes, uint64_t at, int size, bool big) {
    if (size < 0 || size > 8 || !Fits(bytes, at, static_cast<uint64_t>(size))) return 0;
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        int index = big ? i : size - 1 - i;
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<uint64_t>(index)]);
    }
    return value;
}

inline uint64_t Little(std::string_view bytes, uint64_t at, int size) {
    return Number(bytes, at, size, false);
}

inline uint64_t Big(std::string_view bytes, uint64_t at, int size) {
    return Number(bytes, at, size, true);
}

}  // namespace zrkhost::image
