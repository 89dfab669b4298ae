// doc: the plug-in's reference, observed by loading it on every host version where a rule changes
// and calling each member once.
#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/changelog.h"
#include "simhost/cli/command.h"
#include "simhost/cli/run_apart.h"
#include "simhost/render/listing_call.h"
#include "simhost/render/reference.h"

namespace zrkhost::cli {
namespace {

// Runs statements as user code on a freshly loaded plug-in; RunApart gives it a process of its own
// so that a crash costs only this run. A refused statement ends the run, its outcome says why.
RunBody FreshRun(const Options& options, const PluginFile& plugin) {
    return [&options, &plugin](const RunRequest& request, const RunReport& report) -> Result<void> {
        const std::vector<render::Statement>& statements = request.statements;
        model::Settings settings = options.settings;
        settings.debug = request.debug;
        Result<load::Scenario> scenario = RunScenario(options, plugin, settings);
        if (!scenario) return scenario.error();
        model::Host& host = scenario->host();
        render::Listing listing = render::CaptureListing(host, FileName(plugin.path));
        std::vector<render::Outcome> outcomes;
        size_t sent = 0;
        auto send = [&] {
            for (; sent < outcomes.size(); ++sent) report.outcome(outcomes[sent]);
        };
        // Before each statement: the parent then knows how far the run came if it crashes.
        auto next = [&](const render::Statement&) -> Result<void> {
            send();
            return {};
        };
        try {
            Result<void> ran =
                render::RunUserCode(host, listing, statements, &outcomes, next, /*ignoreScope=*/true);
            // A refused statement is no failure: the kRefused outcome carries the reason.
            if (!ran && ran.error().exitCode != kExitBadInput) return ran.error();
        } catch (const std::exception& error) {
            report.ended("let a C++ exception escape (" + std::string(error.what()) + ")");
        } catch (...) {
            report.ended("let a C++ exception escape");
        }
        send();
        Result<std::vector<std::string>> ended = FaultsAtEnd(plugin.path, host);
        if (!ended) return ended.error();
        for (const std::string& fault : *ended) report.fault(fault);
        for (const render::UnansweredAsk& ask : render::UnansweredAsks(host))
            report.unanswered(ask.name, ask.asks);
        return {};
    };
}

}  // namespace

Result<int> Doc(const Options& options, const PluginFile& plugin) {
    RunBody fresh = FreshRun(options, plugin);
    if (ServingRuns()) return ServeRuns(fresh);
    if (!options.positional.empty())
        return Refused("unexpected argument \"" + options.positional.front() + "\"");
    if (!options.settings.hostVersion)
        return Refused("needs a host version; \"none\" registers nothing to show");
    render::ReferenceInput input;
    input.target = "Windows";
    std::vector<std::string> faults;
    std::map<std::string, int> unanswered;  // over every run the page observed
    std::vector<double> versions = render::ReferenceHostVersions();
    if (std::find(versions.begin(), versions.end(), *options.settings.hostVersion) == versions.end()) {
        versions.insert(std::upper_bound(versions.begin(), versions.end(), *options.settings.hostVersion),
                        *options.settings.hostVersion);
    }
    for (double version : versions) {
        model::Settings settings = options.settings;
        settings.hostVersion = version;
        bool chosen = version == *options.settings.hostVersion;
        std::string text = chosen && !options.hostVersionText.empty() ? options.hostVersionText : "";
        Result<render::Listing> listing = ListingOf(options, plugin, settings, text);
        if (!listing) return listing.error();
        input.hosts.push_back(std::move(*listing));
        for (const std::string& fault : input.hosts.back().faults) faults.push_back(fault);
        for (const render::AskedEntry& asked : input.hosts.back().asked) {
            if (!asked.Answered()) unanswered[asked.name] += asked.asks;
        }
        if (chosen) input.chosen = input.hosts.back();
    }
    model::Settings logged = options.settings;
    logged.debug = true;
    Result<render::Listing> loggedListing = ListingOf(options, plugin, logged, options.hostVersionText);
    if (!loggedListing) return loggedListing.error();
    input.loadLines = loggedListing->debugLines;
    input.changelog = kChangelog;
    input.run = [&](const std::vector<render::Statement>& statements, bool debug) {
        Result<render::UserCodeRun> run = RunApart(fresh, RunRequest{statements, debug}, &unanswered);
        if (run) {
            for (const std::string& fault : run->faults)
                faults.push_back(statements.back().text + ": " + fault);
        }
        return run;
    };
    Result<std::string> page =
        render::RenderReference(input, options.format == "html" ? render::ReferenceFormat::kHtml
                                                                : render::ReferenceFormat::kMarkdown);
    if (!page) return page.error();
    // Not part of the page: a line on standard error, so that the reader of the run sees it.
    if (!unanswered.empty()) {
        std::string line = "zrkhost doc: entry points asked for and not offered:";
        for (const auto& [name, asks] : unanswered)
            line += " " + name + " (asked " + std::to_string(asks) + (asks == 1 ? " time)" : " times)");
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    Failure found = Failed("the host found faults (" + std::to_string(faults.size()) +
                           "), the first: " + (faults.empty() ? "" : faults.front()));
    // This part's page must hold no fault at all; another plug-in's says each in its member's row,
    // and the run still fails once the page is written, so that CI notices.
    bool thisPart = input.chosen.partChecks.has_value();
    if (!faults.empty() && thisPart) return found;
    if (!options.output) {
        if (Result<void> printed = Print(*page); !printed) return printed.error();
    } else if (Result<void> written = WriteFile(*options.output, *page); !written) {
        return Failed("cannot write " + *options.output + ": " + written.error().sentence);
    }
    if (!faults.empty()) return found;
    return 0;
}

}  // namespace zrkhost::cli
