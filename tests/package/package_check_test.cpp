// check-package's findings, line by line and in order, on small packages in the IDE's layouts:
// this part's, this part's with a Mac build from elsewhere, another part's, and each fault.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entry/plugin_version.h"
#include "simhost/image/image_facts.h"
#include "simhost/image/package.h"
#include "tests/package/fixture_images.h"

namespace zrk::testing {
namespace {

using zrkhost::image::ZipEntry;

// The text between "$$ Plugin version: " and " $$" is what a finding prints after "version
// marker", here 23.5 (2023). The expected lines below spell that version out as the product's own,
// so a change of the product's version has to be carried into this constant and those lines
// together.
const std::string kMarker = "$$ Plugin version: 23.5 (2023) $$";
const std::string kB = "NSApplication/Build Resources/";
const std::string kHelp = "NSApplication/IDE Resources/Help/";
// 47 bytes, 16 for the doctype line and 31 for the rest. The expected lines take the number from
// kPage.size(), so the page may change freely as long as it still opens with a doctype or an html
// tag.
const std::string kPage = "<!DOCTYPE html>\n<html><body>help</body></html>\n";

// The image every row reuses when it needs a sound product: the right CPU for its folder, one
// export and one marker. These constants are built in the order they are written, so kMarker has
// to stay above them; an image built from a marker not yet constructed would be undefined
// behaviour.
const std::string kWinArm = PeImage(kPeArm64, {"REALPluginMain"}, kMarker);
const std::string kWinX64 = PeImage(kPeX64, {"REALPluginMain"}, kMarker);
const std::string kLinX64 = ElfImage(kElfX64, {"REALPluginMain"}, kMarker);
const std::string kLinArm = ElfImage(kElfArm64, {"REALPluginMain"}, kMarker);
// Deliberately breaks both rules for images built here: it has a second export and no marker. It
// still passes in a Mac folder, where the finding only says "among others", because those rules
// bind the Windows and Linux images of this part alone.
const std::string kMacArm = MachOImage(kMachOArm64, {"REALPluginMain", "MacOnly"}, "");
// Only the ARM64 half carries the extra export MacOnly, yet the finding for the whole file reads
// "REALPluginMain among others": one half with more exports is enough. It holds a copy of kMacArm,
// which therefore has to be defined first.
const std::string kMacUniversal =
    UniversalImage({{kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")}, {kMachOArm64, kMacArm}});

// The third member, the deflated bytes, stays empty, which stands for an entry stored as it is.
// The checks here work on the plain data, so no row needs compressed bytes.
ZipEntry File(std::string name, std::string data) {
    return {std::move(name), std::move(data), {}};
}

// Turns the checker's findings into plain strings, one for each finding and in the checker's
// order, so that a test can compare a whole report with ==. An entry with two faults gives two
// strings.
std::vector<std::string> Lines(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> lines;
    for (const zrkhost::image::PackageCheck& check : zrkhost::image::CheckPackageEntries(entries)) {
        // Each mark is padded to six characters, so expected strings must carry the same blanks:
        // four after "ok", two after "warn" and "FAIL". A result that is neither kOk nor kWarning
        // counts as a failure, so a new kind of result would show up here as FAIL.
        const char* mark = check.result == zrkhost::image::CheckResult::kOk        ? "ok    "
                           : check.result == zrkhost::image::CheckResult::kWarning ? "warn  "
                                                                                   : "FAIL  ";
        lines.push_back(mark + check.entry + ": " + check.line);
    }
    return lines;
}

// Shared by the rows whose Windows arm64 image is kWinArm. The word "alone" is part of the rule
// being tested: an image of this part built here may export nothing besides REALPluginMain.
const std::string kOkArm = "ok    " + kB +
                           "Windows arm64/NSApplication.dll: PE ARM64, exports REALPluginMain alone, "
                           "version marker 23.5 (2023)";
// With the present kPage this ends in "help page, HTML, 47 bytes".
const std::string kOkPage =
    "ok    " + kHelp + "index.html: help page, HTML, " + std::to_string(kPage.size()) + " bytes";
const std::string kNoPage = "warn  " + kHelp + "index.html: missing: the IDE shows no help page for the part";
// A package of this part without one of the images this repository builds: sound, with a warning.
std::string Missing(const std::string& platform, const std::string& file, const std::string& hosts) {
    // Missing("Linux arm64", "NSApplication.so", "Linux ARM64") gives "warn  NSApplication/Build
    // Resources/Linux arm64/NSApplication.so: missing: no Linux arm64 image, which the Xojo IDE
    // and applications on Linux ARM64 load". For Windows arm64 the words ", the part's product"
    // come in before ", which".
    return "warn  " + kB + platform + "/" + file + ": missing: no " + platform + " image" +
           (platform == "Windows arm64" ? ", the part's product" : "") +
           ", which the Xojo IDE and applications on " + hosts + " load";
}
// Written in the order in which the checker reports missing platforms: Windows arm64, Windows
// x86-64, Linux x86-64, Linux arm64. These lines follow the findings on the entries themselves,
// and kNoPage comes last of all.
const std::string kNoWinArm = Missing("Windows arm64", "NSApplication.dll", "Windows ARM64");
const std::string kNoWinX64 = Missing("Windows x86-64", "NSApplication.dll", "Windows x86-64");
const std::string kNoLinX64 = Missing("Linux x86-64", "NSApplication.so", "Linux x86-64");
const std::string kNoLinArm = Missing("Linux arm64", "NSApplication.so", "Linux ARM64");

// Each row compares the complete report, so a finding that is lost, added, reworded or moved fails
// its row. A change to a message in the checker needs the same change in every row that quotes it.
TEST(PackageCheckTest, TheIdesLayoutsPassAndEachFaultIsItsEntrysLine) {
    // The order within both vectors matters: findings on entries come in the order of the entries,
    // and only then the warnings on what the package lacks.
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<std::string> lines;
    };
    // An entry that names a folder, such as "NSApplication/", gets no line. A platform whose
    // folder holds a faulty image is not reported missing as well, but an image under a misnamed
    // folder leaves its platform missing. Linux arm64/Other.so shows one entry with two failures,
    // being a second file and having the wrong name. The warnings on missing images, the fixed
    // file name and the marker apply to the part NSApplication; the part Foo is spared them and is
    // only warned about its help page.
    const Row rows[] = {
        {"this part: its four builds and the help page",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File(kB + "Windows x86-64/NSApplication.dll", kWinX64),
          File(kB + "Linux x86-64/NSApplication.so", kLinX64),
          File(kB + "Linux arm64/NSApplication.so", kLinArm), File(kHelp + "index.html", kPage)},
         {kOkArm,
          "ok    " + kB +
              "Windows x86-64/NSApplication.dll: PE x86-64, exports REALPluginMain alone, version "
              "marker 23.5 (2023)",
          "ok    " + kB +
              "Linux x86-64/NSApplication.so: ELF x86-64, exports REALPluginMain alone, version "
              "marker 23.5 (2023)",
          "ok    " + kB +
              "Linux arm64/NSApplication.so: ELF ARM64, exports REALPluginMain alone, version marker "
              "23.5 (2023)",
          kOkPage}},
        {"zip -r of this part with the Mac build from elsewhere, a second help file and an icon",
         {File("NSApplication/", ""), File(kB, ""), File(kB + "Mac Universal/", ""),
          File(kB + "Mac Universal/NSApplication.dylib", kMacUniversal), File(kB + "Windows arm64/", ""),
          File(kB + "Windows arm64/NSApplication.dll", kWinArm), File(kHelp, ""),
          File(kHelp + "index.html", kPage), File(kHelp + "style.css", "p {}"),
          File("NSApplication/IDE Resources/Controls Palette/NSApplicationZRK.png", "\x89PNG")},
         {"ok    " + kB +
              "Mac Universal/NSApplication.dylib: Mach-O universal x86-64 + ARM64, exports "
              "REALPluginMain among others",
          kOkArm, kOkPage, "ok    " + kHelp + "style.css: a help file beside the help page, 4 bytes",
          "ok    NSApplication/IDE Resources/Controls Palette/NSApplicationZRK.png: a control icon, 4 "
          "bytes",
          kNoWinX64, kNoLinX64, kNoLinArm}},
        {"sound: this part's package with its Mac build alone, each platform built here a warning",
         {File(kB + "Mac Universal/NSApplication.dylib", kMacUniversal), File(kHelp + "index.html", kPage)},
         {"ok    " + kB +
              "Mac Universal/NSApplication.dylib: Mach-O universal x86-64 + ARM64, exports REALPluginMain "
              "among others",
          kOkPage, kNoWinArm, kNoWinX64, kNoLinX64, kNoLinArm}},
        {"sound: a part's package as a vendor's sample is laid out, a Version.info beside the part's folder",
         {File("Version.info", "1.0\n"), File("Foo/Build Resources/Mac arm64/Foo.dylib", kMacArm),
          File("Foo/IDE Resources/Help/index.html", kPage), File("Notes/readme.txt", "x")},
         {"warn  Version.info: lies beside the part's folder \"Foo/\"; the IDE reads nothing of it",
          "ok    Foo/Build Resources/Mac arm64/Foo.dylib: Mach-O ARM64, exports REALPluginMain among others",
          "ok    Foo/IDE Resources/Help/index.html: help page, HTML, " + std::to_string(kPage.size()) +
              " bytes",
          "warn  Notes/readme.txt: lies outside the part's folder \"Foo/\"; the IDE reads nothing of it"}},
        {"another part: no version markers, other exports, no product of ours, no help",
         {File("Foo/Build Resources/Windows/Foo.dll", PeImage(kPeX86, {"REALPluginMain", "FooHelper"}, "")),
          File("Foo/Build Resources/Linux X86/libFoo.so", ElfImage(kElfX86, {"REALPluginMain"}, "")),
          File("Foo/Build Resources/Linux ARM/libFoo.so", ElfImage(kElfArm, {"REALPluginMain"}, "")),
          File("Foo/Build Resources/iOS Device/Foo.dylib", MachOImage(kMachOArm64, {"REALPluginMain"}, "")),
          File("Foo/Build Resources/Mac arm64/Foo.dylib", kMacArm),
          File("Foo/Build Resources/WinUI arm64/Foo.dll", PeImage(kPeArm64, {"REALPluginMain"}, ""))},
         {"ok    Foo/Build Resources/Windows/Foo.dll: PE x86, exports REALPluginMain among others",
          "ok    Foo/Build Resources/Linux X86/libFoo.so: ELF x86, exports REALPluginMain alone",
          "ok    Foo/Build Resources/Linux ARM/libFoo.so: ELF ARM, exports REALPluginMain alone",
          "ok    Foo/Build Resources/iOS Device/Foo.dylib: Mach-O ARM64, exports REALPluginMain alone",
          "ok    Foo/Build Resources/Mac arm64/Foo.dylib: Mach-O ARM64, exports REALPluginMain among others",
          "ok    Foo/Build Resources/WinUI arm64/Foo.dll: PE ARM64, exports REALPluginMain alone",
          "warn  Foo/IDE Resources/Help/index.html: missing: the IDE shows no help page for the part"}},
        {"the x86-64 DLL in the arm64 folder: a fault and no ok",
         {File(kB + "Windows arm64/NSApplication.dll", kWinX64), File(kHelp + "index.html", kPage)},
         {"FAIL  " + kB + "Windows arm64/NSApplication.dll: a PE x86-64 image, not PE for ARM64", kOkPage,
          kNoWinX64, kNoLinX64, kNoLinArm}},
        {"the Linux build in a Windows folder, a Windows DLL in a Linux folder",
         {File(kB + "Windows arm64/NSApplication.dll", kLinArm),
          File(kB + "Linux x86-64/NSApplication.so", kWinX64)},
         {"FAIL  " + kB + "Windows arm64/NSApplication.dll: an ELF ARM64 image, not PE for ARM64",
          "FAIL  " + kB + "Linux x86-64/NSApplication.so: a PE x86-64 image, not ELF for x86-64", kNoWinX64,
          kNoLinArm, kNoPage}},
        {"Mac folders: a thin image in Universal, a universal one in Mac arm64, a 64-bit ELF in Linux X86",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File(kB + "Mac Universal/NSApplication.dylib", kMacArm),
          File(kB + "Mac arm64/NSApplication.dylib", kMacUniversal),
          File(kB + "iOS Simulator/NSApplication.dylib", UniversalImage({{kMachOArm64, kMacArm}})),
          File(kB + "Linux X86/NSApplication.so", kLinX64), File(kHelp + "index.html", kPage)},
         {kOkArm,
          "FAIL  " + kB +
              "Mac Universal/NSApplication.dylib: a Mach-O ARM64 image, not Mach-O for x86-64 + ARM64",
          "FAIL  " + kB +
              "Mac arm64/NSApplication.dylib: a Mach-O universal x86-64 + ARM64 image, not Mach-O for "
              "ARM64",
          "ok    " + kB +
              "iOS Simulator/NSApplication.dylib: Mach-O universal ARM64, exports REALPluginMain among "
              "others",
          "FAIL  " + kB + "Linux X86/NSApplication.so: an ELF x86-64 image, not ELF for x86", kOkPage,
          kNoWinX64, kNoLinX64, kNoLinArm}},
        {"folder names in the wrong case and unknown ones",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File(kB + "mac arm64/NSApplication.dylib", kMacArm),
          File("NSApplication/build resources/Linux arm64/NSApplication.so", kLinArm),
          File(kB + "macOS/NSApplication.dylib", kMacArm),
          File("NSApplication/IDE Resources/help/index.html", kPage)},
         {kOkArm,
          "FAIL  " + kB +
              "mac arm64/NSApplication.dylib: the folder \"mac arm64\" must be named \"Mac arm64\" (the "
              "IDE matches names case-sensitively)",
          "FAIL  NSApplication/build resources/Linux arm64/NSApplication.so: the folder \"build resources\" "
          "must be "
          "named \"Build Resources\" (the IDE matches names case-sensitively)",
          "FAIL  " + kB + "macOS/NSApplication.dylib: \"macOS\" is no platform folder the IDE knows",
          "FAIL  NSApplication/IDE Resources/help/index.html: the folder \"help\" must be named \"Help\" "
          "(the IDE "
          "matches names case-sensitively)",
          kNoWinX64, kNoLinX64, kNoLinArm, kNoPage}},
        {"exports: none by that name, and a second one in an image this repository builds",
         {File(kB + "Windows arm64/NSApplication.dll",
               PeImage(kPeArm64, {"REALPluginMain", "unw_step"}, kMarker)),
          File(kB + "Mac arm64/NSApplication.dylib", MachOImage(kMachOArm64, {"main"}, "")),
          File(kHelp + "index.html", kPage)},
         {"FAIL  " + kB +
              "Windows arm64/NSApplication.dll: exports REALPluginMain, unw_step instead of "
              "REALPluginMain alone",
          "FAIL  " + kB + "Mac arm64/NSApplication.dylib: exports main, not REALPluginMain once", kOkPage,
          kNoWinX64, kNoLinX64, kNoLinArm}},
        {"version markers: none, two, and one that differs from the product's",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File(kB + "Windows x86-64/NSApplication.dll", PeImage(kPeX64, {"REALPluginMain"}, "")),
          File(kB + "Linux x86-64/NSApplication.so",
               ElfImage(kElfX64, {"REALPluginMain"}, kMarker + "$$ Plugin version: 23.4 (2023) $$")),
          File(kB + "Linux arm64/NSApplication.so",
               ElfImage(kElfArm64, {"REALPluginMain"}, "$$ Plugin version: 23.6 (2023) $$")),
          File(kHelp + "index.html", kPage)},
         {kOkArm, "FAIL  " + kB + "Windows x86-64/NSApplication.dll: no version marker",
          "FAIL  " + kB + "Linux x86-64/NSApplication.so: more than one version marker",
          "FAIL  " + kB +
              "Linux arm64/NSApplication.so: version marker 23.6 (2023), not the product's 23.5 (2023)",
          kOkPage}},
        {"this part without its product, under another name, a second image in one folder",
         {File(kB + "Linux x86-64/NSApplication64.so", kLinX64),
          File(kB + "Linux arm64/NSApplication.so", kLinArm), File(kB + "Linux arm64/Other.so", kLinArm),
          File(kHelp + "index.html", kPage)},
         {"FAIL  " + kB + "Linux x86-64/NSApplication64.so: this part's image is named NSApplication.so",
          "ok    " + kB +
              "Linux arm64/NSApplication.so: ELF ARM64, exports REALPluginMain alone, version marker "
              "23.5 (2023)",
          "FAIL  " + kB +
              "Linux arm64/Other.so: a second file in Linux arm64: the IDE loads one image per platform",
          "FAIL  " + kB + "Linux arm64/Other.so: this part's image is named NSApplication.so", kOkPage,
          kNoWinArm, kNoWinX64}},
        {"help: not HTML, empty, a sub folder",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm), File(kHelp + "index.html", "hello\n"),
          File(kHelp + "img/logo.png", "\x89PNG")},
         {kOkArm,
          "FAIL  " + kHelp + "index.html: the help page is not HTML (no doctype or <html> at its start)",
          "FAIL  " + kHelp + "img/logo.png: lies in a folder inside Help, which holds files only", kNoWinX64,
          kNoLinX64, kNoLinArm}},
        {"zipped on a Mac: resource forks and folder settings beside the files",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File("__MACOSX/NSApplication/._index.html", "fork"), File("NSApplication/.DS_Store", "settings"),
          File(kHelp + "index.html", kPage)},
         {kOkArm,
          "warn  __MACOSX/NSApplication/._index.html: the Mac's archiver or Finder left this; the IDE reads "
          "nothing of it",
          "warn  NSApplication/.DS_Store: the Mac's archiver or Finder left this; the IDE reads nothing of "
          "it",
          kOkPage, kNoWinX64, kNoLinX64, kNoLinArm}},
        {"an empty help page",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm), File(kHelp + "index.html", "")},
         {kOkArm, "FAIL  " + kHelp + "index.html: the help page is empty", kNoWinX64, kNoLinX64, kNoLinArm}},
        {"entries the IDE does not read, a second part, an image outside a platform folder, not an image",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm), File("NSApplication/README.txt", "read me"),
          File("NSApplication/IDE Resources/Notes/x.txt", "x"), File(kB + "Windows arm64/sub/x.dll", kWinArm),
          File(kB + "NSApplication.dll", kWinArm),
          File("Other/Build Resources/Windows arm64/Other.dll", kWinArm),
          File(kB + "Windows x86-64/NSApplication.dll", "hello"), File(kHelp + "index.html", kPage)},
         {kOkArm,
          "warn  NSApplication/README.txt: the IDE reads only the Build Resources and IDE Resources folders",
          "warn  NSApplication/IDE Resources/Notes/x.txt: the IDE reads only the Help and Controls Palette "
          "folders "
          "of IDE Resources",
          "warn  " + kB +
              "Windows arm64/sub/x.dll: lies in a folder inside Windows arm64, where the IDE loads no "
              "image from",
          "FAIL  " + kB + "NSApplication.dll: lies in Build Resources outside any platform folder",
          "FAIL  Other/Build Resources/Windows arm64/Other.dll: lies in the folder of another part, "
          "\"Other/\", "
          "beside \"NSApplication/\": one package holds one part",
          "FAIL  " + kB + "Windows x86-64/NSApplication.dll: neither a PE, an ELF nor a Mach-O image",
          kOkPage, kNoLinX64, kNoLinArm}},
        {"a part's folder with one file directly inside it and no Build Resources",
         {File("Foo/readme.txt", "x")},
         {"warn  Foo/readme.txt: the IDE reads only the Build Resources and IDE Resources folders",
          "warn  Foo/IDE Resources/Help/index.html: missing: the IDE shows no help page for the part"}},
        {"an image that cannot be read: its reader's reason alone, not what this part's image must be",
         {File(kB + "Windows arm64/NSApplication.dll", kWinArm),
          File(kB + "Windows x86-64/Renamed.dll", "hello"), File(kHelp + "index.html", kPage)},
         {kOkArm, "FAIL  " + kB + "Windows x86-64/Renamed.dll: neither a PE, an ELF nor a Mach-O image",
          kOkPage, kNoLinX64, kNoLinArm}},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the trace puts the row's
    // description into the failure message, since the two vectors alone do not say which package
    // they belong to.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Lines(row.entries), row.lines);
    }
}

// Images that lie about their own layout: each refused with its reason, nothing read past its end.
TEST(PackageCheckTest, DamagedImagesAreRefusedWithTheirReason) {
    // Takes the image by value and returns the changed copy, so the fixture stays sound for the
    // next row. It overwrites `size` bytes from `at`, lowest byte first, as PE and these ELF and
    // Mach-O images store their numbers. It never lengthens the image, so at + size has to lie
    // within it, and size may be at most 8.
    auto patched = [](std::string image, size_t at, uint64_t value, int size) {
        // 0xFFFFFF00 with size 4 is written as 00 FF FF FF; 0xFFFF with size 2 at 0x46 makes the
        // PE header claim 65535 sections.
        for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return image;
    };
    // The header of a universal image stores its numbers highest byte first, whatever the CPU of
    // its parts, so the little-endian helper above would write other values: 0xFFFFFF has to
    // become 00 FF FF FF. Its fields are 4 bytes wide, hence no size.
    auto patchedBig = [](std::string image, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * (3 - i))) & 0xFF);
        return image;
    };
    const std::string elf = ElfImage(kElfX64, {"REALPluginMain"}, "");
    // Reads where the section table starts from the ELF header's field at 0x28. Two bytes of the
    // eight are enough for an offset below 65536, which a fixture this small keeps to. The casts
    // through uint8_t matter: a plain char of 0x80 or more may be negative and would set all the
    // higher bits of the offset.
    const size_t sections = static_cast<size_t>(static_cast<uint8_t>(elf[0x28])) |
                            static_cast<size_t>(static_cast<uint8_t>(elf[0x29])) << 8;
    const std::string macho = MachOImage(kMachOArm64, {"REALPluginMain"}, "");
    // `error` is the reader's whole sentence and is compared exactly, so a row shows not only that
    // an image is refused but that it is refused for the damage made to it.
    struct Row {
        const char* what;
        std::string image;
        std::string error;
    };
    // Each row starts from a fixture image and changes one field or cuts off the end, leaving
    // nothing else to object to. ELF section records are 64 bytes: sections + 64 + 0x38 is the
    // entry size of section 1, + 0x20 its length, and type 11 turns section 2 into a dynamic
    // symbol table. In a universal image 8 bytes of header precede records of 20, with the offset
    // at 8 and the size at 12; the last row sets the second record's offset to 48, the first byte
    // after both records.
    const Row rows[] = {
        {"a PE header past the end", patched(kWinArm, 0x3c, 0xFFFFFF00, 4), "no PE header"},
        {"a PE export table counting four billion functions", patched(kWinArm, 0x200 + 20, 0xFFFFFFFF, 4),
         "the export table counts more functions than fit"},
        {"a PE section table past the end", patched(kWinArm, 0x46, 0xFFFF, 2),
         "a truncated PE section table"},
        {"an ELF symbol size that wraps around", patched(elf, sections + 64 + 0x38, 0xFFFFFFFFFFFFFF00, 8),
         "a damaged ELF symbol table"},
        {"an ELF symbol table past the end", patched(elf, sections + 64 + 0x20, 0xFFFFFF, 8),
         "a damaged ELF symbol table"},
        {"a 32-bit ELF cut short", ElfImage(kElfX86, {"REALPluginMain"}, "").substr(0, 40),
         "not a little-endian ELF image"},
        {"a Mach-O header cut short", macho.substr(0, 20), "a truncated Mach-O image"},
        {"a Mach-O symbol table past the end", patched(macho, 32 + 8, 0xFFFFFF00, 4),
         "a damaged Mach-O symbol table"},
        {"a Mach-O executable", patched(macho, 12, 2, 4),
         "a Mach-O file that is neither a dynamic library nor a bundle"},
        {"a universal part past the end",
         patchedBig(UniversalImage({{kMachOArm64, macho}}), 8 + 12, 0xFFFFFF),
         "a universal image part lies outside the image"},
        {"a universal part for another CPU than it says",
         patchedBig(UniversalImage({{kMachOArm64, macho}}), 8, kMachOX64),
         "a universal image part is not for the CPU its header names"},
        // Tables named twice would be read twice, a thousand times over in a crafted image.
        {"a second ELF dynamic symbol table", patched(elf, sections + 2 * 64 + 4, 11, 4),
         "more than one ELF dynamic symbol table"},
        {"universal parts that share bytes",
         patchedBig(UniversalImage(
                        {{kMachOArm64, macho}, {kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")}}),
                    8 + 20 + 8, 8 + 2 * 20),
         "universal image parts that overlap"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Calls the reader directly instead of checking a package, so the sentence arrives without
        // an entry's name or the rules on folders around it.
        zrkhost::text::Result<zrkhost::image::ImageFacts> facts = zrkhost::image::ReadImageFacts(row.image);
        // ASSERT, because the next line reads error(), which only a refused image has. An image
        // accepted by mistake ends the test here.
        ASSERT_FALSE(facts);
        EXPECT_EQ(facts.error().sentence, row.error);
    }
}

// Unlike `patched` above this changes the image in place, which the loops below need: a copy of
// the image for each of thousands of exports would be slow. Only the low 32 bits of value are
// written, and the four bytes at `at` have to exist already.
void Put32(std::string& image, size_t at, uint64_t value) {
    for (int i = 0; i < 4; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// `count` exports whose names all begin at one run of `length` bytes without a NUL.
std::string ElfSharingOneName(size_t count, size_t length) {
    // The run of A's goes in through the marker argument, which places it after the names. The
    // names "f" are there only to make the fixture lay out `count` symbols.
    std::string image = ElfImage(kElfX64, std::vector<std::string>(count, "f"), std::string(length, 'A'));
    // Symbols start at 64, after the ELF header, and take 24 bytes each, the name's offset first.
    // Symbol 0 is the empty one that every ELF symbol table opens with, so k runs from 1. The
    // string table holds a NUL and then "f" with its NUL for each name, so the run starts at 1 + 2
    // * count, which is 8001 for 4000 exports.
    for (size_t k = 1; k <= count; ++k) Put32(image, 64 + 24 * k, 1 + 2 * count);
    return image;
}

// The same trick for Mach-O, where one more field has to change: the string table's size has to
// cover the run, or the new name offsets would point past the table's end.
std::string MachOSharingOneName(size_t count, size_t length) {
    std::string image =
        MachOImage(kMachOArm64, std::vector<std::string>(count, "f"), std::string(length, 'A'));
    // Each name takes 3 bytes here, the underscore that Mach-O puts before a C name, "f" and a
    // NUL, after one leading NUL. For 4000 exports the run starts at 12001, and with 65536 bytes
    // of run the table's size becomes 77537.
    const size_t strings = 1 + 3 * count;
    Put32(image, 32 + 20, strings + length);  // the string table takes the run in
    // Symbol records are 16 bytes with the name's offset first, and begin at 56: 32 bytes of
    // header and 24 of symbol table command. There is no empty first symbol as in ELF, so k runs
    // from 0.
    for (size_t k = 0; k < count; ++k) Put32(image, 56 + 16 * k, strings);
    return image;
}

// The same with the export section after `sections` - 1 others, each name's found among them all.
std::string PeSharingOneName(size_t count, size_t length, size_t sections) {
    // Builds the image with its single section first; the rest of the function moves that
    // section's data back to make room for a longer section table.
    std::string image = PeImage(kPeArm64, std::vector<std::string>(count, "f"), std::string(length, 'A'));
    // kTable is 328, where the section table starts: the PE header at 0x40, 24 bytes of signature
    // and file header, 240 of optional header. kRaw is where the fixture puts the export section
    // in the file, kRva its address once loaded.
    constexpr size_t kTable = 0x40 + 24 + 240, kRaw = 0x200, kRva = 0x1000;
    // The pointers to the names follow the 40-byte export directory, 4 bytes each. They hold
    // loaded addresses, not file offsets, so they stay right when the data moves in the file
    // below. With 4000 exports each becomes 0x1000 + 24040.
    for (size_t i = 0; i < count; ++i) Put32(image, kRaw + 40 + 4 * i, kRva + 40 + 4 * count + 2 * count);
    std::string table;
    // Adds sections - 1 fillers, none for a count of 1. Each is 0x10 long and starts where the one
    // before it ends, so they neither overlap one another nor reach down to the export section,
    // and an address in the export section belongs to that section alone.
    for (size_t i = 0; i + 1 < sections; ++i) {
        std::string entry(40, '\0');
        Put32(entry, 8, 0x10);                  // virtual size
        Put32(entry, 12, 0x100000 + 0x10 * i);  // address, past the export section
        table += entry;
    }
    // The export section's own record goes in last, though its address is the lowest. Looking
    // through the table from the front would pass 19999 fillers for each of the 4000 names, which
    // is the work the test must rule out.
    std::string exports = image.substr(kTable, 40);
    // The section's data now follows the longer table directly: for 20000 sections at 328 + 800000
    // = 800328. The field at 20 of a section record is the data's place in the file and has to
    // name that offset; the loaded address is left alone.
    const size_t raw = kTable + 40 * sections;
    Put32(exports, 20, raw);
    // Headers, fillers, the export record, then the old data from kRaw on. The padding that lay
    // between the old table and kRaw is dropped, which is why the data starts exactly at `raw`.
    std::string out = image.substr(0, kTable) + table + exports + image.substr(kRaw);
    // The number of sections is a 16-bit field, low byte first: 20000 is 0x4E20, so 0x20 goes to
    // 0x46 and 0x4E to 0x47. A count above 65535 would not fit and would be cut.
    out[0x46] = static_cast<char>(sections & 0xFF);
    out[0x47] = static_cast<char>(sections >> 8);
    return out;
}

// A few KB that name a few MB: every reader's work stays in proportion to the image's size (each
// table entry looked at once, a name read no further than its limit, a section found by halving),
// and what it keeps is bounded whatever the image claims.
TEST(PackageCheckTest, ReadingAnImageTakesWorkInProportionToItsSize) {
    struct Row {
        const char* what;
        std::string image;
        // The count expected of each slice on its own, not their sum: the universal row holds two
        // parts of 2000 exports and expects 2000.
        uint64_t exports;
    };
    const Row rows[] = {
        {"ELF: 4000 exports naming one run of 64 KB", ElfSharingOneName(4000, 65536), 4000},
        {"Mach-O: 4000 exports naming one run of 64 KB", MachOSharingOneName(4000, 65536), 4000},
        {"PE: 4000 exports naming one run of 64 KB, after 20000 sections",
         PeSharingOneName(4000, 65536, 20000), 4000},
        {"universal: the Mach-O one twice",
         UniversalImage({{kMachOArm64, MachOSharingOneName(2000, 65536)},
                         {kMachOX64,
                          [] {
                              // The builder makes ARM64 images only, so the CPU field at offset 4
                              // of the Mach-O header is changed to x86-64. Left as it was, the
                              // part would contradict the universal header and be refused, as the
                              // test above shows, before its exports were counted.
                              std::string thin = MachOSharingOneName(2000, 65536);
                              Put32(thin, 4, kMachOX64);
                              return thin;
                          }()}}),
         2000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<zrkhost::image::ImageFacts> facts = zrkhost::image::ReadImageFacts(row.image);
        // These images are odd but well formed, so they have to be accepted; the checks below read
        // through `facts` and need a value there. The scale of what is ruled out: 4000 names of
        // 65536 bytes, each read in full, would be about 262 million steps.
        ASSERT_TRUE(facts) << facts.error().sentence;
        // At most one name (kLongestName + 1 bytes) and one lookup per 4 bytes of table: a name
        // read in full for each of the exports naming it would be 64 KB each.
        EXPECT_LE(facts->steps, (zrkhost::image::kLongestName + 2) * row.image.size() / 4);
        for (const zrkhost::image::ImageSlice& slice : facts->slices) {
            // The count covers all exports while the list is cut to kKeptExports, so a long list
            // can still be reported with its true length.
            EXPECT_EQ(slice.exportCount, row.exports);
            EXPECT_EQ(slice.exports.size(), zrkhost::image::kKeptExports);
            // A kept name may be up to three bytes longer than the limit on reading, but no more,
            // however long the run is that it starts in.
            for (const std::string& name : slice.exports)
                EXPECT_LE(name.size(), zrkhost::image::kLongestName + 3);
        }
    }
    // The check's line names what was kept and counts the rest, rather than print megabytes.
    std::vector<ZipEntry> entries = {
        File(kB + "Linux x86-64/NSApplication.so", ElfSharingOneName(4000, 65536))};
    // Goes through all findings, not just the image's own, since the package also draws warnings
    // for what it lacks.
    for (const zrkhost::image::PackageCheck& check : zrkhost::image::CheckPackageEntries(entries)) {
        EXPECT_LT(check.line.size(), 8000u) << check.line.substr(0, 200);
    }
    // The image is the only entry, so its finding is the first line. 3984 is the 4000 exports less
    // the 16 that are kept and printed; changing kKeptExports changes this number.
    EXPECT_NE(Lines(entries)[0].find(", and 3984 more, not REALPluginMain once"), std::string::npos)
        << Lines(entries)[0].substr(0, 300);
}

// The real plug-in this build made, in the folder of the platform it was built for.
TEST(PackageCheckTest, TheBuiltPlugInPassesInItsOwnFolder) {
    // Binary mode, since on Windows text mode would translate line ends and stop at a 0x1A byte,
    // giving an image that differs from the file.
    std::ifstream in(ZRK_PLUGIN_PATH, std::ios::binary);
    // The extra parentheses around the first argument keep the line from being parsed as the
    // declaration of a function.
    std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened reads as an empty string, so this is also the check that the
    // plug-in exists at ZRK_PLUGIN_PATH.
    ASSERT_FALSE(image.empty());
    const zrkhost::image::PackagePlatform* own = zrkhost::image::HostPackagePlatform();
    ASSERT_NE(own, nullptr);
    std::vector<ZipEntry> entries = {File(zrkhost::image::PackageImageEntry(*own), image),
                                     File(kHelp + "index.html", kPage)};
    // Compares addresses within the one table of platforms, whose first record is Windows arm64.
    // Elsewhere the fixture DLL is added so that the product is present; on that platform the
    // built image is the product, and a second one would land in the same folder.
    if (own != &zrkhost::image::kPackagePlatforms[0])
        entries.push_back(File(kB + "Windows arm64/NSApplication.dll", kWinArm));
    std::vector<std::string> lines = Lines(entries);
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared. It belongs to the built image because that entry was put in
    // first, while the lines after it differ from host to host. The version comes from the
    // product's macros here, so this line follows a new version by itself.
    EXPECT_EQ(lines.front(), "ok    " + zrkhost::image::PackageImageEntry(*own) + ": " + own->format + " " +
                                 own->machines[0] +
                                 ", exports REALPluginMain alone, version marker " ZRK_PLUGIN_VERSION
                                 " (" ZRK_PLUGIN_YEAR ")");
}

// A version marker's text is read up to 32 bytes; a longer one is no marker, nor is one without
// its end.
TEST(PackageCheckTest, VersionMarkersAreReadUpToTheirLongestText) {
    const std::string entry = kB + "Linux arm64/NSApplication.so";
    // Exactly the longest text allowed. The cases add one more 9 to reach 33 bytes, so they sit on
    // both sides of the limit.
    const std::string longest(32, '9');
    // At 32 bytes the text is read and found to differ from the product's; at 33 the marker does
    // not count at all, hence "no version marker" instead. The last case shows that an overlong
    // marker neither hides the proper one after it nor makes the image one with two markers.
    const struct {
        const char* what;
        std::string marker;
        std::string line;
    } cases[] = {
        {"32 bytes", "$$ Plugin version: " + longest + " $$",
         "FAIL  " + entry + ": version marker " + longest + ", not the product's 23.5 (2023)"},
        {"33 bytes", "$$ Plugin version: " + longest + "9 $$", "FAIL  " + entry + ": no version marker"},
        {"no end", "$$ Plugin version: 23.5 (2023)", "FAIL  " + entry + ": no version marker"},
        {"a longer one, then the product's", "$$ Plugin version: " + longest + "9 $$" + kMarker,
         "ok    " + entry + ": ELF ARM64, exports REALPluginMain alone, version marker 23.5 (2023)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The Windows DLL and the help page are there to make the rest of the package sound,
        // leaving the Linux arm64 image as the subject.
        const std::vector<std::string> lines =
            Lines({File(kB + "Windows arm64/NSApplication.dll", kWinArm),
                   File(entry, ElfImage(kElfArm64, {"REALPluginMain"}, c.marker)),
                   File(kHelp + "index.html", kPage)});
        // Looks for the line anywhere, because the Windows image's finding comes before it and
        // warnings on missing platforms after it. The whole report is printed when it is not
        // found.
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << ::testing::PrintToString(lines);
    }
}

}  // namespace
}  // namespace zrk::testing
