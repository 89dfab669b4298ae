// StartScenario: simhost's Scenario::Run with the tests' one failure policy.
#include "tests/support/scenario.h"

#include <utility>

namespace zrk::testing {

simhost::Scenario StartScenario(const std::string& pluginPath, const simhost::Settings& settings,
                                const simhost::RunOptions& options) {
    simhost::Result<simhost::Scenario> scenario = simhost::Scenario::Run(pluginPath, settings, options);
    if (!scenario) throw ScenarioNotStarted("cannot start a scenario: " + scenario.error().sentence);
    return std::move(*scenario);
}

}  // namespace zrk::testing
