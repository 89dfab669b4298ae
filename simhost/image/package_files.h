// Packages on disk: a zip file, or a folder named *.xojo_plugin holding the same tree. Reading
// either gives the same entries; writing keeps a package's form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "simhost/image/zip_archive.h"
#include "simhost/text/result.h"

namespace zrkhost::image {

struct PackageOnDisk {
    bool folder = false;
    std::vector<ZipEntry> entries;  // a folder's files in name order; a zip's as stored
    std::string comment{};          // a zip's comment
};

// Refused with the reason ("no such file or folder", the zip's damage, a link in a folder, more
// than `limits` to read) when `path` is not a package that can be read safely. Only the entries
// `select` names are read into memory (a zip's inflated); the others have `read` false.
text::Result<PackageOnDisk> ReadPackageFrom(const std::string& path, const ZipSelect& select = {},
                                            const ZipLimits& limits = {});

// Writes a zip package whole: into a file made new beside `path` first, with the mode of the
// package it replaces, which then takes its place once it reads back as written; a failed or
// stopped write leaves the old package. Failed with the reason otherwise.
text::Result<void> WriteZipPackage(const std::string& path, const std::vector<ZipEntry>& entries,
                                   std::string_view comment = {});

// Brings a folder package to `entries` the same way: a new folder beside it, with the old one's
// folders, permissions and file modes, takes its place.
text::Result<void> UpdateFolderPackage(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace zrkhost::image
