// Packages on disk: a zip file, or a folder named *.xojo_plugin holding the same tree. Reading
// either gives the same entries; writing keeps a package's form.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simhost/image/zip_archive.h"

namespace simhost {

struct PackageOnDisk {
    bool folder = false;
    std::vector<ZipEntry> entries;  // a folder's files in name order; a zip's as stored
};

// nullopt and the reason ("no such file or folder", the zip's damage, a link in a folder) when
// `path` is not a package that can be read safely.
std::optional<PackageOnDisk> ReadPackageFrom(const std::string& path, std::string* error);

// Writes a zip package whole: into a file beside `path` first, which then takes its place, so a
// failed write leaves the old package. False and the reason on failure.
bool WriteZipPackage(const std::string& path, const std::vector<ZipEntry>& entries, std::string* error);

// Brings a folder package to `entries`: files no longer among them are removed, the others
// written where their bytes differ.
bool UpdateFolderPackage(const std::string& path, const std::vector<ZipEntry>& before,
                         const std::vector<ZipEntry>& entries, std::string* error);

}  // namespace simhost
