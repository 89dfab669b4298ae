// zrkhost: the reference host on the command line. It loads the plug-in as a host of a chosen
// version would and shows what that host received (list), what changes between two hosts (diff),
// and what user code gets back from the plug-in's members (call), and writes the plug-in's
// reference (doc). It also makes and checks the plug-in package (package, check-package), and loads
// its own platform's image from one.
//
// Exit codes: 0 done; 1 the host found faults (list, call) or the hosts differ (diff), or the run
// itself failed (the plug-in crashed or let an exception escape, the output could not be written);
// 2 bad input: an unknown subcommand, option, class or member, a malformed version, a file that is
// not a plug-in. Bad input and failures are always one line on standard error.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/entry_points.h"
#include "simhost/changelog.h"
#include "simhost/cli/listing.h"
#include "simhost/cli/listing_call.h"
#include "simhost/cli/package.h"
#include "simhost/cli/reference.h"
#include "simhost/host.h"
#include "simhost/part_checks.h"
#include "simhost/text_format.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define ZRK_ISATTY _isatty
#define ZRK_GETPID GetCurrentProcessId
#define ZRK_FILENO _fileno
#else
#include <sys/mman.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>
#define ZRK_ISATTY isatty
#define ZRK_GETPID getpid
#define ZRK_FILENO fileno
#endif

namespace {

constexpr int kExitFound = 1;
constexpr int kExitFailed = 1;  // a host fault: the run could not be completed
constexpr int kExitBadInput = 2;

constexpr const char* kGeneralHelp = R"(usage: zrkhost [list] [options]
       zrkhost diff VERSION VERSION [options]
       zrkhost call [options] STATEMENT...
       zrkhost doc [--format markdown|html] [options]
       zrkhost check-package FILE
       zrkhost package FILE [--help-page HTML] PLATFORM=IMAGE...
       zrkhost help [list|diff|call|doc|check-package|package]
       zrkhost --version

The reference host: loads the NSApplication plug-in as the Xojo host does and
shows what the host receives and what user code gets back.

  list   what a host of one version receives (the default)
  diff   what changes between two host versions
  call   act as user code: create instances, read, assign, call
  doc    the plug-in's reference, as Markdown or one HTML page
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
                        RuntimeArrayCreateSingleDimBoundedArray, or one of
                        the other registration entry points
                        (PluginRegisterControl, PluginRegisterInterface,
                        PluginRegisterEnum, ...; the listing names them)
  --debug               start as if ZRKDEBUG were set
  --color WHEN          auto (colour on a terminal, the default), always, never
  -h, --help            this help
)";

constexpr const char* kListHelp = R"(usage: zrkhost [list] [options]

Loads the plug-in on one host and prints what the host received: each class
with its superclass, data size and flags, its members as declarations, the
modules and their extension methods, one line per other registration
(control, interface, enum, ...), every entry point the plug-in asked for and
whether this host offers it, the SDK version reported, the debug and
diagnostic lines in order, the host's own checks and, for the NSApplication
part itself, the part's own checks (rounded data sizes, its version marker).

  --host-version V      the host's version, year.release (default 2023.03) or
                        a release name (2023r3 is 2023.03); "none": a host
                        without REALGetRBVersion
  --json                the listing as JSON, schema zrkhost.listing/3
)";

constexpr const char* kDiffHelp = R"(usage: zrkhost diff VERSION VERSION [options]

Loads the plug-in freshly on each host and shows what changes from the first
to the second: the SDK version, the registration path of each class and
extension, flags, counts, members added (+), removed (-) or changed (~), the
other registrations, the entry points asked for, the debug lines and the
faults. A VERSION is year.release (2019.01), a release name (2023r3)
or "none".
Exit code 0: no difference; 1: the hosts differ.

  --json                the difference as JSON, schema zrkhost.diff/1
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
  --json                the outcomes as JSON, schema zrkhost.call/1
)";

constexpr const char* kDocHelp = R"(usage: zrkhost doc [options]

Writes the plug-in's reference: per class its members as user code writes
them, with their Compatibility and the Xojo releases that receive each (the
plug-in loaded on every host version where a rule changes), constants with
values, events, what the plug-in adds to the host's application classes, what
each member does here and advice for code ported from the Mac. Each member is
observed on a freshly loaded plug-in as user code would call it: the value it
returns (debug log off), what an assignment leaves, the exception it raises,
and the debug lines it writes (debug log on).

  --format F            markdown (the default) or html: one self-contained
                        page, no script, for the IDE's help viewer
  --host-version V      the host the behaviour is observed on (default 2023.03)
  --output PATH         write to PATH instead of standard output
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
    std::string hostVersionText;  // as given, for the listing's header
    std::optional<std::string> plugin;
    simhost::Settings settings;
    std::vector<std::string> positional;
    bool json = false;
    bool showCalls = false;
    bool help = false;
    bool version = false;
    std::string colour = "auto";
    std::string format = "markdown";
    std::optional<std::string> output;
    std::optional<std::string> helpPage;
};

// Bad input: one line on standard error, exit code 2.
struct BadInput {
    std::string message;
};

// The run failed although the input was good: one line on standard error, exit code 1.
struct Failure {
    std::string message;
};

// The command, for lines written where the options are out of reach.
std::string gCommand = "list";

[[noreturn]] void Refuse(const Options& options, const std::string& message) {
    throw BadInput{"zrkhost " + options.command + ": " + message};
}

struct HostVersion {
    std::optional<double> value;  // none: a host without REALGetRBVersion
    std::string text;             // as given
};

// year.release ("2019.02", "2010.029", "2013.0") or the host's release name ("2023r3", which is
// 2023.03). The text stays as given: "2019.10" must not come back as 2019.1.
HostVersion ParseVersion(const Options& options, std::string_view text) {
    if (text == "none") return {std::nullopt, "none"};
    auto refuse = [&](const std::string& why) {
        Refuse(options, "malformed host version \"" + std::string(text) + "\": " + why);
    };
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (size_t r = text.find('r'); r != std::string_view::npos) {
        std::string_view year = text.substr(0, r);
        std::string_view release = text.substr(r + 1);
        if (digits(year) && year.size() == 4 && release.find('.') != std::string_view::npos &&
            digits(release.substr(0, release.find('.')))) {
            // A point release ships the plug-in API of its release; the host reports no own number.
            refuse("a point release has no version of its own; write the release, as in " +
                   std::string(year) + "r" + std::string(release.substr(0, release.find('.'))));
        }
        if (!digits(year) || year.size() != 4 || !digits(release) || release.size() > 2 || release == "0" ||
            release == "00") {
            refuse("a release name is year r release, as in 2023r3");
        }
        std::string number =
            std::string(year) + "." + (release.size() == 1 ? "0" : "") + std::string(release);
        return {std::stod(number), std::string(text)};
    }
    size_t dot = text.find('.');
    std::string_view year = text.substr(0, dot);
    std::string_view release = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
    if (!digits(year) || year.size() > 4 || (dot != std::string_view::npos && !digits(release))) {
        refuse("write year.release, as in 2023.03, or none");
    }
    // 2019.2 could mean release 2 or release 20; only 2013.0 reads one way.
    if (release.size() == 1 && release != "0") refuse("the release takes two digits, as in 2019.02");
    if (release.size() > 3) refuse("the release takes two or three digits, as in 2019.02");
    return {std::stod(std::string(text)), std::string(text)};
}

bool KnownEntryPoint(std::string_view name) {
    return simhost::Host::Offers(name);
}

Options ParseArguments(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (!args.empty() && !args[0].empty() && args[0][0] != '-') {
        const std::string& first = args[0];
        if (first == "list" || first == "diff" || first == "call" || first == "doc" || first == "help" ||
            first == "check-package" || first == "package") {
            options.command = first;
            gCommand = first;
            ++i;
        } else {
            throw BadInput{"zrkhost: unknown command \"" + first +
                           "\" (list, diff, call, doc, check-package, package or help)"};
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
        } else if (name == "--version" && options.command == "list") {
            options.version = true;
        } else if (name == "--format" && options.command == "doc") {
            options.format = value();
            if (options.format != "markdown" && options.format != "html") {
                Refuse(options, "--format takes markdown or html, not \"" + options.format + "\"");
            }
        } else if (name == "--output" && options.command == "doc") {
            options.output = value();
        } else if (name == "--host-version" && (list || call || options.command == "doc")) {
            HostVersion version = ParseVersion(options, value());
            options.settings.hostVersion = version.value;
            options.hostVersionText = version.text;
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
        } else if (name == "--json" && (list || call || options.command == "diff")) {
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
        // Only a regular file is looked into: reading a FIFO would wait for a writer, and the
        // loader says what the others are.
        std::error_code notRegular;
        if (!std::filesystem::is_regular_file(*options.plugin, notRegular)) return *options.plugin;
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

// What the run is doing inside the plug-in, for the line that reports a crash. In shared memory,
// so that the parent still reads it after the child died: the phase, the last name the resolver
// answered null for, and whether the crash was a jump to address 0.
char* gPhase = nullptr;
char* gUnanswered = nullptr;
constexpr size_t kPhaseSize = 256;
#if !defined(_WIN32)
volatile char* gJumpedToNull = nullptr;
constexpr size_t kSharedSize = 2 * kPhaseSize + 1;
#endif

void NoteAsk(const char* name, bool answered) {
    if (gUnanswered == nullptr || answered) return;
    std::memset(gUnanswered, 0, kPhaseSize);
    std::memcpy(gUnanswered, name, std::min(std::strlen(name), kPhaseSize - 1));
}

#if !defined(_WIN32)
// ", calling PluginRegisterDBEngine, which this host lacks" when the crash was a call through the
// null pointer the resolver gave for a name: the vendor's glue calls what it got without a check.
std::string CrashCause() {
    if (gJumpedToNull == nullptr || *gJumpedToNull == 0) return "";
    if (gUnanswered == nullptr || gUnanswered[0] == '\0') return ", calling a null function pointer";
    return ", calling " + std::string(gUnanswered) + ", which this host lacks (the resolver answered null)";
}
#endif

void SetPhase(const std::string& phase) {
    if (gPhase == nullptr) return;
    std::memset(gPhase, 0, kPhaseSize);
    std::memcpy(gPhase, phase.data(), std::min(phase.size(), kPhaseSize - 1));
}

std::string Phase() {
    return gPhase != nullptr && gPhase[0] != '\0' ? std::string(gPhase) : "the plug-in";
}

// Runs `inside` with SetPhase(phase); an exception that escapes the plug-in there is a host fault.
template <typename Body>
auto InPlugin(const std::string& plugin, const std::string& phase, Body inside) -> decltype(inside()) {
    SetPhase(phase);
    try {
        auto result = inside();
        SetPhase("");
        return result;
    } catch (const BadInput&) {
        throw;
    } catch (const simhost::UsageError&) {
        throw;
    } catch (const Failure&) {
        throw;
    } catch (const std::exception& error) {
        throw Failure{"zrkhost " + gCommand + ": " + FileName(plugin) +
                      ": an exception escaped the plug-in in " + phase + ": " + error.what()};
    } catch (...) {
        throw Failure{"zrkhost " + gCommand + ": " + FileName(plugin) +
                      ": an exception escaped the plug-in in " + phase};
    }
}

#if !defined(_WIN32)
// The first bytes of a file, as far as it has them.
std::string Head(const std::string& path, size_t size) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes(size, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// A Windows DLL handed to the Linux zrkhost: say what it is and what runs it, instead of the
// loader's "invalid ELF header".
void RefuseWindowsImage(const Options& options, const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return;  // the loader says what it is
    std::string head = Head(path, 4096);
    if (head.size() < 0x40 || head.compare(0, 2, "MZ") != 0) return;
    uint32_t pe = 0;
    std::memcpy(&pe, head.data() + 0x3C, 4);
    uint16_t machine = 0;
    if (pe + 6 <= head.size() && head.compare(pe, 4, std::string("PE\0\0", 4)) == 0) {
        std::memcpy(&machine, head.data() + pe + 4, 2);
    }
    if (machine == 0x8664) {
        Refuse(options, path +
                            ": a Windows x86_64 image; the Windows zrkhost runs it under Wine: "
                            "scripts/cross/wine-run.sh build/cross/windows-x64/simhost/zrkhost.exe " +
                            options.command + " --plugin " + path);
    }
    if (machine == 0xAA64) {
        Refuse(options, path +
                            ": a Windows ARM64 image; the zrkhost.exe of the Windows ARM64 build runs it, on "
                            "Windows on ARM64: zrkhost.exe " +
                            options.command + " --plugin " + path);
    }
    Refuse(options, path + ": a Windows image; the Windows build of zrkhost (zrkhost.exe) runs it");
}
#endif

// Runs one scenario; bad plug-in files are bad input.
simhost::Scenario Load(const Options& options, const std::string& plugin, const simhost::Settings& settings) {
#if !defined(_WIN32)
    RefuseWindowsImage(options, plugin);
#endif
    std::string error;
    simhost::Settings noted = settings;
    noted.onAsk = NoteAsk;
    std::optional<simhost::Scenario> scenario =
        InPlugin(plugin, "REALPluginMain", [&] { return simhost::Scenario::Run(plugin, noted, &error); });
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

// The image's bytes; empty for what is not a regular file.
std::string ReadImage(const std::string& path) {
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The part's own checks, for an image that is this part; the records must still be resident.
std::optional<std::vector<std::string>> PartChecks(const std::string& plugin, const simhost::Host& host) {
    std::string image = ReadImage(plugin);
    if (!simhost::IsThisPart(host, image)) return std::nullopt;
    return simhost::CheckPartConventions(host, image);
}

bool Passed(const std::vector<std::string>& faults, const std::optional<std::vector<std::string>>& part) {
    return faults.empty() && (!part || part->empty());
}

// "23.5 (2023)" from the image's "$$ Plugin version: 23.5 (2023) $$"; empty when it has none.
std::string FindMarker(const std::string& path) {
    std::string image = ReadImage(path);
    constexpr std::string_view kOpen = "$$ Plugin version: ";
    size_t at = image.find(kOpen);
    if (at == std::string::npos) return {};
    size_t end = image.find(" $$", at + kOpen.size());
    if (end == std::string::npos || end - at > 64) return {};
    return image.substr(at + kOpen.size(), end - at - kOpen.size());
}

simhost::Listing Capture(const Options& options, const simhost::Host& host, const std::string& plugin,
                         const std::string& versionText) {
    simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin));
    listing.hostVersionText = versionText;
    listing.marker = FindMarker(plugin);
    (void)options;
    return listing;
}

// The end of a scenario runs the plug-in's destructors and unloads the image.
std::vector<std::string> Finish(const std::string& plugin, simhost::Host& host) {
    return InPlugin(plugin, "the end of the run (destructors, unloading)", [&] { return host.Finish(); });
}

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
simhost::Listing ListingOf(const Options& options, const std::string& plugin,
                           const simhost::Settings& settings, const std::string& versionText) {
    simhost::Scenario scenario = Load(options, plugin, settings);
    simhost::Listing listing = Capture(options, scenario.host(), plugin, versionText);
    listing.faults = Finish(plugin, scenario.host());
    listing.partChecks = PartChecks(plugin, scenario.host());
    return listing;
}

// A failed write is a failure of the run, never a success with nothing shown.
void Print(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        int error = errno;
        throw Failure{"zrkhost " + gCommand + ": cannot write the output: " + std::strerror(error)};
    }
}

int List(const Options& options, const std::string& plugin) {
    if (!options.positional.empty() && !options.plugin)
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    simhost::Listing listing = ListingOf(options, plugin, options.settings, options.hostVersionText);
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    Print(options.json ? simhost::RenderListingJson(listing) : simhost::RenderListing(listing, render));
    return Passed(listing.faults, listing.partChecks) ? 0 : kExitFound;
}

int Diff(const Options& options, const std::string& plugin) {
    if (options.positional.size() != 2) {
        Refuse(options, "takes two host versions, as in: zrkhost diff 2019.01 2023.03");
    }
    simhost::Settings before = options.settings;
    simhost::Settings after = options.settings;
    HostVersion first = ParseVersion(options, options.positional[0]);
    HostVersion second = ParseVersion(options, options.positional[1]);
    before.hostVersion = first.value;
    after.hostVersion = second.value;
    // One scenario after the other: each loads a fresh image, and the first is unloaded (and
    // checked to be gone) before the second loads.
    simhost::Listing a = ListingOf(options, plugin, before, first.text);
    simhost::Listing b = ListingOf(options, plugin, after, second.text);
    if (options.json) {
        Print(simhost::RenderDiffJson(a, b));
        return simhost::DiffEntries(a, b).empty() ? 0 : kExitFound;
    }
    simhost::RenderOptions render;
    render.colour = UseColour(options);
    std::string text = simhost::RenderDiff(a, b, render);
    if (text.empty()) {
        Print("no difference between " + simhost::DescribeHost(a) + " and " + simhost::DescribeHost(b) +
              "\n");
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
    simhost::Listing listing = Capture(options, host, plugin, options.hostVersionText);
    simhost::CallOptions callOptions;
    callOptions.showCalls = options.showCalls;
    callOptions.render.colour = UseColour(options);
    std::vector<simhost::Outcome> outcomes;
    std::optional<std::string> refusal;
    size_t number = 0;
    // The text transcript goes out as each statement ends, so that a crash leaves what came before.
    size_t shown = 0;
    auto show = [&] {
        if (options.json) return;
        std::vector<simhost::Outcome> done(outcomes.begin() + static_cast<std::ptrdiff_t>(shown),
                                           outcomes.end());
        if (!done.empty()) Print(simhost::RenderOutcomes(done, callOptions));
        shown = outcomes.size();
    };
    try {
        InPlugin(plugin, "user code", [&] {
            simhost::RunUserCode(
                host, listing, statements, &outcomes, [&](const simhost::Statement& statement) {
                    show();
                    SetPhase("statement " + std::to_string(++number) + " (" + statement.text + ")");
                });
            return 0;
        });
    } catch (const simhost::UsageError& error) {
        refusal = error.what();
    } catch (const Failure& failure) {
        // The phase the statement set names the member better than "user code".
        std::string message = failure.message;
        if (size_t at = message.find(" in user code"); at != std::string::npos && number > 0)
            message.replace(at + 4, 9, Phase());
        throw Failure{message};
    }
    const std::vector<std::string>& faults = Finish(plugin, host);
    listing.partChecks = PartChecks(plugin, host);
    if (options.json) {
        Print(simhost::RenderCallJson(listing, outcomes, refusal, faults));
        if (refusal) throw BadInput{"zrkhost call: " + *refusal};
        return Passed(faults, listing.partChecks) ? 0 : kExitFound;
    }
    show();
    if (refusal) throw BadInput{"zrkhost call: " + *refusal};
    Print(simhost::RenderHostChecks(faults, callOptions.render, listing.partChecks));
    return Passed(faults, listing.partChecks) ? 0 : kExitFound;
}

// Runs statements as user code on a freshly loaded plug-in; a refused statement ends the run, its
// outcome says why.
std::vector<simhost::Outcome> RunFresh(const Options& options, const std::string& plugin,
                                       const simhost::Settings& settings,
                                       const std::vector<simhost::Statement>& statements,
                                       std::vector<std::string>* faults) {
    simhost::Scenario scenario = Load(options, plugin, settings);
    simhost::Host& host = scenario.host();
    simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin));
    std::vector<simhost::Outcome> outcomes;
    try {
        InPlugin(plugin, "statement " + statements.back().text, [&] {
            simhost::RunUserCode(host, listing, statements, &outcomes);
            return 0;
        });
    } catch (const simhost::UsageError&) {
        // The kRefused outcome carries the reason.
    }
    for (const std::string& fault : Finish(plugin, host))
        faults->push_back(statements.back().text + ": " + fault);
    return outcomes;
}

int Doc(const Options& options, const std::string& plugin) {
    if (!options.positional.empty())
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    if (!options.settings.hostVersion)
        Refuse(options, "needs a host version; \"none\" registers nothing to show");
    simhost::ReferenceInput input;
    input.target = "Windows";
    std::vector<std::string> faults;
    std::vector<double> versions = simhost::ReferenceHostVersions();
    if (std::find(versions.begin(), versions.end(), *options.settings.hostVersion) == versions.end()) {
        versions.insert(std::upper_bound(versions.begin(), versions.end(), *options.settings.hostVersion),
                        *options.settings.hostVersion);
    }
    for (double version : versions) {
        simhost::Settings settings = options.settings;
        settings.hostVersion = version;
        bool chosen = version == *options.settings.hostVersion;
        std::string text = chosen && !options.hostVersionText.empty() ? options.hostVersionText : "";
        input.hosts.push_back(ListingOf(options, plugin, settings, text));
        for (const std::string& fault : input.hosts.back().faults) faults.push_back(fault);
        if (chosen) input.chosen = input.hosts.back();
    }
    input.changelog = kChangelog;
    input.run = [&](const std::vector<simhost::Statement>& statements, bool debug) {
        simhost::Settings observed = options.settings;
        observed.debug = debug;
        return RunFresh(options, plugin, observed, statements, &faults);
    };
    std::string page =
        simhost::RenderReference(input, options.format == "html" ? simhost::ReferenceFormat::kHtml
                                                                 : simhost::ReferenceFormat::kMarkdown);
    if (!faults.empty()) {
        throw Failure{"zrkhost doc: the host found faults (" + std::to_string(faults.size()) +
                      "), the first: " + faults.front()};
    }
    if (options.output) {
        if (std::optional<std::string> why = simhost::WriteReference(*options.output, page))
            throw Failure{"zrkhost doc: cannot write " + *options.output + ": " + *why};
        return 0;
    }
    Print(page);
    return 0;
}

// The marker the plug-in carries (a package's: its image for this platform) and zrkhost's own
// version.
int Version(const Options& options, const char* argv0, UnpackedImage* unpacked) {
    std::string out = "zrkhost " ZRKHOST_VERSION "\n";
    std::string plugin;
    try {
        plugin = FindPlugin(options, argv0, unpacked);
    } catch (const BadInput&) {
        if (options.plugin) throw;
        Print(out + "plug-in: none found beside zrkhost\n");
        return 0;
    }
    std::string marker = FindMarker(plugin);
    std::string shown = options.plugin ? FileName(*options.plugin) : FileName(plugin);
    out += "plug-in " + shown + ": " +
           (marker.empty() ? std::string("no version marker") : "$$ Plugin version: " + marker + " $$") +
           "\n";
    Print(out);
    return 0;
}

#if !defined(_WIN32)
// A fault whose program counter is 0 is a call through a null pointer. The handler only notes it
// and steps aside: the fault recurs with the default action, so the child still dies by the signal.
void NoteNullCall(int, siginfo_t*, void* context) {
    auto* machine = static_cast<ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
    uintptr_t pc = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__aarch64__)
    uintptr_t pc = static_cast<uintptr_t>(machine->uc_mcontext.pc);
#else
    uintptr_t pc = 1;
    (void)machine;
#endif
    if (pc == 0 && gJumpedToNull != nullptr) *gJumpedToNull = 1;
}

void WatchForNullCalls() {
    struct sigaction action {};
    action.sa_sigaction = NoteNullCall;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}

// The plug-in runs in a child process, so that a crash in it is reported as such instead of
// taking zrkhost down with a bare signal. The child writes the output itself; the parent only
// waits, and passes on the child's exit code. A child ended by SIGPIPE ends the parent the same
// way: the reader went away, the normal end of a command in a pipe.
int Isolated(const std::string& plugin, const std::function<int()>& body) {
    void* shared = mmap(nullptr, kSharedSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return body();
    gPhase = static_cast<char*>(shared);
    gUnanswered = gPhase + kPhaseSize;
    gJumpedToNull = gUnanswered + kPhaseSize;
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return body();
    if (child == 0) {
        WatchForNullCalls();
        int code = kExitFailed;
        try {
            code = body();
        } catch (const BadInput& bad) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", bad.message.c_str());
            code = kExitBadInput;
        } catch (const Failure& failure) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", failure.message.c_str());
            code = kExitFailed;
        } catch (const std::exception& error) {
            std::fflush(stdout);
            std::fprintf(stderr, "zrkhost %s: %s\n", gCommand.c_str(), error.what());
            code = kExitFailed;
        }
        std::fflush(stdout);
        std::fflush(stderr);
        _exit(code);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (signal == SIGPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    throw Failure{"zrkhost " + gCommand + ": " + FileName(plugin) + ": the plug-in crashed with signal " +
                  std::to_string(signal) + " in " + Phase() + CrashCause()};
}
#endif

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
        } else if (topic == "list" || topic == "diff" || topic == "call" || topic == "doc" ||
                   topic == "check-package" || topic == "package") {
            options.command = topic;
            options.help = true;
        } else {
            Refuse(options,
                   "unknown command \"" + topic + "\" (list, diff, call, doc, check-package or package)");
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
        Print(options.command == "list"   ? kListHelp
              : options.command == "diff" ? kDiffHelp
              : options.command == "doc"  ? kDocHelp
                                          : kCallHelp);
        Print(std::string("\n") + kHostOptionsHelp);
        return 0;
    }
    if (options.command == "check-package") return CheckPackage(options);
    if (options.command == "package") return Package(options);
    UnpackedImage unpacked;
    if (options.version) return Version(options, argv[0], &unpacked);
    std::string plugin = FindPlugin(options, argv[0], &unpacked);
    auto command = [&] {
        if (options.command == "diff") return Diff(options, plugin);
        if (options.command == "call") return Call(options, plugin);
        if (options.command == "doc") return Doc(options, plugin);
        return List(options, plugin);
    };
#if defined(_WIN32)
    return command();
#else
    return Isolated(plugin, command);
#endif
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const BadInput& bad) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", bad.message.c_str());
        return kExitBadInput;
    } catch (const Failure& failure) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.message.c_str());
        return kExitFailed;
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "zrkhost %s: %s\n", gCommand.c_str(), error.what());
        return kExitFailed;
    }
}
