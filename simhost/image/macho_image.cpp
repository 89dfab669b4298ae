/*
 * Reads the two kinds of Mach-O header into plain structs. A thin image has its load commands
 * walked for the symbol table, while a universal one only has its parts listed; the caller cuts
 * each part out and hands it to ReadMachOThin. Offsets and sizes are passed on as found, so the
 * caller must check them against the file.
 */
#include "simhost/image/macho_image.h"

#include "simhost/image/bytes.h"

namespace zrkhost::image {

MachOThin ReadMachOThin(std::string_view bytes) {
    MachOThin thin;
    thin.headerWhole = Fits(bytes, 0, 28);
    if (!thin.headerWhole) return thin;
    thin.magic = Little(bytes, 0, 4);
    thin.wide = thin.magic == kMachOThin64;
    if (!thin.wide && thin.magic != kMachOThin32) return thin;
    thin.cpu = Little(bytes, 4, 4);
    thin.fileType = Little(bytes, 12, 4);
    const uint64_t commands = Little(bytes, 16, 4);
    // The 64-bit header is 4 bytes longer than the 28 checked above.
    uint64_t at = thin.wide ? 32 : 28;
    // Each command moves the walk on by at least 8 bytes: it ends within the file.
    for (uint64_t i = 0; i < commands; ++i) {
        ++thin.commandsExamined;
        // A size of 0 would keep the walk on the same command for as many rounds as the header
        // claims.
        if (!Fits(bytes, at, 8) || Little(bytes, at + 4, 4) < 8) {
            thin.commandDamaged = true;
            break;
        }
        uint64_t command = Little(bytes, at, 4), size = Little(bytes, at + 4, 4);
        if (command == 0x2 && Fits(bytes, at, 24)) {
            // Only the first table is stored, but the count goes on, so that the caller can refuse
            // an image with several.
            if (thin.symbolTables++ == 0) {
                thin.symbolTable = MachOSymbolTable{Little(bytes, at + 8, 4), Little(bytes, at + 12, 4),
                                                    Little(bytes, at + 16, 4), Little(bytes, at + 20, 4)};
            }
        }
        at += size;
    }
    return thin;
}

MachOUniversal ReadMachOUniversal(std::string_view bytes) {
    MachOUniversal universal;
    universal.wide = Big(bytes, 0, 4) == kMachOUniversal64;
    universal.count = Big(bytes, 4, 4);
    const uint64_t entry = universal.wide ? 32 : 20;
    // Java class files share the magic 0xcafebabe and hold their version where the count is;
    // version 52 reads as 52 parts and yields none.
    if (universal.count == 0 || universal.count > 32 || !Fits(bytes, 8, universal.count * entry))
        return universal;
    for (uint64_t i = 0; i < universal.count; ++i) {
        uint64_t at = 8 + i * entry;
        universal.parts.push_back({Big(bytes, at, 4),
                                   universal.wide ? Big(bytes, at + 8, 8) : Big(bytes, at + 8, 4),
                                   universal.wide ? Big(bytes, at + 16, 8) : Big(bytes, at + 12, 4)});
    }
    return universal;
}

}  // namespace zrkhost::image
