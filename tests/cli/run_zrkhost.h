// Runs the built zrkhost as a child process, its outputs in files.
#pragma once

#include <string>
#include <vector>

namespace zrk::testing {

struct Outcome {
    std::string out;
    std::string err;
    int exitCode = -1;  // -1: the process did not exit normally (a crash)
    int signal = 0;
};

struct RunOptions {
    std::string folder;               // the working folder, when not empty
    bool terminal = false;            // standard output is a pseudo-terminal, not a file
    std::vector<std::string> setEnv;  // "NAME=value" added to the environment
    std::string outputPath;           // standard output goes to this file ("/dev/full"), when not empty
    bool closedPipe = false;          // standard output is a pipe whose reader has gone
    bool ignoreSigpipe = false;       // zrkhost starts with SIGPIPE ignored, as under some shells
};

// zrkhost with `args`; standard output and standard error are files (or a terminal and a file),
// so neither can fill up while the other is read.
Outcome RunZrkhost(const std::vector<std::string>& args, const RunOptions& options = {});

// `args` followed by --plugin and the plug-in this build made.
std::vector<std::string> WithPlugin(std::vector<std::string> args);

// Any program so, `argv[0]` its path.
Outcome RunProgram(std::vector<std::string> argv, const RunOptions& options = {});

// The arguments as a shell would need them typed: 'new NSDockTileZRK'.
std::string ShellLine(const std::vector<std::string>& args);

// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

}  // namespace zrk::testing
