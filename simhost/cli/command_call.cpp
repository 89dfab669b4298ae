// call: the plug-in's members as compiled user code uses them, one statement per argument.
#include <optional>
#include <string>
#include <vector>

#include "simhost/cli/command.h"
#include "simhost/render/listing_call.h"

namespace zrkhost::cli {
namespace {

// Parses the whole list before CallMembers loads the plug-in, so a malformed third statement is
// refused before the first two have run. The position in the message counts from 1: with two
// statements already parsed, size() + 1 names the bad one "statement 3".
Result<std::vector<render::Statement>> ParseStatements(const std::vector<std::string>& texts) {
    if (texts.empty())
        return Refused("nothing to do; give statements, as in: zrkhost call 'new NSApplicationZRK'");
    std::vector<render::Statement> statements;
    for (const std::string& text : texts) {
        Result<render::Statement> statement = render::ParseStatement(text);
        if (!statement)
            return Refused("statement " + std::to_string(statements.size() + 1) + " (" + text +
                           "): " + statement.error().sentence);
        statements.push_back(std::move(*statement));
    }
    return statements;
}

}  // namespace

Result<int> CallMembers(const Options& options, const PluginFile& plugin) {
    Result<std::vector<render::Statement>> statements = ParseStatements(options.positional);
    if (!statements) return statements.error();
    Result<load::Scenario> scenario = RunScenario(options, plugin, options.settings);
    if (!scenario) return scenario.error();
    model::Host& host = scenario->host();
    render::Listing listing = Capture(host, plugin, options.hostVersionText);
    render::CallOptions callOptions;
    callOptions.showCalls = options.showCalls;
    callOptions.ignoreScope = options.ignoreScope;
    callOptions.render.colour = UseColour(options);
    std::vector<render::Outcome> outcomes;
    size_t number = 0;
    // The text transcript goes out as each statement ends, so that a crash leaves what came before.
    size_t shown = 0;
    // Prints the outcomes added since the last call and moves `shown` past them: with three
    // outcomes and `shown` at 2, the third alone goes out. With --json it prints nothing, because
    // the outcomes then form one document written at the end.
    auto show = [&]() -> Result<void> {
        if (options.json) return {};
        std::vector<render::Outcome> done(outcomes.begin() + static_cast<std::ptrdiff_t>(shown),
                                          outcomes.end());
        shown = outcomes.size();
        if (done.empty()) return {};
        return Print(render::RenderOutcomes(done, callOptions));
    };
    Result<void> ran = InPlugin(plugin.path, "user code", [&]() -> Result<void> {
        return render::RunUserCode(
            host, listing, *statements, &outcomes,
            [&](const render::Statement& statement) -> Result<void> {
                // The earlier statement's outcome must go out before the phase changes to the next
                // one; if printing fails, the error ends the run here.
                if (Result<void> printed = show(); !printed) return printed;
                SetPhase("statement " + std::to_string(++number) + " (" + statement.text + ")");
                return {};
            },
            options.ignoreScope, options.project);
    });
    // A statement user code may not make is refused; the transcript and the checks still follow.
    std::optional<std::string> refusal;
    if (!ran && ran.error().exitCode == kExitBadInput) {
        refusal = ran.error().sentence;
    } else if (!ran) {
        // The phase the statement set names the member better than "user code".
        Failure failure = ran.error();
        // The offset 4 skips " in " and 9 is the length of "user code", so the statement's phase
        // takes the place of those two words. While `number` is 0 no statement has set a phase,
        // and the sentence stays as it is.
        if (size_t at = failure.sentence.find(" in user code"); at != std::string::npos && number > 0)
            failure.sentence.replace(at + 4, 9, Phase());
        return failure;
    }
    Result<std::vector<std::string>> faults = FaultsAtEnd(plugin.path, host);
    if (!faults) return faults.error();
    listing.partChecks = PartChecks(plugin.image, host);
    // This code counts only when nothing was refused: a refusal is returned in its place further
    // down, after the output.
    int code = Passed(*faults, listing.partChecks) ? 0 : kExitFound;
    if (options.json) {
        if (Result<void> printed = Print(
                render::RenderCallJson(listing, outcomes, refusal, *faults, render::UnansweredAsks(host)));
            !printed)
            return printed.error();
        // The refusal is already in the JSON; returning it as well makes the command fail, but
        // after the document is complete.
        if (refusal) return Refused(*refusal);
        return code;
    }
    // The callback prints before each statement, so the outcome of the last one is still waiting
    // here.
    if (Result<void> printed = show(); !printed) return printed.error();
    if (Result<void> printed = Print(render::RenderUnanswered(host, callOptions.render)); !printed)
        return printed.error();
    if (refusal) return Refused(*refusal);
    return PrintAndEnd(render::RenderHostChecks(*faults, callOptions.render, listing.partChecks), code);
}

}  // namespace zrkhost::cli
