/*
 * Assembles binary images in memory by writing header fields at fixed offsets into zero-filled
 * strings, so tests need no compiler or sample files. The per-format builders gather symbols and
 * names in separate strings, then join headers and tables once offsets and sizes are known. The
 * universal builder wraps finished images without looking inside them. No state is shared, so the
 * builders can also run while another file's constants are being initialized.
 */
#include "tests/package/fixture_images.h"

#include <stdexcept>

#include <zlib.h>

namespace zrk::testing {
namespace {

// Writes the low bytes of value, lowest first whatever the host's byte order, and grows the string
// with zeros if the field lies past its end. Bytes already there are overwritten, not shifted:
// 0x40 with size 4 becomes 40 00 00 00. The size must not exceed 8, the width of value.
void Put(std::string& image, size_t at, uint64_t value, int size) {
    if (image.size() < at + size) image.resize(at + size, '\0');
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The same with the highest byte first: for size 4 the shifts run 24, 16, 8, 0, so 0xcafebabe
// becomes ca fe ba be.
void PutBig(std::string& image, size_t at, uint64_t value, int size) {
    if (image.size() < at + size) image.resize(at + size, '\0');
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value >> (8 * (size - 1 - i))) & 0xFF);
}

}  // namespace

std::string PeImage(uint16_t machine, const std::vector<std::string>& exports, const std::string& extra) {
    const bool wide = machine != kPeX86;
    const size_t kPe = 0x40, kOptional = kPe + 24, kOptionalSize = wide ? 240 : 224,
                 kSection = kOptional + kOptionalSize;
    // The export data lies at 0x200 in the file but at address 0x1000 when mapped, and pointers
    // inside it use the mapped address. The headers fit below 0x200: the longer, 64-bit layout
    // ends at 328 + 40 = 368.
    constexpr uint32_t kRva = 0x1000, kRaw = 0x200;
    std::string image(kRaw, '\0');
    image.replace(0, 2, "MZ");
    Put(image, 0x3c, kPe, 4);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    Put(image, kPe + 4, machine, 2);
    Put(image, kPe + 6, 1, 2);  // one section
    Put(image, kPe + 20, kOptionalSize, 2);
    Put(image, kPe + 22, 0x2022, 2);  // executable, large-address aware, DLL
    Put(image, kOptional, wide ? 0x20b : 0x10b, 2);
    size_t directories = kOptional + (wide ? 112 : 96);
    Put(image, directories, kRva, 4);  // export directory
    Put(image, directories + 4, 40, 4);
    std::string edata(40, '\0');
    // The name pointers follow the 40-byte directory and the names follow the pointers: one export
    // gives 0x1028 and 0x102c. The names collect in a string of their own because the pointer
    // table before them is still growing.
    uint32_t nameTable = kRva + 40;
    uint32_t strings = nameTable + 4 * static_cast<uint32_t>(exports.size());
    Put(edata, 20, exports.size(), 4);
    Put(edata, 24, exports.size(), 4);
    Put(edata, 32, nameTable, 4);
    std::string text;
    for (size_t i = 0; i < exports.size(); ++i) {
        Put(edata, 40 + 4 * i, strings + text.size(), 4);
        text += exports[i] + '\0';
    }
    edata += text + extra;
    image.replace(kSection, 8, std::string(".edata\0\0", 8));
    Put(image, kSection + 8, edata.size(), 4);
    Put(image, kSection + 12, kRva, 4);
    Put(image, kSection + 16, edata.size(), 4);
    Put(image, kSection + 20, kRaw, 4);
    return image + edata;
}

std::string ElfImage(uint16_t machine, const std::vector<std::string>& exports, const std::string& extra) {
    const bool wide = machine == kElfX64 || machine == kElfArm64;
    const size_t header = wide ? 64 : 52, symbol = wide ? 24 : 16, section = wide ? 64 : 40;
    // The leading zero byte makes offset 0 the empty name, which the null symbol uses; the first
    // export starts at offset 1.
    std::string strings(1, '\0');
    std::string symbols(symbol, '\0');  // the null symbol
    for (const std::string& name : exports) {
        std::string entry(symbol, '\0');
        Put(entry, 0, strings.size(), 4);
        Put(entry, wide ? 4 : 12, 0x12, 1);  // global function
        Put(entry, wide ? 6 : 14, 1, 2);     // defined in section 1
        symbols += entry;
        strings += name + '\0';
    }
    std::string image(header, '\0');
    // Two literals, because E is a hexadecimal digit and would otherwise be read as part of the
    // escape.
    image.replace(0, 4,
                  "\x7f"
                  "ELF");
    image[4] = wide ? 2 : 1;
    image[5] = 1;  // little-endian
    image[6] = 1;
    Put(image, 16, 3, 2);  // ET_DYN
    Put(image, 18, machine, 2);
    size_t symbolsAt = image.size();
    image += symbols;
    size_t stringsAt = image.size();
    // The extra bytes follow the names but are left out of the size given for .dynstr below, so
    // they cannot pass for symbol names.
    image += strings + extra;
    size_t sections = image.size();
    Put(image, wide ? 0x28 : 0x20, sections, wide ? 8 : 4);
    Put(image, wide ? 0x3a : 0x2e, section, 2);
    Put(image, wide ? 0x3c : 0x30, 3, 2);  // null, .dynsym, .dynstr
    std::string table(3 * section, '\0');
    auto describe = [&](size_t index, uint32_t type, size_t offset, size_t size, uint32_t link,
                        size_t entry) {
        size_t at = index * section;
        Put(table, at + 4, type, 4);
        Put(table, at + (wide ? 0x18 : 0x10), offset, wide ? 8 : 4);
        Put(table, at + (wide ? 0x20 : 0x14), size, wide ? 8 : 4);
        Put(table, at + (wide ? 0x28 : 0x18), link, 4);
        Put(table, at + (wide ? 0x38 : 0x24), entry, wide ? 8 : 4);
    };
    describe(1, 11, symbolsAt, symbols.size(), 2, symbol);  // SHT_DYNSYM
    describe(2, 3, stringsAt, strings.size(), 0, 0);        // SHT_STRTAB
    return image + table;
}

std::string MachOImage(uint32_t cpu, const std::vector<std::string>& exports, const std::string& extra) {
    std::string image(32, '\0');
    Put(image, 0, 0xfeedfacf, 4);
    Put(image, 4, cpu, 4);
    Put(image, 12, 6, 4);  // MH_DYLIB
    Put(image, 16, 1, 4);  // one load command
    Put(image, 20, 24, 4);
    std::string strings(1, '\0');
    std::string symbols;
    for (const std::string& name : exports) {
        std::string entry(16, '\0');
        Put(entry, 0, strings.size(), 4);
        Put(entry, 4, 0x0f, 1);  // N_SECT | N_EXT
        Put(entry, 5, 1, 1);
        symbols += entry;
        strings += "_" + name + '\0';
    }
    size_t command = image.size();
    // Reserves the load command before the tables are appended, so their offsets are final: the
    // symbols start at 32 + 24 = 56. Its fields are filled in once the sizes are known.
    image.resize(command + 24, '\0');
    size_t symbolsAt = image.size();
    image += symbols;
    size_t stringsAt = image.size();
    image += strings;
    Put(image, command, 2, 4);  // LC_SYMTAB
    Put(image, command + 4, 24, 4);
    Put(image, command + 8, symbolsAt, 4);
    Put(image, command + 12, exports.size(), 4);
    Put(image, command + 16, stringsAt, 4);
    Put(image, command + 20, strings.size(), 4);
    return image + extra;
}

std::string UniversalImage(const std::vector<std::pair<uint32_t, std::string>>& slices) {
    std::string image;
    PutBig(image, 0, 0xcafebabe, 4);
    PutBig(image, 4, slices.size(), 4);
    size_t offset = 8 + 20 * slices.size();
    std::string body;
    for (size_t i = 0; i < slices.size(); ++i) {
        size_t at = 8 + 20 * i;
        PutBig(image, at, slices[i].first, 4);
        PutBig(image, at + 8, offset + body.size(), 4);
        PutBig(image, at + 12, slices[i].second.size(), 4);
        body += slices[i].second;
    }
    // The last record's alignment field was never written, so the string can still be 4 bytes
    // short. With two slices it grows from 44 to 48 here, the offset already recorded for the
    // first slice.
    image.resize(offset, '\0');
    return image + body;
}

std::string Deflate(const std::string& data) {
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // The bound depends on the settings, so it is asked for after initialization. With that much
    // room a single Z_FINISH call can complete the stream.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    // Ends the stream before the status is looked at, so the throw below does not leak zlib's
    // memory.
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
    return out;
}

}  // namespace zrk::testing
