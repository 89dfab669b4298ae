// The package commands' logic, apart from the command line's parsing and printing.
#include "simhost/image/package_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "simhost/image/package.h"
#include "simhost/image/package_files.h"
#include "simhost/text/text_format.h"

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

// The name of the file or folder `path` names: "P.xojo_plugin" for "dir/P.xojo_plugin/" too.
std::string FileOrFolderName(const std::string& path) {
    std::filesystem::path name = std::filesystem::path(path).filename();
    return (name.empty() ? std::filesystem::path(path).parent_path().filename() : name).string();
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

Result<PackageOnDisk> Read(const std::string& path, const ZipSelect& select = {}) {
    Result<PackageOnDisk> package = ReadPackageFrom(path, select);
    if (package) return package;
    const std::string why = Printable(package.error().sentence);
    std::error_code missing;
    return Refused(std::filesystem::exists(path, missing) ? path + " is not a plug-in package: " + why
                                                          : "cannot read " + path + ": " + why);
}

// "a zip of 9 entries (5 deflated, 4 folders)", "a folder of 3 files".
std::string Summary(const PackageOnDisk& package) {
    if (package.folder) return "a folder of " + std::to_string(package.entries.size()) + " files";
    size_t deflated = 0, folders = 0;
    for (const ZipEntry& entry : package.entries) {
        deflated += entry.deflated.empty() ? 0 : 1;
        folders += IsFolderEntry(entry) ? 1 : 0;
    }
    std::string out = "a zip of " + std::to_string(package.entries.size()) + " entries";
    if (deflated == 0 && folders == 0) return out + ", stored";
    std::vector<std::string> kinds;
    if (deflated) kinds.push_back(std::to_string(deflated) + " deflated");
    if (folders) kinds.push_back(std::to_string(folders) + (folders == 1 ? " folder" : " folders"));
    return out + " (" + kinds.front() + (kinds.size() > 1 ? ", " + kinds.back() : "") + ")";
}

std::string Counted(size_t count, const char* one, const char* more) {
    return std::to_string(count) + " " + (count == 1 ? one : more);
}

// The check lines and the closing line; true when no check failed.
bool PrintChecks(const std::vector<PackageCheck>& checks, std::string* out) {
    size_t failed = 0, warned = 0;
    for (const PackageCheck& check : checks) {
        const char* mark = check.result == CheckResult::kOk        ? "  ok    "
                           : check.result == CheckResult::kWarning ? "  warn  "
                                                                   : "  FAIL  ";
        // A name can hold a line break or an escape sequence: printed so, it cannot forge a line.
        *out += mark + Printable(check.entry) + ": " + Printable(check.line) + "\n";
        failed += check.result == CheckResult::kFault ? 1 : 0;
        warned += check.result == CheckResult::kWarning ? 1 : 0;
    }
    std::string warnings = warned ? ", " + Counted(warned, "warning", "warnings") : "";
    *out += failed == 0 ? "Package checks: passed" + warnings + "\n"
                        : "Package checks: " + std::to_string(failed) + " failed" + warnings + "\n";
    return failed == 0;
}

std::string PlatformList() {
    std::string list;
    for (const PackagePlatform& platform : kPackagePlatforms)
        list += std::string(list.empty() ? "" : ", ") + "\"" + platform.folder + "\"";
    return list;
}

// What a page's <title> says, for telling one document's versions from another's.
std::string HtmlTitle(std::string_view page) {
    size_t open = page.find("<title>");
    if (open == std::string_view::npos) return {};
    size_t close = page.find("</title>", open);
    return close == std::string_view::npos ? std::string()
                                           : std::string(page.substr(open + 7, close - open - 7));
}

}  // namespace

bool IsPackagePath(const std::string& path) {
    std::error_code error;
    // The IDE takes a folder as a package by its name; any other folder is for the loader to refuse.
    if (std::filesystem::is_directory(path, error)) return FileOrFolderName(path).ends_with(".xojo_plugin");
    // Only a regular file is looked into: reading a FIFO would wait for a writer.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    return in && LooksLikePackage(std::string_view(head, sizeof head));
}

Result<PackageRun> CheckPackageAt(const std::string& path) {
    Result<PackageOnDisk> package = Read(path);
    if (!package) return package.error();
    PackageRun run;
    run.out = path + ": " + Summary(*package) + "\n";
    run.exitCode = PrintChecks(CheckPackageEntries(package->entries), &run.out) ? 0 : 1;
    return run;
}

namespace {

using ImageArgument = std::pair<const PackagePlatform*, std::string>;  // the platform, the image's path

Result<std::vector<ImageArgument>> ImageArguments(const PackageRequest& request) {
    if (request.file && request.into) return Refused("takes a new package FILE or --into EXISTING, not both");
    if ((!request.file && !request.into) || request.images.empty()) {
        return Refused(
            "takes the package file (or --into EXISTING) and at least one PLATFORM=IMAGE, as in: zrkhost "
            "package NSApplication.xojo_plugin \"Windows arm64=NSApplication.dll\"");
    }
    if (request.part.find('/') != std::string::npos || !UnsafeEntryName(request.part).empty())
        return Refused("--part: \"" + Printable(request.part) + "\" is not a folder name");
    std::vector<ImageArgument> images;
    for (const std::string& arg : request.images) {
        size_t equals = arg.find('=');
        const PackagePlatform* platform = equals == std::string::npos
                                              ? nullptr
                                              : FindPackagePlatform(std::string_view(arg).substr(0, equals));
        if (!platform)
            return Refused("\"" + arg + "\" is not PLATFORM=IMAGE with PLATFORM one of " + PlatformList());
        for (const auto& [seen, path] : images) {
            if (seen == platform) return Refused(std::string("two images for ") + platform->folder);
        }
        images.emplace_back(platform, arg.substr(equals + 1));
    }
    return images;
}

// --help-page: the page's bytes, nullopt when none is given.
Result<std::optional<std::string>> HelpPageArgument(const PackageRequest& request) {
    if (!request.helpPage) return std::optional<std::string>();
    std::optional<std::string> page = ReadFile(*request.helpPage);
    if (!page) return Refused("cannot read " + *request.helpPage);
    if (!LooksLikeHtml(*page))
        return Refused("--help-page: " + *request.helpPage +
                       " is not an HTML page (no doctype or <html> at its start)");
    return page;
}

// The package --into names, of this part or of none yet; an empty zip for a new one.
Result<PackageOnDisk> PackageBefore(const PackageRequest& request) {
    if (!request.into) return PackageOnDisk{};
    Result<PackageOnDisk> existing = Read(*request.into);
    if (!existing) return Refused("--into: " + existing.error().sentence);
    std::string theirs = PackagePart(existing->entries);
    if (!theirs.empty() && theirs != request.part) {
        return Refused("--into: " + FileOrFolderName(*request.into) + " is the package of the part \"" +
                       Printable(theirs) + "\", not of \"" + Printable(request.part) +
                       "\", and one package holds one part (two that register the same classes fail "
                       "to compile), so the images of " +
                       Printable(request.part) + " go into a package of their own");
    }
    return existing;
}

std::string PlatformFolder(const std::string& part, const PackagePlatform& platform) {
    return part + "/Build Resources/" + platform.folder + "/";
}

struct Added {
    std::vector<ZipEntry> entries;
    std::vector<const PackagePlatform*> platforms;  // of each entry, null for the help page
    std::string pageNote;                           // what the "added" line of the page says
};

// New entries, each image under the file name it was given, in the platforms' order whatever
// the order of the arguments: the same bytes each time.
Result<Added> NewEntries(const std::string& part, const std::vector<ImageArgument>& images,
                         std::optional<std::string> page, const PackageOnDisk& before) {
    Added added;
    for (const PackagePlatform& platform : kPackagePlatforms) {
        for (const auto& [which, path] : images) {
            if (which != &platform) continue;
            std::optional<std::string> bytes = ReadFile(path);
            if (!bytes) return Refused("cannot read " + path);
            std::string name = FileOrFolderName(path);
            if (name.empty() || !UnsafeEntryName(name).empty())
                return Refused("\"" + Printable(path) + "\" has no file name to store the image under");
            added.entries.push_back({PlatformFolder(part, platform) + name, std::move(*bytes), {}});
            added.platforms.push_back(&platform);
        }
    }
    if (!page) return added;
    // The help page: index.html where the package has none, or has this page in another version
    // (its title the same); beside another part's page it keeps that one and takes a name of its
    // own, which nothing it did not write links to.
    const std::string index = part + "/IDE Resources/Help/index.html";
    auto existing = std::find_if(before.entries.begin(), before.entries.end(),
                                 [&](const ZipEntry& entry) { return entry.name == index; });
    bool theirs = existing != before.entries.end() && existing->data != *page &&
                  HtmlTitle(existing->data) != HtmlTitle(*page);
    added.entries.push_back(
        {theirs ? part + "/IDE Resources/Help/Windows.html" : index, std::move(*page), {}});
    added.platforms.push_back(nullptr);
    if (theirs)
        added.pageNote = ": the help page given; the package's own index.html (another title) is kept";
    return added;
}

struct Merged {
    std::vector<ZipEntry> entries;
    std::string lines;  // kept, replaced, added
    size_t replaced = 0;
};

// Kept: every entry but the files of the platform folders given and the help page's name.
// A new entry takes the place of the first it replaces, or goes last.
Merged Merge(const std::string& part, const PackageOnDisk& before, Added added) {
    Merged merged;
    std::vector<bool> placed(added.entries.size(), false);
    for (const ZipEntry& entry : before.entries) {
        size_t by = added.entries.size();
        for (size_t n = 0; n < added.entries.size(); ++n) {
            bool replaces = added.platforms[n]
                                ? entry.name.starts_with(PlatformFolder(part, *added.platforms[n])) &&
                                      !IsFolderEntry(entry)
                                : entry.name == added.entries[n].name;
            if (replaces) by = n;
        }
        if (by == added.entries.size()) {
            merged.lines += "  kept      " + Printable(entry.name) + "\n";
            merged.entries.push_back(entry);
            continue;
        }
        const ZipEntry& replacement = added.entries[by];
        merged.lines +=
            "  replaced  " + Printable(entry.name) +
            (entry.name == replacement.name ? std::string() : " by " + Printable(replacement.name)) +
            (added.platforms[by] ? "" : ": the help page, by the one given") + "\n";
        ++merged.replaced;
        if (!placed[by]) {
            merged.entries.push_back(replacement);
            placed[by] = true;
        }
    }
    for (size_t n = 0; n < added.entries.size(); ++n) {
        if (placed[n]) continue;
        merged.lines += "  added     " + Printable(added.entries[n].name) +
                        (added.platforms[n] ? "" : added.pageNote) + "\n";
        merged.entries.push_back(std::move(added.entries[n]));
    }
    return merged;
}

}  // namespace

Result<PackageRun> PackageCommand(const PackageRequest& request) {
    Result<std::vector<ImageArgument>> images = ImageArguments(request);
    if (!images) return images.error();
    Result<std::optional<std::string>> page = HelpPageArgument(request);
    if (!page) return page.error();
    Result<PackageOnDisk> before = PackageBefore(request);
    if (!before) return before.error();
    Result<Added> added = NewEntries(request.part, *images, std::move(*page), *before);
    if (!added) return added.error();
    const size_t adding = added->entries.size();
    Merged merged = Merge(request.part, *before, std::move(*added));

    std::vector<PackageCheck> checks = CheckPackageEntries(merged.entries);
    bool passed = std::none_of(checks.begin(), checks.end(),
                               [](const PackageCheck& check) { return check.result == CheckResult::kFault; });
    const std::string& target = request.into ? *request.into : *request.file;
    PackageRun run;
    if (passed) {
        Result<void> written = before->folder ? UpdateFolderPackage(target, merged.entries)
                                              : WriteZipPackage(target, merged.entries, before->comment);
        if (!written) return written.error();
        run.out = target + ": " + Summary(PackageOnDisk{before->folder, merged.entries});
        if (request.into) {
            run.out += ", " + Counted(merged.replaced, "entry", "entries") + " replaced, " +
                       Counted(merged.entries.size() - adding, "entry", "entries") + " kept\n" + merged.lines;
        } else {
            run.out += "\n";
        }
    } else {
        run.out = target + ": not written\n";
    }
    PrintChecks(checks, &run.out);
    run.exitCode = passed ? 0 : 1;
    return run;
}

Result<HostImage> HostImageFromPackage(const std::string& path) {
    const PackagePlatform* own = HostPackagePlatform();
    // Only the image to load is inflated: the package's other entries can be of any size.
    ZipSelect image = [&](std::string_view name) {
        size_t first = name.find('/');
        std::string_view rest = first == std::string_view::npos ? std::string_view{} : name.substr(first + 1);
        std::string folder = "Build Resources/" + std::string(own ? own->folder : "") + "/";
        return own && rest.starts_with(folder) && rest.find('/', folder.size()) == std::string_view::npos;
    };
    Result<PackageOnDisk> package = Read(path, image);
    if (!package) return package.error();
    std::string held;
    for (const PackagedImage& found : PackagedImages(package->entries)) {
        if (found.platform == own) {
            std::string name = found.entry->name.substr(found.entry->name.rfind('/') + 1);
            // The file is loaded by its name: one that printing would escape gets the platform's own.
            if (Printable(name) != name) name = own->file;
            return HostImage{name, found.entry->data};
        }
        held += std::string(held.empty() ? "" : "; ") + found.platform->folder + ", loaded by " +
                found.platform->hosts;
        if (found.platform->loadedBy) held += std::string(" and by ") + found.platform->loadedBy;
    }
    std::string loader = own && own->loadedBy ? std::string(", which ") + own->loadedBy + " loads" : "";
    return Refused(FileOrFolderName(path) + " holds no " + (own ? own->folder : "image for this platform") +
                   " build" + loader + "; it holds " + (held.empty() ? "no image" : held));
}

}  // namespace zrkhost::image
