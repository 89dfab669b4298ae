// What the package check reads of an image, from the headers the format readers give: every offset
// an image gives is checked against its size before it is followed.
#include "simhost/image/image_facts.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "simhost/image/bytes.h"
#include "simhost/image/elf_image.h"
#include "simhost/image/macho_image.h"
#include "simhost/image/pe_image.h"
#include "simhost/text/text_format.h"

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

// A NUL-ended name at `at`, empty when it runs past the image; looked at no further than
// kLongestName bytes, and cut there ("...").
std::string NameAt(std::string_view bytes, uint64_t at, uint64_t* steps) {
    if (at >= bytes.size()) return {};
    std::string_view window = bytes.substr(at, kLongestName + 1);
    size_t end = window.find('\0');
    *steps += end == std::string_view::npos ? window.size() : end + 1;
    if (end != std::string_view::npos) return std::string(window.substr(0, end));
    if (window.size() <= kLongestName) return {};  // the image ends inside the name
    return std::string(window.substr(0, kLongestName)) + "...";
}

void AddExport(ImageSlice& slice, std::string name) {
    ++slice.exportCount;
    if (name == "REALPluginMain") ++slice.mainCount;
    if (slice.exports.size() < kKeptExports) slice.exports.push_back(std::move(name));
}

std::string PeMachine(uint64_t machine) {
    return machine == 0xAA64   ? "ARM64"
           : machine == 0x8664 ? "x86-64"
           : machine == 0x14c  ? "x86"
                               : "machine 0x" + HexFlags(static_cast<uint32_t>(machine)).substr(2);
}

// The exports the PE export directory names, and those it counts by ordinal alone.
Result<void> PeExports(std::string_view bytes, const PeImage& pe, ImageSlice& slice, uint64_t* steps) {
    // The sections by address, looked up by halving: a name's section is found in log(sections)
    // steps, not by walking all 65535 a header can claim for each of the names.
    struct Section {
        uint64_t address, end, raw;
    };
    std::vector<Section> byAddress;
    for (const PeSection& section : pe.sections) {
        uint64_t size = std::max(section.virtualSize, section.rawSize);
        if (size > 0) byAddress.push_back({section.address, section.address + size, section.rawOffset});
    }
    *steps += pe.sectionCount;
    std::sort(byAddress.begin(), byAddress.end(),
              [](const Section& a, const Section& b) { return a.address < b.address; });
    for (size_t i = 1; i < byAddress.size(); ++i) {
        if (byAddress[i].address < byAddress[i - 1].end) return Refused("PE sections that overlap");
    }
    auto offsetOf = [&](uint64_t rva) -> std::optional<uint64_t> {
        auto after = std::upper_bound(byAddress.begin(), byAddress.end(), rva,
                                      [](uint64_t value, const Section& s) { return value < s.address; });
        *steps += 1;
        if (after == byAddress.begin()) return std::nullopt;
        const Section& section = *(after - 1);
        if (rva >= section.end) return std::nullopt;
        return section.raw + (rva - section.address);
    };
    const uint64_t exportRva = pe.directories[kPeExportDirectory].address;
    if (exportRva == 0) return {};
    std::optional<uint64_t> directory = offsetOf(exportRva);
    if (!directory || !Fits(bytes, *directory, 40)) return Refused("the export table lies outside the image");
    uint64_t functions = Little(bytes, *directory + 20, 4);
    uint64_t names = Little(bytes, *directory + 24, 4);
    std::optional<uint64_t> nameTable = offsetOf(Little(bytes, *directory + 32, 4));
    if (names > 0 && (!nameTable || !Fits(bytes, *nameTable, names * 4)))
        return Refused("the export names lie outside the image");
    // Exports by ordinal alone have no name, but the host could still reach them. Their addresses
    // are 4 bytes each, so the count cannot exceed what the image could hold.
    if (functions > bytes.size() / 4) return Refused("the export table counts more functions than fit");
    for (uint64_t i = 0; i < names; ++i) {
        std::optional<uint64_t> name = offsetOf(Little(bytes, *nameTable + 4 * i, 4));
        AddExport(slice, name ? NameAt(bytes, *name, steps) : std::string());
    }
    for (uint64_t i = names; i < functions; ++i) AddExport(slice, "(by ordinal)");
    *steps += functions > names ? functions - names : 0;
    return {};
}

Result<ImageFacts> PeFacts(std::string_view bytes) {
    if (bytes.size() < kPeDosHeaderSize) return Refused("a truncated PE image");
    const PeImage pe = ReadPeImage(bytes);
    if (!pe.fileHeaderWhole || !pe.signature) return Refused("no PE header");
    if (!pe.optionalWhole || pe.optionalSize < 2) return Refused("a truncated PE optional header");
    if ((pe.magic != 0x20b && pe.magic != 0x10b) || pe.directories.empty())
        return Refused("an unknown PE optional header");
    if (!pe.sectionTableWhole) return Refused("a truncated PE section table");
    ImageFacts facts{"PE", false, {}};
    ImageSlice slice;
    slice.machine = PeMachine(pe.machine);
    if (Result<void> read = PeExports(bytes, pe, slice, &facts.steps); !read) return read.error();
    facts.slices.push_back(std::move(slice));
    return facts;
}

std::string ElfMachine(uint64_t machine) {
    return machine == 183  ? "ARM64"
           : machine == 62 ? "x86-64"
           : machine == 3  ? "x86"
           : machine == 40 ? "ARM"
                           : "machine " + std::to_string(machine);
}

Result<ImageFacts> ElfFacts(std::string_view bytes) {
    const ElfImage elf = ReadElfImage(bytes);
    if (!Fits(bytes, 0, 52) || (elf.elfClass != 1 && elf.elfClass != 2) || elf.byteOrder != 1)
        return Refused("not a little-endian ELF image");
    if (!elf.headerWhole) return Refused("a truncated ELF header");
    if (elf.type != 3) return Refused("an ELF file that is not a shared object");
    const ElfTable& table = elf.sections;
    if (table.entrySize < ElfSectionHeaderSize(elf.wide) ||
        !Fits(bytes, table.offset, table.count * table.entrySize))
        return Refused("a truncated ELF section table");
    ImageFacts facts{"ELF", false, {}};
    ImageSlice slice;
    slice.machine = ElfMachine(elf.machine);
    facts.steps += table.count;
    const bool wide = elf.wide;
    bool seen = false;
    for (const ElfSection& section : elf.sectionHeaders) {
        if (section.type != 11) continue;  // SHT_DYNSYM
        // A linker writes one; more, each naming the same symbols, would only multiply the work.
        if (seen) return Refused("more than one ELF dynamic symbol table");
        seen = true;
        const uint64_t symbolSize = section.entrySize;
        if (symbolSize < (wide ? 24u : 16u) || symbolSize > 256 || section.link >= table.count ||
            !Fits(bytes, section.offset, section.size))
            return Refused("a damaged ELF symbol table");
        uint64_t strings = elf.sectionHeaders[section.link].offset;
        // Elf64_Sym: name, info, other, section; Elf32_Sym: name, value, size, info, other, section.
        const uint64_t infoAt = wide ? 4 : 12, sectionAt = wide ? 6 : 14;
        // Symbol 0 is the null symbol.
        for (uint64_t n = 1; n < section.size / symbolSize; ++n) {
            uint64_t at = section.offset + n * symbolSize;
            uint64_t info = Little(bytes, at + infoAt, 1);
            uint64_t visibility = Little(bytes, at + infoAt + 1, 1) & 3;
            uint64_t binding = info >> 4;
            bool defined = Little(bytes, at + sectionAt, 2) != 0;
            bool visible = binding == 1 || binding == 2 || binding == 10;  // global, weak, unique
            if (defined && visible && (visibility == 0 || visibility == 3))
                AddExport(slice, NameAt(bytes, strings + Little(bytes, at, 4), &facts.steps));
        }
        facts.steps += section.size / symbolSize;
    }
    facts.slices.push_back(std::move(slice));
    return facts;
}

std::string MachOMachine(uint64_t cpu) {
    switch (cpu) {
        case 7:
            return "x86";
        case 0x01000007:
            return "x86-64";
        case 12:
            return "ARM";
        case 0x0100000c:
            return "ARM64";
        default:
            return "machine " + std::to_string(cpu);
    }
}

// One thin Mach-O image: its CPU and the external symbols it defines, without the leading
// underscore C names carry there.
Result<ImageSlice> ThinMachOSlice(std::string_view bytes, uint64_t* steps) {
    const MachOThin thin = ReadMachOThin(bytes);
    if (!thin.headerWhole) return Refused("a truncated Mach-O image");
    if (thin.magic != kMachOThin32 && thin.magic != kMachOThin64) return Refused("no Mach-O image inside");
    if (thin.fileType != 6 && thin.fileType != 8)  // MH_DYLIB, MH_BUNDLE
        return Refused("a Mach-O file that is neither a dynamic library nor a bundle");
    ImageSlice slice;
    slice.machine = MachOMachine(thin.cpu);
    *steps += thin.commandsExamined;
    if (const std::optional<MachOSymbolTable>& table = thin.symbolTable) {
        const uint64_t entry = thin.wide ? 16 : 12;
        if (!Fits(bytes, table->symbols, table->count * entry) ||
            !Fits(bytes, table->strings, table->stringSize))
            return Refused("a damaged Mach-O symbol table");
        // One per image; more, each naming the same symbols, would only multiply the work.
        if (thin.symbolTables > 1) return Refused("more than one Mach-O symbol table");
        *steps += table->count;
        const std::string_view names = bytes.substr(0, table->strings + table->stringSize);
        for (uint64_t s = 0; s < table->count; ++s) {
            uint64_t type = Little(bytes, table->symbols + s * entry + 4, 1);
            // External (N_EXT), defined in a section (N_SECT), no debugging entry (N_STAB).
            if ((type & 0xe0) != 0 || (type & 0x01) == 0 || (type & 0x0e) != 0x0e) continue;
            uint64_t name = Little(bytes, table->symbols + s * entry, 4);
            std::string text =
                name < table->stringSize ? NameAt(names, table->strings + name, steps) : std::string();
            AddExport(slice, text.starts_with('_') ? text.substr(1) : text);
        }
    }
    if (thin.commandDamaged) return Refused("a damaged Mach-O load command");
    return slice;
}

Result<ImageFacts> MachOFacts(std::string_view bytes) {
    uint64_t magic = Big(bytes, 0, 4);
    if (magic != kMachOUniversal32 && magic != kMachOUniversal64) {
        ImageFacts facts{"Mach-O", false, {}};
        Result<ImageSlice> slice = ThinMachOSlice(bytes, &facts.steps);
        if (!slice) return slice.error();
        facts.slices.push_back(std::move(*slice));
        return facts;
    }
    const MachOUniversal universal = ReadMachOUniversal(bytes);
    if (universal.parts.empty()) return Refused("a damaged Mach-O universal header");
    ImageFacts facts{"Mach-O", true, {}};
    for (size_t i = 0; i < universal.parts.size(); ++i) {
        const MachOPart& part = universal.parts[i];
        if (!Fits(bytes, part.offset, part.size))
            return Refused("a universal image part lies outside the image");
        // Parts that share bytes would have the same tables read once for each of them.
        for (size_t j = 0; j < i; ++j) {
            const MachOPart& other = universal.parts[j];
            if (part.offset < other.offset + other.size && other.offset < part.offset + part.size)
                return Refused("universal image parts that overlap");
        }
        Result<ImageSlice> slice = ThinMachOSlice(bytes.substr(part.offset, part.size), &facts.steps);
        if (!slice) return slice.error();
        if (slice->machine != MachOMachine(part.cpu))
            return Refused("a universal image part is not for the CPU its header names");
        facts.slices.push_back(std::move(*slice));
    }
    return facts;
}

}  // namespace

Result<ImageFacts> ReadImageFacts(std::string_view bytes) {
    if (bytes.substr(0, 2) == "MZ") return PeFacts(bytes);
    if (bytes.substr(0, 4) ==
        "\x7f"
        "ELF")
        return ElfFacts(bytes);
    if (bytes.size() >= 4) {
        uint64_t big = Big(bytes, 0, 4), little = Little(bytes, 0, 4);
        if (big == kMachOUniversal32 || big == kMachOUniversal64 || little == kMachOThin32 ||
            little == kMachOThin64)
            return MachOFacts(bytes);
    }
    return Refused("neither a PE, an ELF nor a Mach-O image");
}

}  // namespace zrkhost::image
