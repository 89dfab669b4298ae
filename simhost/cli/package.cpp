// The plug-in package: its layout, the reference host's own platform in it, and the checks of
// check-package. Images are read with nothing but their headers (PE export table, ELF dynamic
// symbols), so the check runs the same on every platform.
#include "simhost/cli/package.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "simhost/text_format.h"

namespace simhost {
namespace {

// Judges a zip's entries as a plug-in package and gives one line per check, passed or failed.
// CheckPackage first judges the entry names, then takes the entries that PackagedImages matched to
// a platform and hands each one's bytes to ReadImageFacts, which picks the PE or the ELF reader by
// the leading bytes. Get indexes the bytes without a check of its own, so the readers test a range
// with Fits before they read from it. A reader that gives up returns nullopt with its reason in
// *error; CheckPackage turns that into a failed line and goes on with the next image.
constexpr std::string_view kBuildResources = "NSApplication/Build Resources/";
constexpr std::string_view kExport = "REALPluginMain";
constexpr std::string_view kMarkerStart = "$$ Plugin version: ";
constexpr std::string_view kMarkerEnd = " $$";

// Reads a little-endian number by starting at its highest byte and shifting down: the bytes 64 86
// give 0x86 first, then 0x8664. The cast to uint8_t keeps a byte above 0x7f from being
// sign-extended into the higher bits. The caller must have checked the range, and size may be at
// most 8.
uint64_t Get(std::string_view bytes, uint64_t at, int size) {
    uint64_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Subtracts instead of testing at + size, since that sum of two 64-bit values from a header could
// wrap round to a small number. The first comparison keeps the subtraction from going below zero:
// in 100 bytes, 4 bytes at 96 fit, while 101 fails before the subtraction is reached.
bool Fits(std::string_view bytes, uint64_t at, uint64_t size) {
    return at <= bytes.size() && size <= bytes.size() - at;
}

// A NUL-ended name at `at`, empty when it runs past the image.
std::string NameAt(std::string_view bytes, uint64_t at) {
    if (at >= bytes.size()) return {};
    size_t end = bytes.find('\0', at);
    if (end == std::string_view::npos) return {};
    return std::string(bytes.substr(at, end - at));
}

std::optional<ImageFacts> ReadPe(std::string_view bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<ImageFacts> {
        *error = why;
        return std::nullopt;
    };
    // The four bytes at 0x3c of the DOS header hold the offset of the PE header.
    if (!Fits(bytes, 0x3c, 4)) return fail("a truncated PE image");
    uint64_t pe = Get(bytes, 0x3c, 4);
    // 24 bytes cover the 4-byte signature and the 20-byte file header behind it. The length is
    // given with the literal because a string_view made from the pointer alone would stop at the
    // first NUL.
    if (!Fits(bytes, pe, 24) || bytes.substr(pe, 4) != std::string_view("PE\0\0", 4))
        return fail("no PE header");
    ImageFacts facts;
    facts.format = "PE";
    uint64_t machine = Get(bytes, pe + 4, 2);
    facts.machine = machine == 0xAA64   ? "ARM64"
                    : machine == 0x8664 ? "x86-64"
                                        : "machine 0x" + HexFlags(static_cast<uint32_t>(machine)).substr(2);
    uint64_t sections = Get(bytes, pe + 6, 2);
    uint64_t optionalSize = Get(bytes, pe + 20, 2);
    uint64_t optional = pe + 24;
    if (!Fits(bytes, optional, optionalSize) || optionalSize < 2)
        return fail("a truncated PE optional header");
    uint64_t magic = Get(bytes, optional, 2);
    // The data directories begin 112 bytes into a PE32+ optional header and 96 bytes into a PE32
    // one; 0 stands for an unknown magic. The export table is the first directory, so the next
    // test asks only for its 8 bytes.
    uint64_t directories = magic == 0x20b ? optional + 112 : magic == 0x10b ? optional + 96 : 0;
    if (directories == 0 || directories + 8 > optional + optionalSize)
        return fail("an unknown PE optional header");
    uint64_t exportRva = Get(bytes, directories, 4);
    // The section table follows the optional header at the size the file header declares, so it
    // has no fixed offset.
    uint64_t table = optional + optionalSize;
    if (!Fits(bytes, table, sections * 40)) return fail("a truncated PE section table");
    // Turns an address in the loaded image into an offset in the file. With a section loaded at
    // 0x1000 whose data starts at 0x400 in the file, 0x1010 becomes 0x410. Nullopt means no
    // section covers the address; a found offset may still lie past the end of the file, so
    // callers check it.
    auto offsetOf = [&](uint64_t rva) -> std::optional<uint64_t> {
        for (uint64_t i = 0; i < sections; ++i) {
            uint64_t entry = table + 40 * i;
            uint64_t size = std::max(Get(bytes, entry + 8, 4), Get(bytes, entry + 16, 4));
            uint64_t address = Get(bytes, entry + 12, 4);
            if (rva >= address && rva < address + size) return Get(bytes, entry + 20, 4) + (rva - address);
        }
        return std::nullopt;
    };
    // An image without an export table is read successfully with an empty list, which CheckPackage
    // reports as exporting nothing.
    if (exportRva == 0) return facts;
    std::optional<uint64_t> directory = offsetOf(exportRva);
    if (!directory || !Fits(bytes, *directory, 40)) return fail("the export table lies outside the image");
    uint64_t functions = Get(bytes, *directory + 20, 4);
    uint64_t names = Get(bytes, *directory + 24, 4);
    std::optional<uint64_t> nameTable = offsetOf(Get(bytes, *directory + 32, 4));
    if (names > 0 && (!nameTable || !Fits(bytes, *nameTable, names * 4)))
        return fail("the export names lie outside the image");
    for (uint64_t i = 0; i < names; ++i) {
        std::optional<uint64_t> name = offsetOf(Get(bytes, *nameTable + 4 * i, 4));
        // A name that cannot be located stays in the list as an empty string, so the number of
        // exports is right and such an image cannot pass as exporting one name alone.
        facts.exports.push_back(name ? NameAt(bytes, *name) : std::string());
    }
    // Exports by ordinal alone have no name, but the host could still reach them.
    for (uint64_t i = names; i < functions; ++i) facts.exports.push_back("(by ordinal)");
    return facts;
}

std::optional<ImageFacts> ReadElf(std::string_view bytes, std::string* error) {
    auto fail = [&](const char* why) -> std::optional<ImageFacts> {
        *error = why;
        return std::nullopt;
    };
    // ReadImageFacts has already matched the magic. Byte 4 is the class, 2 for 64-bit, and byte 5
    // the byte order, 1 for little-endian; the field offsets below hold only for that pair.
    if (!Fits(bytes, 0, 64) || bytes[4] != 2 || bytes[5] != 1)
        return fail("not a 64-bit little-endian ELF image");
    if (Get(bytes, 16, 2) != 3) return fail("an ELF file that is not a shared object");
    ImageFacts facts;
    facts.format = "ELF";
    uint64_t machine = Get(bytes, 18, 2);
    facts.machine = machine == 183  ? "ARM64"
                    : machine == 62 ? "x86-64"
                                    : "machine " + std::to_string(machine);
    uint64_t sections = Get(bytes, 0x28, 8);
    uint64_t entrySize = Get(bytes, 0x3a, 2);
    uint64_t count = Get(bytes, 0x3c, 2);
    // A 64-bit section header takes 64 bytes. A smaller entry size would let the reads below run
    // past the checked table.
    if (entrySize < 64 || !Fits(bytes, sections, count * entrySize))
        return fail("a truncated ELF section table");
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t header = sections + i * entrySize;
        if (Get(bytes, header + 4, 4) != 11) continue;  // SHT_DYNSYM
        uint64_t offset = Get(bytes, header + 0x18, 8);
        uint64_t size = Get(bytes, header + 0x20, 8);
        uint64_t link = Get(bytes, header + 0x28, 4);
        uint64_t symbolSize = Get(bytes, header + 0x38, 8);
        if (symbolSize < 24 || link >= count || !Fits(bytes, offset, size))
            return fail("a damaged ELF symbol table");
        // The link field of a symbol table is the index of the section with its names. It was
        // compared with count above, so this header lies inside the checked table.
        uint64_t strings = Get(bytes, sections + link * entrySize + 0x18, 8);
        // Starts at the second entry because the first symbol of an ELF table is reserved and
        // empty. With 24-byte symbols and a size of 72, the entries at 24 and 48 are read.
        for (uint64_t at = offset + symbolSize; at + symbolSize <= offset + size; at += symbolSize) {
            uint64_t info = Get(bytes, at + 4, 1);
            uint64_t visibility = Get(bytes, at + 5, 1) & 3;
            uint64_t binding = info >> 4;
            // Section index 0 marks a symbol the image imports, which must not count as an export.
            bool defined = Get(bytes, at + 6, 2) != 0;
            bool visible = binding == 1 || binding == 2 || binding == 10;  // global, weak, unique
            // Visibility 0 is default and 3 is protected, and both can be reached from outside;
            // internal (1) and hidden (2) cannot.
            if (defined && visible && (visibility == 0 || visibility == 3))
                facts.exports.push_back(NameAt(bytes, strings + Get(bytes, at, 4)));
        }
    }
    return facts;
}

// The markers in an image: "23.5 (2023)" for "$$ Plugin version: 23.5 (2023) $$".
std::set<std::string> Markers(std::string_view bytes) {
    std::set<std::string> found;
    // Searches on from one byte past each hit, so an opening without a usable end does not hide a
    // later marker. The set folds repeated copies of the same version into one.
    for (size_t at = bytes.find(kMarkerStart); at != std::string_view::npos;
         at = bytes.find(kMarkerStart, at + 1)) {
        size_t start = at + kMarkerStart.size();
        size_t end = bytes.find(kMarkerEnd, start);
        // The limit of 32 characters drops an opening whose nearest end belongs to unrelated data
        // further on; "23.5 (2023)" takes 11.
        if (end != std::string_view::npos && end - start <= 32)
            found.insert(std::string(bytes.substr(start, end - start)));
    }
    return found;
}

bool EqualsFolded(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(a, b);
}

}  // namespace

std::string PackageImageEntry(const PackagePlatform& platform) {
    return std::string(kBuildResources) + platform.folder + "/" + platform.file;
}

// The indexes rely on the order of kPackagePlatforms, so a change to that table has to be followed
// here. Callers must be ready for null.
const PackagePlatform* HostPackagePlatform() {
#if defined(_WIN32) && (defined(_M_ARM64) || defined(__aarch64__))
    return &kPackagePlatforms[0];
#elif defined(_WIN32) && (defined(_M_X64) || defined(__x86_64__))
    return &kPackagePlatforms[1];
#elif defined(__linux__) && defined(__x86_64__)
    return &kPackagePlatforms[2];
#elif defined(__linux__) && defined(__aarch64__)
    return &kPackagePlatforms[3];
#else
    return nullptr;
#endif
}

bool LooksLikePackage(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\3\4", 4);
}

// The outer loop over the platforms gives the table's order whatever the order in the zip, and an
// entry name that occurs twice gives two images. The results point into entries, which must
// outlive them unchanged.
std::vector<PackagedImage> PackagedImages(const std::vector<ZipEntry>& entries) {
    std::vector<PackagedImage> images;
    for (const PackagePlatform& platform : kPackagePlatforms) {
        std::string name = PackageImageEntry(platform);
        for (const ZipEntry& entry : entries) {
            if (entry.name == name) images.push_back({&platform, &entry});
        }
    }
    return images;
}

std::optional<ImageFacts> ReadImageFacts(std::string_view bytes, std::string* error) {
    if (bytes.substr(0, 2) == "MZ") return ReadPe(bytes, error);
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, the E would become part of \x7f.
    if (bytes.substr(0, 4) ==
        "\x7f"
        "ELF")
        return ReadElf(bytes, error);
    *error = "neither a PE nor an ELF image";
    return std::nullopt;
}

std::vector<PackageCheck> CheckPackage(const std::vector<ZipEntry>& entries) {
    std::vector<PackageCheck> checks;
    auto add = [&](bool ok, std::string line) { checks.push_back({ok, std::move(line)}); };

    // Every entry is an image of a known platform or the help page, under its exact name.
    bool layoutOk = true;
    for (const ZipEntry& entry : entries) {
        std::string_view name = entry.name;
        if (name == kPackageHelpPage) continue;
        bool known = false;
        for (const PackagePlatform& platform : kPackagePlatforms)
            known = known || name == PackageImageEntry(platform);
        if (known) continue;
        layoutOk = false;
        if (name.substr(0, kPackageFolder.size()) != kPackageFolder) {
            add(false, "\"" + entry.name + "\" lies outside the NSApplication folder");
            continue;
        }
        std::string hint;
        for (const PackagePlatform& platform : kPackagePlatforms) {
            if (EqualsFolded(name, PackageImageEntry(platform))) hint = PackageImageEntry(platform);
        }
        if (EqualsFolded(name, kPackageHelpPage)) hint = kPackageHelpPage;
        // A hint exists only when the name matches an expected one apart from case, so the line
        // can say what to rename it to.
        if (!hint.empty()) {
            add(false, "\"" + entry.name + "\" must be named \"" + hint +
                           "\" (the IDE matches names case-sensitively)");
        } else {
            add(false, "\"" + entry.name + "\" is no image of a known platform nor the help page");
        }
    }
    if (layoutOk) add(true, "layout: every entry is a platform's image or the help page");

    std::vector<PackagedImage> images = PackagedImages(entries);
    bool product = std::any_of(images.begin(), images.end(), [](const PackagedImage& image) {
        return image.platform == &kPackagePlatforms[0];
    });
    if (!product)
        add(false, "no " + PackageImageEntry(kPackagePlatforms[0]) + ": the package lacks the product");

    // Collects the marker of each image that has exactly one; a second element means that two
    // images disagree.
    std::set<std::string> versions;
    for (const PackagedImage& image : images) {
        std::string where = std::string(image.platform->folder) + ": ";
        std::string error;
        std::optional<ImageFacts> facts = ReadImageFacts(image.entry->data, &error);
        if (!facts) {
            add(false, where + error);
            continue;
        }
        bool windows = std::string_view(image.platform->folder).substr(0, 7) == "Windows";
        std::string wantFormat = windows ? "PE" : "ELF";
        std::string wantMachine =
            std::string_view(image.platform->folder).ends_with("arm64") ? "ARM64" : "x86-64";
        // A wrong format or machine does not end the checks for this image: its exports and marker
        // are still reported.
        if (facts->format != wantFormat || facts->machine != wantMachine) {
            add(false, where + (facts->format == "ELF" ? "an " : "a ") + facts->format + " image for " +
                           facts->machine + ", not " + wantFormat + " for " + wantMachine);
        }
        if (facts->exports.size() == 1 && facts->exports.front() == kExport) {
            add(true, where + facts->format + " " + facts->machine + ", exports REALPluginMain alone");
        } else {
            std::string list;
            for (const std::string& name : facts->exports) list += (list.empty() ? "" : ", ") + name;
            add(false,
                where + "exports " + (list.empty() ? "nothing" : list) + " instead of REALPluginMain alone");
        }
        std::set<std::string> markers = Markers(image.entry->data);
        if (markers.size() == 1) {
            versions.insert(*markers.begin());
            add(true, where + "version marker " + *markers.begin());
        } else {
            add(false, where + (markers.empty() ? "no version marker" : "more than one version marker"));
        }
    }
    if (versions.size() > 1) add(false, "the images carry different version markers");

    for (const ZipEntry& entry : entries) {
        if (entry.name != kPackageHelpPage) continue;
        if (entry.data.empty()) {
            add(false, "the help page is empty");
        } else {
            add(true, "help page: " + std::to_string(entry.data.size()) + " bytes");
        }
    }
    return checks;
}

}  // namespace simhost
