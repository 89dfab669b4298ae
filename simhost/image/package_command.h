// zrkhost's package commands: check-package, package (new, or --into an existing package), and
// taking this host's image out of a package for list, call and doc. Each gives its output and
// exit code, or the Failure that ends the command (refused input, a write that failed), and leaves
// printing to the command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/text/result.h"

namespace zrkhost::image {

struct PackageRun {
    std::string out;   // standard output
    int exitCode = 0;  // 0 passed, 1 a check failed
};

// check-package: the package at `path` read and checked.
text::Result<PackageRun> CheckPackageAt(const std::string& path);

struct PackageRequest {
    std::optional<std::string> file;  // a new package
    std::optional<std::string> into;  // or an existing one, its other entries kept
    std::vector<std::string> images;  // "PLATFORM=IMAGE"
    std::optional<std::string> helpPage;
    std::string part = "NSApplication";  // the part's folder
};
// package: the package made and checked, written only when no check failed.
text::Result<PackageRun> PackageCommand(const PackageRequest& request);

// The image a reference host on this platform loads from the package at `path`: its file name
// and bytes; refused with the reason otherwise.
struct HostImage {
    std::string file;
    std::string bytes;
};
text::Result<HostImage> HostImageFromPackage(const std::string& path);

// Whether `path` names a package: a folder named *.xojo_plugin, or a file that begins as a zip does.
bool IsPackagePath(const std::string& path);

}  // namespace zrkhost::image
