// What a plug-in image shows without being loaded: its format, the machine of each of its parts
// (a Mac universal image holds several) and the names it exports. Read from the headers alone
// (PE export table, ELF dynamic symbols, Mach-O symbol table), so the check runs the same on every
// platform.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/text/result.h"

namespace zrkhost::image {

// An image can name millions of exports, each as long as the image: only so many are kept, each
// cut to a length, and all are counted.
inline constexpr size_t kKeptExports = 16;
inline constexpr size_t kLongestName = 256;  // bytes; a longer name ends in "..."

struct ImageSlice {
    std::string machine;               // "x86", "x86-64", "ARM", "ARM64", or "machine N"
    std::vector<std::string> exports;  // the first kKeptExports names
    uint64_t exportCount = 0;          // every export, by name or by ordinal
    uint64_t mainCount = 0;            // the exports named REALPluginMain
};

struct ImageFacts {
    std::string format;  // "PE", "ELF" or "Mach-O"
    bool universal = false;
    std::vector<ImageSlice> slices;  // one, but for a universal image
    // Table entries, name bytes and section lookups examined: the reader's work, which stays in
    // proportion to the image's size whatever its tables claim.
    uint64_t steps = 0;
};

// Refused with a reason when the bytes are no shared library in one of the three formats.
text::Result<ImageFacts> ReadImageFacts(std::string_view bytes);

}  // namespace zrkhost::image
