// PLACEHOLDER until the registration framework lands: registers every extension directly.
#include "registration/class_extension.h"

#include "entry/globals.h"
#include "host/entry_table.h"

namespace zrk {

void RegisterClassExtension(ClassDefinition* definition) {
    if (definition == nullptr || gpartname == nullptr) return;
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClassExtension(definition);
}

}  // namespace zrk
