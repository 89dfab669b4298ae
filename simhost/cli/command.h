// The zrkhost program: what its commands share. The command line is parsed into Options once; each
// command is a function of them and returns its exit code, or the Failure (simhost/text/result.h)
// that Report writes as the one line standard error shows: "zrkhost COMMAND: " and its sentence.
//
// Exit codes: 0 done; 1 the host found faults (list, call) or the hosts differ (diff), or the run
// itself failed (the plug-in crashed or let an exception escape, the output could not be written);
// 2 bad input: an unknown subcommand, option, class or member, a malformed version, a file that is
// not a plug-in or a damaged image. Bad input and failures are always one line on standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/load/plugin.h"
#include "simhost/model/host.h"
#include "simhost/render/listing.h"
#include "simhost/text/result.h"

namespace CLI {
class App;
}

namespace zrkhost::cli {

using text::Failed;
using text::Failure;
using text::kExitBadInput;
using text::kExitFailed;
using text::Refused;
using text::Result;

inline constexpr int kExitFound = 1;

struct Options;

// One row per command: its name, its help, the options it takes and what runs it. The command line
// is parsed into Options by the row of the command named (or the first row, list, when none is);
// main runs the row's `run`.
struct Command {
    const char* name;
    const char* help;  // what "zrkhost help NAME" and "zrkhost NAME --help" print
    bool hostOptions;  // its help goes on with the options of every command that loads the plug-in
    void (*options)(CLI::App* app, Options* options);  // its own options, each checked as taken
    Result<int> (*run)(const Options& options);
};

struct Options {
    const Command* command = nullptr;  // never null once parsed
    const char* self = "";             // argv[0], to find the plug-in beside zrkhost
    std::string hostVersionText;       // as given, for the listing's header
    std::optional<std::string> plugin;
    model::Settings settings;
    std::vector<std::string> positional;  // statements, versions, files, a help topic
    bool json = false;
    bool showCalls = false;
    bool ignoreScope = false;         // call: `new` whatever the constructor's scope
    std::string project = "desktop";  // call: the project type whose application object App is
    bool help = false;
    const Command* helpTopic = nullptr;  // with --help: the command whose help to show; null: all
    bool version = false;
    std::string colour = "auto";
    std::string format = "markdown";
    std::optional<std::string> output;
    std::optional<std::string> helpPage;
    std::string into;                    // package --into: the package to add to; empty when not given
    std::string part = "NSApplication";  // package --part: the part's folder
};

// The command being run, which Report names in front of a failure's sentence ("list"); empty
// when the command line names none that exists.
const std::string& CommandName();

// Runs `run` and ends with its exit code; the one place a Failure is written, and an exception
// that escaped zrkhost's own code is one too.
int Report(const std::function<Result<int>()>& run);

// Parses argv; refuses anything it does not take.
Result<Options> ParseCommandLine(int argc, char** argv);

// The help of a command (null for the general help), as --help prints it.
std::string HelpText(const Command* command);

// year.release ("2019.02", "2010.029", "2013.0") or a release name ("2023r3"); nullopt value for
// "none". The text stays as given: "2019.10" must not come back as 2019.1.
struct HostVersion {
    std::optional<double> value;
    std::string text;
};
Result<HostVersion> ParseHostVersion(const std::string& text);

// Writes to standard output; a failed write is a failure of the run, never a success with nothing
// shown.
Result<void> Print(const std::string& text);
// Print, then end with `exitCode`.
Result<int> PrintAndEnd(const std::string& text, int exitCode);

// A plug-in file's name without its folders, as a line about it names it.
std::string FileName(const std::string& path);
// An argument as a shell needs it typed in a command a message suggests: quoted when it must be.
std::string ShellWord(const std::string& arg);
// The whole of `bytes` into `path`; failed with the system's reason ("Permission denied").
Result<void> WriteFile(const std::string& path, const std::string& bytes);

// The plug-in a command loads: the file the loader maps, and its bytes, read once (from the file, or
// from the package it came out of) for every check: the refusal of a Windows image, the damage
// check of each load, the marker and the part's checks. The bytes are empty for what is not a
// regular file.
struct PluginFile {
    std::string path;
    std::string image;
};

// The image of this host's platform taken out of a package into a folder of its own, which goes
// with this object (the image is unloaded by then).
class UnpackedImage {
  public:
    UnpackedImage() = default;
    UnpackedImage(const UnpackedImage&) = delete;
    UnpackedImage& operator=(const UnpackedImage&) = delete;
    ~UnpackedImage();
    Result<PluginFile> Unpack(const std::string& package);

  private:
    std::string folder_;
};

// The plug-in to load: --plugin (a package's image for this platform), or NSApplication beside
// zrkhost or in the folder above it.
Result<PluginFile> FindPlugin(const Options& options, UnpackedImage* unpacked);
// "23.5 (2023)" from the image's "$$ Plugin version: 23.5 (2023) $$"; empty when it has none.
std::string FindMarker(std::string_view image);

// Runs a scenario; bad plug-in files are bad input, a crash or escaping exception a failure.
Result<load::Scenario> RunScenario(const Options& options, const PluginFile& plugin,
                                   const model::Settings& settings);
// Names what the run is doing inside the plug-in, for the line that reports a crash.
void SetPhase(const std::string& phase);
// Notes each name the resolver was asked for: the last one answered null names the entry point
// a crash through a null pointer was calling.
void NoteAsk(const char* name, bool answered);
std::string Phase();
// Runs `inside` under SetPhase(phase). An exception that escapes the plug-in is a failure.
Result<void> InPlugin(const std::string& plugin, const std::string& phase,
                      const std::function<Result<void>()>& inside);
// The scenario's faults once its host has ended it (Host::EndScenario), which reads the plug-in's
// records again: inside the phase of the end of the run, so that a crash there is named so.
Result<std::vector<std::string>> FaultsAtEnd(const std::string& plugin, model::Host& host);

// Finds the plug-in and runs `command` on it in the child process (Isolated).
Result<int> OnPlugin(const Options& options,
                     Result<int> (*command)(const Options&, const PluginFile& plugin));

// Runs `body` (which loads the plug-in) in a child process, so that a crash in the plug-in is
// reported as one line instead of taking zrkhost down. The child reports its own failures; this
// gives its exit code, or the crash.
Result<int> Isolated(const std::string& plugin, const std::function<Result<int>()>& body);
#if defined(_WIN32)
// "EXCEPTION_ACCESS_VIOLATION (0xC0000005)", as a crash line names the exception that ended a run.
std::string NameOfException(unsigned long code);
#endif

bool UseColour(const Options& options);

// The commands, each a function of its options; those that load the plug-in run in the child
// process on the file FindPlugin chose.
Result<int> ListCommand(const Options& options);  // list, or --version
Result<int> List(const Options& options, const PluginFile& plugin);
Result<int> Diff(const Options& options, const PluginFile& plugin);
Result<int> CallMembers(const Options& options, const PluginFile& plugin);  // call
Result<int> Doc(const Options& options, const PluginFile& plugin);
Result<int> Version(const Options& options);  // zrkhost --version
Result<int> CheckPackage(const Options& options);
Result<int> Package(const Options& options);
Result<int> Help(const Options& options);

// The part's own checks, for an image that is this part; the records must still be resident.
std::optional<std::vector<std::string>> PartChecks(std::string_view image, const model::Host& host);
bool Passed(const std::vector<std::string>& faults, const std::optional<std::vector<std::string>>& part);

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
Result<render::Listing> ListingOf(const Options& options, const PluginFile& plugin,
                                  const model::Settings& settings, const std::string& versionText);
render::Listing Capture(const model::Host& host, const PluginFile& plugin, const std::string& versionText);

}  // namespace zrkhost::cli
