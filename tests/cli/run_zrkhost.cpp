// The child-process runner of the zrkhost tests.
#include "tests/cli/run_zrkhost.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace zrk::testing {
namespace {

// Starts a program as a forked child with redirected standard output and error, waits for it, and
// returns its text and the way it ended as an Outcome. RunZrkhost only puts the built program's
// path before the arguments and hands over to RunProgram. That keeps its capture files in a
// TempFolder of its own, so ReadFile has to copy them into strings before the function returns and
// the folder goes. Trouble on the parent's side becomes a non-fatal test failure, while trouble in
// the child before exec shows as exit code 127.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TempFolder::TempFolder() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string that
    // ends with them.
    std::string pattern = (std::filesystem::temp_directory_path() / "zrkhost-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // With an error_code, remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

Outcome RunZrkhost(const std::vector<std::string>& args, const RunOptions& options) {
    std::vector<std::string> argv{ZRKHOST_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, options);
}

Outcome RunProgram(std::vector<std::string> argv, const RunOptions& options) {
    TempFolder files;
    std::string outPath = files.path() + "/out";
    std::string errPath = files.path() + "/err";
    std::vector<char*> raw;
    // The pointers lead into argv's own strings, so argv must not change before execv, which also
    // needs the closing null.
    for (std::string& arg : argv) raw.push_back(arg.data());
    raw.push_back(nullptr);

    int master = -1;
    std::string terminalName;
    if (options.terminal) {
        // O_NOCTTY keeps the terminal from becoming the test process's controlling one. grantpt
        // and unlockpt must come before the child opens the other end by name.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname(master) == nullptr) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        terminalName = ptsname(master);
    }

    // The reader of a closed pipe is gone before zrkhost starts, so its first write fails.
    int pipeEnds[2] = {-1, -1};
    if (options.closedPipe) {
        if (pipe(pipeEnds) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        close(pipeEnds[0]);
    }

    pid_t child = fork();
    if (child == 0) {
        // When several options are set, terminal wins over closedPipe, and closedPipe over
        // outputPath. The outputPath file is opened without O_CREAT, so it must exist already.
        int out = options.terminal              ? open(terminalName.c_str(), O_WRONLY)
                  : options.closedPipe          ? pipeEnds[1]
                  : !options.outputPath.empty() ? open(options.outputPath.c_str(), O_WRONLY)
                                                : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // _exit skips the exit handlers and stream buffers copied from the parent by fork, which
        // exit would run and flush a second time.
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(127);
        // The outputs are open by now, so a relative outputPath counts from the caller's folder,
        // but a relative argv[0] counts from the new one.
        if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(127);
        // The caller's colour settings would decide the colour tests; only setEnv does.
        unsetenv("NO_COLOR");
        unsetenv("TERM");
        // putenv keeps the pointer itself; the strings in options last until exec. Coming after
        // the unsetenv calls, a TERM given in setEnv survives.
        for (const std::string& variable : options.setEnv) putenv(const_cast<char*>(variable.c_str()));
        // An ignored signal stays ignored across exec.
        if (options.ignoreSigpipe) signal(SIGPIPE, SIG_IGN);
        execv(raw[0], raw.data());
        _exit(127);
    }
    if (options.closedPipe) close(pipeEnds[1]);
    Outcome outcome;
    if (options.terminal) {
        // Read until the child's end of the terminal closes (EIO on Linux).
        char buffer[4096];
        // Reading comes before waitpid: a child that fills the terminal's buffer would block, and
        // a parent already waiting would never empty it.
        for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;)
            outcome.out.append(buffer, static_cast<size_t>(n));
        close(master);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        ADD_FAILURE() << "could not run " << argv[0];
        return outcome;
    }
    // Just one of the two applies: a child killed by SIGPIPE gets that signal's number and keeps
    // exitCode at -1.
    if (WIFEXITED(status)) outcome.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    // Only in this case did the child write to outPath; reading it after a terminal run would
    // replace the collected text with nothing.
    if (!options.terminal && !options.closedPipe && options.outputPath.empty())
        outcome.out = ReadFile(outPath);
    outcome.err = ReadFile(errPath);
    return outcome;
}

std::vector<std::string> WithPlugin(std::vector<std::string> args) {
    args.push_back("--plugin");
    args.push_back(ZRK_PLUGIN_PATH);
    return args;
}

std::string ShellLine(const std::vector<std::string>& args) {
    std::string line = "zrkhost";
    for (const std::string& arg : args) {
        // An empty argument counts as not plain, so it appears as '' instead of vanishing from the
        // line.
        bool plain = !arg.empty() && arg.find_first_not_of(
                                         "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                         "0123456789-_.=/") == std::string::npos;
        if (plain) {
            line += " " + arg;
            continue;
        }
        std::string quoted = "'";
        // A single quote can't stand inside single quotes, so it closes them, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += " " + quoted + "'";
    }
    return line;
}

}  // namespace zrk::testing
