// The command line of zrkhost, parsed with CLI11: one table of options per command, every value
// checked here, so the commands only ever see good input. The help texts are zrkhost's own.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/cli/command.h"

namespace zrkhost {
namespace {

constexpr const char* kGeneralHelp = R"(usage: zrkhost [list] [options]
       zrkhost diff VERSION VERSION [options]
       zrkhost call [options] STATEMENT...
       zrkhost doc [--format markdown|html] [options]
       zrkhost check-package PACKAGE
       zrkhost package FILE|--into PACKAGE [--help-page HTML] PLATFORM=IMAGE...
       zrkhost help [list|diff|call|doc|check-package|package]
       zrkhost --version

The reference host: loads the NSApplication plug-in as the Xojo host does and
shows what the host receives and what user code gets back.

  list   what a host of one version receives (the default)
  diff   what changes between two host versions
  call   act as user code: create instances, read, assign, call
  doc    the plug-in's reference, as Markdown or one HTML page
  check-package  check a plug-in package (a zip or a folder)
  package        make one from the images of each platform, or add them to one

The plug-in may be a package, a zip or a folder (--plugin
NSApplication.xojo_plugin, or for list the package alone): its image for this
host's platform is loaded.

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
  --data-offset N       the host keeps an instance's data N bytes into the
                        instance object and says so in the class and control
                        records it accepts (default 48; a multiple of 8 from
                        8 to 1024)
  --color WHEN          auto (colour on a terminal, the default), always, never
  -h, --help            this help
)";

constexpr const char* kListHelp = R"(usage: zrkhost [list] [options]

Loads the plug-in on one host and prints what the host received: each class
with its superclass, data size and flags, its members as declarations, the
modules and their extension methods, every control, interface, structure and
enum in full, one line per other registration, every entry point asked for and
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

  new NSApplicationZRK                   create an instance
  .presentationOptions = 2               assign a property of the instance
  .presentationOptions                   read it (or call a method)
  .postEvent(nil, true)                  call a method of the instance
  NSServiceProviderZRK.Debugging = true  assign a shared property
  NSApplicationZRK.sharedApplication     a shared property or method
  NSApplicationZRK.NSCriticalRequest     a class constant
  Application.NSApplicationZRK           a method added to a host class
  ."f(x as Integer) as Integer"(1)       a member named by its declaration

Values: nil, true, false, 12, -1.5, "text" (UTF-8), or a class constant
(NSApplicationZRK.NSCriticalRequest). As in the host language, new refuses a
class whose Constructor is private or protected.

  --host-version V      as for list (default 2023.03)
  --calls               also show the host calls each statement made
  --ignore-scope        new calls a private or protected Constructor too, to
                        test that constructor itself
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

constexpr const char* kCheckPackageHelp = R"(usage: zrkhost check-package PACKAGE

Checks a plug-in package as the IDE reads it, of this part or any other: a zip
(stored or deflated entries, folder entries or none) or a folder named
*.xojo_plugin, holding one part's folder with "Build Resources/PLATFORM/" and
"IDE Resources/" (Help with index.html and other files, Controls Palette). The
platform folders' names exactly so; each image of its folder's format and
machine (PE, ELF, Mach-O, universal for Mac Universal), exporting
REALPluginMain. A package of this part also: the Windows arm64 image, and in
the images this repository builds REALPluginMain alone and one version marker,
the same in all. Every line names its entry: ok, warn or FAIL.
Exit code 0: no check failed (warnings allowed); 1: a check failed.
)";

constexpr const char* kPackageHelp = R"(usage: zrkhost package FILE [--help-page HTML] PLATFORM=IMAGE...
       zrkhost package --into PACKAGE [--help-page HTML] PLATFORM=IMAGE...

Writes the plug-in package FILE (NSApplication.xojo_plugin) from one image per
platform, then checks it as check-package does. PLATFORM is a folder name
under "Build Resources": "Windows arm64", "Windows x86-64", "Linux x86-64",
"Linux arm64", "Linux X86", "Linux ARM", "iOS Device", "iOS Simulator",
"Mac arm64", "Mac x86-64", "Mac Universal", "Windows", "WinUI x86",
"WinUI x86-64", "WinUI arm64". Entries are stored uncompressed with fixed time
stamps, so the same images give the same bytes. A package that fails a check
is not written (exit code 1); one without a help page is, with a warning.

  --help-page HTML      the page the IDE shows as the part's help (HTML only)
  --into PACKAGE        write the images into this existing package (a zip or
                        a folder), replacing those platforms' images and
                        keeping every other entry as it is: a Mac build, help
                        files, control icons; one package per part
)";

constexpr const char* kCommands[] = {"list", "diff", "call", "doc", "check-package", "package"};

std::string gCommand = "list";

bool KnownEntryPoint(std::string_view name) {
    return simhost::Host::Offers(name);
}

// An argument as a shell needs it typed, for the corrected command line in a refusal.
std::string Quoted(const std::string& arg) {
    bool plain = !arg.empty() && arg.find_first_not_of(
                                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789_./=:,+-") == std::string::npos;
    if (plain) return arg;
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The offset of an instance's data area a host may keep: decimal digits alone, in the range and
// alignment of simhost's limits.
template <typename Refuse>
size_t ParseDataOffset(const std::string& text, const Refuse& refuse) {
    const std::string rule = "--data-offset takes a multiple of " +
                             std::to_string(simhost::kDataOffsetAlignment) + " from " +
                             std::to_string(simhost::kLeastDataOffset) + " to " +
                             std::to_string(simhost::kMostDataOffset) + ", not \"" + text + "\"";
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        refuse(rule);
    size_t offset = std::stoul(text);
    if (offset < simhost::kLeastDataOffset || offset > simhost::kMostDataOffset ||
        offset % simhost::kDataOffsetAlignment != 0)
        refuse(rule);
    return offset;
}

// What each command takes, bound to `options`. Values are checked as they are taken, so that the
// first bad one is the one reported.
void AddOptions(CLI::App* app, const std::string& command, Options* options) {
    auto refuse = [command](const std::string& message) {
        throw BadInput{"zrkhost " + command + ": " + message};
    };
    app->add_flag("-h,--help", options->help);
    if (command == "package") {
        app->add_option("--help-page", options->helpPage);
        app->add_option("--into", options->into);
    }
    bool hosting = command == "list" || command == "diff" || command == "call" || command == "doc";
    if (hosting) {
        app->add_option("--plugin", options->plugin);
        app->add_flag("--in-runtime{true}", options->settings.inRuntime);
        app->add_flag("--debug{true}", options->settings.debug);
        app->add_option_function<std::vector<std::string>>(
               "--without",
               [options, refuse](const std::vector<std::string>& entries) {
                   for (const std::string& entry : entries) {
                       if (!KnownEntryPoint(entry))
                           refuse("--without: \"" + entry + "\" is not a host entry point (see --help)");
                       options->settings.withheld.insert(entry);
                   }
               })
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
            ->allow_extra_args(false);
        app->add_option_function<std::string>("--data-offset", [options, refuse](const std::string& text) {
            options->settings.dataOffset = ParseDataOffset(text, refuse);
        });
        app->add_option_function<std::string>("--color,--colour", [options, refuse](const std::string& when) {
            if (when != "auto" && when != "always" && when != "never")
                refuse("--color takes auto, always or never, not \"" + when + "\"");
            options->colour = when;
        });
    }
    if (command == "list" || command == "call" || command == "doc") {
        app->add_option_function<std::string>("--host-version", [options, command](const std::string& text) {
            HostVersion version = ParseHostVersion(command, text);
            options->settings.hostVersion = version.value;
            options->hostVersionText = version.text;
        });
    }
    if (command == "list" || command == "call" || command == "diff")
        app->add_flag("--json{true}", options->json);
    if (command == "list") app->add_flag("--version{true}", options->version);
    if (command == "call") {
        app->add_flag("--calls{true}", options->showCalls);
        app->add_flag("--ignore-scope{true}", options->ignoreScope);
    }
    if (command == "doc") {
        app->add_option_function<std::string>("--format", [options, refuse](const std::string& format) {
            if (format != "markdown" && format != "html")
                refuse("--format takes markdown or html, not \"" + format + "\"");
            options->format = format;
        });
        app->add_option("--output", options->output);
    }
    for (CLI::Option* option : app->get_options()) option->disable_flag_override();
    app->allow_extras();
}

// CLI11's own words for a missing value or a value given to a flag, in zrkhost's.
std::string Explain(const CLI::ParseError& error) {
    std::string what = error.what();
    auto dashed = [](std::string name) { return name.rfind("-", 0) == 0 ? name : "--" + name; };
    if (size_t at = what.find(": "); at != std::string::npos && what.ends_with(" missing"))
        return dashed(what.substr(0, at)) + " needs a value";
    constexpr std::string_view kOverride = " was given a disallowed flag override";
    if (what.ends_with(kOverride))
        return dashed(what.substr(0, what.size() - kOverride.size())) + " takes no value";
    return what;
}

}  // namespace

const std::string& CommandName() {
    return gCommand;
}

void Refuse(const Options& options, const std::string& message) {
    throw BadInput{"zrkhost " + options.command + ": " + message};
}

HostVersion ParseHostVersion(const std::string& command, const std::string& text) {
    if (text == "none") return {std::nullopt, "none"};
    auto refuse = [&](const std::string& why) {
        throw BadInput{"zrkhost " + command + ": malformed host version \"" + text + "\": " + why};
    };
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view all = text;
    if (size_t r = all.find('r'); r != std::string_view::npos) {
        std::string_view year = all.substr(0, r);
        std::string_view release = all.substr(r + 1);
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
        return {std::stod(number), text};
    }
    size_t dot = all.find('.');
    std::string_view year = all.substr(0, dot);
    std::string_view release = dot == std::string_view::npos ? std::string_view{} : all.substr(dot + 1);
    if (!digits(year) || year.size() > 4 || (dot != std::string_view::npos && !digits(release))) {
        refuse("write year.release, as in 2023.03, or none");
    }
    // 19.02 is not the year 19: hosts report the year in full.
    if (year.size() != 4) refuse("the year takes four digits, as in 2019.02");
    // 2019.2 could mean release 2 or release 20; only 2013.0 reads one way.
    if (release.size() == 1 && release != "0") refuse("the release takes two digits, as in 2019.02");
    if (release.size() > 3) refuse("the release takes two or three digits, as in 2019.02");
    // The third digit is a point release (2010.029); 2019.100 is the number of 2019.10.
    if (release.size() == 3 && release.back() == '0')
        refuse("a third digit of 0 adds nothing; write " + std::string(year) + "." +
               std::string(release.substr(0, 2)));
    return {std::stod(text), text};
}

std::string HelpText(const std::string& command) {
    if (command.empty()) return kGeneralHelp;
    if (command == "check-package") return kCheckPackageHelp;
    if (command == "package") return kPackageHelp;
    std::string text = command == "list"   ? kListHelp
                       : command == "diff" ? kDiffHelp
                       : command == "doc"  ? kDocHelp
                                           : kCallHelp;
    return text + "\n" + kHostOptionsHelp;
}

Options ParseCommandLine(int argc, char** argv) {
    Options options;
    std::vector<std::string> args(argv + 1, argv + argc);
    // After "--" every argument is a statement, a version or a file, whatever it looks like; CLI11
    // would hand those after a first positional back to the outer command.
    std::vector<std::string> rest;
    if (auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
        rest.assign(dashes + 1, args.end());
        args.erase(dashes, args.end());
    }

    // No command is list: the outer level takes list's options. A command takes its own.
    CLI::App app("zrkhost");
    // zrkhost's options are all "-x" and "--name"; on Windows CLI11 would also take "/name", and so
    // take a path such as "/home/me/NSApplication.xojo_plugin" (Wine's view of a Unix file) for an
    // unknown option. Subcommands inherit the setting.
    app.allow_windows_style_options(false);
    app.set_help_flag();
    app.require_subcommand(0, 1);
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    AddOptions(&app, "list", &options);
    for (const char* command : kCommands) {
        CLI::App* sub = app.add_subcommand(command);
        sub->set_help_flag();
        AddOptions(sub, command, &options);
        sub->add_option("arguments", options.positional);
    }
    CLI::App* help = app.add_subcommand("help");
    help->set_help_flag();
    help->add_flag("-h,--help", options.help);
    help->add_option("command", options.positional);
    help->allow_extras();

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        std::vector<CLI::App*> chosen = app.get_subcommands();
        std::string command = chosen.empty() ? "list" : chosen.front()->get_name();
        throw BadInput{"zrkhost " + command + ": " + Explain(error)};
    }
    std::vector<CLI::App*> chosen = app.get_subcommands();
    CLI::App* used = chosen.empty() ? &app : chosen.front();
    options.command = chosen.empty() ? "list" : used->get_name();
    gCommand = options.command;
    for (std::string& arg : rest) options.positional.push_back(std::move(arg));

    if (options.help) return options;
    // An option before the command belongs to no command: "zrkhost --plugin X call ..." must not
    // run list with call's words as its arguments.
    if (!chosen.empty() && !app.parse_order().empty()) {
        std::vector<std::string> after = args;
        after.erase(std::find(after.begin(), after.end(), options.command));
        std::string line = "zrkhost " + options.command;
        for (const std::string& arg : after) line += " " + Quoted(arg);
        Refuse(options, app.parse_order().front()->get_name() +
                            " comes before the command; options go after it, as in: " + line);
    }
    std::vector<std::string> extras = used->remaining();
    if (!extras.empty()) {
        const std::string& first = extras.front();
        bool option = first.size() > 1 && first[0] == '-';
        if (options.command == "help") Refuse(options, "takes a command name, not \"" + first + "\"");
        if (option) {
            std::string name = first.substr(0, first.find('='));
            Refuse(options, "unknown option \"" + name + "\" (see zrkhost " + options.command + " --help)");
        }
        if (chosen.empty() && !args.empty() && args.front() == first) {
            throw BadInput{"zrkhost: unknown command \"" + first +
                           "\" (list, diff, call, doc, check-package, package or help)"};
        }
        Refuse(options, "unexpected argument \"" + first + "\"");
    }
    return options;
}

}  // namespace zrkhost
