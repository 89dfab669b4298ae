// Reading walks a folder package without following links: a link could lead out of the package,
// which the zip reader refuses for ".." in names, so a folder gets the same rule.
#include "simhost/image/package_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace simhost {
namespace {

namespace fs = std::filesystem;

// Entry names are UTF-8 on every platform; a path's narrow form is not, on Windows.
fs::path PathOf(const std::string& root, const std::string& name) {
    return fs::path(root) / fs::path(std::u8string(name.begin(), name.end()));
}

std::string NameOf(const fs::path& relative) {
    std::u8string name = relative.generic_u8string();
    return std::string(name.begin(), name.end());
}

std::optional<std::string> ReadBytes(const fs::path& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot open " + path.string();
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        *error = "cannot read " + path.string();
        return std::nullopt;
    }
    return bytes;
}

// `shown` is the path a failure names: the package, where the bytes go to a file beside it first.
bool WriteBytes(const fs::path& path, const std::string& bytes, std::string* error,
                const std::string& shown) {
    errno = 0;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    int reason = errno;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        if (reason == 0) reason = errno;
        *error = "cannot write " + shown + ": " + std::strerror(reason != 0 ? reason : EIO);
    }
    return static_cast<bool>(out);
}

bool WriteBytes(const fs::path& path, const std::string& bytes, std::string* error) {
    return WriteBytes(path, bytes, error, path.string());
}

std::optional<std::vector<ZipEntry>> ReadFolder(const fs::path& root, std::string* error) {
    std::vector<ZipEntry> entries;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, failed), end; it != end;
         it.increment(failed)) {
        if (failed) break;
        std::string name = NameOf(fs::relative(it->path(), root, failed));
        if (failed) break;
        fs::file_status status = it->symlink_status(failed);
        if (failed) break;
        if (fs::is_symlink(status)) {
            *error = "\"" + name + "\" is a symbolic link, which could lead out of the package";
            return std::nullopt;
        }
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) {
            *error = "\"" + name + "\" is neither a file nor a folder";
            return std::nullopt;
        }
        std::optional<std::string> bytes = ReadBytes(it->path(), error);
        if (!bytes) return std::nullopt;
        entries.push_back({std::move(name), std::move(*bytes), {}});
    }
    if (failed) {
        *error = "cannot read the folder: " + failed.message();
        return std::nullopt;
    }
    // The walk's order is the file system's; the name order is the same everywhere.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    return entries;
}

}  // namespace

std::optional<PackageOnDisk> ReadPackageFrom(const std::string& path, std::string* error) {
    std::error_code failed;
    fs::file_status status = fs::status(path, failed);
    if (failed || !fs::exists(status)) {
        *error = "no such file or folder";
        return std::nullopt;
    }
    PackageOnDisk package;
    if (fs::is_directory(status)) {
        package.folder = true;
        std::optional<std::vector<ZipEntry>> entries = ReadFolder(path, error);
        if (!entries) return std::nullopt;
        package.entries = std::move(*entries);
        return package;
    }
    if (!fs::is_regular_file(status)) {
        *error = "neither a file nor a folder";
        return std::nullopt;
    }
    std::optional<std::string> bytes = ReadBytes(path, error);
    if (!bytes) return std::nullopt;
    std::optional<std::vector<ZipEntry>> entries = ReadZip(*bytes, error);
    if (!entries) return std::nullopt;
    package.entries = std::move(*entries);
    return package;
}

bool WriteZipPackage(const std::string& path, const std::vector<ZipEntry>& entries, std::string* error) {
    std::string bytes = WriteZip(entries);
    fs::path next = path + ".new";
    if (!WriteBytes(next, bytes, error, path)) return false;
    std::error_code failed;
    fs::rename(next, path, failed);
    if (failed) {
        fs::remove(next, failed);
        *error = "cannot replace " + path;
        return false;
    }
    return true;
}

bool UpdateFolderPackage(const std::string& path, const std::vector<ZipEntry>& before,
                         const std::vector<ZipEntry>& entries, std::string* error) {
    std::set<std::string> kept;
    for (const ZipEntry& entry : entries) kept.insert(entry.name);
    std::error_code failed;
    for (const ZipEntry& entry : before) {
        if (!kept.count(entry.name) && !IsFolderEntry(entry)) fs::remove(PathOf(path, entry.name), failed);
        if (failed) {
            *error = "cannot remove " + entry.name + " from " + path;
            return false;
        }
    }
    for (const ZipEntry& entry : entries) {
        fs::path target = PathOf(path, entry.name);
        if (IsFolderEntry(entry)) {
            fs::create_directories(target, failed);
        } else {
            auto same = std::find_if(before.begin(), before.end(),
                                     [&](const ZipEntry& old) { return old.name == entry.name; });
            if (same != before.end() && same->data == entry.data) continue;
            fs::create_directories(target.parent_path(), failed);
            if (!failed && !WriteBytes(target, entry.data, error)) return false;
        }
        if (failed) {
            *error = "cannot make the folder for " + entry.name + " in " + path;
            return false;
        }
    }
    return true;
}

}  // namespace simhost
