// The package's layout, the reference host's own platform in it, and the checks of check-package,
// as three tables: where an entry lies (kEntryRules), what an image must be (kImageRules) and what
// a package must hold (kPackageRules), this part's own promises in rows of their own. Each entry
// gets its findings gathered first and then its lines: faults and warnings, or one "ok" when it
// has neither, so an entry is never both passed and failed.
#include "simhost/image/package.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <utility>

#include "simhost/text/text_format.h"

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

constexpr std::string_view kBuildResources = "Build Resources";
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

constexpr CheckResult kOk = CheckResult::kOk;
constexpr CheckResult kWarn = CheckResult::kWarning;
constexpr CheckResult kFault = CheckResult::kFault;

// Entries are classified by the first row of kEntryRules whose folder pattern they match and whose
// kind they are; the row's finding is theirs. A pattern is segments between '/':
//   "**" any number of segments, "*" one, "PART" the part's folder, "OTHER" any other folder,
//   "PLATFORM" a platform folder the IDE knows, "~PLATFORM" one of them in another case only,
//   "~Name" Name in another case only, "^Name" Name in any case, anything else itself.
// A sentence names what the pattern matched: "{part}", "{0}".."{3}" (the entry's segments),
// "{platform}", "{bytes}" (the entry's size); "{case}" says why a case matters.
enum class Kind {
    kAny,      // any entry
    kEmpty,    // holds no bytes
    kNotHtml,  // does not begin as an HTML page
    kImage,    // a platform's image: its finding is kImageRules'
};

struct EntryRule {
    const char* pattern;
    Kind kind;
    CheckResult result;
    const char* sentence;
};

// clang-format off
constinit const EntryRule kEntryRules[] = {
    {"__MACOSX/**",                                Kind::kAny,      kWarn,  "the Mac's archiver or Finder left this; the IDE reads nothing of it"},
    {"**/.DS_Store",                               Kind::kAny,      kWarn,  "the Mac's archiver or Finder left this; the IDE reads nothing of it"},
    {"*",                                          Kind::kAny,      kWarn,  "lies beside the part's folder \"{part}/\"; the IDE reads nothing of it"},
    // Another part's resources would be a second part, which the IDE does not take apart.
    {"OTHER/^Build Resources/*/**",                Kind::kAny,      kFault, "lies in the folder of another part, \"{0}/\", beside \"{part}/\": one package holds one part"},
    {"OTHER/^IDE Resources/*/**",                  Kind::kAny,      kFault, "lies in the folder of another part, \"{0}/\", beside \"{part}/\": one package holds one part"},
    {"OTHER/**",                                   Kind::kAny,      kWarn,  "lies outside the part's folder \"{part}/\"; the IDE reads nothing of it"},
    {"PART/~Build Resources/*/**",                 Kind::kAny,      kFault, "the folder \"{1}\" must be named \"Build Resources\"{case}"},
    {"PART/~IDE Resources/*/**",                   Kind::kAny,      kFault, "the folder \"{1}\" must be named \"IDE Resources\"{case}"},
    {"PART/Build Resources/*",                     Kind::kAny,      kFault, "lies in Build Resources outside any platform folder"},
    {"PART/Build Resources/~PLATFORM/*/**",        Kind::kAny,      kFault, "the folder \"{2}\" must be named \"{platform}\"{case}"},
    {"PART/Build Resources/PLATFORM/*",            Kind::kImage,    kOk,    ""},
    {"PART/Build Resources/PLATFORM/*/*/**",       Kind::kAny,      kWarn,  "lies in a folder inside {platform}, where the IDE loads no image from"},
    {"PART/Build Resources/*/*/**",                Kind::kAny,      kFault, "\"{2}\" is no platform folder the IDE knows"},
    {"PART/IDE Resources/~Help/*/**",              Kind::kAny,      kFault, "the folder \"{2}\" must be named \"Help\"{case}"},
    {"PART/IDE Resources/~Controls Palette/*/**",  Kind::kAny,      kFault, "the folder \"{2}\" must be named \"Controls Palette\"{case}"},
    {"PART/IDE Resources/Help/*/*/**",             Kind::kAny,      kFault, "lies in a folder inside Help, which holds files only"},
    {"PART/IDE Resources/Help/index.html",         Kind::kEmpty,    kFault, "the help page is empty"},
    {"PART/IDE Resources/Help/index.html",         Kind::kNotHtml,  kFault, "the help page is not HTML (no doctype or <html> at its start)"},
    {"PART/IDE Resources/Help/index.html",         Kind::kAny,      kOk,    "help page, HTML, {bytes} bytes"},
    {"PART/IDE Resources/Help/*",                  Kind::kAny,      kOk,    "a help file beside the help page, {bytes} bytes"},
    {"PART/IDE Resources/Controls Palette/*/**",   Kind::kAny,      kOk,    "a control icon, {bytes} bytes"},
    {"PART/IDE Resources/*/**",                    Kind::kAny,      kWarn,  "the IDE reads only the Help and Controls Palette folders of IDE Resources"},
    {"PART/**",                                    Kind::kAny,      kWarn,  "the IDE reads only the Build Resources and IDE Resources folders"},
};
// clang-format on

// What an entry's segments matched: the platform folder, when a pattern named one.
struct Match {
    const PackagePlatform* platform = nullptr;
};

const PackagePlatform* PlatformInAnyCase(std::string_view folder) {
    for (const PackagePlatform& known : kPackagePlatforms) {
        if (EqualsIgnoringCase(folder, known.folder)) return &known;
    }
    return nullptr;
}

bool SegmentMatches(std::string_view token, std::string_view segment, std::string_view part, Match* match) {
    if (token == "*") return true;
    if (token == "PART") return segment == part;
    if (token == "OTHER") return segment != part;
    if (token == "PLATFORM") return (match->platform = FindPackagePlatform(segment)) != nullptr;
    if (token == "~PLATFORM") {
        match->platform = PlatformInAnyCase(segment);
        return match->platform && !FindPackagePlatform(segment);
    }
    if (token.starts_with('~')) return CaseOnly(segment, token.substr(1));
    if (token.starts_with('^')) return EqualsIgnoringCase(segment, token.substr(1));
    return segment == token;
}

bool PatternMatches(std::string_view pattern, std::span<const std::string_view> parts, std::string_view part,
                    Match* match) {
    if (pattern.empty()) return parts.empty();
    size_t slash = pattern.find('/');
    std::string_view token = pattern.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : pattern.substr(slash + 1);
    if (token == "**") {
        for (size_t skip = 0; skip <= parts.size(); ++skip) {
            if (PatternMatches(rest, parts.subspan(skip), part, match)) return true;
        }
        return false;
    }
    return !parts.empty() && SegmentMatches(token, parts.front(), part, match) &&
           PatternMatches(rest, parts.subspan(1), part, match);
}

bool IsKind(Kind kind, const ZipEntry& entry) {
    switch (kind) {
        case Kind::kAny:
        case Kind::kImage:
            return true;
        case Kind::kEmpty:
            return entry.data.empty();
        case Kind::kNotHtml:
            return !LooksLikeHtml(entry.data);
    }
    return false;
}

std::string Fill(std::string_view sentence, const std::vector<std::string_view>& parts, std::string_view part,
                 const Match& match, const ZipEntry& entry) {
    std::string out;
    for (size_t at = 0; at < sentence.size();) {
        size_t open = sentence.find('{', at), close = sentence.find('}', open);
        out += sentence.substr(at, open - at);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        std::string_view name = sentence.substr(open + 1, close - open - 1);
        if (name == "part") out += part;
        if (name == "platform") out += match.platform->folder;
        if (name == "bytes") out += std::to_string(entry.data.size());
        if (name == "case") out += kCaseRule;
        if (name.size() == 1 && name[0] >= '0' && name[0] - '0' < static_cast<int>(parts.size()))
            out += parts[name[0] - '0'];
        at = close + 1;
    }
    return out;
}

// The first row an entry matches and is the kind of, and what its segments matched.
const EntryRule& Classify(const std::vector<std::string_view>& parts, const ZipEntry& entry,
                          std::string_view part, Match* match) {
    for (const EntryRule& rule : kEntryRules) {
        *match = {};
        if (PatternMatches(rule.pattern, parts, part, match) && IsKind(rule.kind, entry)) return rule;
    }
    return kEntryRules[std::size(kEntryRules) - 1];  // "PART/**" and "OTHER/**" leave nothing
}

// The images, checked once every entry is classified: the version they must share is the
// product's, or the first image's where the product is missing.
struct Images {
    std::map<const PackagePlatform*, std::vector<size_t>> byPlatform;  // entry indexes, in order
    std::map<size_t, std::string> markers;                             // this part's, one each
    std::string wanted, whose;
};

struct Image {
    const ZipEntry& entry;
    const PackagePlatform& platform;
    size_t nth;                          // in its platform folder
    const ImageFacts* facts;             // null where the image cannot be read
    const std::string& error;            // why it cannot
    const std::set<std::string>& marks;  // its version markers, read in this part's images only
    const Images& images;
    size_t index;  // of its entry
};

bool Alone(const ImageFacts& facts) {
    return std::all_of(facts.slices.begin(), facts.slices.end(), [](const ImageSlice& slice) {
        return slice.mainCount == 1 && slice.exportCount == 1;
    });
}

// "REALPluginMain, MacOnly"; for a universal image each part's: "x86-64 ...; ARM64 ...".
std::string Exports(const ImageFacts& facts) {
    std::string exports;
    for (const ImageSlice& slice : facts.slices) {
        std::vector<std::string> names = slice.exports;
        if (slice.exportCount > names.size())
            names.push_back("and " + std::to_string(slice.exportCount - names.size()) + " more");
        if (facts.slices.size() > 1) exports += (exports.empty() ? "" : "; ") + slice.machine + " ";
        exports += names.empty() ? "nothing" : Join(names, ", ");
    }
    return exports;
}

bool MainNotOnce(const ImageFacts& facts) {
    return std::any_of(facts.slices.begin(), facts.slices.end(),
                       [](const ImageSlice& slice) { return slice.mainCount != 1; });
}

using Fault = std::optional<std::string>;

Fault SecondInFolder(const Image& image) {
    if (image.nth == 0) return std::nullopt;
    return std::string("a second file in ") + image.platform.folder +
           ": the IDE loads one image per platform";
}
Fault Unreadable(const Image& image) {
    return image.facts ? std::nullopt : Fault(image.error);
}
Fault NotOfItsFolder(const Image& image) {
    if (!image.facts || FitsPlatform(*image.facts, image.platform)) return std::nullopt;
    return (image.facts->format == "ELF" ? "an " : "a ") + Describe(*image.facts) + " image, not " +
           image.platform.format + " for " + Machines(image.platform);
}
Fault NoMainOnce(const Image& image) {
    if (!image.facts || !MainNotOnce(*image.facts)) return std::nullopt;
    return "exports " + Exports(*image.facts) + ", not REALPluginMain once";
}
Fault MainNotAlone(const Image& image) {
    if (!image.facts || MainNotOnce(*image.facts) || Alone(*image.facts)) return std::nullopt;
    return "exports " + Exports(*image.facts) + " instead of REALPluginMain alone";
}
Fault NotNamedAsBuilt(const Image& image) {
    if (!image.facts || image.entry.name.substr(image.entry.name.rfind('/') + 1) == image.platform.file)
        return std::nullopt;
    return "this part's image is named " + std::string(image.platform.file);
}
Fault NotOneMarker(const Image& image) {
    if (!image.facts || image.marks.size() == 1) return std::nullopt;
    return image.marks.empty() ? "no version marker" : "more than one version marker";
}
Fault NotTheVersion(const Image& image) {
    auto marker = image.images.markers.find(image.index);
    if (marker == image.images.markers.end() || marker->second == image.images.wanted) return std::nullopt;
    return "version marker " + marker->second + ", not " + image.images.whose + " " + image.images.wanted;
}

// Whom a row is about: any part's package, or this part's, its images as this repository builds
// them (the platforms with a reference host here).
enum class Whose { kAnyPart, kThisPart };

struct ImageRule {
    Whose whose;
    Fault (*fault)(const Image& image);
};

// clang-format off
constinit const ImageRule kImageRules[] = {
    {Whose::kAnyPart,  SecondInFolder},   // the IDE loads one image per platform
    {Whose::kAnyPart,  Unreadable},       // the reader's reason
    {Whose::kAnyPart,  NotOfItsFolder},   // format and machines the folder's
    {Whose::kAnyPart,  NoMainOnce},       // REALPluginMain once in each part of the image
    {Whose::kThisPart, MainNotAlone},     // and nothing else
    {Whose::kThisPart, NotNamedAsBuilt},  // NSApplication.dll, NSApplication.so
    {Whose::kThisPart, NotOneMarker},     // one "$$ Plugin version: ... $$"
    {Whose::kThisPart, NotTheVersion},    // the same in every image
};
// clang-format on

// What the package holds, for the rows about what it lacks.
struct Seen {
    std::string part;
    bool ours = false;  // the package of this part
    bool helpPage = false;
    Images images;
};

using Lines = std::vector<std::pair<std::string, std::string>>;  // entry, sentence

// A package of this part can hold another's build of it (a Mac build) without this
// repository's: sound, but each platform it builds and the package lacks is said.
Lines MissingImages(const Seen& seen) {
    Lines lines;
    for (const PackagePlatform& platform : kPackagePlatforms) {
        if (!platform.loadedBy || seen.images.byPlatform.count(&platform)) continue;
        lines.emplace_back(PackageImageEntry(platform),
                           std::string("missing: no ") + platform.folder + " image" +
                               (&platform == &kPackagePlatforms[0] ? ", the part's product" : "") +
                               ", which " + platform.hosts + " load");
    }
    return lines;
}
Lines MissingHelpPage(const Seen& seen) {
    if (seen.helpPage || seen.part.empty()) return {};
    return {
        {seen.part + "/IDE Resources/Help/index.html", "missing: the IDE shows no help page for the part"}};
}
Lines NoPartFolder(const Seen& seen) {
    if (!seen.part.empty()) return {};
    return {{"(the package)", "holds no part's folder"}};
}

struct PackageRule {
    Whose whose;
    CheckResult result;
    Lines (*lines)(const Seen& seen);
};

// clang-format off
constinit const PackageRule kPackageRules[] = {
    {Whose::kThisPart, kWarn,  MissingImages},
    {Whose::kAnyPart,  kWarn,  MissingHelpPage},
    {Whose::kAnyPart,  kFault, NoPartFolder},
};
// clang-format on

void Note(Findings* found, CheckResult result, std::string sentence) {
    if (result == kOk) found->ok = std::move(sentence);
    if (result == kWarn) found->warnings.push_back(std::move(sentence));
    if (result == kFault) found->faults.push_back(std::move(sentence));
}

// Every image through kImageRules; this part's as built here through its own rows too.
void CheckImages(const std::vector<ZipEntry>& entries, bool ours, Images* images,
                 std::map<size_t, Findings>* findings) {
    struct Read {
        std::optional<ImageFacts> facts;
        std::string error;
        std::set<std::string> marks;
    };
    std::map<size_t, Read> read;
    for (const auto& [platform, indexes] : images->byPlatform) {
        for (size_t index : indexes) {
            Read& image = read[index];
            if (Result<ImageFacts> facts = ReadImageFacts(entries[index].data))
                image.facts = std::move(*facts);
            else
                image.error = facts.error().sentence;
            if (!image.facts || !ours || !platform->loadedBy) continue;
            image.marks = Markers(entries[index].data);
            if (image.marks.size() == 1) images->markers[index] = *image.marks.begin();
        }
    }
    auto product = images->byPlatform.find(&kPackagePlatforms[0]);
    images->whose = "the product's";
    if (product != images->byPlatform.end() && images->markers.count(product->second.front())) {
        images->wanted = images->markers[product->second.front()];
    } else if (!images->markers.empty()) {
        images->wanted = images->markers.begin()->second;
        images->whose = "the first image's";
    }
    for (const auto& [platform, indexes] : images->byPlatform) {
        for (size_t n = 0; n < indexes.size(); ++n) {
            const Read& seen = read[indexes[n]];
            const Image image{.entry = entries[indexes[n]],
                              .platform = *platform,
                              .nth = n,
                              .facts = seen.facts ? &*seen.facts : nullptr,
                              .error = seen.error,
                              .marks = seen.marks,
                              .images = *images,
                              .index = indexes[n]};
            const bool strict = ours && platform->loadedBy;  // the images this repository builds
            Findings& found = (*findings)[indexes[n]];
            for (const ImageRule& rule : kImageRules) {
                if (rule.whose == Whose::kThisPart && !strict) continue;
                if (Fault fault = rule.fault(image)) found.faults.push_back(std::move(*fault));
            }
            if (!image.facts) continue;
            found.ok = Describe(*image.facts) + ", exports REALPluginMain" +
                       (Alone(*image.facts) ? " alone" : " among others");
            if (seen.marks.size() == 1) found.ok += ", version marker " + *seen.marks.begin();
        }
    }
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

std::vector<PackageCheck> CheckPackageEntries(const std::vector<ZipEntry>& entries) {
    Seen seen;
    seen.part = PackagePart(entries);
    seen.ours = seen.part == kPartName;
    std::map<size_t, Findings> findings;  // by entry index
    for (size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        if (IsFolderEntry(entry)) continue;
        std::vector<std::string_view> parts = Split(entry.name);
        Match match;
        const EntryRule& rule = Classify(parts, entry, seen.part, &match);
        Findings& found = findings[i];
        if (rule.kind == Kind::kImage) {
            seen.images.byPlatform[match.platform].push_back(i);
            continue;
        }
        Note(&found, rule.result, Fill(rule.sentence, parts, seen.part, match, entry));
        seen.helpPage = seen.helpPage || entry.name == seen.part + "/IDE Resources/Help/index.html";
    }
    CheckImages(entries, seen.ours, &seen.images, &findings);

    std::vector<PackageCheck> checks;
    for (const auto& [index, found] : findings) {
        for (const std::string& fault : found.faults) checks.push_back({kFault, entries[index].name, fault});
        for (const std::string& warning : found.warnings)
            checks.push_back({kWarn, entries[index].name, warning});
        if (found.faults.empty() && found.warnings.empty() && !found.ok.empty())
            checks.push_back({kOk, entries[index].name, found.ok});
    }
    for (const PackageRule& rule : kPackageRules) {
        if (rule.whose == Whose::kThisPart && !seen.ours) continue;
        for (auto& [entry, line] : rule.lines(seen)) checks.push_back({rule.result, entry, line});
    }
    return checks;
}

}  // namespace zrkhost::image
