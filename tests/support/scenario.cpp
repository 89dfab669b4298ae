// StartScenario: simhost's Scenario::Run with the tests' one failure policy.
#include "tests/support/scenario.h"

#include <utility>

namespace zrk::testing {

// Unwraps the run's Result into a scenario the caller owns; on failure only the sentence survives
// in the exception, not the exit code.
zrkhost::load::Scenario StartScenario(const std::string& pluginPath, const zrkhost::model::Settings& settings,
                                      const zrkhost::load::RunOptions& options) {
    zrkhost::text::Result<zrkhost::load::Scenario> scenario =
        zrkhost::load::Scenario::Run(pluginPath, settings, options);
    if (!scenario) throw ScenarioNotStarted("cannot start a scenario: " + scenario.error().sentence);
    // Dereferencing the named Result gives an lvalue, so without the move this would request a
    // copy.
    return std::move(*scenario);
}

}  // namespace zrk::testing
