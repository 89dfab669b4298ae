// zrkhost: the reference host on the command line. It loads the plug-in as a host of a chosen
// version would and shows what that host received (list), what changes between two hosts (diff),
// and what user code gets back from the plug-in's members (call). It also makes and checks the
// plug-in package (package, check-package), and loads its own platform's image from one.
//
// Exit codes: 0 done; 1 the host found faults (list, call) or the hosts differ (diff); 2 bad
// input: an unknown subcommand, option, class or member, a malformed version, a file that is not
// a plug-in. Bad input is always one line on standard error.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/entry_points.h"
#include "simhost/cli/listing.h"
#include "simhost/cli/listing_call.h"
#include "simhost/host.h"
#include "simhost/package.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define ZRK_ISATTY _isatty
#define ZRK_GETPID GetCurrentProcessId
#define ZRK_FILENO _fileno
#else
#include <unistd.h>
#define ZRK_ISATTY isatty
#define ZRK_GETPID getpid
#define ZRK_FILENO fileno
#endif

namespace {

constexpr int kExitFound = 1;
constexpr int kExitBadInput = 2;

constexpr const char* kGeneralHelp = R"(usage: zrkhost [list] [options]
       zrkhost diff VERSION VERSION [options]
       zrkhost call [options] STATEMENT...
       zrkhost check-package FILE
       zrkhost package FILE [--help-page HTML] PLATFORM=IMAGE...
       zrkhost help [list|diff|call|check-package|package]

The reference host: loads the NSApplication plug-in as the Xojo host does and
shows what the host receives and what user code gets back.

  list   what a host of one version receives (the default)
  diff   what changes between two host versions
  call   act as user code: create instances, read, assign, call
  check-package  check an NSApplication.xojo_plugin package
  package        make one from the images of each platform

The plug-in may be a package (--plugin NSApplication.xojo_plugin, or for list
the package alone): its image for this host's platform is loaded.

Run "zrkhost COMMAND --help" for the options of each command.
)";

constexpr const char* kHostOptionsHelp =
    R"(  --plugin PATH         the plug-in to load (default: NSApplication beside
                        zrkhost or in the folder above it)
  --in-runtime          REALinRuntime answers true (a built application)
  --without ENTRY       the host lacks this entry point; repeatable. ENTRY is
                        one of REALGetRBVersion, RegisterPluginVersion,
                        REALinRuntime, PluginRegisterClass,
                        PluginRegisterClassExtension, PluginRegisterModule,
                        REALBuildString, REALBuildStringWithEncoding,
                        REALSetStringEncoding, REALConvertString,
                        REALUnlockString, PluginNewInstance,
                        REALSetPropValueString, REALSetPropValueInteger,
                        RuntimeRaiseException, REALUnlockObject,
                        RuntimeArrayCreateSingleDimBoundedArray
  --debug               start as if ZRKDEBUG were set
  --color WHEN          auto (colour on a terminal, the default), always, never
  -h, --help            this help
)";

constexpr const char* kListHelp = R"(usage: zrkhost [list] [options]

Loads the plug-in on one host and prints what the host received: each class
with its superclass, data size and flags, its members as declarations, the
modules and their extension methods, the SDK version reported, the debug and
diagnostic lines in order, and the host's own checks.

  --host-version V      the host's version, year.release (default 2023.03);
                        "none": a host without REALGetRBVersion
  --json                the listing as JSON, schema zrkhost.listing/1
)";

constexpr const char* kDiffHelp = R"(usage: zrkhost diff VERSION VERSION [options]

Loads the plug-in freshly on each host and shows what changes from the first
to the second: the SDK version, the registration path of each class and
extension, flags, counts, members added (+), removed (-) or changed (~), and
the debug lines. A VERSION is year.release (2019.01) or "none".
Exit code 0: no difference; 1: the hosts differ.
)";

constexpr const char* kCallHelp = R"(usage: zrkhost call [options] STATEMENT...

Acts as compiled user code, one statement per argument, and prints the
result, the debug lines and any exception raised with its class, "Message"
and "ErrorNumber". Instances still alive at the end are destroyed.

  new NSDockTileZRK                      create an instance
  .badgeLabel = "Hello"                  assign a property of the instance
  .badgeLabel                            read it (or call a method)
  .postEvent(nil, true)                  call a method of the instance
  NSServiceProviderZRK.Debugging = true  assign a shared property
  NSApplicationZRK.sharedApplication     a shared property or method
  Application.NSApplicationZRK           a method added to a host class
  ."f(x as Integer) as Integer"(1)       a member named by its declaration

Values: nil, true, false, 12, -1.5, "text" (UTF-8).

  --host-version V      as for list (default 2023.03)
  --calls               also show the host calls each statement made
)";

constexpr const char* kCheckPackageHelp = R"(usage: zrkhost check-package FILE

Checks a plug-in package as the IDE reads it: a zip of stored entries, each
one a platform's image under "NSApplication/Build Resources/PLATFORM/" (the
folder names exactly so) or the help page
"NSApplication/IDE Resources/Help/index.html"; the Windows arm64 image there;
each image of its platform's format and machine, exporting REALPluginMain
alone, with one version marker, the same in all.
Exit code 0: every check passed; 1: a check failed.
)";

constexpr const char* kPackageHelp = R"(usage: zrkhost package FILE [--help-page HTML] PLATFORM=IMAGE...

Writes the plug-in package FILE (NSApplication.xojo_plugin) from one image per
platform, then checks it as check-package does. PLATFORM is one of
"Windows arm64", "Windows x86-64", "Linux x86-64", "Linux arm64". Entries are
stored uncompressed with fixed time stamps, so the same images give the same
bytes. A package that fails a check is not left behind (exit code 1).

  --help-page HTML      the page the IDE shows as the part's help
)";

struct Options {
    std::string command = "list";
    std::optional<std::string> plugin;
    simhost::Settings settings;
    std::vector<std::string> positional;
    bool json = false;
    bool showCalls = false;
    bool help = false;
    std::string colour = "auto";
    std::optional<std::string> helpPage;
};

// Bad input: one line on standard error, exit code 2.
struct BadInput {
    std::string message;
};

[[noreturn]] void Refuse(const Options& options, const std::string& message) {
    throw BadInput{"zrkhost " + options.command + ": " + message};
}

std::optional<double> ParseVersion(const Options& options, std::string_view text) {
    if (text == "none") return std::nullopt;
    auto refuse = [&](const char* why) {
        Refuse(options, "malformed host version \"" + std::string(text) + "\": " + why);
    };
    size_t dot = text.find('.');
    std::string_view year = text.substr(0, dot);
    std::string_view release = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (!digits(year) || year.size() > 4 || (dot != std::string_view::npos && !digits(release))) {
        refuse("write year.release, as in 2023.03, or none");
    }
    // 2019.2 could mean release 2 or release 20; only 2013.0 reads one way.
    if (release.size() == 1 && release != "0") refuse("the release takes two digits, as in 2019.02");
    if (release.size() > 3) refuse("the release takes two or three digits, as in 2019.02");
    return std::stod(std::string(text));
}

bool KnownEntryPoint(std::string_view name) {
    if (name == zrk::kREALGetRBVersionName || name == zrk::kRegisterPluginVersionName) return true;
    for (const char* known : zrk::kHostEntryNames) {
        if (name == known) return true;
    }
    return false;
}

Options ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        const std::string& first = args[0];
        if (first == "list" || first == "diff" || first == "call" || first == "help" ||
            first == "check-package" || first == "package") {
            options.command = first;
            ++i;
        } else {
            throw BadInput{"zrkhost: unknown command \"" + first +
                           "\" (list, diff, call, check-package, package or help)"};
        }
    }
    bool statementsOnly = false;  // after "--" every argument is a statement or a version
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (statementsOnly || arg.empty() || arg[0] != '-') {
            options.positional.push_back(arg);
            continue;
        }
        if (arg == "--") {
            statementsOnly = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> inlineValue;
        if (size_t equals = arg.find('='); arg.rfind("--", 0) == 0 && equals != std::string::npos) {
            name = arg.substr(0, equals);
            inlineValue = arg.substr(equals + 1);
        }
        auto value = [&]() -> std::string {
            if (inlineValue) return *inlineValue;
            if (i + 1 >= args.size()) Refuse(options, name + " needs a value");
            return args[++i];
        };
        auto flag = [&]() {
            if (inlineValue) Refuse(options, name + " takes no value");
        };
        bool list = options.command == "list";
        bool call = options.command == "call";
        bool packaging = options.command == "check-package" || options.command == "package";
        if (name == "-h" || name == "--help") {
            flag();
            options.help = true;
        } else if (name == "--help-page" && options.command == "package") {
            options.helpPage = value();
        } else if (packaging) {
            Refuse(options, "unknown option \"" + name + "\" (see zrkhost " + options.command + " --help)");
        } else if (name == "--plugin") {
            options.plugin = value();
        } else if (name == "--host-version" && (list || call)) {
            options.settings.hostVersion = ParseVersion(options, value());
        } else if (name == "--in-runtime") {
            flag();
            options.settings.inRuntime = true;
        } else if (name == "--without") {
            std::string entry = value();
            if (!KnownEntryPoint(entry)) {
                Refuse(options, "--without: \"" + entry + "\" is not a host entry point (see --help)");
            }
            options.settings.withheld.insert(entry);
        } else if (name == "--debug") {
            flag();
            options.settings.debug = true;
        } else if (name == "--color" || name == "--colour") {
            options.colour = value();
            if (options.colour != "auto" && options.colour != "always" && options.colour != "never") {
                Refuse(options, name + " takes auto, always or never, not \"" + options.colour + "\"");
            }
        } else if (name == "--json" && list) {
            flag();
            options.json = true;
        } else if (name == "--calls" && call) {
            flag();
            options.showCalls = true;
        } else if (options.command == "help") {
            Refuse(options, "takes a command name, not \"" + arg + "\"");
        } else {
            Refuse(options, "unknown option \"" + name + "\" (see zrkhost " + options.command + " --help)");
        }
    }
    return options;
}

std::filesystem::path ExecutablePath(const char* argv0) {
    std::error_code error;
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    if (length > 0 && length < MAX_PATH) return std::filesystem::path(std::string(buffer, length));
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self;
#endif
    return std::filesystem::absolute(argv0, error);
}

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::vector<simhost::ZipEntry> ReadPackage(const Options& options, const std::string& path) {
    std::optional<std::string> bytes = ReadFile(path);
    if (!bytes) Refuse(options, "cannot read " + path);
    std::string error;
    std::optional<std::vector<simhost::ZipEntry>> entries = simhost::ReadStoredZip(*bytes, &error);
    if (!entries) Refuse(options, path + " is not a plug-in package: " + error);
    return std::move(*entries);
}

// The image of this host's platform taken out of a package into a folder of its own, which goes
// when zrkhost ends (the image is unloaded by then).
class UnpackedImage {
  public:
    UnpackedImage() = default;
    UnpackedImage(const UnpackedImage&) = delete;
    UnpackedImage& operator=(const UnpackedImage&) = delete;
    ~UnpackedImage() {
        std::error_code error;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
    }

    std::string Unpack(const Options& options, const std::string& package) {
        std::vector<simhost::ZipEntry> entries = ReadPackage(options, package);
        const simhost::PackagePlatform* own = simhost::HostPackagePlatform();
        std::string held;
        for (const simhost::PackagedImage& image : simhost::PackagedImages(entries)) {
            if (image.platform == own) return Write(options, *own, image.entry->data);
            held += std::string(held.empty() ? "" : "; ") + image.platform->folder + " (" +
                    image.platform->loadedBy + ")";
        }
        Refuse(options, FileName(package) + " holds no " + (own ? own->folder : "image for this platform") +
                            " build; it holds " + (held.empty() ? "no image" : held));
    }

  private:
    std::string Write(const Options& options, const simhost::PackagePlatform& platform,
                      const std::string& data) {
        std::error_code error;
        std::filesystem::path base = std::filesystem::temp_directory_path(error);
        if (error) Refuse(options, "no temporary folder to unpack the package into");
        folder_ = base / ("zrkhost-" + std::to_string(ZRK_GETPID()));
        std::filesystem::remove_all(folder_, error);
        std::filesystem::create_directories(folder_, error);
        std::filesystem::path image = folder_ / platform.file;
        std::ofstream out(image, std::ios::binary);
        out.write(data.data(), static_cast<std::streamsize>(data.size()));
        out.close();
        if (!out) Refuse(options, "cannot unpack the package into " + folder_.string());
        return image.string();
    }

    std::filesystem::path folder_;
};

std::string FindPlugin(const Options& options, const char* argv0, UnpackedImage* unpacked) {
    if (options.plugin) {
        std::ifstream in(*options.plugin, std::ios::binary);
        char head[4] = {};
        in.read(head, sizeof head);
        if (in && simhost::LooksLikePackage(std::string_view(head, sizeof head))) {
            return unpacked->Unpack(options, *options.plugin);
        }
        return *options.plugin;
    }
#if defined(_WIN32)
    constexpr const char* kFile = "NSApplication.dll";
#elif defined(__APPLE__)
    constexpr const char* kFile = "NSApplication.dylib";
#else
    constexpr const char* kFile = "NSApplication.so";
#endif
    std::filesystem::path folder = ExecutablePath(argv0).parent_path();
    for (const std::filesystem::path& candidate : {folder / kFile, folder.parent_path() / kFile}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    Refuse(options, std::string("no ") + kFile + " beside zrkhost; name the plug-in with --plugin PATH");
}

bool UseColour(const Options& options) {
    if (options.colour == "always") return true;
    if (options.colour == "never") return false;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    if (noColour != nullptr && *noColour != '\0') return false;
    if (term != nullptr && std::string_view(term) == "dumb") return false;
    return ZRK_ISATTY(ZRK_FILENO(stdout)) != 0;
}

// Runs one scenario; bad plug-in files are bad input.
simhost::Scenario Load(const Options& options, const std::string& plugin, const simhost::Settings& settings) {
    std::string error;
    std::optional<simhost::Scenario> scenario = simhost::Scenario::Run(plugin, settings, &error);
    if (!scenario) {
        // The loader's reason repeats the full path the host already put in front.
        constexpr std::string_view kLoader = "not a loadable library: ";
        if (size_t at = error.find(kLoader); at != std::string::npos) {
            size_t reason = at + kLoader.size();
            size_t colon = error.find(": ", reason);
            if (error.compare(reason, 1, "/") == 0 && colon != std::string::npos)
                error.erase(reason, colon + 2 - reason);
        }
        Refuse(options, error);
    }
    return std::move(*scenario);
}

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
simhost::Listing ListingOf(const Options& options, const std::string& plugin,
                           const simhost::Settings& settings) {
    simhost::Scenario scenario = Load(options, plugin, settings);
    simhost::Listing listing = simhost::CaptureListing(scenario.host(), FileName(plugin));
    listing.faults = scenario.host().Finish();
    return listing;
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

int List(const Options& options, const std::string& plugin) {
    if (!options.positional.empty() && !options.plugin)
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    simhost::Listing listing = ListingOf(options, plugin, options.settings);
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    Print(options.json ? simhost::RenderListingJson(listing) : simhost::RenderListing(listing, render));
    return listing.faults.empty() ? 0 : kExitFound;
}

int Diff(const Options& options, const std::string& plugin) {
    if (options.positional.size() != 2) {
        Refuse(options, "takes two host versions, as in: zrkhost diff 2019.01 2023.03");
    }
    simhost::Settings before = options.settings;
    simhost::Settings after = options.settings;
    before.hostVersion = ParseVersion(options, options.positional[0]);
    after.hostVersion = ParseVersion(options, options.positional[1]);
    // One scenario after the other: each loads a fresh image, and the first is unloaded (and
    // checked to be gone) before the second loads.
    simhost::Listing a = ListingOf(options, plugin, before);
    simhost::Listing b = ListingOf(options, plugin, after);
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    std::string text = simhost::RenderDiff(a, b, render);
    if (text.empty()) {
        Print("no difference between " + simhost::DescribeHost(before) + " and " +
              simhost::DescribeHost(after) + "\n");
        return 0;
    }
    Print(text);
    return kExitFound;
}

int Call(const Options& options, const std::string& plugin) {
    if (options.positional.empty()) {
        Refuse(options, "nothing to do; give statements, as in: zrkhost call 'new NSDockTileZRK'");
    }
    std::vector<simhost::Statement> statements;
    for (const std::string& text : options.positional) {
        std::string error;
        std::optional<simhost::Statement> statement = simhost::ParseStatement(text, &error);
        if (!statement) {
            Refuse(options,
                   "statement " + std::to_string(statements.size() + 1) + " (" + text + "): " + error);
        }
        statements.push_back(std::move(*statement));
    }
    simhost::Scenario scenario = Load(options, plugin, options.settings);
    simhost::Host& host = scenario.host();
    simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin));
    simhost::CallOptions callOptions;
    callOptions.showCalls = options.showCalls;
    callOptions.render.colour = UseColour(options);
    std::string out;
    try {
        simhost::RunStatements(host, listing, statements, callOptions, &out);
    } catch (const simhost::UsageError& error) {
        Print(out);
        host.Finish();
        Refuse(options, error.what());
    }
    const std::vector<std::string>& faults = host.Finish();
    out += simhost::RenderHostChecks(faults, callOptions.render);
    Print(out);
    return faults.empty() ? 0 : kExitFound;
}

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
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) Refuse(options, "cannot write " + file);
        Print(file + ": " + std::to_string(entries.size()) + " entries, " + std::to_string(bytes.size()) +
              " bytes\n");
    } else {
        Print(file + ": not written\n");
    }
    PrintChecks(checks);
    return passed ? 0 : kExitFound;
}

int Run(int argc, char** argv) {
    Options options = ParseArguments(argc, argv);
    // "zrkhost list NSApplication.xojo_plugin": the package stands for --plugin.
    if (options.command == "list" && !options.plugin && options.positional.size() == 1 &&
        options.positional.front().ends_with(".xojo_plugin")) {
        options.plugin = options.positional.front();
    }
    if (options.command == "help") {
        if (options.positional.size() > 1) Refuse(options, "takes one command name");
        std::string topic = options.positional.empty() ? "" : options.positional.front();
        if (topic.empty()) {
            Print(kGeneralHelp);
        } else if (topic == "list" || topic == "diff" || topic == "call" || topic == "check-package" ||
                   topic == "package") {
            options.command = topic;
            options.help = true;
        } else {
            Refuse(options, "unknown command \"" + topic + "\" (list, diff, call, check-package or package)");
        }
        if (!options.help) return 0;
    }
    if (options.help) {
        if (options.command == "list" && argc > 1 && std::string_view(argv[1]) != "list" &&
            std::string_view(argv[1]) != "help") {
            Print(kGeneralHelp);  // "zrkhost --help"
            return 0;
        }
        if (options.command == "check-package" || options.command == "package") {
            Print(options.command == "package" ? kPackageHelp : kCheckPackageHelp);
            return 0;
        }
        Print(options.command == "list" ? kListHelp : options.command == "diff" ? kDiffHelp : kCallHelp);
        Print(std::string("\n") + kHostOptionsHelp);
        return 0;
    }
    if (options.command == "check-package") return CheckPackage(options);
    if (options.command == "package") return Package(options);
    UnpackedImage unpacked;
    std::string plugin = FindPlugin(options, argv[0], &unpacked);
    if (options.command == "diff") return Diff(options, plugin);
    if (options.command == "call") return Call(options, plugin);
    return List(options, plugin);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const BadInput& bad) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", bad.message.c_str());
        return kExitBadInput;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "zrkhost: %s\n", error.what());
        return kExitBadInput;
    }
}
