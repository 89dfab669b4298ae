// Validation and registration of class records.
//
// Every fault is one diagnostic line, written whether or not debug mode is on, and never stops the
// registration: only a missing record or a missing part name does. The member checks shared with
// extensions and modules are in registration/member_checks.h.
#pragma once

#include "registration/definitions.h"

namespace zrk {

// Checks the record and everything reachable from it, adapts its flags to the host, rounds
// dataSize up to a multiple of 16, stamps gPluginSdkVersion and hands it to PluginRegisterClass.
void RegisterClass(ClassDefinition* definition);

}  // namespace zrk
