// A plug-in image checked against its own size before it is loaded. A truncated or damaged file
// would otherwise be mapped by the loader and fault (SIGBUS) in the middle of REALPluginMain, or be
// refused with a reason that does not say what is wrong with it.
#pragma once

#include <string_view>

#include "simhost/text/result.h"

namespace zrkhost::image {

// Whether the ELF or PE image in `bytes` is whole; refused with what reaches past the end of the
// file (a header, the program or section headers, a segment or a section) when it is not. Files
// of any other format pass: the loader says what they are.
text::Result<void> CheckImageWhole(std::string_view bytes);

}  // namespace zrkhost::image
