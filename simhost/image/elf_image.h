// An ELF file's header, program headers and section headers, 32 or 64 bits in either byte order,
// read once for everything that judges the image: the damage check before loading and the facts
// the package check reads. The reader judges nothing; it keeps what the file says, and reads a
// table's entries only where the whole table lies in the file.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zrkhost::image {

struct ElfTable {
    uint64_t offset = 0;
    uint64_t entrySize = 0;
    uint64_t count = 0;
};

struct ElfSegment {
    uint64_t offset = 0;
    uint64_t fileSize = 0;
};

struct ElfSection {
    uint64_t type = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint64_t link = 0;
    uint64_t entrySize = 0;
};

struct ElfImage {
    uint8_t elfClass = 0;   // 1: 32 bits, 2: 64 bits; anything else is unknown
    uint8_t byteOrder = 0;  // 1: little-endian, 2: big-endian
    bool wide = false;      // 64 bits
    bool big = false;
    // The header of the file's class lies in the file, and so the fields below were read.
    bool headerWhole = false;
    uint64_t type = 0;  // 3: a shared object
    uint64_t machine = 0;
    ElfTable programs;
    ElfTable sections;
    // Read only when their table lies in the file, of entries no smaller than the class's.
    std::vector<ElfSegment> segments;
    std::vector<ElfSection> sectionHeaders;
};

inline constexpr uint64_t ElfHeaderSize(bool wide) {
    return wide ? 64 : 52;
}
inline constexpr uint64_t ElfProgramHeaderSize(bool wide) {
    return wide ? 56 : 32;
}
inline constexpr uint64_t ElfSectionHeaderSize(bool wide) {
    return wide ? 64 : 40;
}

// The bytes of a file that starts with "\x7fELF". Its work is one step per table entry.
ElfImage ReadElfImage(std::string_view bytes);

}  // namespace zrkhost::image
