// call: the plug-in's members as compiled user code uses them, one statement per argument.
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/command.h"
#include "simhost/render/listing_call.h"

namespace zrkhost {

int Call(const Options& options, const std::string& plugin) {
    if (options.positional.empty()) {
        Refuse(options, "nothing to do; give statements, as in: zrkhost call 'new NSApplicationZRK'");
    }
    std::vector<simhost::Statement> statements;
    for (const std::string& text : options.positional) {
        std::string error;
        std::optional<simhost::Statement> statement = simhost::ParseStatement(text, &error);
        if (!statement) {
            Refuse(options,
                   "statement " + std::to_string(statements.size() + 1) + " (" + text + "): " + error);
        }
        statements.push_back(std::move(*statement));
    }
    simhost::Scenario scenario = Load(options, plugin, options.settings);
    simhost::Host& host = scenario.host();
    simhost::Listing listing = Capture(host, plugin, options.hostVersionText);
    simhost::CallOptions callOptions;
    callOptions.showCalls = options.showCalls;
    callOptions.ignoreScope = options.ignoreScope;
    callOptions.render.colour = UseColour(options);
    std::vector<simhost::Outcome> outcomes;
    std::optional<std::string> refusal;
    size_t number = 0;
    // The text transcript goes out as each statement ends, so that a crash leaves what came before.
    size_t shown = 0;
    auto show = [&] {
        if (options.json) return;
        std::vector<simhost::Outcome> done(outcomes.begin() + static_cast<std::ptrdiff_t>(shown),
                                           outcomes.end());
        if (!done.empty()) Print(simhost::RenderOutcomes(done, callOptions));
        shown = outcomes.size();
    };
    try {
        InPlugin(plugin, "user code", [&] {
            simhost::RunUserCode(
                host, listing, statements, &outcomes,
                [&](const simhost::Statement& statement) {
                    show();
                    SetPhase("statement " + std::to_string(++number) + " (" + statement.text + ")");
                },
                options.ignoreScope);
        });
    } catch (const simhost::UsageError& error) {
        refusal = error.what();
    } catch (const Failure& failure) {
        // The phase the statement set names the member better than "user code".
        std::string message = failure.message;
        if (size_t at = message.find(" in user code"); at != std::string::npos && number > 0)
            message.replace(at + 4, 9, Phase());
        throw Failure{message};
    }
    const std::vector<std::string>& faults = Finish(plugin, host);
    listing.partChecks = PartChecks(plugin, host);
    if (options.json) {
        Print(simhost::RenderCallJson(listing, outcomes, refusal, faults, simhost::UnansweredAsks(host)));
        if (refusal) throw BadInput{"zrkhost call: " + *refusal};
        return Passed(faults, listing.partChecks) ? 0 : kExitFound;
    }
    show();
    Print(simhost::RenderUnanswered(host, callOptions.render));
    if (refusal) throw BadInput{"zrkhost call: " + *refusal};
    Print(simhost::RenderHostChecks(faults, callOptions.render, listing.partChecks));
    return Passed(faults, listing.partChecks) ? 0 : kExitFound;
}

}  // namespace zrkhost
