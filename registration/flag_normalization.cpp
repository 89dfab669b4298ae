/*
 * Rewrites flag words in place to suit the running host. The class walk hands each array to one
 * template, which passes every element's word through the same function with gHostVersion, so that
 * global must hold the host's version before a record gets here.
 */
#include "registration/flag_normalization.h"

#include "host/globals.h"
#include "host/host_versions.h"
#include "registration/pair_rule.h"

namespace zrk {

uint32_t NormalizeFlagWord(uint32_t flags, double hostVersion) {
    // Hosts before 2020.02 know no target bits for a member meant for desktop and console alike.
    if (hostVersion < kFirstHostWithTargetBits && (flags & kTargetMask) == kTargetFoldPattern) {
        // All bits under the mask must equal the pattern, so a word with only part of the pattern
        // stays as it is.
        flags = (flags & ~kTargetFoldPattern) | kConsoleSafe;
    }
    if ((flags & kDeferredConsoleSafe) != 0) {
        // Cleared ahead of the version test, so an older host gets neither this bit nor, from this
        // rule, kConsoleSafe.
        flags &= ~kDeferredConsoleSafe;
        if (hostVersion >= kFirstHostWithConsoleSafe) flags |= kConsoleSafe;
    }
    return flags;
}

namespace {

template <typename Member>
void NormalizeMembers(Member* members, uint64_t count) {
    if (!ArrayIsWalkable(members, count)) return;
    for (uint64_t i = 0; i < count; ++i) members[i].flags = NormalizeFlagWord(members[i].flags, gHostVersion);
}

}  // namespace

void NormalizeMethodFlags(MethodDefinition* methods, uint64_t count) {
    NormalizeMembers(methods, count);
}

void NormalizePropertyFlags(PropertyDefinition* properties, uint64_t count) {
    NormalizeMembers(properties, count);
}

void NormalizeFlags(ClassDefinition* definition) {
    if (definition == nullptr) return;
    definition->flags = NormalizeFlagWord(definition->flags, gHostVersion);
    NormalizeMethodFlags(definition->methods, definition->methodCount);
    NormalizeMethodFlags(definition->sharedMethods, definition->sharedMethodCount);
    NormalizePropertyFlags(definition->properties, definition->propertyCount);
    NormalizePropertyFlags(definition->sharedProperties, definition->sharedPropertyCount);
}

}  // namespace zrk
