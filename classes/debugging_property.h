// The hidden shared Boolean property "Debugging", through which user code reads and sets the debug
// switch.
//
// One record in two roles: the only shared property of NSServiceProviderZRK, and the only property
// of every module that emulates a class extension. Its flags (0x26: console-safe, public scope,
// runtime only) hold a scope bit and nothing the flag normalisation rewrites, so every
// registration leaves it as it is.
#pragma once

#include "registration/definitions.h"

namespace zrk {

extern PropertyDefinition gDebuggingProperty;

}  // namespace zrk
