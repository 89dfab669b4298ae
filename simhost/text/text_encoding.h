// The host's text conversion (REALConvertString), for the encodings the library hands over:
// UTF-8, UTF-16 and UTF-32 in machine byte order, ASCII and ISO Latin-1. Other encodings are
// carried over byte for byte under the new label, as the host's conversion tables are not needed
// by anything the library does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host_types.h"

namespace zrkhost::text {

inline constexpr zrk::Encoding kEncodingUTF8 = 0x08000100;
inline constexpr zrk::Encoding kEncodingUTF16 = 0x0100;
inline constexpr zrk::Encoding kEncodingUTF32 = 0x0C000100;
inline constexpr zrk::Encoding kEncodingASCII = 0x0600;

// The bytes of `text` (labelled `from`, or unlabelled) in the encoding `to`. Undecodable input
// becomes U+FFFD, except UTF-32 surrogates, which are dropped; a trailing partial unit of UTF-16 or
// UTF-32 is dropped.
std::string ConvertText(std::string_view text, std::optional<zrk::Encoding> from, zrk::Encoding to);

}  // namespace zrkhost::text
