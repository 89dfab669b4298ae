#include "simhost/image/image_check.h"

#include <cstdint>
#include <optional>
#include <string>

namespace simhost {
namespace {

uint64_t Get(std::string_view bytes, uint64_t at, int size, bool big) {
    uint64_t value = 0;
    for (int i = 0; i < size; ++i) {
        int index = big ? i : size - 1 - i;
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<uint64_t>(index)]);
    }
    return value;
}

// "the section headers end at byte 31337 of a file of 20000 bytes", or nullopt when [at, at+size)
// lies inside the file.
std::optional<std::string> PastTheEnd(std::string_view bytes, const std::string& what, uint64_t at,
                                      uint64_t size) {
    if (at <= bytes.size() && size <= bytes.size() - at) return std::nullopt;
    // at + size may not fit: say where it starts instead.
    std::string end =
        at > UINT64_MAX - size ? "past byte " + std::to_string(at) : "at byte " + std::to_string(at + size);
    return what + " end " + end + " of a file of " + std::to_string(bytes.size()) + " bytes";
}

std::optional<std::string> ElfDamage(std::string_view bytes) {
    if (bytes.size() < 6) return "a truncated ELF header";
    bool wide = bytes[4] == 2;
    bool big = bytes[5] == 2;
    if ((bytes[4] != 1 && !wide) || (bytes[5] != 1 && !big))
        return "an ELF header of unknown class or byte order";
    uint64_t header = wide ? 64 : 52;
    if (auto past = PastTheEnd(bytes, "the ELF header would", 0, header)) return past;
    auto field = [&](uint64_t offset64, uint64_t offset32, int size64, int size32) {
        return wide ? Get(bytes, offset64, size64, big) : Get(bytes, offset32, size32, big);
    };
    uint64_t phoff = field(0x20, 0x1C, 8, 4);
    uint64_t shoff = field(0x28, 0x20, 8, 4);
    uint64_t phentsize = field(0x36, 0x2A, 2, 2);
    uint64_t phnum = field(0x38, 0x2C, 2, 2);
    uint64_t shentsize = field(0x3A, 0x2E, 2, 2);
    uint64_t shnum = field(0x3C, 0x30, 2, 2);
    uint64_t minPh = wide ? 56 : 32;
    uint64_t minSh = wide ? 64 : 40;
    if (phnum > 0) {
        if (phentsize < minPh) return "program headers of " + std::to_string(phentsize) + " bytes";
        if (auto past = PastTheEnd(bytes, "the program headers", phoff, phnum * phentsize)) return past;
        for (uint64_t i = 0; i < phnum; ++i) {
            uint64_t at = phoff + i * phentsize;
            uint64_t offset = wide ? Get(bytes, at + 8, 8, big) : Get(bytes, at + 4, 4, big);
            uint64_t fileSize = wide ? Get(bytes, at + 32, 8, big) : Get(bytes, at + 16, 4, big);
            if (auto past = PastTheEnd(bytes, "segment " + std::to_string(i) + " would", offset, fileSize))
                return past;
        }
    }
    if (shnum > 0) {
        if (shentsize < minSh) return "section headers of " + std::to_string(shentsize) + " bytes";
        if (auto past = PastTheEnd(bytes, "the section headers", shoff, shnum * shentsize)) return past;
        for (uint64_t i = 0; i < shnum; ++i) {
            uint64_t at = shoff + i * shentsize;
            uint64_t type = Get(bytes, at + 4, 4, big);
            if (type == 8 || type == 0) continue;  // SHT_NOBITS and SHT_NULL hold no bytes in the file
            uint64_t offset = wide ? Get(bytes, at + 0x18, 8, big) : Get(bytes, at + 0x10, 4, big);
            uint64_t size = wide ? Get(bytes, at + 0x20, 8, big) : Get(bytes, at + 0x14, 4, big);
            if (auto past = PastTheEnd(bytes, "section " + std::to_string(i) + " would", offset, size))
                return past;
        }
    }
    return std::nullopt;
}

std::optional<std::string> PeDamage(std::string_view bytes) {
    if (auto past = PastTheEnd(bytes, "the DOS header would", 0, 0x40)) return past;
    uint64_t pe = Get(bytes, 0x3C, 4, false);
    if (auto past = PastTheEnd(bytes, "the PE header would", pe, 24)) return past;
    if (bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return "no PE signature where the DOS header points";
    uint64_t sections = Get(bytes, pe + 6, 2, false);
    uint64_t optionalSize = Get(bytes, pe + 20, 2, false);
    // A DLL's optional header holds at least its magic, entry point and the size of its headers.
    if (optionalSize < 64) return "a PE optional header of " + std::to_string(optionalSize) + " bytes";
    if (auto past = PastTheEnd(bytes, "the PE optional header would", pe + 24, optionalSize)) return past;
    uint64_t table = pe + 24 + optionalSize;
    if (auto past = PastTheEnd(bytes, "the PE section table would", table, sections * 40)) return past;
    uint64_t headers = Get(bytes, pe + 24 + 60, 4, false);  // SizeOfHeaders, the same offset in both forms
    if (auto past = PastTheEnd(bytes, "the PE headers would", 0, headers)) return past;
    // mingw's images keep a COFF symbol table and its string table after the sections.
    uint64_t symbols = Get(bytes, pe + 12, 4, false);
    uint64_t symbolCount = Get(bytes, pe + 16, 4, false);
    if (symbols != 0) {
        uint64_t strings = symbols + symbolCount * 18;
        if (auto past = PastTheEnd(bytes, "the COFF symbol table would", symbols, symbolCount * 18 + 4))
            return past;
        if (auto past =
                PastTheEnd(bytes, "the COFF string table would", strings, Get(bytes, strings, 4, false)))
            return past;
    }
    // The certificate table is the one data directory given by file offset, not address.
    uint64_t magic = Get(bytes, pe + 24, 2, false);
    uint64_t certificates = pe + 24 + (magic == 0x20b ? 112 : 96) + 4 * 8;
    if (certificates + 8 <= table && Get(bytes, certificates, 4, false) != 0) {
        if (auto past = PastTheEnd(bytes, "the certificate table would", Get(bytes, certificates, 4, false),
                                   Get(bytes, certificates + 4, 4, false)))
            return past;
    }
    for (uint64_t i = 0; i < sections; ++i) {
        uint64_t entry = table + 40 * i;
        uint64_t rawSize = Get(bytes, entry + 16, 4, false);
        uint64_t rawOffset = Get(bytes, entry + 20, 4, false);
        if (rawSize == 0) continue;
        std::string name(bytes.substr(entry, 8).substr(0, bytes.substr(entry, 8).find('\0')));
        if (auto past = PastTheEnd(bytes, "section " + std::to_string(i) + " (" + name + ") would", rawOffset,
                                   rawSize))
            return past;
    }
    return std::nullopt;
}

}  // namespace

Result<void> CheckImageWhole(std::string_view bytes) {
    std::optional<std::string> damage;
    if (bytes.substr(0, 4) == std::string_view("\x7f"
                                               "ELF",
                                               4))
        damage = ElfDamage(bytes);
    else if (bytes.substr(0, 2) == "MZ")
        damage = PeDamage(bytes);
    if (damage) return Refused(*damage);
    return {};
}

}  // namespace simhost
