// A run of user code in a process of its own, so that a plug-in that crashes in one member costs
// the reference only that member's row.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "simhost/render/reference.h"

namespace zrkhost {

// What the run tells the process that waits for it, as it goes.
struct RunReport {
    std::function<void(const simhost::Outcome&)> outcome;
    std::function<void(const std::string&)> fault;
    // The plug-in ended the run early, in words: "let a C++ exception escape (...)".
    std::function<void(const std::string&)> ended;
    // An entry point the plug-in asked for and got null for, and how often.
    std::function<void(const std::string&, int)> unanswered;
};

// Runs `body` in a child process (POSIX: a fork) and gathers what it reported. A crash ends the
// run with `ended` naming the signal; a failure in the child is returned here as it was there.
// Where there is no fork (Windows), `body` runs in this process.
simhost::Result<simhost::UserCodeRun> RunApart(
    const std::function<simhost::Result<void>(const RunReport&)>& body, std::vector<std::string>* faults,
    std::map<std::string, int>* unanswered);

}  // namespace zrkhost
