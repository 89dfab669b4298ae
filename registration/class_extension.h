// Class extensions: members added to a class of the host, such as Application.
//
// The record is checked like a class (one diagnostic line per fault, registration goes on) and
// then, by the host's version, handed to PluginRegisterClassExtension (below 2013 and from 3000
// on) or emulated as a module of "extends" methods (from 2013 up to 3000) that carries
// `moduleProperty` (see EmulateExtension).
#pragma once

#include "registration/definitions.h"

namespace zrk {

void RegisterClassExtension(ClassDefinition* definition, PropertyDefinition* moduleProperty);

}  // namespace zrk
