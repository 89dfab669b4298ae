// The module that stands in for a class extension on hosts from 2013 up to 3000.
#pragma once

#include <cstddef>

#include "registration/definitions.h"

namespace zrk {

// Module names are formatted into a buffer of this size; a longer name is refused.
inline constexpr size_t kModuleNameBufferSize = 100;

// Builds the module "<extension name><gpartname>ExtensionZRK": every method of the extension in
// the "extends" form (a getter/setter pair as two methods, the setter first), each with 0x10 added
// to its flags, plus `moduleProperty` as its only property (none when null; the product gives the
// hidden shared property "Debugging"); then hands it to RegisterModule.
// An extension without methods gives no module. Any failure (an allocation, a declaration that
// cannot be rewritten, a name too long) ends this extension's emulation with one prefixed line at
// most and releases everything built for it; the module and its texts are otherwise never freed,
// as the host keeps their addresses (a host without PluginRegisterModule keeps none: released).
void EmulateExtension(const ClassDefinition* extension, PropertyDefinition* moduleProperty);

}  // namespace zrk
