// Class extensions: registered directly, or emulated as a module of "extends" methods on hosts from
// 2013 up to 3000.
#pragma once

#include "registration/definitions.h"

namespace zrk {

void RegisterClassExtension(ClassDefinition* definition);

}  // namespace zrk
