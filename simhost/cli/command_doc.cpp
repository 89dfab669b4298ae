// doc: the plug-in's reference, observed by loading it on every host version where a rule changes
// and calling each member once.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/changelog.h"
#include "simhost/cli/command.h"
#include "simhost/cli/run_apart.h"
#include "simhost/render/listing_call.h"
#include "simhost/render/reference.h"

namespace zrkhost {
namespace {

// Runs statements as user code on a freshly loaded plug-in, in a process of its own so that a crash
// costs only this run; a refused statement ends the run, its outcome says why.
simhost::UserCodeRun RunFresh(const Options& options, const std::string& plugin,
                              const simhost::Settings& settings,
                              const std::vector<simhost::Statement>& statements,
                              std::vector<std::string>* faults) {
    return RunApart(
        [&](const RunReport& report) {
            simhost::Scenario scenario = Load(options, plugin, settings);
            simhost::Host& host = scenario.host();
            simhost::Listing listing = simhost::CaptureListing(host, FileName(plugin));
            std::vector<simhost::Outcome> outcomes;
            size_t sent = 0;
            auto send = [&] {
                for (; sent < outcomes.size(); ++sent) report.outcome(outcomes[sent]);
            };
            // Before each statement: the parent then knows how far the run came if it crashes.
            auto next = [&](const simhost::Statement&) { send(); };
            try {
                simhost::RunUserCode(host, listing, statements, &outcomes, next, /*ignoreScope=*/true);
            } catch (const simhost::UsageError&) {
                // The kRefused outcome carries the reason.
            } catch (const std::exception& error) {
                report.ended("let a C++ exception escape (" + std::string(error.what()) + ")");
            } catch (...) {
                report.ended("let a C++ exception escape");
            }
            send();
            for (const std::string& fault : Finish(plugin, host))
                report.fault(statements.back().text + ": " + fault);
        },
        faults);
}

}  // namespace

int Doc(const Options& options, const std::string& plugin) {
    if (!options.positional.empty())
        Refuse(options, "unexpected argument \"" + options.positional.front() + "\"");
    if (!options.settings.hostVersion)
        Refuse(options, "needs a host version; \"none\" registers nothing to show");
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
        input.hosts.push_back(ListingOf(options, plugin, settings, text));
        for (const std::string& fault : input.hosts.back().faults) faults.push_back(fault);
        if (chosen) input.chosen = input.hosts.back();
    }
    simhost::Settings logged = options.settings;
    logged.debug = true;
    input.loadLines = ListingOf(options, plugin, logged, options.hostVersionText).debugLines;
    input.changelog = kChangelog;
    input.run = [&](const std::vector<simhost::Statement>& statements, bool debug) {
        simhost::Settings observed = options.settings;
        observed.debug = debug;
        return RunFresh(options, plugin, observed, statements, &faults);
    };
    std::string page =
        simhost::RenderReference(input, options.format == "html" ? simhost::ReferenceFormat::kHtml
                                                                 : simhost::ReferenceFormat::kMarkdown);
    if (!faults.empty()) {
        throw Failure{"zrkhost doc: the host found faults (" + std::to_string(faults.size()) +
                      "), the first: " + faults.front()};
    }
    if (options.output) {
        if (std::optional<std::string> why = WriteFile(*options.output, page))
            throw Failure{"zrkhost doc: cannot write " + *options.output + ": " + *why};
        return 0;
    }
    Print(page);
    return 0;
}

}  // namespace zrkhost
