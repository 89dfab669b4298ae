// Reading walks a folder package without following links: a link could lead out of the package,
// which the zip reader refuses for ".." in names, so a folder gets the same rule.
#include "simhost/image/package_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

#include "simhost/image/private_files.h"
#include "simhost/text/text_format.h"

namespace zrkhost::image {

using namespace zrkhost::text;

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

Result<std::string> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Refused("cannot open " + Printable(path.string()));
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return Refused("cannot read " + Printable(path.string()));
    return bytes;
}

// A name the folder holds, which could be anything a file system allows, quoted for one line.
std::string Quoted(const std::string& name) {
    return "\"" + Printable(name) + "\"";
}

Result<std::vector<ZipEntry>> ReadFolder(const fs::path& root, const ZipSelect& select,
                                         const ZipLimits& limits) {
    std::vector<ZipEntry> entries;
    uint64_t total = 0;
    std::error_code failed;
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, failed), end; it != end;
         it.increment(failed)) {
        if (failed) break;
        // Lexically: fs::relative resolves links, and would name a link by where it leads.
        std::string name = NameOf(it->path().lexically_relative(root));
        fs::file_status status = it->symlink_status(failed);
        if (failed) break;
        if (fs::is_symlink(status))
            return Refused(Quoted(name) + " is a symbolic link, which could lead out of the package");
        if (fs::is_directory(status)) continue;
        if (!fs::is_regular_file(status)) return Refused(Quoted(name) + " is neither a file nor a folder");
        if (select && !select(name)) {
            entries.push_back({std::move(name), {}, {}});
            entries.back().read = false;
            continue;
        }
        uint64_t size = it->file_size(failed);
        if (failed) break;
        total += size;
        if (size > limits.entry || total > limits.total) {
            return Refused(Quoted(name) + " holds " + std::to_string(size) + " bytes, more than the " +
                           std::to_string(size > limits.entry ? limits.entry : limits.total) + " read from " +
                           (size > limits.entry ? "one file" : "one package"));
        }
        Result<std::string> bytes = ReadBytes(it->path());
        if (!bytes) return bytes.error();
        entries.push_back({std::move(name), std::move(*bytes), {}});
    }
    if (failed) return Refused("cannot read the folder: " + failed.message());
    // The walk's order is the file system's; the name order is the same everywhere.
    std::sort(entries.begin(), entries.end(),
              [](const ZipEntry& a, const ZipEntry& b) { return a.name < b.name; });
    // As in a zip: copied to Windows or a Mac, one of the two would overwrite the other.
    std::map<std::string, const std::string*> folded;
    for (const ZipEntry& entry : entries) {
        auto [same, fresh] = folded.emplace(Folded(entry.name), &entry.name);
        if (!fresh)
            return Refused(Quoted(entry.name) + " and " + Quoted(*same->second) + " differ only in case");
    }
    return entries;
}

}  // namespace

Result<PackageOnDisk> ReadPackageFrom(const std::string& path, const ZipSelect& select,
                                      const ZipLimits& limits) {
    std::error_code failed;
    fs::file_status status = fs::status(path, failed);
    if (failed || !fs::exists(status)) return Refused("no such file or folder");
    PackageOnDisk package;
    if (fs::is_directory(status)) {
        package.folder = true;
        Result<std::vector<ZipEntry>> entries = ReadFolder(path, select, limits);
        if (!entries) return entries.error();
        package.entries = std::move(*entries);
        return package;
    }
    if (!fs::is_regular_file(status)) return Refused("neither a file nor a folder");
    // A plain zip ends within 4 GiB; what it holds is bounded by `limits` as it is inflated.
    const uint64_t most = std::min<uint64_t>(limits.total, 0xFFFFFFFFu);
    uint64_t size = fs::file_size(path, failed);
    if (failed || size > most) {
        return Refused(failed ? "cannot read its size"
                              : "a file of " + std::to_string(size) + " bytes, more than the " +
                                    std::to_string(most) + " read from one package");
    }
    Result<std::string> bytes = ReadBytes(path);
    if (!bytes) return bytes.error();
    Result<std::vector<ZipEntry>> entries = ReadZip(*bytes, limits, select, &package.comment);
    if (!entries) return entries.error();
    package.entries = std::move(*entries);
    return package;
}

Result<void> WriteZipPackage(const std::string& path, const std::vector<ZipEntry>& entries,
                             std::string_view comment) {
    std::string bytes = WriteZip(entries, comment);
    // A file of its own beside the package, renamed over it once it reads back as written: a
    // stop at any point leaves the package as it was.
    Result<std::string> next = WriteFileBeside(path, bytes, ModeOf(path, 0644));
    if (!next) return next.error();
    Result<std::string> written = ReadBytes(*next);
    std::error_code failed;
    if (!written || *written != bytes) {
        fs::remove(*next, failed);
        return Failed("cannot write " + path + ": the file written does not read back the same");
    }
    fs::rename(*next, path, failed);
    if (failed) {
        Failure cannot = Failed("cannot replace " + path + ": " + failed.message());
        fs::remove(*next, failed);
        return cannot;
    }
    return {};
}

Result<void> UpdateFolderPackage(const std::string& path, const std::vector<ZipEntry>& entries) {
    // The whole package is written anew into a folder beside it, which then takes its place: a
    // stop at any point leaves the old package whole, and no file of it (a hard link to a file
    // elsewhere, say) is ever written to.
    fs::path root(path);
    std::string parent = root.parent_path().string();
    Result<std::string> next =
        MakePrivateFolder(parent.empty() ? "." : parent, root.filename().string() + ".zrkhost-");
    if (!next) return next.error();
    auto fail = [&](std::string why) -> Result<void> {
        std::error_code ignored;
        fs::remove_all(*next, ignored);
        return Failed(std::move(why));
    };
    std::error_code failed;
    // The old folders first, empty ones among them, with their permissions.
    for (fs::recursive_directory_iterator it(root, fs::directory_options::none, failed), end; it != end;
         it.increment(failed)) {
        if (failed) break;
        fs::file_status status = it->symlink_status(failed);
        if (failed || !fs::is_directory(status)) continue;
        fs::path made = fs::path(*next) / fs::relative(it->path(), root, failed);
        if (!failed) fs::create_directories(made, failed);
        if (!failed) fs::permissions(made, status.permissions(), failed);
        if (failed) break;
    }
    if (failed) return fail("cannot copy the folders of " + path + ": " + failed.message());
    for (const ZipEntry& entry : entries) {
        fs::path target = PathOf(*next, entry.name);
        fs::path old = PathOf(path, entry.name);
        std::error_code missing;
        bool kept = fs::is_regular_file(fs::symlink_status(old, missing));
        fs::create_directories(IsFolderEntry(entry) ? target : target.parent_path(), failed);
        if (failed) return fail("cannot make the folder for " + Printable(entry.name) + " in " + path);
        if (IsFolderEntry(entry)) continue;
        Result<void> written =
            WriteNewFile(target.string(), entry.data, kept ? ModeOf(old.string(), 0644) : 0644);
        if (!written) return fail(written.error().sentence);
        if (kept) {
            fs::file_time_type time = fs::last_write_time(old, missing);
            if (!missing) fs::last_write_time(target, time, missing);
        }
    }
    fs::permissions(*next, fs::status(root, failed).permissions(), failed);
    if (failed) return fail("cannot give the new " + path + " the old one's permissions");
    if (Result<void> exchanged = ExchangeFolders(path, *next); !exchanged)
        return fail(exchanged.error().sentence);
    fs::remove_all(*next, failed);  // the old package, now at the other name
    return {};
}

}  // namespace zrkhost::image
