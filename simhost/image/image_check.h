// A plug-in image checked against its own size before it is loaded. A truncated or damaged file
// would otherwise be mapped by the loader and fault (SIGBUS) in the middle of REALPluginMain, or be
// refused with a reason that does not say what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace simhost {

// Why the ELF or PE image in `bytes` cannot be whole: a header, the program or section headers, a
// segment or a section reaching past the end of the file. Nullopt when every part the headers
// name lies inside it, and for files of any other format (the loader says what they are).
std::optional<std::string> ImageDamage(std::string_view bytes);

}  // namespace simhost
