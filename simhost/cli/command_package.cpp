// check-package and package: the plug-in package as the IDE reads it, checked and made.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "simhost/cli/command.h"
#include "simhost/cli/package.h"

namespace zrkhost {
namespace {

void PrintChecks(const std::vector<simhost::PackageCheck>& checks) {
    std::string out;
    size_t failed = 0;
    for (const simhost::PackageCheck& check : checks) {
        out += (check.ok ? "  ok    " : "  FAIL  ") + check.line + "\n";
        failed += check.ok ? 0 : 1;
    }
    out +=
        failed == 0 ? "Package checks: passed\n" : "Package checks: " + std::to_string(failed) + " failed\n";
    Print(out);
}

bool AllPassed(const std::vector<simhost::PackageCheck>& checks) {
    for (const simhost::PackageCheck& check : checks) {
        if (!check.ok) return false;
    }
    return true;
}

}  // namespace

int CheckPackage(const Options& options) {
    if (options.positional.size() != 1) Refuse(options, "takes one package file");
    std::vector<simhost::ZipEntry> entries = ReadPackage(options, options.positional.front());
    Print(options.positional.front() + ": " + std::to_string(entries.size()) + " entries, stored\n");
    std::vector<simhost::PackageCheck> checks = simhost::CheckPackage(entries);
    PrintChecks(checks);
    return AllPassed(checks) ? 0 : kExitFound;
}

int Package(const Options& options) {
    if (options.positional.size() < 2) {
        Refuse(options,
               "takes the package file and at least one PLATFORM=IMAGE, as in: zrkhost package "
               "NSApplication.xojo_plugin \"Windows arm64=NSApplication.dll\"");
    }
    if (!options.into.empty()) Refuse(options, "--into: adding to an existing package is not supported yet");
    const std::string& file = options.positional.front();
    std::vector<std::pair<const simhost::PackagePlatform*, std::string>> images;
    for (size_t i = 1; i < options.positional.size(); ++i) {
        const std::string& arg = options.positional[i];
        size_t equals = arg.find('=');
        const simhost::PackagePlatform* platform = nullptr;
        for (const simhost::PackagePlatform& known : simhost::kPackagePlatforms) {
            if (equals != std::string::npos && arg.compare(0, equals, known.folder) == 0 &&
                equals == std::string_view(known.folder).size())
                platform = &known;
        }
        if (!platform) {
            Refuse(options, "\"" + arg +
                                "\" is not PLATFORM=IMAGE with PLATFORM one of \"Windows arm64\", "
                                "\"Windows x86-64\", \"Linux x86-64\", \"Linux arm64\"");
        }
        for (const auto& [seen, path] : images) {
            if (seen == platform) Refuse(options, std::string("two images for ") + platform->folder);
        }
        images.emplace_back(platform, arg.substr(equals + 1));
    }
    std::vector<simhost::ZipEntry> entries;
    // In the platforms' own order, whatever the order of the arguments: the same bytes each time.
    for (const simhost::PackagePlatform& platform : simhost::kPackagePlatforms) {
        for (const auto& [which, path] : images) {
            if (which != &platform) continue;
            std::optional<std::string> bytes = ReadFile(path);
            if (!bytes) Refuse(options, "cannot read " + path);
            entries.push_back({simhost::PackageImageEntry(platform), std::move(*bytes)});
        }
    }
    if (options.helpPage) {
        std::optional<std::string> page = ReadFile(*options.helpPage);
        if (!page) Refuse(options, "cannot read " + *options.helpPage);
        entries.push_back({std::string(simhost::kPackageHelpPage), std::move(*page)});
    }
    std::vector<simhost::PackageCheck> checks = simhost::CheckPackage(entries);
    bool passed = AllPassed(checks);
    if (passed) {
        std::string bytes = simhost::WriteStoredZip(entries);
        if (std::optional<std::string> why = WriteFile(file, bytes))
            throw Failure{"zrkhost package: cannot write " + file + ": " + *why};
        Print(file + ": " + std::to_string(entries.size()) + " entries, " + std::to_string(bytes.size()) +
              " bytes\n");
    } else {
        Print(file + ": not written\n");
    }
    PrintChecks(checks);
    return passed ? 0 : kExitFound;
}

}  // namespace zrkhost
