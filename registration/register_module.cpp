#include "registration/register_module.h"

#include "diagnostics/debug_log.h"
#include "entry/globals.h"
#include "host/entry_table.h"
#include "registration/console_safety.h"
#include "registration/flag_normalization.h"
#include "registration/member_checks.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

void CheckModuleArrays(const ModuleDefinition& m, const char* name) {
    if (!PairIsConsistent(m.properties, m.propertyCount)) {
        DebugLog("Error: The module %s has the wrong propertyCount value: %d", name,
                 ShownNumber(m.propertyCount));
    }
    if (!PairIsConsistent(m.methods, m.methodCount)) {
        DebugLog("Error: The module %s has the wrong methodCount value: %d", name,
                 ShownNumber(m.methodCount));
    }
    if (!PairIsConsistent(m.structures, m.structureCount)) {
        DebugLog("Error: The module %s has the wrong structureCount value: %d", name,
                 ShownNumber(m.structureCount));
    }
    if (!PairIsConsistent(m.enums, m.enumCount)) {
        DebugLog("Error: The module %s has the wrong enumCount value: %d", name, ShownNumber(m.enumCount));
    }
    if (!PairIsConsistent(m.attributes, m.attributeCount)) {
        DebugLog("Error: The module %s has the wrong attributeCount value: %d", name,
                 ShownNumber(m.attributeCount));
    }
    if (!PairIsConsistent(m.delegates, m.delegateCount)) {
        DebugLog("Error: The module %s has the wrong delegateCount value: %d", name,
                 ShownNumber(m.delegateCount));
    }
}

// Module members must belong to a group; those without one join the default group.
template <typename Member>
void GiveDefaultGroup(Member* members, uint64_t count, const char* missingArrayMessage) {
    if (count == 0) return;
    if (members == nullptr) {
        DebugLogPrefixed(missingArrayMessage);
        return;
    }
    if (count > kMemberCountLimit) return;
    for (uint64_t i = 0; i < count; ++i) {
        if ((members[i].flags & kMemberGroupMask) == 0) members[i].flags |= kMemberGroupDefault;
    }
}

}  // namespace

void RegisterModule(ModuleDefinition* module) {
    if (module == nullptr) {
        DebugLog("Error: A module registered is nil.");
        return;
    }
    const char* name = ShownText(module->name);
    if (gpartname == nullptr) {
        DebugLog("Error: gpartname is nil!? %s", name);
        return;
    }

    if (module->version != kCurrentREALControlVersion &&
        module->version != static_cast<uint32_t>(gPluginSdkVersion)) {
        DebugLog("Error: The module %s has the wrong kCurrentREALControlVersion: %d vs. %d", name,
                 ShownNumber(module->version), static_cast<int>(kCurrentREALControlVersion));
    }
    if (module->name == nullptr) DebugLog("Error: A module without name.");
    CheckModuleArrays(*module, name);

    CheckMethods(module->name, module->methods, module->methodCount);
    CheckProperties(module->name, module->properties, module->propertyCount);
    CheckConstants(module->name, module->constants, module->constantCount);
    CheckDelegates(module->name, module->delegates, module->delegateCount);
    CheckConsoleSafety(module);

    GiveDefaultGroup(module->methods, module->methodCount,
                     "Error: method array is nil while count is not zero!");
    GiveDefaultGroup(module->properties, module->propertyCount,
                     "Error: property array is nil while count is not zero!");
    GiveDefaultGroup(module->enums, module->enumCount, "Error: enum array is nil while count is not zero!");
    NormalizeMethodFlags(module->methods, module->methodCount);
    NormalizePropertyFlags(module->properties, module->propertyCount);

    if (module->flags == 0) module->flags = kConsoleSafe;
    module->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterModule(module);
}

}  // namespace zrk
