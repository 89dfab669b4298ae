// A run of user code in a process of its own, so that a plug-in that crashes in one member costs
// the reference only that member's row.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "simhost/render/reference.h"

namespace zrkhost::cli {

// What the run tells the process that waits for it, as it goes.
struct RunReport {
    std::function<void(const render::Outcome&)> outcome;
    std::function<void(const std::string&)> fault;
    // The plug-in ended the run early, in words: "let a C++ exception escape (...)".
    std::function<void(const std::string&)> ended;
    // An entry point the plug-in asked for and got null for, and how often.
    std::function<void(const std::string&, int)> unanswered;
};

// One run as the process that runs it is told it: on Windows it crosses to another process.
struct RunRequest {
    std::vector<render::Statement> statements;
    bool debug = false;
};

using RunBody = std::function<text::Result<void>(const RunRequest&, const RunReport&)>;

// Runs `body` on `request` in a child process and gathers what it reported, the host's faults in
// the run's own. A crash ends the run
// with `ended` naming the signal or the exception; a failure in the child is returned here as it
// was there. POSIX: a fork per run. Windows: zrkhost.exe started again with the same command line
// serves runs until one crashes or ends its process; the next run starts another.
text::Result<render::UserCodeRun> RunApart(const RunBody& body, const RunRequest& request,
                                           std::map<std::string, int>* unanswered);

// True in the process zrkhost.exe started to serve runs (never on POSIX): the command then calls
// ServeRuns with the body RunApart was given, instead of doing its own work.
bool ServingRuns();
// Answers the requests with `body` until the process that started this one closes them; the exit
// code.
text::Result<int> ServeRuns(const RunBody& body);

}  // namespace zrkhost::cli
