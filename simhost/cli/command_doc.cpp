// doc: the plug-in's reference, observed by loading it on every host version where a rule changes
// and calling each member once.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/changelog.h"
#include "simhost/cli/command.h"
#include "simhost/render/listing_call.h"
#include "simhost/render/reference.h"

namespace zrkhost {
namespace {

// Runs statements as user code on a freshly loaded plug-in; a refused statement ends the run, its
// outcome says why.
Result<std::vector<simhost::Outcome>> RunFresh(const Options& options, const PluginFile& plugin,
                                               const simhost::Settings& settings,
                                               const std::vector<simhost::Statement>& statements,
                                               std::vector<std::string>* faults) {
    Result<simhost::Scenario> scenario = Load(options, plugin, settings);
    if (!scenario) return scenario.error();
    simhost::Host& host = scenario->host();
    simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin.path));
    std::vector<simhost::Outcome> outcomes;
    Result<void> ran = InPlugin(plugin.path, "statement " + statements.back().text, [&] {
        return simhost::RunUserCode(host, listing, statements, &outcomes, {}, /*ignoreScope=*/true);
    });
    // A refused statement is no failure: the kRefused outcome carries the reason.
    if (!ran && ran.error().exitCode != kExitBadInput) return ran.error();
    Result<std::vector<std::string>> ended = Finish(plugin.path, host);
    if (!ended) return ended.error();
    for (const std::string& fault : *ended) faults->push_back(statements.back().text + ": " + fault);
    return outcomes;
}

}  // namespace

Result<int> Doc(const Options& options, const PluginFile& plugin) {
    if (!options.positional.empty())
        return Refused("unexpected argument \"" + options.positional.front() + "\"");
    if (!options.settings.hostVersion)
        return Refused("needs a host version; \"none\" registers nothing to show");
    simhost::ReferenceInput input;
    input.target = "Windows";
    std::vector<std::string> faults;
    std::vector<double> versions = simhost::ReferenceHostVersions();
    if (std::find(versions.begin(), versions.end(), *options.settings.hostVersion) == versions.end()) {
        versions.insert(std::upper_bound(versions.begin(), versions.end(), *options.settings.hostVersion),
                        *options.settings.hostVersion);
    }
    for (double version : versions) {
        simhost::Settings settings = options.settings;
        settings.hostVersion = version;
        bool chosen = version == *options.settings.hostVersion;
        std::string text = chosen && !options.hostVersionText.empty() ? options.hostVersionText : "";
        Result<simhost::Listing> listing = ListingOf(options, plugin, settings, text);
        if (!listing) return listing.error();
        input.hosts.push_back(std::move(*listing));
        for (const std::string& fault : input.hosts.back().faults) faults.push_back(fault);
        if (chosen) input.chosen = input.hosts.back();
    }
    simhost::Settings logged = options.settings;
    logged.debug = true;
    Result<simhost::Listing> loggedListing = ListingOf(options, plugin, logged, options.hostVersionText);
    if (!loggedListing) return loggedListing.error();
    input.loadLines = loggedListing->debugLines;
    input.changelog = kChangelog;
    // The page asks for each run as it goes and cannot be told that one failed: the failure comes
    // back to here as a throw.
    input.run = [&](const std::vector<simhost::Statement>& statements, bool debug) {
        simhost::Settings observed = options.settings;
        observed.debug = debug;
        Result<std::vector<simhost::Outcome>> outcomes =
            RunFresh(options, plugin, observed, statements, &faults);
        if (!outcomes) throw outcomes.error();
        return std::move(*outcomes);
    };
    std::string page;
    try {
        page =
            simhost::RenderReference(input, options.format == "html" ? simhost::ReferenceFormat::kHtml
                                                                     : simhost::ReferenceFormat::kMarkdown);
    } catch (const Failure& failure) {
        return failure;
    }
    if (!faults.empty()) {
        return Failed("the host found faults (" + std::to_string(faults.size()) +
                      "), the first: " + faults.front());
    }
    if (!options.output) return PrintAndEnd(page, 0);
    if (Result<void> written = WriteFile(*options.output, page); !written)
        return Failed("cannot write " + *options.output + ": " + written.error().sentence);
    return 0;
}

}  // namespace zrkhost
