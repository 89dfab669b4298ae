// A Mach-O file's headers, thin (32 or 64 bits, little-endian, as every Apple CPU since PowerPC
// runs) or universal (big-endian headers naming each architecture's thin image), read once for the
// facts the package check reads. The reader judges nothing but where its walk must stop; it keeps
// what the file says, and reads a table only where it lies in the file.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zrkhost::image {

inline constexpr uint64_t kMachOThin32 = 0xfeedface, kMachOThin64 = 0xfeedfacf;
inline constexpr uint64_t kMachOUniversal32 = 0xcafebabe, kMachOUniversal64 = 0xcafebabf;

struct MachOSymbolTable {  // LC_SYMTAB
    uint64_t symbols = 0;
    uint64_t count = 0;
    uint64_t strings = 0;
    uint64_t stringSize = 0;
};

struct MachOThin {
    bool headerWhole = false;  // the 28 bytes every thin header has
    uint64_t magic = 0;        // kMachOThin32 or kMachOThin64 for a thin image
    bool wide = false;
    uint64_t cpu = 0;
    uint64_t fileType = 0;  // 6: a dynamic library, 8: a bundle
    // The load commands, walked as far as they hold together: each examined is counted, and the
    // walk stops at the first that runs past the file or is shorter than its own header.
    uint64_t commandsExamined = 0;
    bool commandDamaged = false;
    std::optional<MachOSymbolTable> symbolTable;  // the first
    uint64_t symbolTables = 0;                    // how many the walk met
};

struct MachOPart {
    uint64_t cpu = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

struct MachOUniversal {
    bool wide = false;
    uint64_t count = 0;
    // Read only when the count is 1 to 32 and the whole table lies in the file.
    std::vector<MachOPart> parts;
};

// The thin image in `bytes` (the whole file, or a part of a universal one). Only a header with a
// thin magic has its load commands walked.
MachOThin ReadMachOThin(std::string_view bytes);
// The bytes of a file with a universal magic.
MachOUniversal ReadMachOUniversal(std::string_view bytes);

}  // namespace zrkhost::image
