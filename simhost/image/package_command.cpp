// The package commands' logic, apart from the command line's parsing and printing.
#include "simhost/image/package_command.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "simhost/image/package.h"
#include "simhost/image/package_files.h"

namespace simhost {
namespace {

std::string FileName(const std::string& path) {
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

std::optional<PackageOnDisk> Read(const std::string& path, std::string* bad) {
    std::string error;
    std::optional<PackageOnDisk> package = ReadPackageFrom(path, &error);
    if (package) return package;
    std::error_code missing;
    *bad = std::filesystem::exists(path, missing) ? path + " is not a plug-in package: " + error
                                                  : "cannot read " + path + ": " + error;
    return std::nullopt;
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
        *out += mark + check.entry + ": " + check.line + "\n";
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

bool InPlatformFolder(const ZipEntry& entry, const PackagePlatform& platform) {
    std::string folder = std::string(kPartName) + "/Build Resources/" + platform.folder + "/";
    return entry.name.starts_with(folder) && !IsFolderEntry(entry);
}

}  // namespace

bool IsPackagePath(const std::string& path) {
    std::error_code error;
    // The IDE takes a folder as a package by its name; any other folder is for the loader to refuse.
    if (std::filesystem::is_directory(path, error)) return FileName(path).ends_with(".xojo_plugin");
    // Only a regular file is looked into: reading a FIFO would wait for a writer.
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    in.read(head, sizeof head);
    return in && LooksLikePackage(std::string_view(head, sizeof head));
}

PackageRun CheckPackageCommand(const std::string& path) {
    PackageRun run;
    std::string bad;
    std::optional<PackageOnDisk> package = Read(path, &bad);
    if (!package) {
        run.bad = bad;
        return run;
    }
    run.out = path + ": " + Summary(*package) + "\n";
    run.exitCode = PrintChecks(CheckPackage(package->entries), &run.out) ? 0 : 1;
    return run;
}

PackageRun PackageCommand(const PackageRequest& request) {
    PackageRun run;
    auto refuse = [&](std::string why) {
        run.bad = std::move(why);
        return run;
    };
    if (request.file && request.into) return refuse("takes a new package FILE or --into EXISTING, not both");
    if ((!request.file && !request.into) || request.images.empty()) {
        return refuse(
            "takes the package file (or --into EXISTING) and at least one PLATFORM=IMAGE, as in: zrkhost "
            "package NSApplication.xojo_plugin \"Windows arm64=NSApplication.dll\"");
    }
    std::vector<std::pair<const PackagePlatform*, std::string>> images;
    for (const std::string& arg : request.images) {
        size_t equals = arg.find('=');
        const PackagePlatform* platform = equals == std::string::npos
                                              ? nullptr
                                              : FindPackagePlatform(std::string_view(arg).substr(0, equals));
        if (!platform)
            return refuse("\"" + arg + "\" is not PLATFORM=IMAGE with PLATFORM one of " + PlatformList());
        for (const auto& [seen, path] : images) {
            if (seen == platform) return refuse(std::string("two images for ") + platform->folder);
        }
        images.emplace_back(platform, arg.substr(equals + 1));
    }
    std::optional<std::string> page;
    if (request.helpPage) {
        page = ReadFile(*request.helpPage);
        if (!page) return refuse("cannot read " + *request.helpPage);
        if (!LooksLikeHtml(*page))
            return refuse("--help-page: " + *request.helpPage +
                          " is not an HTML page (no doctype or <html> at its start)");
    }

    PackageOnDisk before;
    if (request.into) {
        std::string bad;
        std::optional<PackageOnDisk> existing = Read(*request.into, &bad);
        if (!existing) return refuse("--into: " + bad);
        before = std::move(*existing);
    }
    // Kept: every entry of the existing package but the images of the platforms given and, with a
    // new help page, the old one. New entries take the place of one they replace, or go last in
    // the platforms' order, whatever the order of the arguments: the same bytes each time.
    std::vector<ZipEntry> entries;
    size_t replaced = 0;
    std::vector<ZipEntry> added;
    for (const PackagePlatform& platform : kPackagePlatforms) {
        for (const auto& [which, path] : images) {
            if (which != &platform) continue;
            std::optional<std::string> bytes = ReadFile(path);
            if (!bytes) return refuse("cannot read " + path);
            added.push_back({PackageImageEntry(platform), std::move(*bytes), {}});
        }
    }
    if (page) added.push_back({std::string(kPackageHelpPage), std::move(*page), {}});
    for (const ZipEntry& entry : before.entries) {
        bool gone = std::any_of(images.begin(), images.end(),
                                [&](const auto& image) { return InPlatformFolder(entry, *image.first); });
        gone = gone || (page && entry.name == kPackageHelpPage);
        if (!gone) {
            entries.push_back(entry);
            continue;
        }
        ++replaced;
        auto same =
            std::find_if(added.begin(), added.end(), [&](const ZipEntry& a) { return a.name == entry.name; });
        if (same != added.end()) {
            entries.push_back(std::move(*same));
            added.erase(same);
        }
    }
    for (ZipEntry& entry : added) entries.push_back(std::move(entry));

    std::vector<PackageCheck> checks = CheckPackage(entries);
    bool passed = std::none_of(checks.begin(), checks.end(),
                               [](const PackageCheck& check) { return check.result == CheckResult::kFault; });
    const std::string& target = request.into ? *request.into : *request.file;
    if (passed) {
        std::string error;
        bool written = before.folder ? UpdateFolderPackage(target, before.entries, entries, &error)
                                     : WriteZipPackage(target, entries, &error);
        if (!written) {
            run.failed = error;
            return run;
        }
        PackageOnDisk after{before.folder, entries};
        run.out = target + ": " + Summary(after);
        if (request.into) {
            run.out += ", " + Counted(replaced, "entry", "entries") + " replaced, " +
                       Counted(entries.size() - images.size() - (page ? 1 : 0), "entry", "entries") + " kept";
        }
        run.out += "\n";
    } else {
        run.out = target + ": not written\n";
    }
    PrintChecks(checks, &run.out);
    run.exitCode = passed ? 0 : 1;
    return run;
}

std::optional<HostImage> HostImageFromPackage(const std::string& path, std::string* bad) {
    std::optional<PackageOnDisk> package = Read(path, bad);
    if (!package) return std::nullopt;
    const PackagePlatform* own = HostPackagePlatform();
    std::string held;
    for (const PackagedImage& image : PackagedImages(package->entries)) {
        if (image.platform == own) {
            std::string name = image.entry->name.substr(image.entry->name.rfind('/') + 1);
            return HostImage{name, image.entry->data};
        }
        held += std::string(held.empty() ? "" : "; ") + image.platform->folder;
        if (image.platform->loadedBy) held += std::string(" (") + image.platform->loadedBy + ")";
    }
    *bad = FileName(path) + " holds no " + (own ? own->folder : "image for this platform") +
           " build; it holds " + (held.empty() ? "no image" : held);
    return std::nullopt;
}

}  // namespace simhost
