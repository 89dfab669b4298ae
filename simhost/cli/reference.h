// The plug-in's reference for a Xojo developer, generated from what the reference host observes:
// the registrations of every host version where a rule changes, and every member called once as
// user code would call it. Nothing is written by hand, so the page cannot drift from the code.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "simhost/cli/listing.h"
#include "simhost/cli/listing_call.h"

namespace simhost {

// The host versions a reference loads the plug-in on: one below every rule, then each version
// where a rule changes, ascending. Every host version between two of them registers as the lower.
std::vector<double> ReferenceHostVersions();

struct ReferenceInput {
    Listing chosen;              // the host the behaviour is observed on
    std::vector<Listing> hosts;  // one per ReferenceHostVersions(), the chosen one included
    std::string target;          // "Windows", the target the observed behaviour belongs to
    // Runs user code on a freshly loaded plug-in on the chosen host, as `zrkhost call` would.
    std::function<std::vector<Outcome>(const std::vector<Statement>&)> run;
};

enum class ReferenceFormat { kMarkdown, kHtml };

// Markdown for the repository, or one self-contained HTML page (no script, no external resource)
// for the IDE's help viewer.
std::string RenderReference(const ReferenceInput& input, ReferenceFormat format);

}  // namespace simhost
