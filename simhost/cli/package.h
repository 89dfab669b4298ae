// NSApplication.xojo_plugin, the host's package of the plug-in: a zip of stored entries holding
// one image per platform under "NSApplication/Build Resources/<platform>/" and, optionally, the
// help page the IDE shows. The reference host reads it to load the image of its own platform and
// checks what the IDE relies on.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/cli/stored_zip.h"

namespace simhost {

struct PackagePlatform {
    const char* folder;    // under "Build Resources/"; the IDE matches it case-sensitively
    const char* file;      // the image's name in that folder
    const char* loadedBy;  // which reference host loads it
};

// Every platform a package may hold, the product first.
inline constexpr PackagePlatform kPackagePlatforms[] = {
    {"Windows arm64", "NSApplication.dll", "zrkhost.exe on Windows ARM64 (or under arm64 Wine)"},
    {"Windows x86-64", "NSApplication.dll", "zrkhost.exe on Windows x86-64 (or under Wine)"},
    {"Linux x86-64", "NSApplication.so", "zrkhost on Linux x86-64"},
    {"Linux arm64", "NSApplication.so", "zrkhost on Linux ARM64"},
};

inline constexpr std::string_view kPackageFolder = "NSApplication/";
inline constexpr std::string_view kPackageHelpPage = "NSApplication/IDE Resources/Help/index.html";

// "NSApplication/Build Resources/Windows arm64/NSApplication.dll".
std::string PackageImageEntry(const PackagePlatform& platform);

// The platform this reference host was built for; null where no package folder exists for it.
const PackagePlatform* HostPackagePlatform();

// A package's first bytes: a zip's local header.
bool LooksLikePackage(std::string_view bytes);

// The image entries of a package, in the order of kPackagePlatforms.
struct PackagedImage {
    const PackagePlatform* platform;
    const ZipEntry* entry;
};
std::vector<PackagedImage> PackagedImages(const std::vector<ZipEntry>& entries);

// One line per check, as check-package prints them; `ok` false for a fault.
struct PackageCheck {
    bool ok;
    std::string line;
};
std::vector<PackageCheck> CheckPackage(const std::vector<ZipEntry>& entries);

// What an image exports by name (PE export table, ELF dynamic symbols) and which machine it is
// for ("ARM64", "x86-64"); nullopt and a reason when it is neither a PE nor an ELF shared object.
struct ImageFacts {
    std::string format;  // "PE" or "ELF"
    std::string machine;
    std::vector<std::string> exports;
};
std::optional<ImageFacts> ReadImageFacts(std::string_view bytes, std::string* error);

}  // namespace simhost
