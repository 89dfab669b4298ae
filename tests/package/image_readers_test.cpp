// The image readers on both sides of every number they take from an image: the damage check before
// loading (ELF, PE) and the facts the package check reads (PE, ELF, Mach-O). Each row is a fixture
// image with one field set to the last value that passes or the first that does not, so a bound
// that moves by one changes a verdict.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/image/image_check.h"
#include "simhost/image/image_facts.h"
#include "tests/package/fixture_images.h"

namespace zrk::testing {
namespace {

// The damage CheckImageWhole finds, or none.
std::optional<std::string> ImageDamage(std::string_view bytes) {
    zrkhost::text::Result<void> whole = zrkhost::image::CheckImageWhole(bytes);
    if (whole) return std::nullopt;
    return whole.error().sentence;
}

std::string Patched(std::string image, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return image;
}

std::string PatchedBig(std::string image, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
    return image;
}

uint64_t Field(const std::string& image, size_t at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(image[at + i]);
    return value;
}

std::string End(uint64_t at, size_t file) {
    return "end at byte " + std::to_string(at) + " of a file of " + std::to_string(file) + " bytes";
}

// The header fields of the two ELF classes.
struct ElfLayout {
    bool wide;
    size_t phoff, phentsize, phnum, shoff, shentsize, shnum;
    size_t segmentOffset, segmentSize;  // in a program header
    size_t sectionOffset, sectionSize;  // in a section header
};
constexpr ElfLayout kElf32{false, 0x1C, 0x2A, 0x2C, 0x20, 0x2E, 0x30, 4, 16, 0x10, 0x14};
constexpr ElfLayout kElf64{true, 0x20, 0x36, 0x38, 0x28, 0x3A, 0x3C, 8, 32, 0x18, 0x20};

std::string Elf(const ElfLayout& l) {
    return ElfImage(l.wide ? kElfX64 : kElfX86, {"REALPluginMain"}, "");
}

// The fixture with `count` program headers of `size` bytes at its end, each a segment of the
// whole file.
std::string WithSegments(const ElfLayout& l, size_t size, size_t count) {
    std::string image = Elf(l);
    const size_t at = image.size();
    image.resize(at + size * count, '\0');
    image = Patched(image, l.phoff, at, l.wide ? 8 : 4);
    image = Patched(image, l.phentsize, size, 2);
    image = Patched(image, l.phnum, count, 2);
    for (size_t i = 0; i < count; ++i)
        image = Patched(image, at + i * size + l.segmentSize, image.size(), l.wide ? 8 : 4);
    return image;
}

// The section header `index` of the fixture.
size_t Section(const ElfLayout& l, const std::string& image, size_t index) {
    return Field(image, l.shoff, l.wide ? 8 : 4) + index * (l.wide ? 64 : 40);
}

// The ELF header alone: no program headers, no section headers.
std::string Bare(const ElfLayout& l) {
    std::string header = Elf(l).substr(0, l.wide ? 64 : 52);
    return Patched(Patched(header, l.shnum, 0, 2), l.shoff, 0, l.wide ? 8 : 4);
}

TEST(ImageCheckTest, ElfBoundariesHaveBothSides) {
    struct Row {
        std::string label;
        std::string bytes;
        std::optional<std::string> damage;
    };
    std::vector<Row> rows = {
        {"5 bytes",
         std::string("\x7f"
                     "ELF\x01",
                     5),
         "a truncated ELF header"},
        {"6 bytes",
         std::string("\x7f"
                     "ELF\x01\x01",
                     6),
         "the ELF header would " + End(52, 6)},
        {"class 3", Patched(Elf(kElf32), 4, 3, 1), "an ELF header of unknown class or byte order"},
        {"byte order 0", Patched(Elf(kElf32), 5, 0, 1), "an ELF header of unknown class or byte order"},
    };
    for (const ElfLayout& l : {kElf32, kElf64}) {
        const std::string bits = l.wide ? "ELF64: " : "ELF32: ";
        const size_t header = l.wide ? 64 : 52, minPh = l.wide ? 56 : 32, minSh = l.wide ? 64 : 40;
        const std::string bare = Bare(l);
        const std::string whole = WithSegments(l, minPh, 1);
        const size_t n = whole.size();
        const size_t ph = Field(whole, l.phoff, l.wide ? 8 : 4);
        const size_t strtab = Section(l, whole, 2);
        const uint64_t strOffset = Field(whole, strtab + l.sectionOffset, l.wide ? 8 : 4);
        const std::string cut = Elf(l).substr(0, Elf(l).size() - 1);
        std::vector<Row> more = {
            {bits + "the header alone", bare, std::nullopt},
            {bits + "the header one byte short", bare.substr(0, header - 1),
             "the ELF header would " + End(header, header - 1)},
            {bits + "program headers of the smallest size", whole, std::nullopt},
            {bits + "program headers one byte smaller", Patched(whole, l.phentsize, minPh - 1, 2),
             "program headers of " + std::to_string(minPh - 1) + " bytes"},
            {bits + "program headers one byte larger", WithSegments(l, minPh + 1, 2), std::nullopt},
            {bits + "program headers one byte past the end", Patched(whole, l.phoff, ph + 1, l.wide ? 8 : 4),
             "the program headers " + End(n + 1, n)},
            {bits + "a segment one byte past the end",
             Patched(whole, ph + l.segmentSize, n + 1, l.wide ? 8 : 4), "segment 0 would " + End(n + 1, n)},
            {bits + "an empty segment at the end",
             Patched(Patched(whole, ph + l.segmentOffset, n, l.wide ? 8 : 4), ph + l.segmentSize, 0,
                     l.wide ? 8 : 4),
             std::nullopt},
            {bits + "an empty segment one byte past the end",
             Patched(Patched(whole, ph + l.segmentOffset, n + 1, l.wide ? 8 : 4), ph + l.segmentSize, 0,
                     l.wide ? 8 : 4),
             "segment 0 would " + End(n + 1, n)},
            {bits + "section headers one byte smaller", Patched(whole, l.shentsize, minSh - 1, 2),
             "section headers of " + std::to_string(minSh - 1) + " bytes"},
            {bits + "section headers one byte past the end", cut,
             "the section headers " + End(cut.size() + 1, cut.size())},
            {bits + "a section ending at the end",
             Patched(whole, strtab + l.sectionSize, n - strOffset, l.wide ? 8 : 4), std::nullopt},
            {bits + "a section one byte past the end",
             Patched(whole, strtab + l.sectionSize, n - strOffset + 1, l.wide ? 8 : 4),
             "section 2 would " + End(n + 1, n)},
            // Only sections that hold no bytes in the file may lie outside it.
            {bits + "SHT_NOBITS past the end",
             Patched(Patched(whole, strtab + l.sectionSize, n, l.wide ? 8 : 4), strtab + 4, 8, 4),
             std::nullopt},
            {bits + "SHT_NULL past the end",
             Patched(Patched(whole, strtab + l.sectionSize, n, l.wide ? 8 : 4), strtab + 4, 0, 4),
             std::nullopt},
            {bits + "SHT_REL past the end",
             Patched(Patched(whole, strtab + l.sectionSize, n, l.wide ? 8 : 4), strtab + 4, 9, 4),
             "section 2 would " + End(strOffset + n, n)},
        };
        rows.insert(rows.end(), more.begin(), more.end());
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ImageDamage(row.bytes), row.damage);
    }
}

// The PE32+ fixture: the PE header at 0x40, the optional header of 240 bytes after its 24, one
// section (.edata) whose bytes start at 0x200 and end the file.
constexpr size_t kPe = 0x40, kOptional = kPe + 24, kTable = kOptional + 240, kRaw = 0x200;

std::string Pe() {
    return PeImage(kPeArm64, {"REALPluginMain"}, "");
}

TEST(ImageCheckTest, PeBoundariesHaveBothSides) {
    const std::string pe = Pe();
    const size_t n = pe.size();
    // A COFF symbol table of one symbol and an empty string table (its size alone) at the end.
    const std::string coff = Patched(
        Patched(pe + std::string(18, '\0') + std::string("\4\0\0\0", 4), kPe + 12, n, 4), kPe + 16, 1, 4);
    const size_t c = coff.size();
    // The certificate table: the fifth data directory, given by file offset.
    auto certificates = [](std::string image, size_t directories, uint64_t size) {
        image = Patched(image, directories + 4 * 8, kRaw, 4);
        return Patched(image, directories + 4 * 8 + 4, size, 4);
    };
    const std::string pe32 = PeImage(kPeX86, {"REALPluginMain"}, "");
    const size_t directories = kOptional + 112, directories32 = kOptional + 96;
    const struct {
        const char* label;
        std::string bytes;
        std::optional<std::string> damage;
    } cases[] = {
        {"a DOS header of 64 bytes", "MZ" + std::string(62, '\0'),
         "no PE signature where the DOS header points"},
        {"a DOS header of 63 bytes", "MZ" + std::string(61, '\0'), "the DOS header would " + End(64, 63)},
        {"the PE header to its end", pe.substr(0, kOptional),
         "the PE optional header would " + End(kTable, kOptional)},
        {"the PE header one byte short", pe.substr(0, kOptional - 1),
         "the PE header would " + End(kOptional, kOptional - 1)},
        {"an optional header of 64 bytes", Patched(pe, kPe + 20, 64, 2), std::nullopt},
        {"an optional header of 63 bytes", Patched(pe, kPe + 20, 63, 2), "a PE optional header of 63 bytes"},
        {"the section table to its end", pe.substr(0, kTable + 40),
         "section 0 (.edata) would " + End(n, kTable + 40)},
        {"the section table one byte short", pe.substr(0, kTable + 39),
         "the PE section table would " + End(kTable + 40, kTable + 39)},
        {"headers as long as the file", Patched(pe, kOptional + 60, n, 4), std::nullopt},
        {"headers one byte longer", Patched(pe, kOptional + 60, n + 1, 4),
         "the PE headers would " + End(n + 1, n)},
        {"a section one byte past the end", Patched(pe, kTable + 16, n - kRaw + 1, 4),
         "section 0 (.edata) would " + End(n + 1, n)},
        {"a section past the end whose name would end the line",
         Patched(pe, kTable + 16, n - kRaw + 1, 4).replace(kTable, 8, ".e\nok\x1b[2", 8),
         "section 0 (.e\\x0Aok\\x1B[2) would " + End(n + 1, n)},
        {"an empty section anywhere", Patched(Patched(pe, kTable + 16, 0, 4), kTable + 20, 0xFFFFFFFFu, 4),
         std::nullopt},
        {"COFF symbols and strings ending at the end", coff, std::nullopt},
        {"COFF strings one byte longer", Patched(coff, c - 4, 5, 4),
         "the COFF string table would " + End(c + 1, c)},
        {"COFF strings' size cut by a byte", coff.substr(0, c - 1),
         "the COFF symbol table would " + End(c, c - 1)},
        {"one COFF symbol more", Patched(coff, kPe + 16, 2, 4),
         "the COFF symbol table would " + End(c + 18, c)},
        {"certificates ending at the end", certificates(pe, directories, n - kRaw), std::nullopt},
        {"certificates one byte longer", certificates(pe, directories, n - kRaw + 1),
         "the certificate table would " + End(n + 1, n)},
        {"PE32: certificates ending at the end", certificates(pe32, directories32, pe32.size() - kRaw),
         std::nullopt},
        {"PE32: certificates one byte longer", certificates(pe32, directories32, pe32.size() - kRaw + 1),
         "the certificate table would " + End(pe32.size() + 1, pe32.size())},
        // The directory is read only where the optional header holds all of it.
        {"an optional header that holds the certificate directory",
         Patched(certificates(pe, directories, n - kRaw + 1), kPe + 20, 152, 2),
         "the certificate table would " + End(n + 1, n)},
        {"an optional header one byte short of it",
         Patched(certificates(pe, directories, n - kRaw + 1), kPe + 20, 151, 2), std::nullopt},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(ImageDamage(row.bytes), row.damage);
    }
}

// What ReadImageFacts makes of a row: the exports it keeps and how many there are, or the reason it
// refused.
struct Facts {
    std::vector<std::string> exports;
    std::string error;
    uint64_t count = 0;
    bool operator==(const Facts&) const = default;
};

void PrintTo(const Facts& facts, std::ostream* out) {
    if (!facts.error.empty()) {
        *out << "refused: " << facts.error;
        return;
    }
    *out << facts.count << " exports:";
    for (const std::string& name : facts.exports) *out << " \"" << name << '"';
}

Facts Read(const std::string& bytes) {
    zrkhost::text::Result<zrkhost::image::ImageFacts> facts = zrkhost::image::ReadImageFacts(bytes);
    if (!facts) return {{}, facts.error().sentence};
    Facts read;
    for (const zrkhost::image::ImageSlice& slice : facts->slices) {
        read.exports.insert(read.exports.end(), slice.exports.begin(), slice.exports.end());
        read.count += slice.exportCount;
    }
    return read;
}

struct FactsRow {
    std::string label;
    std::string bytes;
    Facts facts;
};

Facts Exports(std::vector<std::string> names) {
    const uint64_t count = names.size();
    return {std::move(names), "", count};
}
Facts Refused(std::string why) {
    return {{}, std::move(why)};
}

// An ELF image whose one exported symbol is in a table of `symbolSize`-byte entries at the end of
// the file, the table `tableSize` bytes long (default: the null symbol and that one).
std::string WithSymbols(const ElfLayout& l, uint64_t symbolSize, std::optional<uint64_t> tableSize = {}) {
    // The string table holds only its NUL; the name follows it in the file.
    std::string image = ElfImage(l.wide ? kElfX64 : kElfX86, {}, std::string("REALPluginMain\0", 15));
    const size_t dynsym = Section(l, image, 1);
    const size_t at = image.size();
    image.resize(at + 2 * symbolSize, '\0');
    image = Patched(image, at + symbolSize, 1, 4);                         // the name, after the NUL
    image = Patched(image, at + symbolSize + (l.wide ? 4 : 12), 0x12, 1);  // a global function
    image = Patched(image, at + symbolSize + (l.wide ? 6 : 14), 1, 2);     // defined in section 1
    const int word = l.wide ? 8 : 4;
    image = Patched(image, dynsym + l.sectionOffset, at, word);
    image = Patched(image, dynsym + l.sectionSize, tableSize ? *tableSize : 2 * symbolSize, word);
    return Patched(image, dynsym + (l.wide ? 0x38 : 0x24), symbolSize, word);
}

TEST(ImageFactsTest, ElfBoundariesHaveBothSides) {
    const std::string damaged = "a damaged ELF symbol table";
    std::vector<FactsRow> rows;
    for (const ElfLayout& l : {kElf32, kElf64}) {
        const std::string bits = l.wide ? "ELF64: " : "ELF32: ";
        const size_t header = l.wide ? 64 : 52, minSh = l.wide ? 64 : 40, minSym = l.wide ? 24 : 16;
        const std::string elf = Elf(l);
        const std::string bare = Bare(l);
        std::vector<FactsRow> more = {
            {bits + "the header alone", bare, Exports({})},
            {bits + "the header one byte short", bare.substr(0, header - 1),
             Refused(l.wide ? "a truncated ELF header" : "not a little-endian ELF image")},
            {bits + "the fixture", elf, Exports({"REALPluginMain"})},
            {bits + "the section headers one byte short", elf.substr(0, elf.size() - 1),
             Refused("a truncated ELF section table")},
            {bits + "section headers one byte smaller", Patched(elf, l.shentsize, minSh - 1, 2),
             Refused("a truncated ELF section table")},
            {bits + "the string table's link at the last section",
             Patched(elf, Section(l, elf, 1) + (l.wide ? 0x28 : 0x18), 2, 4), Exports({"REALPluginMain"})},
            {bits + "the string table's link one past it",
             Patched(elf, Section(l, elf, 1) + (l.wide ? 0x28 : 0x18), 3, 4), Refused(damaged)},
            {bits + "symbols of the smallest size", WithSymbols(l, minSym), Exports({"REALPluginMain"})},
            {bits + "symbols one byte smaller", WithSymbols(l, minSym - 1), Refused(damaged)},
            {bits + "symbols of 256 bytes", WithSymbols(l, 256), Exports({"REALPluginMain"})},
            {bits + "symbols of 257 bytes", WithSymbols(l, 257), Refused(damaged)},
            {bits + "a table one byte short of its second symbol", WithSymbols(l, 256, 511), Exports({})},
            {bits + "a table one byte past the end", WithSymbols(l, 256, 513), Refused(damaged)},
        };
        rows.insert(rows.end(), more.begin(), more.end());
    }
    for (const FactsRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Read(row.bytes), row.facts);
    }
}

TEST(ImageFactsTest, PeBoundariesHaveBothSides) {
    const std::string pe = Pe();
    const size_t n = pe.size();
    const size_t names = kRaw + 40;  // the export directory, then its name table
    const std::string pe32 = PeImage(kPeX86, {"REALPluginMain"}, "");
    Facts ordinals = Exports({"REALPluginMain"});
    // The reader keeps the first names and counts every one.
    ordinals.exports.resize(zrkhost::image::kKeptExports, "(by ordinal)");
    ordinals.count = n / 4;
    const FactsRow rows[] = {
        {"a DOS header of 64 bytes", "MZ" + std::string(62, '\0'), Refused("no PE header")},
        {"a DOS header of 63 bytes", "MZ" + std::string(61, '\0'), Refused("a truncated PE image")},
        {"the PE header to its end", pe.substr(0, kOptional), Refused("a truncated PE optional header")},
        {"the PE header one byte short", pe.substr(0, kOptional - 1), Refused("no PE header")},
        {"an optional header of 2 bytes", Patched(pe, kPe + 20, 2, 2),
         Refused("an unknown PE optional header")},
        {"an optional header of 1 byte", Patched(pe, kPe + 20, 1, 2),
         Refused("a truncated PE optional header")},
        // The export directory's entry must lie inside the optional header.
        {"PE32+: an optional header to the export directory's end", Patched(pe, kPe + 20, 120, 2),
         Refused("the export table lies outside the image")},
        {"PE32+: an optional header one byte short of it", Patched(pe, kPe + 20, 119, 2),
         Refused("an unknown PE optional header")},
        {"PE32: an optional header to the export directory's end", Patched(pe32, kPe + 20, 104, 2),
         Refused("the export table lies outside the image")},
        {"PE32: an optional header one byte short of it", Patched(pe32, kPe + 20, 103, 2),
         Refused("an unknown PE optional header")},
        {"the section table to its end", pe.substr(0, kTable + 40),
         Refused("the export table lies outside the image")},
        {"the section table one byte short", pe.substr(0, kTable + 39),
         Refused("a truncated PE section table")},
        {"the export directory to its end", pe.substr(0, names),
         Refused("the export names lie outside the image")},
        {"the export directory one byte short", pe.substr(0, names - 1),
         Refused("the export table lies outside the image")},
        {"the name table to its end", pe.substr(0, names + 4), Exports({""})},
        {"the name table one byte short", pe.substr(0, names + 3),
         Refused("the export names lie outside the image")},
        {"as many functions as the image could address", Patched(pe, kRaw + 20, n / 4, 4), ordinals},
        {"one function more", Patched(pe, kRaw + 20, n / 4 + 1, 4),
         Refused("the export table counts more functions than fit")},
        {"the section one byte above the export table", Patched(pe, kTable + 12, 0x1001, 4),
         Refused("the export table lies outside the image")},
    };
    for (const FactsRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Read(row.bytes), row.facts);
    }
}

TEST(ImageFactsTest, MachOBoundariesHaveBothSides) {
    // The fixture: a 32-byte header, LC_SYMTAB at 32, one symbol at 56, its 17 bytes of names at 72.
    const std::string macho = MachOImage(kMachOArm64, {"REALPluginMain"}, "");
    constexpr size_t kCommand = 32, kSymbols = 56, kStrings = 72;
    const size_t n = macho.size();
    std::string thin32(28, '\0');
    thin32 = Patched(Patched(Patched(thin32, 0, 0xfeedface, 4), 4, 12, 4), 12, 6, 4);
    // A load command of another kind, 8 bytes, ending the file.
    const std::string segment =
        Patched(Patched(macho.substr(0, kCommand + 8), kCommand, 0x19, 4), kCommand + 4, 8, 4);
    auto universal = [&](size_t count) {
        return UniversalImage(std::vector<std::pair<uint32_t, std::string>>(count, {kMachOArm64, macho}));
    };
    std::vector<std::string> many(32, "REALPluginMain");
    const std::string one = universal(1);
    const FactsRow rows[] = {
        {"a 32-bit header of 28 bytes", thin32, Exports({})},
        {"a 32-bit header of 27 bytes", thin32.substr(0, 27), Refused("a truncated Mach-O image")},
        {"a 64-bit header cut after 28 bytes", macho.substr(0, 28), Refused("a damaged Mach-O load command")},
        {"a load command of 8 bytes ending the file", segment, Exports({})},
        {"a load command of 8 bytes one byte short", segment.substr(0, segment.size() - 1),
         Refused("a damaged Mach-O load command")},
        {"a load command of 7 bytes", Patched(segment, kCommand + 4, 7, 4),
         Refused("a damaged Mach-O load command")},
        {"a symbol table reaching into the file's last byte",
         Patched(macho, kCommand + 12, (n - kSymbols) / 16, 4), Exports({"REALPluginMain"})},
        {"a symbol table one entry longer", Patched(macho, kCommand + 12, (n - kSymbols) / 16 + 1, 4),
         Refused("a damaged Mach-O symbol table")},
        {"names ending at the end", macho, Exports({"REALPluginMain"})},
        {"names one byte past the end", Patched(macho, kCommand + 20, n - kStrings + 1, 4),
         Refused("a damaged Mach-O symbol table")},
        {"names one byte short of the last NUL", Patched(macho, kCommand + 20, n - kStrings - 1, 4),
         Exports({""})},
        {"universal: no part", universal(0), Refused("a damaged Mach-O universal header")},
        {"universal: 32 parts", universal(32), Exports(many)},
        {"universal: 33 parts", universal(33), Refused("a damaged Mach-O universal header")},
        {"universal: the part table one byte short", one.substr(0, 27),
         Refused("a damaged Mach-O universal header")},
        {"universal: a part one byte past the end", PatchedBig(one, 8 + 12, static_cast<uint32_t>(n + 1)),
         Refused("a universal image part lies outside the image")},
    };
    for (const FactsRow& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(Read(row.bytes), row.facts);
    }
}

}  // namespace
}  // namespace zrk::testing
