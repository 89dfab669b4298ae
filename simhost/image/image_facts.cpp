// PE, ELF (32 and 64 bits) and Mach-O (thin and universal) headers, read defensively: every offset
// an image gives is checked against its size before it is followed.
#include "simhost/image/image_facts.h"

#include <algorithm>
#include <cstdint>

#include "simhost/text/text_format.h"

namespace simhost {
namespace {

uint64_t Get(std::string_view bytes, uint64_t at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

uint64_t GetBig(std::string_view bytes, uint64_t at, int size) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

bool Fits(std::string_view bytes, uint64_t at, uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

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

using Result = std::optional<ImageFacts>;

Result Fail(std::string* error, const char* why) {
    *error = why;
    return std::nullopt;
}

Result ReadPe(std::string_view bytes, std::string* error) {
    if (!Fits(bytes, 0x3c, 4)) return Fail(error, "a truncated PE image");
    uint64_t pe = Get(bytes, 0x3c, 4);
    if (!Fits(bytes, pe, 24) || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return Fail(error, "no PE header");
    ImageSlice slice;
    uint64_t machine = Get(bytes, pe + 4, 2);
    slice.machine = machine == 0xAA64   ? "ARM64"
                    : machine == 0x8664 ? "x86-64"
                    : machine == 0x14c  ? "x86"
                                        : "machine 0x" + HexFlags(static_cast<uint32_t>(machine)).substr(2);
    uint64_t sections = Get(bytes, pe + 6, 2);
    uint64_t optionalSize = Get(bytes, pe + 20, 2);
    uint64_t optional = pe + 24;
    if (!Fits(bytes, optional, optionalSize) || optionalSize < 2)
        return Fail(error, "a truncated PE optional header");
    uint64_t magic = Get(bytes, optional, 2);
    uint64_t directories = magic == 0x20b ? optional + 112 : magic == 0x10b ? optional + 96 : 0;
    if (directories == 0 || directories + 8 > optional + optionalSize)
        return Fail(error, "an unknown PE optional header");
    uint64_t exportRva = Get(bytes, directories, 4);
    uint64_t table = optional + optionalSize;
    if (!Fits(bytes, table, sections * 40)) return Fail(error, "a truncated PE section table");
    ImageFacts facts{"PE", false, {}};
    // The sections by address, looked up by halving: a name's section is found in log(sections)
    // steps, not by walking all 65535 a header can claim for each of the names.
    struct Section {
        uint64_t address, end, raw;
    };
    std::vector<Section> byAddress;
    for (uint64_t i = 0; i < sections; ++i) {
        uint64_t entry = table + 40 * i;
        uint64_t size = std::max(Get(bytes, entry + 8, 4), Get(bytes, entry + 16, 4));
        uint64_t address = Get(bytes, entry + 12, 4);
        if (size > 0) byAddress.push_back({address, address + size, Get(bytes, entry + 20, 4)});
    }
    facts.steps += sections;
    std::sort(byAddress.begin(), byAddress.end(),
              [](const Section& a, const Section& b) { return a.address < b.address; });
    for (size_t i = 1; i < byAddress.size(); ++i) {
        if (byAddress[i].address < byAddress[i - 1].end) return Fail(error, "PE sections that overlap");
    }
    auto offsetOf = [&](uint64_t rva) -> std::optional<uint64_t> {
        auto after = std::upper_bound(byAddress.begin(), byAddress.end(), rva,
                                      [](uint64_t value, const Section& s) { return value < s.address; });
        facts.steps += 1;
        if (after == byAddress.begin()) return std::nullopt;
        const Section& section = *(after - 1);
        if (rva >= section.end) return std::nullopt;
        return section.raw + (rva - section.address);
    };
    if (exportRva != 0) {
        std::optional<uint64_t> directory = offsetOf(exportRva);
        if (!directory || !Fits(bytes, *directory, 40))
            return Fail(error, "the export table lies outside the image");
        uint64_t functions = Get(bytes, *directory + 20, 4);
        uint64_t names = Get(bytes, *directory + 24, 4);
        std::optional<uint64_t> nameTable = offsetOf(Get(bytes, *directory + 32, 4));
        if (names > 0 && (!nameTable || !Fits(bytes, *nameTable, names * 4)))
            return Fail(error, "the export names lie outside the image");
        // Exports by ordinal alone have no name, but the host could still reach them. Their
        // addresses are 4 bytes each, so the count cannot exceed what the image could hold.
        if (functions > bytes.size() / 4)
            return Fail(error, "the export table counts more functions than fit");
        for (uint64_t i = 0; i < names; ++i) {
            std::optional<uint64_t> name = offsetOf(Get(bytes, *nameTable + 4 * i, 4));
            AddExport(slice, name ? NameAt(bytes, *name, &facts.steps) : std::string());
        }
        for (uint64_t i = names; i < functions; ++i) AddExport(slice, "(by ordinal)");
        facts.steps += functions > names ? functions - names : 0;
    }
    facts.slices.push_back(std::move(slice));
    return facts;
}

Result ReadElf(std::string_view bytes, std::string* error) {
    if (!Fits(bytes, 0, 52) || (bytes[4] != 1 && bytes[4] != 2) || bytes[5] != 1)
        return Fail(error, "not a little-endian ELF image");
    bool wide = bytes[4] == 2;
    if (wide && !Fits(bytes, 0, 64)) return Fail(error, "a truncated ELF header");
    if (Get(bytes, 16, 2) != 3) return Fail(error, "an ELF file that is not a shared object");
    // The fields the symbol walk needs, at their offsets for 32 and 64 bits.
    const int word = wide ? 8 : 4;
    ImageSlice slice;
    uint64_t machine = Get(bytes, 18, 2);
    slice.machine = machine == 183  ? "ARM64"
                    : machine == 62 ? "x86-64"
                    : machine == 3  ? "x86"
                    : machine == 40 ? "ARM"
                                    : "machine " + std::to_string(machine);
    uint64_t sections = Get(bytes, wide ? 0x28 : 0x20, word);
    uint64_t entrySize = Get(bytes, wide ? 0x3a : 0x2e, 2);
    uint64_t count = Get(bytes, wide ? 0x3c : 0x30, 2);
    uint64_t minimum = wide ? 64 : 40;
    if (entrySize < minimum || !Fits(bytes, sections, count * entrySize))
        return Fail(error, "a truncated ELF section table");
    const uint64_t offsetField = wide ? 0x18 : 0x10, sizeField = wide ? 0x20 : 0x14,
                   linkField = wide ? 0x28 : 0x18, entryField = wide ? 0x38 : 0x24;
    ImageFacts facts{"ELF", false, {}};
    facts.steps += count;
    bool seen = false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t header = sections + i * entrySize;
        if (Get(bytes, header + 4, 4) != 11) continue;  // SHT_DYNSYM
        // A linker writes one; more, each naming the same symbols, would only multiply the work.
        if (seen) return Fail(error, "more than one ELF dynamic symbol table");
        seen = true;
        uint64_t offset = Get(bytes, header + offsetField, word);
        uint64_t size = Get(bytes, header + sizeField, word);
        uint64_t link = Get(bytes, header + linkField, 4);
        uint64_t symbolSize = Get(bytes, header + entryField, word);
        if (symbolSize < (wide ? 24u : 16u) || symbolSize > 256 || link >= count ||
            !Fits(bytes, offset, size))
            return Fail(error, "a damaged ELF symbol table");
        uint64_t strings = Get(bytes, sections + link * entrySize + offsetField, word);
        // Elf64_Sym: name, info, other, section; Elf32_Sym: name, value, size, info, other, section.
        const uint64_t infoAt = wide ? 4 : 12, sectionAt = wide ? 6 : 14;
        // Symbol 0 is the null symbol.
        for (uint64_t n = 1; n < size / symbolSize; ++n) {
            uint64_t at = offset + n * symbolSize;
            uint64_t info = Get(bytes, at + infoAt, 1);
            uint64_t visibility = Get(bytes, at + infoAt + 1, 1) & 3;
            uint64_t binding = info >> 4;
            bool defined = Get(bytes, at + sectionAt, 2) != 0;
            bool visible = binding == 1 || binding == 2 || binding == 10;  // global, weak, unique
            if (defined && visible && (visibility == 0 || visibility == 3))
                AddExport(slice, NameAt(bytes, strings + Get(bytes, at, 4), &facts.steps));
        }
        facts.steps += size / symbolSize;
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

// One thin Mach-O image (little-endian, as every Apple CPU since PowerPC runs): its CPU and the
// external symbols it defines, without the leading underscore C names carry there.
std::optional<ImageSlice> ReadThinMachO(std::string_view bytes, std::string* error, uint64_t* steps) {
    if (!Fits(bytes, 0, 28)) {
        *error = "a truncated Mach-O image";
        return std::nullopt;
    }
    uint64_t magic = Get(bytes, 0, 4);
    bool wide = magic == 0xfeedfacf;
    if (!wide && magic != 0xfeedface) {
        *error = "no Mach-O image inside";
        return std::nullopt;
    }
    uint64_t fileType = Get(bytes, 12, 4);
    if (fileType != 6 && fileType != 8) {  // MH_DYLIB, MH_BUNDLE
        *error = "a Mach-O file that is neither a dynamic library nor a bundle";
        return std::nullopt;
    }
    ImageSlice slice;
    slice.machine = MachOMachine(Get(bytes, 4, 4));
    uint64_t commands = Get(bytes, 16, 4);
    uint64_t at = wide ? 32 : 28;
    bool seen = false;
    for (uint64_t i = 0; i < commands; ++i) {
        ++*steps;
        if (!Fits(bytes, at, 8) || Get(bytes, at + 4, 4) < 8) {
            *error = "a damaged Mach-O load command";
            return std::nullopt;
        }
        uint64_t command = Get(bytes, at, 4), size = Get(bytes, at + 4, 4);
        if (command == 0x2 && Fits(bytes, at, 24)) {  // LC_SYMTAB
            // One per image; more, each naming the same symbols, would only multiply the work.
            if (seen) {
                *error = "more than one Mach-O symbol table";
                return std::nullopt;
            }
            seen = true;
            uint64_t symbols = Get(bytes, at + 8, 4), count = Get(bytes, at + 12, 4);
            uint64_t strings = Get(bytes, at + 16, 4), stringSize = Get(bytes, at + 20, 4);
            uint64_t entry = wide ? 16 : 12;
            if (!Fits(bytes, symbols, count * entry) || !Fits(bytes, strings, stringSize)) {
                *error = "a damaged Mach-O symbol table";
                return std::nullopt;
            }
            *steps += count;
            for (uint64_t s = 0; s < count; ++s) {
                uint64_t type = Get(bytes, symbols + s * entry + 4, 1);
                // External (N_EXT), defined in a section (N_SECT), no debugging entry (N_STAB).
                if ((type & 0xe0) != 0 || (type & 0x01) == 0 || (type & 0x0e) != 0x0e) continue;
                uint64_t name = Get(bytes, symbols + s * entry, 4);
                std::string text = name < stringSize
                                       ? NameAt(bytes.substr(0, strings + stringSize), strings + name, steps)
                                       : std::string();
                AddExport(slice, text.starts_with('_') ? text.substr(1) : text);
            }
        }
        at += size;
    }
    return slice;
}

Result ReadMachO(std::string_view bytes, std::string* error) {
    uint64_t magic = GetBig(bytes, 0, 4);
    if (magic != 0xcafebabe && magic != 0xcafebabf) {
        ImageFacts facts{"Mach-O", false, {}};
        std::optional<ImageSlice> slice = ReadThinMachO(bytes, error, &facts.steps);
        if (!slice) return std::nullopt;
        facts.slices.push_back(std::move(*slice));
        return facts;
    }
    // A universal image: big-endian headers naming each architecture's thin image.
    bool wide = magic == 0xcafebabf;
    uint64_t count = Fits(bytes, 4, 4) ? GetBig(bytes, 4, 4) : 0;
    uint64_t entry = wide ? 32 : 20;
    if (count == 0 || count > 32 || !Fits(bytes, 8, count * entry))
        return Fail(error, "a damaged Mach-O universal header");
    ImageFacts facts{"Mach-O", true, {}};
    std::vector<std::pair<uint64_t, uint64_t>> parts;  // where each part starts and ends
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = 8 + i * entry;
        uint64_t offset = wide ? GetBig(bytes, at + 8, 8) : GetBig(bytes, at + 8, 4);
        uint64_t size = wide ? GetBig(bytes, at + 16, 8) : GetBig(bytes, at + 12, 4);
        if (!Fits(bytes, offset, size)) return Fail(error, "a universal image part lies outside the image");
        // Parts that share bytes would have the same tables read once for each of them.
        for (const auto& [start, end] : parts) {
            if (offset < end && start < offset + size)
                return Fail(error, "universal image parts that overlap");
        }
        parts.emplace_back(offset, offset + size);
        std::optional<ImageSlice> slice = ReadThinMachO(bytes.substr(offset, size), error, &facts.steps);
        if (!slice) return std::nullopt;
        if (slice->machine != MachOMachine(GetBig(bytes, at, 4)))
            return Fail(error, "a universal image part is not for the CPU its header names");
        facts.slices.push_back(std::move(*slice));
    }
    return facts;
}

}  // namespace

std::optional<ImageFacts> ReadImageFacts(std::string_view bytes, std::string* error) {
    if (bytes.substr(0, 2) == "MZ") return ReadPe(bytes, error);
    if (bytes.substr(0, 4) ==
        "\x7f"
        "ELF")
        return ReadElf(bytes, error);
    if (bytes.size() >= 4) {
        uint64_t big = GetBig(bytes, 0, 4), little = Get(bytes, 0, 4);
        if (big == 0xcafebabe || big == 0xcafebabf || little == 0xfeedface || little == 0xfeedfacf)
            return ReadMachO(bytes, error);
    }
    *error = "neither a PE, an ELF nor a Mach-O image";
    return std::nullopt;
}

}  // namespace simhost
