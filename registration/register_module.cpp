/*
 * Checks a module record, fills in what its members and the module itself leave unset, and hands
 * the same record to the host. As with classes, only the opening can refuse it; later faults are
 * logged and registration goes on. The steps that write to the member arrays test pointer and
 * count again, because a fault logged earlier does not keep a bad array from reaching them.
 */
#include "registration/register_module.h"

#include <cstddef>

#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "registration/console_safety.h"
#include "registration/flag_normalization.h"
#include "registration/member_checks.h"
#include "registration/pair_rule.h"
#include "registration/record_checks.h"

namespace zrk {

namespace {

using enum ArrayRule;

// A module may come with the SDK version already in place: the emulation modules are built so.
constinit const RecordOpening kModuleOpening{
    "Error: A module registered is nil.",
    "Error: The module %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A module without name.", true};

// The arrays of a module in the order their lines appear; its constants have no pair check.
constinit const ArrayCheck<ModuleDefinition> kModuleArrays[] = {
    {offsetof(ModuleDefinition, properties), offsetof(ModuleDefinition, propertyCount), kPair, kPairLimit,
     "Error: The module %s has the wrong propertyCount value: %d"},
    {offsetof(ModuleDefinition, methods), offsetof(ModuleDefinition, methodCount), kPair, kPairLimit,
     "Error: The module %s has the wrong methodCount value: %d"},
    {offsetof(ModuleDefinition, structures), offsetof(ModuleDefinition, structureCount), kPair, kPairLimit,
     "Error: The module %s has the wrong structureCount value: %d"},
    {offsetof(ModuleDefinition, enums), offsetof(ModuleDefinition, enumCount), kPair, kPairLimit,
     "Error: The module %s has the wrong enumCount value: %d"},
    {offsetof(ModuleDefinition, attributes), offsetof(ModuleDefinition, attributeCount), kPair, kPairLimit,
     "Error: The module %s has the wrong attributeCount value: %d"},
    {offsetof(ModuleDefinition, delegates), offsetof(ModuleDefinition, delegateCount), kPair, kPairLimit,
     "Error: The module %s has the wrong delegateCount value: %d"},
};

// Module members must belong to a group; those without one join the default group.
template <typename Member>
void GiveDefaultGroup(Member* members, uint64_t count, const char* missingArrayMessage) {
    // Tested before the pointer, so a module that simply lacks this kind of member writes no line.
    if (count == 0) return;
    if (members == nullptr) {
        DebugLogPrefixed(missingArrayMessage);
        return;
    }
    // Silent because the count has been reported by now: by the member checks for methods and
    // properties, and by the pair check for enums.
    if (count > kMemberCountLimit) return;
    for (uint64_t i = 0; i < count; ++i) {
        // A member with any group bit set keeps its group, so a repeated registration changes
        // nothing here.
        if ((members[i].flags & kMemberGroupMask) == 0) members[i].flags |= kMemberGroupDefault;
    }
}

}  // namespace

void RegisterModule(ModuleDefinition* module) {
    const char* name = OpenRegistration(kModuleOpening, module);
    if (name == nullptr) return;
    CheckArrays<kModuleArrays>(*module, name);

    CheckMethods(module->name, module->methods, module->methodCount);
    CheckProperties(module->name, module->properties, module->propertyCount);
    // Constants have no row in the array table, so this call is what reports a null array with a
    // nonzero count, or a count above 10000. A count of 5000 with an array draws no line for the
    // count.
    CheckConstants(module->name, module->constants, module->constantCount);
    CheckDelegates(module->name, module->delegates, module->delegateCount);
    CheckConsoleSafety(module);

    GiveDefaultGroup(module->methods, module->methodCount,
                     "Error: method array is nil while count is not zero!");
    GiveDefaultGroup(module->properties, module->propertyCount,
                     "Error: property array is nil while count is not zero!");
    GiveDefaultGroup(module->enums, module->enumCount, "Error: enum array is nil while count is not zero!");
    // Enums get a default group above but are not normalized.
    NormalizeMethodFlags(module->methods, module->methodCount);
    NormalizePropertyFlags(module->properties, module->propertyCount);

    // Only a word of 0 is replaced; any other goes to the host as it stands, without passing
    // through NormalizeFlagWord.
    if (module->flags == 0) module->flags = kConsoleSafe;
    // The opening accepts this stamp, so registering the same module again draws no version line.
    module->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterModule(module);
}

}  // namespace zrk
