// StartScenario: simhost's Scenario::Run with the tests' one failure policy.
#include "tests/support/scenario.h"

#include <optional>
#include <utility>

namespace zrk::testing {

// Runs a scenario and turns an empty result into a ScenarioNotStarted exception carrying the error
// text that Run filled in; otherwise the scenario is moved out to the caller.
simhost::Scenario StartScenario(const std::string& pluginPath, const simhost::Settings& settings,
                                const simhost::RunOptions& options) {
    std::string error;
    std::optional<simhost::Scenario> scenario = simhost::Scenario::Run(pluginPath, settings, &error, options);
    if (!scenario) throw ScenarioNotStarted("cannot start a scenario: " + error);
    return std::move(*scenario);
}

}  // namespace zrk::testing
