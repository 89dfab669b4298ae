// The zrkhost program: what its commands share. The command line is parsed into Options once; each
// command is a function of them and returns the exit code, or throws BadInput or Failure with the
// one line standard error shows.
//
// Exit codes: 0 done; 1 the host found faults (list, call) or the hosts differ (diff), or the run
// itself failed (the plug-in crashed or let an exception escape, the output could not be written);
// 2 bad input: an unknown subcommand, option, class or member, a malformed version, a file that is
// not a plug-in or a damaged image. Bad input and failures are always one line on standard error.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/listing.h"
#include "simhost/host.h"

namespace zrkhost {

inline constexpr int kExitFound = 1;
inline constexpr int kExitFailed = 1;  // the run could not be completed
inline constexpr int kExitBadInput = 2;

// Bad input: one line on standard error, exit code 2.
struct BadInput {
    std::string message;
};

// The run failed although the input was good: one line on standard error, exit code 1.
struct Failure {
    std::string message;
};

struct Options {
    std::string command = "list";
    std::string hostVersionText;  // as given, for the listing's header
    std::optional<std::string> plugin;
    simhost::Settings settings;
    std::vector<std::string> positional;  // statements, versions, files, a help topic
    bool json = false;
    bool showCalls = false;
    bool ignoreScope = false;  // call: `new` whatever the constructor's scope
    bool help = false;
    bool version = false;
    std::string colour = "auto";
    std::string format = "markdown";
    std::optional<std::string> output;
    std::optional<std::string> helpPage;
    std::string into;                    // package --into: the package to add to; empty when not given
    std::string part = "NSApplication";  // package --part: the part's folder
};

// The command being run, for lines written where the options are out of reach ("list").
const std::string& CommandName();

// Parses argv; throws BadInput for anything it does not take.
Options ParseCommandLine(int argc, char** argv);

// The help of a command ("" for the general help), as --help prints it.
std::string HelpText(const std::string& command);

// year.release ("2019.02", "2010.029", "2013.0") or a release name ("2023r3"); nullopt value for
// "none". The text stays as given: "2019.10" must not come back as 2019.1.
struct HostVersion {
    std::optional<double> value;
    std::string text;
};
HostVersion ParseHostVersion(const std::string& command, const std::string& text);

[[noreturn]] void Refuse(const Options& options, const std::string& message);

// Writes to standard output; a failed write is a failure of the run, never a success with nothing
// shown.
void Print(const std::string& text);

std::string FileName(const std::string& path);
std::optional<std::string> ReadFile(const std::string& path);
// The whole of `bytes` into `path`; the system's reason ("Permission denied") when it cannot.
std::optional<std::string> WriteFile(const std::string& path, const std::string& bytes);

// The image of this host's platform taken out of a package into a folder of its own, which goes
// with this object (the image is unloaded by then).
class UnpackedImage {
  public:
    UnpackedImage() = default;
    UnpackedImage(const UnpackedImage&) = delete;
    UnpackedImage& operator=(const UnpackedImage&) = delete;
    ~UnpackedImage();
    std::string Unpack(const Options& options, const std::string& package);

  private:
    std::string folder_;
};

// The plug-in to load: --plugin (a package's image for this platform), or NSApplication beside
// zrkhost or in the folder above it.
std::string FindPlugin(const Options& options, const char* argv0, UnpackedImage* unpacked);
// "23.5 (2023)" from the image's "$$ Plugin version: 23.5 (2023) $$"; empty when it has none.
std::string FindMarker(const std::string& path);

// Runs a scenario; bad plug-in files are bad input, a crash or escaping exception a failure.
simhost::Scenario Load(const Options& options, const std::string& plugin, const simhost::Settings& settings);
// Names what the run is doing inside the plug-in, for the line that reports a crash.
void SetPhase(const std::string& phase);
// Notes each name the resolver was asked for: the last one answered null names the entry point
// a crash through a null pointer was calling.
void NoteAsk(const char* name, bool answered);
std::string Phase();
// Runs `inside` under SetPhase(phase); an exception that escapes the plug-in is a failure.
void InPlugin(const std::string& plugin, const std::string& phase, const std::function<void()>& inside);
// The end of a scenario runs the plug-in's destructors and unloads the image; its faults.
std::vector<std::string> Finish(const std::string& plugin, simhost::Host& host);

// Runs `body` (which loads the plug-in) in a child process, so that a crash in the plug-in is
// reported as one line instead of taking zrkhost down; returns the child's exit code.
int Isolated(const std::string& plugin, const std::function<int()>& body);

bool UseColour(const Options& options);

int List(const Options& options, const std::string& plugin);
int Diff(const Options& options, const std::string& plugin);
int Call(const Options& options, const std::string& plugin);
int Doc(const Options& options, const std::string& plugin);
int Version(const Options& options, const char* argv0);  // zrkhost --version
int CheckPackage(const Options& options);
int Package(const Options& options);

// The part's own checks, for an image that is this part; the records must still be resident.
std::optional<std::vector<std::string>> PartChecks(const std::string& plugin, const simhost::Host& host);
bool Passed(const std::vector<std::string>& faults, const std::optional<std::vector<std::string>>& part);

// A listing of one host, the scenario ended (its faults in) and its image unloaded.
simhost::Listing ListingOf(const Options& options, const std::string& plugin,
                           const simhost::Settings& settings, const std::string& versionText);
simhost::Listing Capture(const simhost::Host& host, const std::string& plugin,
                         const std::string& versionText);

}  // namespace zrkhost
