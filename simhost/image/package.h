// Plug-in packages (.xojo_plugin) as the IDE reads them: a zip or a folder holding one folder per
// part, "PART/Build Resources/<platform>/" with each platform's image and "PART/IDE Resources/"
// with the help pages and control icons. The reference host loads the image of its own platform
// from one, and check-package checks what the IDE relies on, for any part; this part's own
// promises (its product, its version marker) only in a package of this part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simhost/image/image_facts.h"
#include "simhost/image/zip_archive.h"

namespace zrkhost::image {

struct PackagePlatform {
    const char* folder;       // under "Build Resources/"; the IDE matches it case-sensitively
    const char* format;       // "PE", "ELF" or "Mach-O"
    const char* machines[2];  // every part of the image is for one of these
    bool universal;           // and one part for each of them
    const char* file;         // this part's image in the folder
    const char* loadedBy;     // the reference host that loads it; null where this repository has none
    const char* hosts;        // what else loads it: the IDE, built applications
};

// Every platform folder the IDE knows, this repository's own four first (the product first), so
// a package made from the same images has the same bytes.
inline constexpr PackagePlatform kPackagePlatforms[] = {
    {"Windows arm64",
     "PE",
     {"ARM64"},
     false,
     "NSApplication.dll",
     "zrkhost.exe on Windows ARM64 (or under arm64 Wine)",
     "the Xojo IDE and applications on Windows ARM64"},
    {"Windows x86-64",
     "PE",
     {"x86-64"},
     false,
     "NSApplication.dll",
     "zrkhost.exe on Windows x86-64 (or under Wine)",
     "the Xojo IDE and applications on Windows x86-64"},
    {"Linux x86-64",
     "ELF",
     {"x86-64"},
     false,
     "NSApplication.so",
     "zrkhost on Linux x86-64",
     "the Xojo IDE and applications on Linux x86-64"},
    {"Linux arm64",
     "ELF",
     {"ARM64"},
     false,
     "NSApplication.so",
     "zrkhost on Linux ARM64",
     "the Xojo IDE and applications on Linux ARM64"},
    {"Linux X86", "ELF", {"x86"}, false, "NSApplication.so", nullptr, "applications built for 32-bit Linux"},
    {"Linux ARM",
     "ELF",
     {"ARM"},
     false,
     "NSApplication.so",
     nullptr,
     "applications built for 32-bit ARM Linux"},
    {"iOS Device",
     "Mach-O",
     {"ARM64"},
     false,
     "NSApplication.dylib",
     nullptr,
     "iOS applications on a device"},
    {"iOS Simulator",
     "Mach-O",
     {"x86-64", "ARM64"},
     false,
     "NSApplication.dylib",
     nullptr,
     "iOS applications in a Mac's simulator"},
    {"Mac arm64",
     "Mach-O",
     {"ARM64"},
     false,
     "NSApplication.dylib",
     nullptr,
     "the Xojo IDE and applications on a Mac with Apple silicon"},
    {"Mac x86-64",
     "Mach-O",
     {"x86-64"},
     false,
     "NSApplication.dylib",
     nullptr,
     "the Xojo IDE and applications on an Intel Mac"},
    {"Mac Universal",
     "Mach-O",
     {"x86-64", "ARM64"},
     true,
     "NSApplication.dylib",
     nullptr,
     "the Xojo IDE and applications on any Mac"},
    {"Windows", "PE", {"x86"}, false, "NSApplication.dll", nullptr, "applications built for 32-bit Windows"},
    {"WinUI x86", "PE", {"x86"}, false, "NSApplication.dll", nullptr, "WinUI applications on Windows x86"},
    {"WinUI x86-64",
     "PE",
     {"x86-64"},
     false,
     "NSApplication.dll",
     nullptr,
     "WinUI applications on Windows x86-64"},
    {"WinUI arm64",
     "PE",
     {"ARM64"},
     false,
     "NSApplication.dll",
     nullptr,
     "WinUI applications on Windows ARM64"},
};

inline constexpr std::string_view kPartName = "NSApplication";

// "NSApplication/Build Resources/Windows arm64/NSApplication.dll".
std::string PackageImageEntry(const PackagePlatform& platform);

// The platform folder named exactly so; null for any other name.
const PackagePlatform* FindPackagePlatform(std::string_view folder);

// The platform this reference host was built for; null where no package folder exists for it.
const PackagePlatform* HostPackagePlatform();

// A package's first bytes: a zip's local header.
bool LooksLikePackage(std::string_view bytes);

// A page the IDE's help viewer shows as HTML: it begins with a doctype or an <html> element.
bool LooksLikeHtml(std::string_view page);

// The images in a package's platform folders, in the order of kPackagePlatforms, of any part.
struct PackagedImage {
    const PackagePlatform* platform;
    const ZipEntry* entry;
};
std::vector<PackagedImage> PackagedImages(const std::vector<ZipEntry>& entries);

// The part a package holds: the folder that holds "Build Resources", failing that the first
// entry's folder; empty when there is none.
std::string PackagePart(const std::vector<ZipEntry>& entries);

// One line of check-package, about one entry (or a missing one, by the name it should have).
// An entry with a fault has no "ok" line. CheckPackageEntries checks entries already read.
enum class CheckResult { kOk, kWarning, kFault };
struct PackageCheck {
    CheckResult result;
    std::string entry;
    std::string line;
};
std::vector<PackageCheck> CheckPackageEntries(const std::vector<ZipEntry>& entries);

}  // namespace zrkhost::image
