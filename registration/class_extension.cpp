#include "registration/class_extension.h"

#include "diagnostics/debug_log.h"
#include "entry/globals.h"
#include "host/entry_table.h"
#include "registration/console_safety.h"
#include "registration/emulate_extension.h"
#include "registration/flag_normalization.h"
#include "registration/host_thresholds.h"
#include "registration/member_checks.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

bool IsEmpty(const void* array, uint64_t count) {
    return array == nullptr && count == 0;
}

// An extension adds methods and properties to a host class; everything else it cannot carry.
void CheckExtensionArrays(const ClassDefinition& c, const char* name) {
    if (!PairIsConsistent(c.properties, c.propertyCount)) {
        DebugLog("Error: The class extension %s has the wrong propertyCount value: %d", name,
                 ShownNumber(c.propertyCount));
    }
    if (!PairIsConsistent(c.methods, c.methodCount)) {
        DebugLog("Error: The class extension %s has the wrong methodCount value: %d", name,
                 ShownNumber(c.methodCount));
    }
    if (!IsEmpty(c.events, c.eventCount)) {
        DebugLog("Error: The class extension %s has events: %d", name, ShownNumber(c.eventCount));
    }
    if (!IsEmpty(c.eventInstances, c.eventInstanceCount)) {
        DebugLog("Error: The class extension %s has event instances: %d", name,
                 ShownNumber(c.eventInstanceCount));
    }
    if (!IsEmpty(c.constants, c.constantCount)) {
        DebugLog("Error: The class extension %s has constants: %d", name, ShownNumber(c.constantCount));
    }
    if (!IsEmpty(c.sharedProperties, c.sharedPropertyCount)) {
        DebugLog("Error: The class extension %s has shared Properties: %d", name,
                 ShownNumber(c.sharedPropertyCount));
    }
    if (!IsEmpty(c.sharedMethods, c.sharedMethodCount)) {
        DebugLog("Error: The class extension %s has shared Methods: %d", name,
                 ShownNumber(c.sharedMethodCount));
    }
    if (!PairIsConsistent(c.attributes, c.attributeCount)) {
        DebugLog("Error: The class extension %s has wrong attributes: %d", name,
                 ShownNumber(c.attributeCount));
    }
    if (!IsEmpty(c.delegates, c.delegateCount)) {
        DebugLog("Error: The class extension %s has delegates %d", name, ShownNumber(c.delegateCount));
    }
    if (!IsEmpty(c.enums, c.enumCount)) {
        DebugLog("Error: The class extension %s has enums: %d", name, ShownNumber(c.enumCount));
    }
}

void WarnAboutNonMethodMembers(const ClassDefinition& c, const char* name) {
    if (c.propertyCount != 0) {
        DebugLog("Warning: The class extension %s has the propertyCount value: %d", name,
                 ShownNumber(c.propertyCount));
    }
    if (c.constantCount != 0) {
        DebugLog("Warning: The class extension %s has the constantCount value: %d", name,
                 ShownNumber(c.constantCount));
    }
    if (c.eventCount != 0) {
        DebugLog("Warning: The class extension %s has the eventCount value: %d", name,
                 ShownNumber(c.eventCount));
    }
    if (c.sharedPropertyCount != 0) {
        DebugLog("Warning: The class extension %s has the sharedProperties value: %d", name,
                 ShownNumber(c.sharedPropertyCount));
    }
    if (c.sharedMethodCount != 0) {
        DebugLog("Warning: The class extension %s has the sharedMethods value: %d", name,
                 ShownNumber(c.sharedMethodCount));
    }
}

}  // namespace

void RegisterClassExtension(ClassDefinition* definition) {
    if (definition == nullptr) {
        DebugLog("Error: A class extension registered is nil.");
        return;
    }
    const char* name = ShownText(definition->name);
    if (gpartname == nullptr) {
        DebugLog("Error: gpartname is nil!? %s", name);
        return;
    }

    if (definition->version != kCurrentREALControlVersion) {
        DebugLog("Error: The class extension %s has the wrong kCurrentREALControlVersion: %d vs. %d", name,
                 ShownNumber(definition->version), static_cast<int>(kCurrentREALControlVersion));
    }
    if (definition->name == nullptr) DebugLog("Error: A class extension without name.");
    if (definition->superName != nullptr) {
        DebugLog("Error: A class extension can't have super name: %s", definition->superName);
    }
    if (definition->dataSize != 0) {
        DebugLog("Error: The class extension %s has the dataSize value: %d", name,
                 ShownNumber(definition->dataSize));
    }
    if (definition->forSystemUse != 0) {
        DebugLog("Error: The class extension %s has the wrong forSystemUse value: %d", name,
                 ShownNumber(definition->forSystemUse));
    }
    CheckExtensionArrays(*definition, name);

    CheckMethods(definition->name, definition->methods, definition->methodCount);
    CheckProperties(definition->name, definition->properties, definition->propertyCount);
    CheckConstants(definition->name, definition->constants, definition->constantCount);
    CheckEvents(definition->name, definition->events, definition->eventCount);
    CheckMethods(definition->name, definition->sharedMethods, definition->sharedMethodCount);
    CheckProperties(definition->name, definition->sharedProperties, definition->sharedPropertyCount);
    CheckDelegates(definition->name, definition->delegates, definition->delegateCount);
    WarnAboutNonMethodMembers(*definition, name);

    if (definition->name != nullptr && definition->name[0] >= 'a' && definition->name[0] <= 'z') {
        DebugLog("Error: The class extension name %s does not start with capital letter.", name);
    }

    CheckConsoleSafety(definition);
    NormalizeFlags(definition);

    // From 2013 up to, not including, 3000 the host gets a module of "extends" methods instead.
    if (gHostVersion >= kEmulatedExtensionHostVersion && gHostVersion < kDirectExtensionHostVersion) {
        EmulateExtension(definition);
        return;
    }
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClassExtension(definition);
}

}  // namespace zrk
