#include "registration/register_class.h"

#include <cstring>

#include "diagnostics/debug_log.h"
#include "entry/globals.h"
#include "host/entry_table.h"
#include "registration/console_safety.h"
#include "registration/flag_normalization.h"
#include "registration/host_thresholds.h"
#include "registration/member_checks.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// The host allocates instance data in steps of 16 bytes.
constexpr uint64_t kDataSizeStep = 16;

void CheckClassArrays(const ClassDefinition& c, const char* name) {
    if (!PairIsConsistent(c.properties, c.propertyCount)) {
        DebugLog("Error: The class %s has the wrong propertyCount value: %d", name,
                 ShownNumber(c.propertyCount));
    }
    if (!PairIsConsistent(c.methods, c.methodCount)) {
        DebugLog("Error: The class %s has the wrong methodCount value: %d", name, ShownNumber(c.methodCount));
    }
    if (!PairIsConsistent(c.events, c.eventCount)) {
        DebugLog("Error: The class %s has the wrong eventCount value: %d", name, ShownNumber(c.eventCount));
    }
    if (!PairIsConsistent(c.eventInstances, c.eventInstanceCount)) {
        DebugLog("Error: The class %s has the wrong eventInstanceCount value: %d", name,
                 ShownNumber(c.eventInstanceCount));
    }
    if (!PairIsConsistent(c.constants, c.constantCount, kConstantPairLimit)) {
        DebugLog("Error: The class %s has the wrong constantCount value: %d", name,
                 ShownNumber(c.constantCount));
    }
    if (!PairIsConsistent(c.sharedProperties, c.sharedPropertyCount)) {
        DebugLog("Error: The class %s has the wrong sharedPropertyCounttionCount value: %d", name,
                 ShownNumber(c.sharedPropertyCount));
    }
    if (!PairIsConsistent(c.sharedMethods, c.sharedMethodCount)) {
        DebugLog("Error: The class %s has the wrong sharedMethodCount value: %d", name,
                 ShownNumber(c.sharedMethodCount));
    }
    if (!PairIsConsistent(c.attributes, c.attributeCount)) {
        DebugLog("Error: The class %s has the wrong attributeCount value: %d", name,
                 ShownNumber(c.attributeCount));
    }
    if (!PairIsConsistent(c.delegates, c.delegateCount)) {
        DebugLog("Error: The class %s has the wrong delegateCount value: %d", name,
                 ShownNumber(c.delegateCount));
    }
    if (!PairIsConsistent(c.enums, c.enumCount)) {
        DebugLog("Error: The class %s has the wrong enumCount value: %d", name, ShownNumber(c.enumCount));
    }
}

}  // namespace

void RegisterClass(ClassDefinition* definition) {
    if (definition == nullptr) {
        DebugLog("Error: A class registered is nil.");
        return;
    }
    const char* name = ShownText(definition->name);
    if (gpartname == nullptr) {
        DebugLog("Error: gpartname is nil!? %s", name);
        return;
    }

    if (definition->version != kCurrentREALControlVersion) {
        DebugLog("Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d", name,
                 ShownNumber(definition->version), static_cast<int>(kCurrentREALControlVersion));
    }
    if (definition->name == nullptr) DebugLog("Error: A class without name.");
    if (definition->forSystemUse != 0) {
        DebugLog("Error: The class %s has the wrong forSystemUse value: %d", name,
                 ShownNumber(definition->forSystemUse));
    }
    CheckClassArrays(*definition, name);

    if (definition->superName != nullptr && definition->dataSize != 0 &&
        std::strstr(definition->superName, "ZRK") != nullptr) {
        DebugLog("Warning: The subclass %s of %s has data size: %d", name, definition->superName,
                 ShownNumber(definition->dataSize));
    }
    if (gHostVersion < kTargetFoldHostVersion && definition->flags == kTargetIOS) {
        DebugLog("Warning: iOS only class registered for old Xojo: %s", name);
    }

    CheckAttributes("", definition->name, definition->attributes, definition->attributeCount);
    CheckMethods(definition->name, definition->methods, definition->methodCount);
    CheckProperties(definition->name, definition->properties, definition->propertyCount);
    CheckConstants(definition->name, definition->constants, definition->constantCount);
    CheckEvents(definition->name, definition->events, definition->eventCount);
    CheckDelegates(definition->name, definition->delegates, definition->delegateCount);
    CheckMethods(definition->name, definition->sharedMethods, definition->sharedMethodCount);
    CheckProperties(definition->name, definition->sharedProperties, definition->sharedPropertyCount);
    CheckConsoleSafety(definition);

    NormalizeFlags(definition);
    if (const uint64_t rest = definition->dataSize % kDataSizeStep; rest != 0) {
        definition->dataSize += kDataSizeStep - rest;
    }
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClass(definition);
}

}  // namespace zrk
