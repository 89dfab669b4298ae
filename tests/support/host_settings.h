// The settings most scenarios differ in: the host's version and whether the debug log is on.
#pragma once

#include <optional>

#include "simhost/model/host.h"

namespace zrk::testing {

// Spelled out at every call, since tests of the same topic need it on as often as off.
enum class DebugLog : bool { kOff = false, kOn = true };

// A host of `version` (nullopt: one without REALGetRBVersion) that is otherwise complete.
inline zrkhost::model::Settings HostAt(std::optional<double> version, DebugLog debug) {
    zrkhost::model::Settings settings;
    settings.hostVersion = version;
    settings.debug = debug == DebugLog::kOn;
    return settings;
}

}  // namespace zrk::testing
