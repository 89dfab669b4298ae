// What crosses between zrkhost and the process a run apart runs in (run_apart.h): the records the
// run sends back as it goes and, on Windows, the request it is sent. Each is a kind and a
// length-prefixed block of fields, read back in the order written.
#pragma once

#include <functional>
#include <map>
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

// One record into the run; a failure the child reported comes back as it was there.
text::Result<void> Take(Record record, const std::string& payload, render::UserCodeRun* run, bool* done,
                        std::map<std::string, int>* unanswered);
// Every record of `bytes`, written one after another, taken in turn up to the first failure.
text::Result<void> TakeAll(const std::string& bytes, render::UserCodeRun* run, bool* done,
                           std::map<std::string, int>* unanswered);

// The request crosses to the serving process whole: each statement as parsed, each literal by its
// alternative.
std::string RequestBytes(const RunRequest& request);
RunRequest RequestOf(const std::string& bytes);

}  // namespace zrkhost::cli
