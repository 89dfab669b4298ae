// What a plug-in image shows without being loaded: its format, the machine of each of its parts
// (a Mac universal image holds several) and the names it exports. Read from the headers alone
// (PE export table, ELF dynamic symbols, Mach-O symbol table), so the check runs the same on every
// platform.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct ImageSlice {
    std::string machine;  // "x86", "x86-64", "ARM", "ARM64", or "machine N"
    std::vector<std::string> exports;
};

struct ImageFacts {
    std::string format;  // "PE", "ELF" or "Mach-O"
    bool universal = false;
    std::vector<ImageSlice> slices;  // one, but for a universal image
};

// nullopt and a reason when the bytes are no shared library in one of the three formats.
std::optional<ImageFacts> ReadImageFacts(std::string_view bytes, std::string* error);

}  // namespace simhost
