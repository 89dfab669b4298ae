/*
 * Takes a class record through three stages: opening checks, which alone can refuse it, then
 * checks that only log, then changes made in the record itself before the host receives it. The
 * checks come first so that their lines describe the record as its author filled it in. The part
 * name, the host version and the SDK version are read from globals, which must be set before the
 * first class is registered.
 */
#include "registration/register_class.h"

#include <cstddef>
#include <cstring>

#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/host_versions.h"
#include "registration/console_safety.h"
#include "registration/flag_normalization.h"
#include "registration/member_checks.h"
#include "registration/pair_rule.h"
#include "registration/record_checks.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

using enum ArrayRule;
using enum MemberArray;

// The host allocates instance data in steps of 16 bytes.
constexpr uint64_t kDataSizeStep = 16;

// The final false means that only kCurrentREALControlVersion passes. A record registered a second
// time carries the SDK version stamped by its first registration, and draws the version line if
// the two numbers differ.
constinit const RecordOpening kClassOpening{
    "Error: A class registered is nil.",
    "Error: The class %s has the wrong kCurrentREALControlVersion: %d vs. %d", "Error: A class without name.",
    false};

// Every array of a class, in the order its lines appear.
constinit const ArrayCheck<ClassDefinition> kClassArrays[] = {
    {offsetof(ClassDefinition, properties), offsetof(ClassDefinition, propertyCount), kPair, kPairLimit,
     "Error: The class %s has the wrong propertyCount value: %d"},
    {offsetof(ClassDefinition, methods), offsetof(ClassDefinition, methodCount), kPair, kPairLimit,
     "Error: The class %s has the wrong methodCount value: %d"},
    {offsetof(ClassDefinition, events), offsetof(ClassDefinition, eventCount), kPair, kPairLimit,
     "Error: The class %s has the wrong eventCount value: %d"},
    {offsetof(ClassDefinition, eventInstances), offsetof(ClassDefinition, eventInstanceCount), kPair,
     kPairLimit, "Error: The class %s has the wrong eventInstanceCount value: %d"},
    {offsetof(ClassDefinition, constants), offsetof(ClassDefinition, constantCount), kPair,
     kConstantPairLimit, "Error: The class %s has the wrong constantCount value: %d"},
    {offsetof(ClassDefinition, sharedProperties), offsetof(ClassDefinition, sharedPropertyCount), kPair,
     kPairLimit, "Error: The class %s has the wrong sharedPropertyCounttionCount value: %d"},
    {offsetof(ClassDefinition, sharedMethods), offsetof(ClassDefinition, sharedMethodCount), kPair,
     kPairLimit, "Error: The class %s has the wrong sharedMethodCount value: %d"},
    {offsetof(ClassDefinition, attributes), offsetof(ClassDefinition, attributeCount), kPair, kPairLimit,
     "Error: The class %s has the wrong attributeCount value: %d"},
    {offsetof(ClassDefinition, delegates), offsetof(ClassDefinition, delegateCount), kPair, kPairLimit,
     "Error: The class %s has the wrong delegateCount value: %d"},
    {offsetof(ClassDefinition, enums), offsetof(ClassDefinition, enumCount), kPair, kPairLimit,
     "Error: The class %s has the wrong enumCount value: %d"},
};

// This is the order in which the diagnostic lines appear. Each value of MemberArray stands here
// once; an array left out would go unchecked without any notice.
constinit const MemberArray kClassMemberOrder[] = {kMethods,   kProperties,    kConstants,       kEvents,
                                                   kDelegates, kSharedMethods, kSharedProperties};

}  // namespace

void RegisterClass(ClassDefinition* definition) {
    const char* name = OpenRegistration(kClassOpening, definition);
    // A class without a name does not end here, because OpenRegistration returns the text shown in
    // place of the name.
    if (name == nullptr) return;
    if (definition->forSystemUse != 0) {
        DebugLog("Error: The class %s has the wrong forSystemUse value: %d", name,
                 ShownNumber(definition->forSystemUse));
    }
    CheckArrays<kClassArrays>(*definition, name);

    // The null test must stay ahead of strstr, which needs a valid string.
    if (definition->superName != nullptr && definition->dataSize != 0 &&
        std::strstr(definition->superName, "ZRK") != nullptr) {
        DebugLog("Warning: The subclass %s of %s has data size: %d", name, definition->superName,
                 ShownNumber(definition->dataSize));
    }
    // Compares the whole word, so an iOS class with one more flag set draws no warning. It has to
    // see the flags before NormalizeFlags may change them.
    if (gHostVersion < kFirstHostWithTargetBits && definition->flags == kTargetIOS) {
        DebugLog("Warning: iOS only class registered for old Xojo: %s", name);
    }

    // These attributes belong to the class itself, so its name takes the member's place and the
    // owner is left empty.
    CheckAttributes("", definition->name, definition->attributes, definition->attributeCount);
    CheckMembers<kClassMemberOrder>(*definition);
    CheckConsoleSafety(definition);

    NormalizeFlags(definition);
    // A size of 20 leaves 4, so 12 is added to give 32. A multiple of 16, 0 included, stays as it
    // is, and so does a size already rounded by an earlier registration.
    if (const uint64_t rest = definition->dataSize % kDataSizeStep; rest != 0) {
        definition->dataSize += kDataSizeStep - rest;
    }
    // Overwrites the version that OpenRegistration compared, so it must come after that call.
    definition->version = static_cast<uint32_t>(gPluginSdkVersion);
    PluginRegisterClass(definition);
}

}  // namespace zrk
