// Checks, defaults and registration of a module record.
#pragma once

#include "registration/definitions.h"

namespace zrk {

// Checks the module and its members (one diagnostic line per fault, registration goes on), gives
// members without a group bit the default group 0x40, adapts member flags to the host, gives
// flags 0 the value kConsoleSafe, stamps gPluginSdkVersion and hands it to PluginRegisterModule.
// Only a missing record or a missing part name stops it.
void RegisterModule(ModuleDefinition* module);

}  // namespace zrk
