/*
 * Recognises an image by its first bytes and follows its headers from the outside in: the header,
 * the tables it places, then the ranges their entries name. Each range goes through Inside, and
 * the first one that fails ends the check with its sentence. The order matters, because the
 * readers give zeros for what lies outside the file, and a zero count or size would otherwise pass
 * as nothing to check.
 */
#include "simhost/image/image_check.h"

#include <cstdint>
#include <string>

#include "simhost/image/bytes.h"
#include "simhost/image/elf_image.h"
#include "simhost/image/pe_image.h"
#include "simhost/text/text_format.h"

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

// Refused with "the section headers end at byte 31337 of a file of 20000 bytes" unless
// [at, at+size) lies inside the file.
Result<void> Inside(std::string_view bytes, const std::string& what, uint64_t at, uint64_t size) {
    if (Fits(bytes, at, size)) return {};
    // at + size may not fit: say where it starts instead.
    std::string end =
        at > UINT64_MAX - size ? "past byte " + std::to_string(at) : "at byte " + std::to_string(at + size);
    // The caller's text supplies the verb where it needs one: "the ELF header would" with 64 bytes
    // wanted of 50 gives "the ELF header would end at byte 64 of a file of 50 bytes".
    return Refused(what + " end " + end + " of a file of " + std::to_string(bytes.size()) + " bytes");
}

Result<void> ElfWhole(std::string_view bytes) {
    // Class and byte order are bytes 4 and 5; a shorter file would read them as 0 and be called
    // unknown instead of truncated.
    if (bytes.size() < 6) return Refused("a truncated ELF header");
    const ElfImage elf = ReadElfImage(bytes);
    if ((elf.elfClass != 1 && !elf.wide) || (elf.byteOrder != 1 && !elf.big))
        return Refused("an ELF header of unknown class or byte order");
    // ReadElfImage stops before the tables when the header does not fit, so without this line
    // their zero counts would let a cut-off file pass.
    if (Result<void> in = Inside(bytes, "the ELF header would", 0, ElfHeaderSize(elf.wide)); !in) return in;
    const ElfTable& ph = elf.programs;
    // An image without program headers may give their entry size as 0, so the size is judged only
    // when there are entries.
    if (ph.count > 0) {
        if (ph.entrySize < ElfProgramHeaderSize(elf.wide))
            return Refused("program headers of " + std::to_string(ph.entrySize) + " bytes");
        if (Result<void> in = Inside(bytes, "the program headers", ph.offset, ph.count * ph.entrySize); !in)
            return in;
        // The two checks above are the ones ReadElfImage makes before it fills segments, so here
        // it holds all ph.count entries. A segment of no bytes must still start within the file or
        // right at its end.
        for (size_t i = 0; i < elf.segments.size(); ++i) {
            const ElfSegment& segment = elf.segments[i];
            if (Result<void> in = Inside(bytes, "segment " + std::to_string(i) + " would", segment.offset,
                                         segment.fileSize);
                !in)
                return in;
        }
    }
    const ElfTable& sh = elf.sections;
    if (sh.count > 0) {
        if (sh.entrySize < ElfSectionHeaderSize(elf.wide))
            return Refused("section headers of " + std::to_string(sh.entrySize) + " bytes");
        if (Result<void> in = Inside(bytes, "the section headers", sh.offset, sh.count * sh.entrySize); !in)
            return in;
        for (size_t i = 0; i < elf.sectionHeaders.size(); ++i) {
            const ElfSection& section = elf.sectionHeaders[i];
            // A .bss section, for one, gives its size in memory, which may reach far past the end
            // of a sound file.
            if (section.type == 8 || section.type == 0) continue;  // SHT_NOBITS and SHT_NULL hold no bytes
            if (Result<void> in =
                    Inside(bytes, "section " + std::to_string(i) + " would", section.offset, section.size);
                !in)
                return in;
        }
    }
    return {};
}

Result<void> PeWhole(std::string_view bytes) {
    if (Result<void> in = Inside(bytes, "the DOS header would", 0, kPeDosHeaderSize); !in) return in;
    const PeImage pe = ReadPeImage(bytes);
    // Comes before the signature test so that a header offset past the end is reported as such,
    // not as a missing signature.
    if (Result<void> in = Inside(bytes, "the PE header would", pe.peOffset, kPeFileHeaderSize); !in)
        return in;
    if (!pe.signature) return Refused("no PE signature where the DOS header points");
    // A DLL's optional header holds at least its magic, entry point and the size of its headers.
    if (pe.optionalSize < 64)
        return Refused("a PE optional header of " + std::to_string(pe.optionalSize) + " bytes");
    if (Result<void> in = Inside(bytes, "the PE optional header would", pe.optional, pe.optionalSize); !in)
        return in;
    if (Result<void> in = Inside(bytes, "the PE section table would", pe.sectionTable,
                                 pe.sectionCount * kPeSectionHeaderSize);
        !in)
        return in;
    // This size counts from the start of the file, hence the 0: headers of 1024 bytes need a file
    // of at least 1024.
    if (Result<void> in = Inside(bytes, "the PE headers would", 0, pe.sizeOfHeaders); !in) return in;
    // mingw's images keep a COFF symbol table and its string table after the sections.
    if (pe.symbols != 0) {
        // A COFF symbol record takes 18 bytes and the string table follows the last one: 10
        // symbols at byte 1000 put the strings at byte 1180.
        uint64_t strings = pe.symbols + pe.symbolCount * 18;
        // The extra 4 bytes are the string table's length field. They must be in the file before
        // the next check reads them, since a length read past the end would be 0 and pass.
        if (Result<void> in =
                Inside(bytes, "the COFF symbol table would", pe.symbols, pe.symbolCount * 18 + 4);
            !in)
            return in;
        // The length counts its own 4 bytes, so the range starts at the length field and not after
        // it.
        if (Result<void> in =
                Inside(bytes, "the COFF string table would", strings, Little(bytes, strings, 4));
            !in)
            return in;
    }
    // The certificate table is the one data directory given by file offset, not address.
    if (pe.directories.size() > kPeCertificateDirectory) {
        const PeDirectory& certificates = pe.directories[kPeCertificateDirectory];
        if (certificates.address != 0) {
            if (Result<void> in =
                    Inside(bytes, "the certificate table would", certificates.address, certificates.size);
                !in)
                return in;
        }
    }
    for (size_t i = 0; i < pe.sections.size(); ++i) {
        const PeSection& section = pe.sections[i];
        // A section of uninitialised data takes no room in the file, so its file offset is not
        // looked at.
        if (section.rawSize == 0) continue;
        if (Result<void> in =
                Inside(bytes, "section " + std::to_string(i) + " (" + Printable(section.name) + ") would",
                       section.rawOffset, section.rawSize);
            !in)
            return in;
    }
    return {};
}

}  // namespace

Result<void> CheckImageWhole(std::string_view bytes) {
    // The literal is split because a hex escape takes every hex digit after it, and the E of ELF
    // is one. A file shorter than 4 bytes gives a shorter view, which simply does not match.
    if (bytes.substr(0, 4) == std::string_view("\x7f"
                                               "ELF",
                                               4))
        return ElfWhole(bytes);
    if (bytes.substr(0, 2) == "MZ") return PeWhole(bytes);
    // Mach-O images and empty files end up here as well.
    return {};
}

}  // namespace zrkhost::image
