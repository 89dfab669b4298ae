// The command line of zrkhost, parsed with CLI11: one table of options per command, every value
// checked here, so the commands only ever see good input. The help texts are zrkhost's own.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/cli/command.h"

namespace zrkhost::cli {
namespace {

// HelpText returns this text when it is given no command. Its list of commands is typed by hand,
// so a command added to kCommands needs its lines here too.
constexpr const char* kGeneralHelp = R"(usage: zrkhost [list] [options]
       zrkhost diff VERSION VERSION [options]
       zrkhost call [options] STATEMENT...
       zrkhost doc [--format markdown|html] [options]
       zrkhost check-package PACKAGE
       zrkhost package FILE|--into PACKAGE [--part NAME] [--help-page HTML]
               PLATFORM=IMAGE...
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

// HelpText appends this to the text of each command whose hostOptions is true, so those texts
// leave these options out. It describes what HostOptions registers; the defaults and limits quoted
// are plain text and do not follow a change in the code.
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

// Ends with a line break, as the other command texts do: HelpText adds one more, which makes the
// blank line before the host options.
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

// There is no --host-version here, since the two versions are positional arguments; DiffOptions
// leaves the option out to match.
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
  App.NSApplicationZRK                   the same on the project's App
  ModuleName.Debugging                   a property of a registered module
  ."f(x as Integer) as Integer"(1)       a member named by its declaration
  .Slot(1) = 7                           assign a method pair with parameters
  handle Action returns "x"              implement the instance's event Action
  property Visits as Integer             declare user code's own property on
                                         the instance
  .Sum(Point[(1, 2), (3, 4)])            pass an array of a structure the
                                         plug-in registered

Values: nil, true, false, 12, -1.5, "text" (UTF-8), CType(1.25, Currency), or
a class constant (NSApplicationZRK.NSCriticalRequest); a value where a Variant
goes is boxed in one. As in the host language, new refuses a class whose
Constructor is private or protected.

  --host-version V      as for list (default 2023.03)
  --calls               also show the host calls each statement made
  --ignore-scope        new calls a private or protected Constructor too, to
                        test that constructor itself
  --project P           desktop (the default), console or web: the project
                        type whose application object App is
  --json                the outcomes as JSON, schema zrkhost.call/1
)";

constexpr const char* kDocHelp = R"(usage: zrkhost doc [options]

Writes the plug-in's reference page, observed rather than written by hand: the
plug-in loaded on every host version where a rule changes, each member called
on a freshly loaded plug-in as user code would call it, with the debug log off
(the value it returns, what an assignment leaves, the exception it raises) and
on (the lines it writes). Each run is a process of its own, so a member that
crashes the plug-in costs only its row, which says so.

For any plug-in: per class and module its members as user code declares them,
their Compatibility and the Xojo releases that receive each, what each did when
called, and what the host read of its other records (controls, interfaces,
...). A fault the host finds in a member's run is named in its row; after any
fault doc writes the page, names the first on standard error and ends with
exit code 1.

For NSApplication also: constants with values, events, what it adds to the
host's application classes, the types other parts register, what each member
does on Windows, advice for code ported from the Mac, the debug log and the
newest change log entry. A host fault in any run writes no page (exit code 1).

  --format F            markdown (the default) or html: one self-contained
                        page, no script, for the IDE's help viewer
  --host-version V      the host the behaviour is observed on (default 2023.03)
  --output PATH         write to PATH instead of standard output
)";

// This command does not load the plug-in through the host, so its text stands without the host
// options.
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
Exit code 0: no check failed (warnings allowed); 1: a check failed; 2: the
package cannot be read, or bad input.
)";

constexpr const char* kPackageHelp =
    R"(usage: zrkhost package FILE [--part NAME] [--help-page HTML] PLATFORM=IMAGE...
       zrkhost package --into PACKAGE [--part NAME] [--help-page HTML]
               PLATFORM=IMAGE...

Writes the plug-in package FILE (NSApplication.xojo_plugin) from one image per
platform, then checks it as check-package does. PLATFORM is a folder name
under "Build Resources": "Windows arm64", "Windows x86-64", "Linux x86-64",
"Linux arm64", "Linux X86", "Linux ARM", "iOS Device", "iOS Simulator",
"Mac arm64", "Mac x86-64", "Mac Universal", "Windows", "WinUI x86",
"WinUI x86-64", "WinUI arm64". Entries are stored uncompressed with fixed time
stamps, so the same images give the same bytes. A package that fails a check
is not written (exit code 1); one without a help page is, with a warning.

Each image keeps its file name. --into lists each entry kept, replaced and
added.

  --help-page HTML      the page the IDE shows as the part's help (HTML only);
                        where the package has another page (another title),
                        that one is kept and this one added as Windows.html
  --into PACKAGE        write the images into this existing package (a zip or
                        a folder), replacing those platforms' images and
                        keeping every other entry as it is: a Mac build, help
                        files, control icons; one package per part
  --part NAME           the part's folder (default NSApplication)
)";

// The command that messages are to name, read through CommandName(). It is kept outside Options
// because a failed parse returns no Options, yet its message still needs the name.
// ParseCommandLine sets it on each way out of the parse, and RefuseExtra empties it when the line
// names an unknown command.
std::string gCommand = "list";

// Lets --without refuse a misspelt name at once instead of accepting an entry that matches
// nothing.
bool KnownEntryPoint(std::string_view name) {
    return model::Host::Offers(name);
}

}  // namespace

// Gives an argument back in a form a POSIX shell reads as one word. Words made of the listed
// characters stay as they are; others, including the empty string, are put in single quotes, so an
// empty argument becomes ''.
std::string ShellWord(const std::string& arg) {
    bool plain = !arg.empty() && arg.find_first_not_of(
                                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                     "0123456789_./=:,+-") == std::string::npos;
    if (plain) return arg;
    std::string quoted = "'";
    // A single quote cannot be escaped inside single quotes, so it closes the quoting, adds \' and
    // opens it again: it's becomes 'it'\''s'.
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

namespace {

// The offset of an instance's data area a host may keep: decimal digits alone, in the range and
// alignment of simhost's limits.
Result<size_t> ParseDataOffset(const std::string& text) {
    // Built before the checks because both refusals below give the same sentence.
    const std::string rule = "--data-offset takes a multiple of " +
                             std::to_string(model::kDataOffsetAlignment) + " from " +
                             std::to_string(model::kLeastDataOffset) + " to " +
                             std::to_string(model::kMostDataOffset) + ", not \"" + text + "\"";
    // These checks must come before std::stoul, which throws on text without digits or on a number
    // too large, and accepts signs, leading spaces and trailing letters. Four digits are enough
    // for the largest offset; "0048" passes and reads as 48, "00048" is refused.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return Refused(rule);
    size_t offset = std::stoul(text);
    // With the limits the help gives, 48 passes, 52 fails because 52 % 8 is 4, and 2048 fails as
    // too large. Zero fails the lower limit.
    if (offset < model::kLeastDataOffset || offset > model::kMostDataOffset ||
        offset % model::kDataOffsetAlignment != 0)
        return Refused(rule);
    return offset;
}

// The options each command takes, bound to `options`. Values are checked as they are taken, so
// that the first bad one is the one reported: a refused value ends CLI11's parse by this exception,
// which ParseCommandLine turns back into its result, naming the command the option was given to.
struct OptionRefused {
    // The command as messages name it, taken from the CLI11 app that holds the option; it becomes
    // gCommand when the exception is caught.
    std::string command;
    Failure failure;
};

// Declared ahead because its definition reads kCommands, and that table in turn needs the option
// functions below.
std::string NameOf(const CLI::App* app);

// Never returns, so a callback may use its checked value right after the test. The type thrown is
// not a CLI::ParseError, which keeps it out of the handler for CLI11's own errors in
// ParseCommandLine.
[[noreturn]] void RefuseOption(const CLI::App* app, Failure failure) {
    throw OptionRefused{NameOf(app), std::move(failure)};
}

// What every command that loads the plug-in takes.
void HostOptions(CLI::App* app, Options* options) {
    // Options are bound straight to the fields of `options`, which must therefore stay in place
    // until the parse is over. The outer level and the subcommands bind the same fields; an option
    // that is not given leaves its field alone, so they do not overwrite each other. In a flag's
    // name, "{true}" is the value CLI11 stores when the flag appears.
    app->add_option("--plugin", options->plugin);
    app->add_flag("--in-runtime{true}", options->settings.inRuntime);
    app->add_flag("--debug{true}", options->settings.debug);
    // Repeats add up: "--without A --without B" withholds both. With extra arguments off, each
    // --without takes one value, so the word after that value is left for the rest of the line and
    // is not read as another entry point.
    app->add_option_function<std::vector<std::string>>(
           "--without",
           [app, options](const std::vector<std::string>& entries) {
               for (const std::string& entry : entries) {
                   if (!KnownEntryPoint(entry))
                       RefuseOption(app, Refused("--without: \"" + entry +
                                                 "\" is not a host entry point (see --help)"));
                   options->settings.withheld.insert(entry);
               }
           })
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
        ->allow_extra_args(false);
    // Taken as text and not as a number, so that ParseDataOffset words the refusal instead of
    // CLI11.
    app->add_option_function<std::string>("--data-offset", [app, options](const std::string& text) {
        Result<size_t> offset = ParseDataOffset(text);
        if (!offset) RefuseOption(app, offset.error());
        options->settings.dataOffset = *offset;
    });
    // Both spellings set the same field; the refusal uses the first.
    app->add_option_function<std::string>("--color,--colour", [app, options](const std::string& when) {
        if (when != "auto" && when != "always" && when != "never")
            RefuseOption(app, Refused("--color takes auto, always or never, not \"" + when + "\""));
        options->colour = when;
    });
}

// Kept apart from HostOptions because diff loads the plug-in too but takes its versions as
// arguments. Both forms are stored: for 2023r3 the value is 2023.03 while the text stays "2023r3",
// so output can repeat what the user wrote. For "none" the value is empty.
void HostVersionOption(CLI::App* app, Options* options) {
    app->add_option_function<std::string>("--host-version", [app, options](const std::string& text) {
        Result<HostVersion> version = ParseHostVersion(text);
        if (!version) RefuseOption(app, version.error());
        options->settings.hostVersion = version->value;
        options->hostVersionText = version->text;
    });
}

// These options also serve the outer level, since list is the first command. That is why --version
// is registered here: "zrkhost --version" names no command.
void ListOptions(CLI::App* app, Options* options) {
    HostOptions(app, options);
    HostVersionOption(app, options);
    app->add_flag("--json{true}", options->json);
    app->add_flag("--version{true}", options->version);
}

void DiffOptions(CLI::App* app, Options* options) {
    HostOptions(app, options);
    app->add_flag("--json{true}", options->json);
}

// The statements are not registered here; ParseCommandLine gives each subcommand its positional
// arguments.
void CallOptions(CLI::App* app, Options* options) {
    HostOptions(app, options);
    HostVersionOption(app, options);
    app->add_flag("--json{true}", options->json);
    app->add_flag("--calls{true}", options->showCalls);
    app->add_flag("--ignore-scope{true}", options->ignoreScope);
    // The value is compared exactly, so "Desktop" is refused. Without the option the field keeps
    // the default that Options gives it.
    app->add_option_function<std::string>("--project", [app, options](const std::string& project) {
        if (project != "desktop" && project != "console" && project != "web")
            RefuseOption(app, Refused("--project takes desktop, console or web, not \"" + project + "\""));
        options->project = project;
    });
}

void DocOptions(CLI::App* app, Options* options) {
    HostOptions(app, options);
    HostVersionOption(app, options);
    app->add_option_function<std::string>("--format", [app, options](const std::string& format) {
        if (format != "markdown" && format != "html")
            RefuseOption(app, Refused("--format takes markdown or html, not \"" + format + "\""));
        options->format = format;
    });
    // Stays unset unless given, and Doc then prints the page to standard output.
    app->add_option("--output", options->output);
}

// AddOptions calls each command's option function without testing for null, so a command with no
// options of its own still needs one.
void NoOptions(CLI::App*, Options*) {}

// The package file and the PLATFORM=IMAGE words are positional and arrive in options.positional,
// as for the other commands.
void PackageOptions(CLI::App* app, Options* options) {
    app->add_option("--help-page", options->helpPage);
    app->add_option("--into", options->into);
    app->add_option("--part", options->part);
}

void HelpOptions(CLI::App* app, Options* options) {
    // The positional takes any number of words, so a second one reaches Help, which refuses it in
    // zrkhost's words.
    app->add_option("command", options->positional);
}

// A command that runs on the plug-in, in the child process.
template <Result<int> (*command)(const Options&, const PluginFile& plugin)>
Result<int> OnPluginOf(const Options& options) {
    // The command is a template argument, not a function argument, so each instance is a plain
    // function taking just Options, the form the run column of kCommands expects.
    return OnPlugin(options, command);
}

// The commands, in the order the help and the refusals name them; the first is run when none is
// named, and the outer level of the command line takes its options.
constexpr Command kCommands[] = {
    {"list", kListHelp, true, ListOptions, ListCommand},
    {"diff", kDiffHelp, true, DiffOptions, OnPluginOf<Diff>},
    {"call", kCallHelp, true, CallOptions, OnPluginOf<CallMembers>},
    {"doc", kDocHelp, true, DocOptions, OnPluginOf<Doc>},
    {"check-package", kCheckPackageHelp, false, NoOptions, CheckPackage},
    {"package", kPackageHelp, false, PackageOptions, Package},
};
// help is no topic of its own: "zrkhost help help" names no command.
constexpr Command kHelp = {"help", kGeneralHelp, false, HelpOptions, Help};

// The outer level of the command line is the first command's.
std::string NameOf(const CLI::App* app) {
    // The outer app is the one without a parent. Its own CLI11 name is the program's, not a
    // command's, so list stands in for it.
    return app->get_parent() == nullptr ? kCommands[0].name : app->get_name();
}

// Compares whole names, case included, and returns null when none fits. "help" gives null too,
// because kHelp is not in the table. The pointer is into a static table and stays valid for the
// whole run.
const Command* FindCommand(const std::string& name) {
    for (const Command& command : kCommands) {
        if (name == command.name) return &command;
    }
    return nullptr;
}

// "list, diff, call, doc, check-package or package" (and help).
std::string CommandNames(bool withHelp) {
    std::vector<std::string> names;
    for (const Command& command : kCommands) names.push_back(command.name);
    if (withHelp) names.push_back(kHelp.name);
    std::string text = names.front();
    // The last name is joined with " or " and those before it with a comma: three names a, b and c
    // give "a, b or c". A list of one name would come out alone.
    for (size_t i = 1; i < names.size(); ++i) text += (i + 1 == names.size() ? " or " : ", ") + names[i];
    return text;
}

// A command's own options and -h. A flag given a value is refused ("--json=yes"), except help's
// own --help, which has always taken one.
void AddOptions(CLI::App* app, const Command& command, Options* options) {
    // Removes the help flag CLI11 adds by itself, which would end the parse with an exception and
    // CLI11's own text. The plain flag below just records the wish, and ParseCommandLine picks the
    // topic afterwards.
    app->set_help_flag();
    app->add_flag("-h,--help", options->help);
    command.options(app, options);
    // Compares addresses, so callers must pass kHelp itself and not a copy. The loop comes after
    // the command's own options are added, so that it reaches those as well as --help.
    if (&command != &kHelp) {
        for (CLI::Option* option : app->get_options()) option->disable_flag_override();
    }
    // Unknown words are left in remaining() instead of raising CLI11's error, so that RefuseExtra
    // can tell a bad option from a bad command.
    app->allow_extras();
}

// CLI11's own words for a missing value or a value given to a flag, in zrkhost's.
std::string Explain(const CLI::ParseError& error) {
    std::string what = error.what();
    // Adds the dashes where CLI11 gives a name without them: "json" becomes "--json", while
    // "--json" and "-h" stay as they are.
    auto dashed = [](std::string name) { return name.rfind("-", 0) == 0 ? name : "--" + name; };
    // Here the message starts with the option's name, a colon and a space; the part before the
    // colon is kept and the rest replaced. Both conditions must hold, so another message with a
    // colon passes through.
    if (size_t at = what.find(": "); at != std::string::npos && what.ends_with(" missing"))
        return dashed(what.substr(0, at)) + " needs a value";
    constexpr std::string_view kOverride = " was given a disallowed flag override";
    // The name is whatever stands before the fixed ending: a message about "--json" becomes
    // "--json takes no value".
    if (what.ends_with(kOverride))
        return dashed(what.substr(0, what.size() - kOverride.size())) + " takes no value";
    // An error of another kind keeps CLI11's wording.
    return what;
}

// What the parse left: an option no command of that name takes, a word help does not know, or
// (`first`: the line begins with it) a command that does not exist.
Failure RefuseExtra(const Options& options, const std::string& extra, bool first) {
    // Comes before the test for dashes, so that anything left over after help is answered as a
    // wrong command name, options included.
    if (options.command == &kHelp) return Refused("takes a command name, not \"" + extra + "\"");
    // A lone "-" is not taken for an option. The part from "=" on is cut, so "--jsn=1" is reported
    // as "--jsn".
    if (extra.size() > 1 && extra[0] == '-') {
        std::string name = extra.substr(0, extra.find('='));
        return Refused("unknown option \"" + name + "\" (see zrkhost " + options.command->name + " --help)");
    }
    if (first) {
        // The word names no command, so the message must not be put down to list, the name
        // gCommand would otherwise hold.
        gCommand.clear();
        return Refused("unknown command \"" + extra + "\" (" + CommandNames(true) + ")");
    }
    return Refused("unexpected argument \"" + extra + "\"");
}

}  // namespace

// The reference follows gCommand as it changes: "list" before any parse, the command used after
// it, and empty after an unknown command.
const std::string& CommandName() {
    return gCommand;
}

// Turns a version as typed into the number the host reports, keeping the text beside it. Three
// forms are read: "none", a release name with an r, and year.release. The checks run from general
// to particular, so that a near miss gets the message that helps most.
Result<HostVersion> ParseHostVersion(const std::string& text) {
    if (text == "none") return HostVersion{std::nullopt, "none"};
    auto refuse = [&](const std::string& why) {
        return Refused("malformed host version \"" + text + "\": " + why);
    };
    // False for an empty part, which is how "2019." and "r3" are refused.
    auto digits = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    std::string_view all = text;
    // An r anywhere selects the release-name form, and its refusals then speak of that form alone.
    if (size_t r = all.find('r'); r != std::string_view::npos) {
        std::string_view year = all.substr(0, r);
        std::string_view release = all.substr(r + 1);
        // Tested before the general check, which would also refuse it but with less help: 2023r3.1
        // is answered with the advice to write 2023r3.
        if (digits(year) && year.size() == 4 && release.find('.') != std::string_view::npos &&
            digits(release.substr(0, release.find('.')))) {
            // A point release ships the plug-in API of its release; the host reports no own number.
            return refuse("a point release has no version of its own; write the release, as in " +
                          std::string(year) + "r" + std::string(release.substr(0, release.find('.'))));
        }
        // Accepts releases 1 to 99, with or without a leading zero: 2023r3 and 2023r03 both pass,
        // 2023r0 and 2023r123 do not.
        if (!digits(year) || year.size() != 4 || !digits(release) || release.size() > 2 || release == "0" ||
            release == "00") {
            return refuse("a release name is year r release, as in 2023r3");
        }
        // The zero keeps releases apart as numbers: 2023r3 becomes 2023.03 and 2023r10 becomes
        // 2023.10. Without it, release 3 would give 2023.3, the same number as release 30.
        std::string number =
            std::string(year) + "." + (release.size() == 1 ? "0" : "") + std::string(release);
        return HostVersion{std::stod(number), text};
    }
    // Without a dot, the year is the whole text and the release is empty, so "2019" passes the
    // checks below and gives 2019. A second dot stays in the release part and fails the digits
    // test.
    size_t dot = all.find('.');
    std::string_view year = all.substr(0, dot);
    std::string_view release = dot == std::string_view::npos ? std::string_view{} : all.substr(dot + 1);
    // Lets a year shorter than four digits through, so that 19.02 reaches the clearer message
    // about the year.
    if (!digits(year) || year.size() > 4 || (dot != std::string_view::npos && !digits(release))) {
        return refuse("write year.release, as in 2023.03, or none");
    }
    // 19.02 is not the year 19: hosts report the year in full.
    if (year.size() != 4) return refuse("the year takes four digits, as in 2019.02");
    // 2019.2 could mean release 2 or release 20; only 2013.0 reads one way.
    if (release.size() == 1 && release != "0") return refuse("the release takes two digits, as in 2019.02");
    if (release.size() > 3) return refuse("the release takes two or three digits, as in 2019.02");
    // The third digit is a point release (2010.029); 2019.100 is the number of 2019.10.
    if (release.size() == 3 && release.back() == '0')
        return refuse("a third digit of 0 adds nothing; write " + std::string(year) + "." +
                      std::string(release.substr(0, 2)));
    // By now the text is four digits with at most one dot and three more digits, so std::stod
    // reads all of it and cannot throw.
    return HostVersion{std::stod(text), text};
}

// A null command means the general help. The std::string around the line break is needed, since
// two C strings cannot be added.
std::string HelpText(const Command* command) {
    if (command == nullptr) return kGeneralHelp;
    if (!command->hostOptions) return command->help;
    return command->help + std::string("\n") + kHostOptionsHelp;
}

Result<int> Help(const Options& options) {
    if (options.positional.size() > 1) return Refused("takes one command name");
    // Stays null when no word was given, and HelpText then returns the general help.
    const Command* topic = nullptr;
    if (!options.positional.empty()) {
        topic = FindCommand(options.positional.front());
        if (topic == nullptr)
            return Refused("unknown command \"" + options.positional.front() + "\" (" + CommandNames(false) +
                           ")");
    }
    return PrintAndEnd(HelpText(topic), 0);
}

// Works in stages: it cuts the line at "--", builds the CLI11 apps, parses, finds the command
// used, and then checks help, misplaced options and leftover words in that order. The order
// decides which message a line with several mistakes gets. Refusals come back as a result; nothing
// is printed here.
Result<Options> ParseCommandLine(int argc, char** argv) {
    Options options;
    // Set before the parse so that the pointer is never null, and right as it stands when the line
    // names no command.
    options.command = &kCommands[0];
    // Needs argv to hold at least the program's name; the arguments start after it.
    options.self = argv[0];
    std::vector<std::string> args(argv + 1, argv + argc);
    // After "--" every argument is a statement, a version or a file, whatever it looks like; CLI11
    // would hand those after a first positional back to the outer command.
    std::vector<std::string> rest;
    if (auto dashes = std::find(args.begin(), args.end(), "--"); dashes != args.end()) {
        // Copied out before the erase, which invalidates the iterator. The first "--" itself lands
        // in neither list, while a later one stays in `rest` as an ordinary argument.
        rest.assign(dashes + 1, args.end());
        args.erase(dashes, args.end());
    }

    // No command is the first: the outer level takes its options. A command takes its own.
    CLI::App app("zrkhost");
    // zrkhost's options are all "-x" and "--name"; on Windows CLI11 would also take "/name", and so
    // take a path such as "/home/me/NSApplication.xojo_plugin" (Wine's view of a Unix file) for an
    // unknown option. Subcommands inherit the setting.
    app.allow_windows_style_options(false);
    // At most one command is taken, so in "zrkhost help list" the second word is an argument of
    // help and not another command.
    app.require_subcommand(0, 1);
    // A repeated option keeps its last value: "--color auto --color never" gives never, where
    // CLI11 would otherwise raise an error. Subcommands and options copy the defaults when they
    // are created, so this must come before them.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // The outer level gets list's options but no positional, so a word that is no command stays in
    // remaining() for RefuseExtra.
    AddOptions(&app, kCommands[0], &options);
    std::vector<std::pair<const CLI::App*, const Command*>> subcommands;
    for (const Command& command : kCommands) {
        // list is added as a subcommand too, so its options work both with and without its name.
        CLI::App* sub = app.add_subcommand(command.name);
        AddOptions(sub, command, &options);
        sub->add_option("arguments", options.positional);
        subcommands.emplace_back(sub, &command);
    }
    // kHelp is not in kCommands and so is added by itself. HelpOptions already gives it a
    // positional, so it gets no "arguments".
    CLI::App* help = app.add_subcommand(kHelp.name);
    AddOptions(help, kHelp, &options);
    subcommands.emplace_back(help, &kHelp);

    std::vector<std::string> reversed(args.rbegin(), args.rend());  // CLI11 takes them last first
    try {
        // CLI11 uses up the vector it is given; `args` keeps the words in their order for the
        // checks below.
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        // CLI11 records a subcommand before it parses that command's words, so even a parse that
        // broke off can tell which command the error belongs to.
        std::vector<CLI::App*> chosen = app.get_subcommands();
        gCommand = chosen.empty() ? NameOf(&app) : NameOf(chosen.front());
        return Refused(Explain(error));
    } catch (const OptionRefused& refused) {
        gCommand = refused.command;
        return refused.failure;
    }
    std::vector<CLI::App*> chosen = app.get_subcommands();
    CLI::App* used = chosen.empty() ? &app : chosen.front();
    // Turns the CLI11 app back into its table entry. The outer app is not in the list, so without
    // a subcommand the default set at the start remains.
    for (const auto& [sub, command] : subcommands) {
        if (sub == used) options.command = command;
    }
    gCommand = options.command->name;
    // Appended after the positionals CLI11 found, so the order typed is kept: "call a -- -b" gives
    // a, then -b.
    for (std::string& arg : rest) options.positional.push_back(std::move(arg));

    // Answered before the two checks below, so "zrkhost --help call" shows call's help and is not
    // refused for an option placed before the command.
    if (options.help) {
        // "zrkhost --help", "zrkhost help --help" and "zrkhost --help list" are the general help: the
        // first command is named only by a line that begins with it.
        bool named = !chosen.empty() && options.command != &kHelp &&
                     (options.command != &kCommands[0] || args.front() == kCommands[0].name);
        options.helpTopic = named ? options.command : nullptr;
        return options;
    }
    // An option before the command belongs to no command: "zrkhost --plugin X call ..." must not
    // run list with call's words as its arguments.
    if (!chosen.empty() && !app.parse_order().empty()) {
        std::vector<std::string> after = args;
        // The suggestion moves the command to the front and keeps the other words in order:
        // "zrkhost --json call 'new X'" gives "zrkhost call --json 'new X'". The command's word
        // was on the line, so the search finds it; where an option's value is the same word,
        // removing either one gives the same result.
        after.erase(std::find(after.begin(), after.end(), used->get_name()));
        std::string line = "zrkhost " + used->get_name();
        for (const std::string& arg : after) line += " " + ShellWord(arg);
        return Refused(app.parse_order().front()->get_name() +
                       " comes before the command; options go after it, as in: " + line);
    }
    // Just the first leftover is reported. "zrkhost foo" counts as an unknown command because the
    // line begins with it, while in "zrkhost --json foo" the same word is an unexpected argument.
    // args.front() is safe here, since a leftover word must have come from `args`.
    if (std::vector<std::string> extras = used->remaining(); !extras.empty())
        return RefuseExtra(options, extras.front(), chosen.empty() && args.front() == extras.front());
    return options;
}

}  // namespace zrkhost::cli
