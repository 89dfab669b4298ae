/*
 * Decodes an ELF header and the tables it points at into one ElfImage. Class and byte order come
 * first, because they decide where each field lies and how its bytes are read. A return before the
 * header is read leaves the later fields zero and both vectors empty, so zero counts alone do not
 * prove an image without tables.
 */
#include "simhost/image/elf_image.h"

#include "simhost/image/bytes.h"

namespace zrkhost::image {

ElfImage ReadElfImage(std::string_view bytes) {
    ElfImage elf;
    elf.elfClass = bytes.size() > 4 ? static_cast<uint8_t>(bytes[4]) : 0;
    elf.byteOrder = bytes.size() > 5 ? static_cast<uint8_t>(bytes[5]) : 0;
    elf.wide = elf.elfClass == 2;
    elf.big = elf.byteOrder == 2;
    if ((elf.elfClass != 1 && elf.elfClass != 2) || (elf.byteOrder != 1 && elf.byteOrder != 2)) return elf;
    if (!Fits(bytes, 0, ElfHeaderSize(elf.wide))) return elf;
    elf.headerWhole = true;
    const bool wide = elf.wide;
    auto get = [&](uint64_t at, int size) { return Number(bytes, at, size, elf.big); };
    // A field at its offsets and sizes for 64 and 32 bits.
    auto field = [&](uint64_t at64, uint64_t at32, int size64, int size32) {
        return wide ? get(at64, size64) : get(at32, size32);
    };
    elf.type = get(16, 2);
    elf.machine = get(18, 2);
    elf.programs = {field(0x20, 0x1C, 8, 4), field(0x36, 0x2A, 2, 2), field(0x38, 0x2C, 2, 2)};
    elf.sections = {field(0x28, 0x20, 8, 4), field(0x3A, 0x2E, 2, 2), field(0x3C, 0x30, 2, 2)};
    const int word = wide ? 8 : 4;
    const ElfTable& ph = elf.programs;
    // Both factors come from two-byte fields, so the product cannot wrap. When this check fails,
    // segments stays empty while ph.count keeps the header's number.
    if (ph.entrySize >= ElfProgramHeaderSize(wide) && Fits(bytes, ph.offset, ph.count * ph.entrySize)) {
        for (uint64_t i = 0; i < ph.count; ++i) {
            uint64_t at = ph.offset + i * ph.entrySize;
            elf.segments.push_back({get(at + (wide ? 8 : 4), word), get(at + (wide ? 32 : 16), word)});
        }
    }
    const ElfTable& sh = elf.sections;
    if (sh.entrySize >= ElfSectionHeaderSize(wide) && Fits(bytes, sh.offset, sh.count * sh.entrySize)) {
        for (uint64_t i = 0; i < sh.count; ++i) {
            uint64_t at = sh.offset + i * sh.entrySize;
            // Null sections are kept too: index i must stay section number i, because a section's
            // link is such a number.
            elf.sectionHeaders.push_back(
                {get(at + 4, 4), get(at + (wide ? 0x18 : 0x10), word), get(at + (wide ? 0x20 : 0x14), word),
                 get(at + (wide ? 0x28 : 0x18), 4), get(at + (wide ? 0x38 : 0x24), word)});
        }
    }
    return elf;
}

}  // namespace zrkhost::image
