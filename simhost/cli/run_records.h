// What crosses between zrkhost and the process a run apart runs in (run_apart.h): the records the
// run sends back as it goes and, on Windows, the request it is sent. Each is a kind and a
// length-prefixed block of fields, read back in the order written.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "simhost/cli/run_apart.h"
#include "simhost/text/result.h"

namespace zrkhost::cli {

// kDone closes a run that ended as it should; without it the plug-in ended the process itself.
enum class Record : char {
    kOutcome = 'O',
    kFault = 'F',
    kFailure = 'X',
    kEnded = 'E',
    kUnanswered = 'U',
    kDone = 'D',
};

// A length-prefixed block, as each record's payload and each request travels.
std::string Block(const std::string& bytes);

// The report of a run, each record handed to `write` as it comes.
RunReport ReportTo(const std::function<void(const std::string&)>& write);
// The record that closes a run: done, or the failure that stopped it.
std::string Closing(const text::Result<void>& ran);

// A run as its records tell it, as far as they were taken.
struct TakenRun {
    render::UserCodeRun run;
    bool done = false;  // closed as a run that ended as it should
    // Closed by the failure that stopped the run in the child, as it was there.
    std::optional<text::Failure> failure;

    bool Closed() const { return done || failure.has_value(); }
};

// One record into `taken`, and what it asked for unanswered into `unanswered`. The records come
// from a process that may have died halfway through writing one: a failure here is a report that
// cannot be read, cut short or holding a record of no kind.
text::Result<void> Take(Record record, const std::string& payload, TakenRun* taken,
                        std::map<std::string, int>* unanswered);
// Every record of `bytes`, written one after another, up to the child's failure.
text::Result<void> TakeAll(const std::string& bytes, TakenRun* taken, std::map<std::string, int>* unanswered);

// The request crosses to the serving process whole: each statement as parsed, each literal by its
// alternative.
std::string RequestBytes(const RunRequest& request);
// Fails as a report does when cut short, and on a literal of no alternative it knows.
text::Result<RunRequest> RequestOf(const std::string& bytes);

}  // namespace zrkhost::cli
