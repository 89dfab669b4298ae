/*
 * Logs what is wrong with a class extension record, then gets its members to the host by one of
 * two routes. RegisterClassExtension drives constant tables in turn: the opening texts, the array
 * rules, the member order and the count warnings. The checks only log, so a faulty record goes on
 * unless the opening refuses it. Flags are changed in place after the checks, and the host version
 * then picks direct registration or an emulating module.
 */
#include "registration/class_extension.h"

#include <cstddef>

#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"
#include "registration/console_safety.h"
#include "registration/emulate_extension.h"
#include "registration/flag_normalization.h"
#include "registration/pair_rule.h"
#include "registration/record_checks.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

using enum ArrayRule;
using enum MemberArray;

constinit const RecordOpening kExtensionOpening{
    "Error: A class extension registered is nil.",
    "Error: The class extension %s has the wrong kCurrentREALControlVersion: %d vs. %d",
    "Error: A class extension without name.", false};

// An extension adds methods and properties to a host class; everything else it cannot carry.
constinit const ArrayCheck<ClassDefinition> kExtensionArrays[] = {
    {offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), kPair, kPairLimit,
     "Error: The class extension %s has the wrong propertyCount value: %d"},
    {offsetof(ClassDefinition, methods), offsetof(ClassDefinition, methodCount), kPair, kPairLimit,
     "Error: The class extension %s has the wrong methodCount value: %d"},
    {offsetof(ClassDefinition, events), offsetof(ClassDefinition, eventCount), kEmpty, 0,
     "Error: The class extension %s has events: %d"},
    {offsetof(ClassDefinition, eventInstances), offsetof(ClassDefinition, eventInstanceCount), kEmpty, 0,
     "Error: The class extension %s has event instances: %d"},
    {offsetof(ClassDefinition, constants), offsetof(ClassDefinition, constantCount), kEmpty, 0,
     "Error: The class extension %s has constants: %d"},
    {offsetof(ClassDefinition, sharedProperties), offsetof(ClassDefinition, sharedPropertyCount), kEmpty, 0,
     "Error: The class extension %s has shared Properties: %d"},
    {offsetof(ClassDefinition, sharedMethods), offsetof(ClassDefinition, sharedMethodCount), kEmpty, 0,
     "Error: The class extension %s has shared Methods: %d"},
    {offsetof(ClassDefinition, attributes), offsetof(ClassDefinition, attributeCount), kPair, kPairLimit,
     "Error: The class extension %s has wrong attributes: %d"},
    {offsetof(ClassDefinition, delegates), offsetof(ClassDefinition, delegateCount), kEmpty, 0,
     "Error: The class extension %s has delegates %d"},
    {offsetof(ClassDefinition, enums), offsetof(ClassDefinition, enumCount), kEmpty, 0,
     "Error: The class extension %s has enums: %d"},
};

// Delegates come last in an extension.
constinit const MemberArray kExtensionMemberOrder[] = {kMethods,       kProperties,       kConstants, kEvents,
                                                       kSharedMethods, kSharedProperties, kDelegates};

// The members an extension should not have beside its methods, warned about once more after the
// member checks.
constinit const ArrayCheck<ClassDefinition> kExtensionCountWarnings[] = {
    {offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), kCountZero, 0,
     "Warning: The class extension %s has the propertyCount value: %d"},
    {offsetof(ClassDefinition, constants), offsetof(ClassDefinition, constantCount), kCountZero, 0,
     "Warning: The class extension %s has the constantCount value: %d"},
    {offsetof(ClassDefinition, events), offsetof(ClassDefinition, eventCount), kCountZero, 0,
     "Warning: The class extension %s has the eventCount value: %d"},
    {offsetof(ClassDefinition, sharedProperties), offsetof(ClassDefinition, sharedPropertyCount), kCountZero,
     0, "Warning: The class extension %s has the sharedProperties value: %d"},
    {offsetof(ClassDefinition, sharedMethods), offsetof(ClassDefinition, sharedMethodCount), kCountZero, 0,
     "Warning: The class extension %s has the sharedMethods value: %d"},
};

}  // namespace

void RegisterClassExtension(ClassDefinition* definition, PropertyDefinition* moduleProperty) {
    // Everything below reads through `definition` untested, so this return has to cover a null
    // record as well as any other refusal by the opening.
    const char* name = OpenRegistration(kExtensionOpening, definition);
    if (name == nullptr) return;
    if (definition->superName != nullptr) {
        DebugLog("Error: A class extension can't have super name: %s", definition->superName);
    }
    // With the expected dataSize of 0, the offset check in CheckConsoleSafety logs a
    // standard-accessor property even at offset 0, since 0 + 4 > 0.
    if (definition->dataSize != 0) {
        DebugLog("Error: The class extension %s has the dataSize value: %d", name,
                 ShownNumber(definition->dataSize));
    }
    if (definition->forSystemUse != 0) {
        DebugLog("Error: The class extension %s has the wrong forSystemUse value: %d", name,
                 ShownNumber(definition->forSystemUse));
    }
    CheckArrays<kExtensionArrays>(*definition, name);

    CheckMembers<kExtensionMemberOrder>(*definition);
    // Looks at some counts a second time under a stricter rule: the first table lets properties
    // through as a pair of pointer and count, while here a propertyCount of 2 draws a warning.
    CheckArrays<kExtensionCountWarnings>(*definition, name);

    // Tests the record's own name, not the text used for logging, so a null name is never indexed.
    // Only a first byte from a to z is reported: "application" is, while "Application", "_App" and
    // an empty name are not.
    if (definition->name != nullptr && definition->name[0] >= 'a' && definition->name[0] <= 'z') {
        DebugLog("Error: The class extension name %s does not start with capital letter.", name);
    }

    // Has to see the flags as the table wrote them, hence before NormalizeFlags. A member with
    // 0x308 is not console-safe here, but that is the pattern folded to 0x4 for older hosts, and
    // 0x4 would count as console-safe.
    CheckConsoleSafety(definition);
    NormalizeFlags(definition);

    // From 2013 up to, not including, 3000 the host gets a module of "extends" methods instead.
    if (gHostVersion >= kFirstHostWithEmulatedExtensions && gHostVersion < kFirstHostWithDirectExtensions) {
        // Comes after NormalizeFlags because the module copies each method's flags. The
        // extension's own properties do not travel this way; `moduleProperty` does, and it is not
        // used on the direct route.
        EmulateExtension(definition, moduleProperty);
        return;
    }
    // Stamped after the checks, because the opening's text compares the record's version with
    // kCurrentREALControlVersion, and an earlier stamp would put the SDK version into that
    // comparison.
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClassExtension(definition);
}

}  // namespace zrk
