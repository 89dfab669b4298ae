#include "simhost/image/pe_image.h"

#include "simhost/image/bytes.h"

namespace zrkhost::image {

PeImage ReadPeImage(std::string_view bytes) {
    PeImage pe;
    pe.dosHeaderWhole = Fits(bytes, 0, kPeDosHeaderSize);
    if (!pe.dosHeaderWhole) return pe;
    const uint64_t at = Little(bytes, 0x3C, 4);
    pe.peOffset = at;
    pe.signature = Fits(bytes, at, 4) && bytes.substr(at, 4) == std::string_view("PE\0\0", 4);
    pe.machine = Little(bytes, at + 4, 2);
    pe.fileHeaderWhole = Fits(bytes, at, kPeFileHeaderSize);
    if (!pe.fileHeaderWhole) return pe;
    pe.sectionCount = Little(bytes, at + 6, 2);
    pe.symbols = Little(bytes, at + 12, 4);
    pe.symbolCount = Little(bytes, at + 16, 4);
    pe.optionalSize = Little(bytes, at + 20, 2);
    pe.optional = at + kPeFileHeaderSize;
    pe.sectionTable = pe.optional + pe.optionalSize;
    pe.optionalWhole = Fits(bytes, pe.optional, pe.optionalSize);
    if (pe.optionalWhole) {
        pe.magic = pe.optionalSize >= 2 ? Little(bytes, pe.optional, 2) : 0;
        // SizeOfHeaders: the same offset in both forms.
        if (pe.optionalSize >= 64) pe.sizeOfHeaders = Little(bytes, pe.optional + 60, 4);
        uint64_t directory = pe.optional + (pe.magic == 0x20b ? 112 : 96);
        for (; pe.directories.size() < 16 && directory + 8 <= pe.sectionTable; directory += 8)
            pe.directories.push_back({Little(bytes, directory, 4), Little(bytes, directory + 4, 4)});
    }
    pe.sectionTableWhole = Fits(bytes, pe.sectionTable, pe.sectionCount * kPeSectionHeaderSize);
    if (!pe.sectionTableWhole) return pe;
    for (uint64_t i = 0; i < pe.sectionCount; ++i) {
        uint64_t entry = pe.sectionTable + kPeSectionHeaderSize * i;
        std::string_view name = bytes.substr(entry, 8);
        pe.sections.push_back({std::string(name.substr(0, name.find('\0'))), Little(bytes, entry + 8, 4),
                               Little(bytes, entry + 12, 4), Little(bytes, entry + 16, 4),
                               Little(bytes, entry + 20, 4)});
    }
    return pe;
}

}  // namespace zrkhost::image
