// How an end-to-end test starts a scenario: a freshly loaded image, a host with the given settings,
// REALPluginMain called.
//
// One failure policy for every test: an image that cannot be loaded ends the test with a fatal
// failure carrying the loader's message. The starter throws, and gtest reports an exception that
// leaves a test body, a fixture's SetUp or a helper as that test's failure, with its text; so the
// starter can hand back the scenario itself and no caller checks for an absent one.
#pragma once

#include <stdexcept>
#include <string>

#include "simhost/load/plugin.h"
#include "simhost/model/host.h"

namespace zrk::testing {

class ScenarioNotStarted : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// `pluginPath` is ZRK_PLUGIN_PATH (the shipped plug-in) or ZRK_TESTABLE_PLUGIN_PATH (the one that
// exports its platform seam).
zrkhost::load::Scenario StartScenario(const std::string& pluginPath, const zrkhost::model::Settings& settings,
                                      const zrkhost::load::RunOptions& options = {});

}  // namespace zrk::testing
