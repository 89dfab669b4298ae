// PLACEHOLDER until the registration framework lands: stamps and hands the record over.
#include "registration/register_class.h"

#include "entry/globals.h"
#include "host/entry_table.h"

namespace zrk {

void RegisterClass(ClassDefinition* definition) {
    if (definition == nullptr || gpartname == nullptr) return;
    definition->dataSize = (definition->dataSize + 15) / 16 * 16;
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClass(definition);
}

}  // namespace zrk
