// A PE file's DOS header, PE header, optional header, data directories and section table, read
// once for everything that judges the image: the damage check before loading, the facts the
// package check reads and the POSIX zrkhost's refusal of a Windows image. The reader judges
// nothing; it keeps what the file says, and reads each part only where it lies in the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zrkhost::image {

struct PeDirectory {
    uint64_t address = 0;  // a relative address; the certificate table's alone is a file offset
    uint64_t size = 0;
};

struct PeSection {
    std::string name;  // up to 8 bytes, as the file has them
    uint64_t virtualSize = 0;
    uint64_t address = 0;
    uint64_t rawSize = 0;
    uint64_t rawOffset = 0;
};

inline constexpr uint64_t kPeDosHeaderSize = 0x40;
inline constexpr uint64_t kPeFileHeaderSize = 24;  // the signature and the COFF file header
inline constexpr uint64_t kPeSectionHeaderSize = 40;
inline constexpr size_t kPeExportDirectory = 0, kPeCertificateDirectory = 4;

struct PeImage {
    bool dosHeaderWhole = false;
    uint64_t peOffset = 0;   // where the DOS header points
    bool signature = false;  // "PE\0\0" there
    uint64_t machine = 0;    // 0 when the file ends before it
    bool fileHeaderWhole = false;
    // Read only when the file header is whole.
    uint64_t sectionCount = 0;
    uint64_t symbols = 0;  // the COFF symbol table's offset, 0 for none
    uint64_t symbolCount = 0;
    uint64_t optionalSize = 0;
    uint64_t optional = 0;  // where the optional header starts
    // Read only when the optional header lies in the file.
    bool optionalWhole = false;
    uint64_t magic = 0;          // 0x10b PE32, 0x20b PE32+
    uint64_t sizeOfHeaders = 0;  // read only from an optional header of at least 64 bytes
    // The entries wholly inside the optional header, where its magic puts them (PE32's place for
    // any magic but PE32+'s), at most 16.
    std::vector<PeDirectory> directories;
    // Read only when the whole table lies in the file.
    uint64_t sectionTable = 0;
    bool sectionTableWhole = false;
    std::vector<PeSection> sections;
};

// The bytes of a file that starts with "MZ". Its work is one step per section.
PeImage ReadPeImage(std::string_view bytes);

}  // namespace zrkhost::image
