// The plug-in's reference for a Xojo developer, generated from what the reference host observes:
// the registrations of every host version where a rule changes, and every member called as user
// code would call it, each on a freshly loaded plug-in. Nothing is written by hand, so the page
// cannot drift from the code.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "simhost/render/listing.h"
#include "simhost/render/listing_call.h"
#include "simhost/text/result.h"

namespace zrkhost::render {

// The host versions a reference loads the plug-in on: one below every rule, then each version
// where a rule changes, ascending. Every host version between two of them registers as the lower.
std::vector<double> ReferenceHostVersions();

// The release a host version names as Xojo developers know it: 2019.02 is "2019r2", 2023.03
// "2023r3"; a rule at a year's start (2013.0) takes effect with the year's first release, "2013r1".
// Empty for the rules' placeholder versions from the year 3000 on, which no release reaches.
std::string ReleaseName(double version);

// What one run of user code did: its outcomes as RunUserCode appends them, up to where it ended.
struct UserCodeRun {
    std::vector<Outcome> outcomes;
    // How the plug-in ended the run before it was done ("crashed with SIGSEGV"), in the statement
    // after the last outcome (or at the end when every statement has one); empty when it did not.
    std::string ended;
    // What the host found wrong in the run (a reference leaked, a record changed), in its words.
    std::vector<std::string> faults;
};

struct ReferenceInput {
    Listing chosen;              // the host the behaviour is observed on
    std::vector<Listing> hosts;  // one per ReferenceHostVersions(), the chosen one included
    std::string target;          // "Windows", the target the observed behaviour belongs to
    // Runs user code on a freshly loaded plug-in on the chosen host, as `zrkhost call` would,
    // with the debug log switched on at start-up or not. It fails when the run could not be made
    // (the plug-in did not load, the run's report could not be read); what the plug-in did in it, a
    // crash included, is the run's.
    std::function<text::Result<UserCodeRun>(const std::vector<Statement>&, bool debug)> run;
    // The lines the plug-in wrote while it loaded on the chosen host with the debug log on.
    std::vector<std::string> loadLines;
    // The version history (CHANGELOG.md); the page shows its newest entry.
    std::string changelog;
};

enum class ReferenceFormat { kMarkdown, kHtml };

// Markdown for the repository, or one self-contained HTML page (no script, no external resource)
// for the IDE's help viewer. This part's page where the image is this part (the chosen listing has
// part checks); for any other plug-in a page about that plug-in alone. The first run that fails
// fails the page: no run is started after it.
text::Result<std::string> RenderReference(const ReferenceInput& input, ReferenceFormat format);

// The newest entry of a version history in Markdown: its "## " heading without the marks, and the
// lines up to the next such heading. Empty when there is none.
struct HistoryEntry {
    std::string heading;
    std::vector<std::string> lines;
};
HistoryEntry NewestHistoryEntry(const std::string& changelog);

}  // namespace zrkhost::render
