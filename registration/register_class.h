// Validation and registration of class records, and the member checks shared with extensions and
// modules. Every fault is one diagnostic line, written whether or not debug mode is on; only a
// missing record or a missing part name stops a registration.
#pragma once

#include <cstdint>

#include "registration/definitions.h"

namespace zrk {

void RegisterClass(ClassDefinition* definition);

}  // namespace zrk
