// The process-wide debug switch and its two ways in: ZRKDEBUG at start-up and the hidden shared
// property "Debugging" at run time.
#pragma once

#include "host/host_types.h"

namespace zrk {

// One byte, off at load; only ReadDebugSwitch and SetDebugging change it.
extern bool gDebugMode;

// Switches debug mode on when ZRKDEBUG is "1", "true" or "yes" in any letter case; never off.
void ReadDebugSwitch();

// Getter and setter of "Debugging".
HostBoolean GetDebugging();
void SetDebugging(HostBoolean on);

}  // namespace zrk
