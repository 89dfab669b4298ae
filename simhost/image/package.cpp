// The package's layout, the reference host's own platform in it, and the checks of check-package.
// Each entry gets its findings gathered first and then its lines: faults and warnings, or one "ok"
// when it has neither, so an entry is never both passed and failed.
#include "simhost/image/package.h"

#include <algorithm>
#include <map>
#include <set>

#include "simhost/text/text_format.h"

namespace simhost {
namespace {

constexpr std::string_view kBuildResources = "Build Resources";
constexpr std::string_view kIdeResources = "IDE Resources";
constexpr std::string_view kHelp = "Help";
constexpr std::string_view kControlsPalette = "Controls Palette";
constexpr std::string_view kHelpPage = "index.html";
constexpr std::string_view kMarkerStart = "$$ Plugin version: ";
constexpr std::string_view kMarkerEnd = " $$";
constexpr std::string_view kCaseRule = " (the IDE matches names case-sensitively)";

// What the Mac's archiver and Finder add beside the files: resource forks under "__MACOSX/" and
// ".DS_Store" folder settings.
bool MacMetadata(const std::vector<std::string_view>& parts) {
    return parts.front() == "__MACOSX" || parts.back() == ".DS_Store";
}

std::vector<std::string_view> Split(std::string_view name) {
    std::vector<std::string_view> parts;
    while (true) {
        size_t slash = name.find('/');
        parts.push_back(name.substr(0, slash));
        if (slash == std::string_view::npos) return parts;
        name.remove_prefix(slash + 1);
    }
}

// The markers in an image: "23.5 (2023)" for "$$ Plugin version: 23.5 (2023) $$".
std::set<std::string> Markers(std::string_view bytes) {
    std::set<std::string> found;
    for (size_t at = bytes.find(kMarkerStart); at != std::string_view::npos;
         at = bytes.find(kMarkerStart, at + 1)) {
        size_t start = at + kMarkerStart.size();
        // Looked for near the start only: a search to the end for each start would take time in
        // the square of the image's size.
        size_t end = bytes.substr(0, start + 32 + kMarkerEnd.size()).find(kMarkerEnd, start);
        if (end != std::string_view::npos && end - start <= 32)
            found.insert(std::string(bytes.substr(start, end - start)));
    }
    return found;
}

std::string Join(const std::vector<std::string>& items, std::string_view between) {
    std::string out;
    for (const std::string& item : items) out += (out.empty() ? "" : std::string(between)) + item;
    return out;
}

std::string Machines(const PackagePlatform& platform) {
    std::vector<std::string> names;
    for (const char* machine : platform.machines) {
        if (machine) names.emplace_back(machine);
    }
    return Join(names, platform.universal ? " + " : " or ");
}

// "PE ARM64", "Mach-O universal x86-64 + ARM64".
std::string Describe(const ImageFacts& facts) {
    std::vector<std::string> machines;
    for (const ImageSlice& slice : facts.slices) machines.push_back(slice.machine);
    return facts.format + (facts.universal ? " universal " : " ") + Join(machines, " + ");
}

bool FitsPlatform(const ImageFacts& facts, const PackagePlatform& platform) {
    if (facts.format != platform.format || facts.slices.empty()) return false;
    auto wanted = [&](const std::string& machine) {
        return std::any_of(std::begin(platform.machines), std::end(platform.machines),
                           [&](const char* want) { return want && machine == want; });
    };
    for (const ImageSlice& slice : facts.slices) {
        if (!wanted(slice.machine)) return false;
    }
    if (!platform.universal) return true;
    for (const char* want : platform.machines) {
        if (want && std::none_of(facts.slices.begin(), facts.slices.end(),
                                 [&](const ImageSlice& slice) { return slice.machine == want; }))
            return false;
    }
    return facts.universal;
}

struct Findings {
    std::vector<std::string> faults;
    std::vector<std::string> warnings;
    std::string ok;
};

// The folder a name means when it differs from `want` only in case.
bool CaseOnly(std::string_view name, std::string_view want) {
    return name != want && EqualsIgnoringCase(name, want);
}

}  // namespace

std::string PackageImageEntry(const PackagePlatform& platform) {
    return std::string(kPartName) + "/" + std::string(kBuildResources) + "/" + platform.folder + "/" +
           platform.file;
}

const PackagePlatform* FindPackagePlatform(std::string_view folder) {
    for (const PackagePlatform& platform : kPackagePlatforms) {
        if (folder == platform.folder) return &platform;
    }
    return nullptr;
}

const PackagePlatform* HostPackagePlatform() {
#if defined(_WIN32) && (defined(_M_ARM64) || defined(__aarch64__))
    return FindPackagePlatform("Windows arm64");
#elif defined(_WIN32) && (defined(_M_X64) || defined(__x86_64__))
    return FindPackagePlatform("Windows x86-64");
#elif defined(__linux__) && defined(__x86_64__)
    return FindPackagePlatform("Linux x86-64");
#elif defined(__linux__) && defined(__aarch64__)
    return FindPackagePlatform("Linux arm64");
#else
    return nullptr;
#endif
}

bool LooksLikePackage(std::string_view bytes) {
    return bytes.substr(0, 4) == std::string_view("PK\3\4", 4);
}

bool LooksLikeHtml(std::string_view page) {
    if (page.starts_with("\xEF\xBB\xBF")) page.remove_prefix(3);
    size_t start = page.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    page.remove_prefix(start);
    auto begins = [&](std::string_view with) {
        return page.size() >= with.size() && EqualsIgnoringCase(page.substr(0, with.size()), with);
    };
    return begins("<!doctype html") || begins("<html");
}

std::vector<PackagedImage> PackagedImages(const std::vector<ZipEntry>& entries) {
    std::vector<PackagedImage> images;
    for (const PackagePlatform& platform : kPackagePlatforms) {
        for (const ZipEntry& entry : entries) {
            if (IsFolderEntry(entry)) continue;
            std::vector<std::string_view> parts = Split(entry.name);
            if (parts.size() == 4 && parts[1] == kBuildResources && parts[2] == platform.folder)
                images.push_back({&platform, &entry});
        }
    }
    return images;
}

std::string PackagePart(const std::vector<ZipEntry>& entries) {
    std::string part;
    for (const ZipEntry& entry : entries) {
        std::vector<std::string_view> parts = Split(entry.name);
        if (MacMetadata(parts)) continue;
        if (parts.size() > 2 && EqualsIgnoringCase(parts[1], kBuildResources)) return std::string(parts[0]);
        if (part.empty() && parts.size() > 1) part = std::string(parts[0]);
    }
    return part;
}

std::vector<PackageCheck> CheckPackage(const std::vector<ZipEntry>& entries) {
    const std::string part = PackagePart(entries);
    const bool ours = part == kPartName;

    std::map<size_t, Findings> findings;  // by entry index
    std::map<const PackagePlatform*, std::vector<size_t>> images;
    bool helpPage = false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        if (IsFolderEntry(entry)) continue;
        Findings& found = findings[i];
        std::vector<std::string_view> parts = Split(entry.name);
        if (MacMetadata(parts)) {
            found.warnings.push_back("the Mac's archiver or Finder left this; the IDE reads nothing of it");
            continue;
        }
        if (parts.size() < 2) {
            found.warnings.push_back("lies beside the part's folder \"" + part +
                                     "/\"; the IDE reads nothing of it");
            continue;
        }
        if (parts[0] != part) {
            // Another part's resources would be a second part, which the IDE does not take apart.
            bool another = parts.size() > 2 && (EqualsIgnoringCase(parts[1], kBuildResources) ||
                                                EqualsIgnoringCase(parts[1], kIdeResources));
            if (another) {
                found.faults.push_back("lies in the folder of another part, \"" + std::string(parts[0]) +
                                       "/\", beside \"" + part + "/\": one package holds one part");
            } else {
                found.warnings.push_back("lies outside the part's folder \"" + part +
                                         "/\"; the IDE reads nothing of it");
            }
            continue;
        }
        std::string_view area = parts.size() > 2 ? parts[1] : std::string_view{};
        if (CaseOnly(area, kBuildResources) || CaseOnly(area, kIdeResources)) {
            found.faults.push_back(
                "the folder \"" + std::string(area) + "\" must be named \"" +
                std::string(EqualsIgnoringCase(area, kBuildResources) ? kBuildResources : kIdeResources) +
                "\"" + std::string(kCaseRule));
        } else if (area == kBuildResources) {
            if (parts.size() == 3) {
                found.faults.push_back("lies in Build Resources outside any platform folder");
                continue;
            }
            const PackagePlatform* platform = FindPackagePlatform(parts[2]);
            if (!platform) {
                const PackagePlatform* meant = nullptr;
                for (const PackagePlatform& known : kPackagePlatforms) {
                    if (EqualsIgnoringCase(parts[2], known.folder)) meant = &known;
                }
                found.faults.push_back(
                    meant ? "the folder \"" + std::string(parts[2]) + "\" must be named \"" + meant->folder +
                                "\"" + std::string(kCaseRule)
                          : "\"" + std::string(parts[2]) + "\" is no platform folder the IDE knows");
            } else if (parts.size() > 4) {
                found.warnings.push_back("lies in a folder inside " + std::string(platform->folder) +
                                         ", where the IDE loads no image from");
            } else {
                images[platform].push_back(i);
            }
        } else if (area == kIdeResources) {
            std::string_view folder = parts.size() > 3 ? parts[2] : std::string_view{};
            if (CaseOnly(folder, kHelp) || CaseOnly(folder, kControlsPalette)) {
                found.faults.push_back(
                    "the folder \"" + std::string(folder) + "\" must be named \"" +
                    std::string(EqualsIgnoringCase(folder, kHelp) ? kHelp : kControlsPalette) + "\"" +
                    std::string(kCaseRule));
            } else if (folder == kHelp && parts.size() > 4) {
                found.faults.push_back("lies in a folder inside Help, which holds files only");
            } else if (folder == kHelp && parts[3] == kHelpPage) {
                helpPage = true;
                if (entry.data.empty()) {
                    found.faults.push_back("the help page is empty");
                } else if (!LooksLikeHtml(entry.data)) {
                    found.faults.push_back("the help page is not HTML (no doctype or <html> at its start)");
                } else {
                    found.ok = "help page, HTML, " + std::to_string(entry.data.size()) + " bytes";
                }
            } else if (folder == kHelp) {
                found.ok =
                    "a help file beside the help page, " + std::to_string(entry.data.size()) + " bytes";
            } else if (folder == kControlsPalette) {
                found.ok = "a control icon, " + std::to_string(entry.data.size()) + " bytes";
            } else {
                found.warnings.push_back(
                    "the IDE reads only the Help and Controls Palette folders of IDE "
                    "Resources");
            }
        } else {
            found.warnings.push_back("the IDE reads only the Build Resources and IDE Resources folders");
        }
    }

    // Images: format and machine against the folder, REALPluginMain; this part's also its marker.
    std::map<size_t, std::string> markers;
    for (const auto& [platform, indexes] : images) {
        for (size_t n = 0; n < indexes.size(); ++n) {
            const ZipEntry& entry = entries[indexes[n]];
            Findings& found = findings[indexes[n]];
            if (n > 0) {
                found.faults.push_back(std::string("a second file in ") + platform->folder +
                                       ": the IDE loads one image per platform");
            }
            Result<ImageFacts> facts = ReadImageFacts(entry.data);
            if (!facts) {
                found.faults.push_back(facts.error().sentence);
                continue;
            }
            if (!FitsPlatform(*facts, *platform)) {
                found.faults.push_back((facts->format == "ELF" ? "an " : "a ") + Describe(*facts) +
                                       " image, not " + platform->format + " for " + Machines(*platform));
            }
            bool alone = true, missing = false;
            for (const ImageSlice& slice : facts->slices) {
                missing = missing || slice.mainCount != 1;
                alone = alone && slice.mainCount == 1 && slice.exportCount == 1;
            }
            bool strict = ours && platform->loadedBy;  // the images this repository builds
            std::string exports;
            for (const ImageSlice& slice : facts->slices) {
                std::vector<std::string> names = slice.exports;
                if (slice.exportCount > names.size())
                    names.push_back("and " + std::to_string(slice.exportCount - names.size()) + " more");
                if (facts->slices.size() > 1) exports += (exports.empty() ? "" : "; ") + slice.machine + " ";
                exports += names.empty() ? "nothing" : Join(names, ", ");
            }
            if (missing) {
                found.faults.push_back("exports " + exports + ", not REALPluginMain once");
            } else if (strict && !alone) {
                found.faults.push_back("exports " + exports + " instead of REALPluginMain alone");
            }
            std::string ok =
                Describe(*facts) + ", exports REALPluginMain" + (alone ? " alone" : " among others");
            if (strict) {
                std::string name(Split(entry.name).back());
                if (name != platform->file) {
                    found.faults.push_back("this part's image is named " + std::string(platform->file));
                }
                std::set<std::string> marks = Markers(entry.data);
                if (marks.size() == 1) {
                    markers[indexes[n]] = *marks.begin();
                    ok += ", version marker " + *marks.begin();
                } else {
                    found.faults.push_back(marks.empty() ? "no version marker"
                                                         : "more than one version marker");
                }
            }
            found.ok = ok;
        }
    }
    // One version in all: the product's, or the first image's where the product is missing.
    const PackagePlatform* product = &kPackagePlatforms[0];
    std::string wanted, whose = "the product's";
    if (images.count(product) && markers.count(images[product].front())) {
        wanted = markers[images[product].front()];
    } else if (!markers.empty()) {
        wanted = markers.begin()->second;
        whose = "the first image's";
    }
    for (const auto& [index, marker] : markers) {
        if (marker != wanted)
            findings[index].faults.push_back("version marker " + marker + ", not " + whose + " " + wanted);
    }

    std::vector<PackageCheck> checks;
    for (const auto& [index, found] : findings) {
        for (const std::string& fault : found.faults)
            checks.push_back({CheckResult::kFault, entries[index].name, fault});
        for (const std::string& warning : found.warnings)
            checks.push_back({CheckResult::kWarning, entries[index].name, warning});
        if (found.faults.empty() && found.warnings.empty() && !found.ok.empty())
            checks.push_back({CheckResult::kOk, entries[index].name, found.ok});
    }
    // A package of this part can hold another's build of it (a Mac build) without this
    // repository's: sound, but each platform it builds and the package lacks is said.
    for (const PackagePlatform& platform : kPackagePlatforms) {
        if (!ours || !platform.loadedBy || images.count(&platform)) continue;
        checks.push_back({CheckResult::kWarning, PackageImageEntry(platform),
                          std::string("missing: no ") + platform.folder + " image" +
                              (&platform == product ? ", the part's product" : "") + ", which " +
                              platform.hosts + " load"});
    }
    if (!helpPage && !part.empty()) {
        checks.push_back({CheckResult::kWarning, part + "/IDE Resources/Help/index.html",
                          "missing: the IDE shows no help page for the part"});
    }
    if (part.empty()) checks.push_back({CheckResult::kFault, "(the package)", "holds no part's folder"});
    return checks;
}

}  // namespace simhost
