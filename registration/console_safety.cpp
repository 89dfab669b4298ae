/*
 * Logs members marked console-safe inside an owner that is not, and class properties whose field
 * would run past the instance data. The class and module overloads of CheckConsoleSafety share two
 * report helpers, which pass silently over an array that ArrayIsWalkable rejects. Nothing is
 * returned or changed, so a caller learns of a fault only from the log.
 */
#include "registration/console_safety.h"

#include <cstring>

#include "diagnostics/debug_log.h"
#include "registration/pair_rule.h"
#include "registration/shown_values.h"

namespace zrk {

namespace {

// The shared property through which user code switches the debug log is console-safe on purpose.
bool IsDebuggingSwitch(const PropertyDefinition& property) {
    // The null test must come first, as strcmp needs a real string. The match is case-sensitive,
    // so "debugging" is not exempt.
    return property.name != nullptr && std::strcmp(property.name, "Debugging") == 0;
}

void ReportConsoleSafeMethods(const char* message, const char* ownerName, const MethodDefinition* methods,
                              uint64_t count) {
    if (!ArrayIsWalkable(methods, count)) return;
    for (uint64_t i = 0; i < count; ++i) {
        // Target bits must be exactly kConsoleSafe, while scope bits are ignored: 0x24 is
        // reported, but 0x20C is not, because it also names the desktop target.
        if (IsConsoleSafeMember(methods[i].flags)) {
            DebugLogPrefixed(message, ownerName, ShownText(methods[i].declaration));
        }
    }
}

void ReportConsoleSafeProperties(const char* message, const char* ownerName,
                                 const PropertyDefinition* properties, uint64_t count, bool exemptDebugging) {
    if (!ArrayIsWalkable(properties, count)) return;
    for (uint64_t i = 0; i < count; ++i) {
        if (exemptDebugging && IsDebuggingSwitch(properties[i])) continue;
        if (IsConsoleSafeMember(properties[i].flags)) {
            DebugLogPrefixed(message, ownerName, ShownText(properties[i].name));
        }
    }
}

}  // namespace

void CheckConsoleSafety(const ClassDefinition* definition) {
    if (definition == nullptr) return;
    const char* className = ShownText(definition->name);

    // Stricter than the member test, as a scope bit counts too: flags 0x24 make an owner
    // console-unsafe but a member console-safe. Flags of 0 or 0x4 skip this block, yet the offset
    // check below still runs.
    if (IsConsoleUnsafeOwner(definition->flags)) {
        ReportConsoleSafeMethods("Console-safe method in console-unsafe class: ", className,
                                 definition->methods, definition->methodCount);
        ReportConsoleSafeMethods("Console-safe shared method in console-unsafe class: ", className,
                                 definition->sharedMethods, definition->sharedMethodCount);
        ReportConsoleSafeProperties("Console-safe property in console-unsafe class: ", className,
                                    definition->properties, definition->propertyCount, false);
        ReportConsoleSafeProperties("Console-safe shared property in console-unsafe class: ", className,
                                    definition->sharedProperties, definition->sharedPropertyCount, true);
    }

    // The host's standard accessor moves at least 4 bytes at `offset` of the instance data area.
    if (!ArrayIsWalkable(definition->properties, definition->propertyCount)) return;
    const int64_t dataSize = static_cast<int64_t>(definition->dataSize);
    for (uint64_t i = 0; i < definition->propertyCount; ++i) {
        const PropertyDefinition& property = definition->properties[i];
        // One standard accessor is enough for the offset to matter; a property with its own getter
        // and setter is skipped.
        if (!IsStandardAccessor(property.getter) && !IsStandardAccessor(property.setter)) continue;
        const int64_t offset = property.offset;
        // Both sides are signed 64-bit, so adding 4 cannot overflow a 32-bit offset. With a
        // dataSize of 16, offset 12 fits exactly and offset 13 is logged.
        if (offset + 4 > dataSize) {
            DebugLog("Error: Offset for variable too big: %s.%s %d %d", className, ShownText(property.name),
                     static_cast<int>(property.offset), ShownNumber(definition->dataSize));
        }
    }
}

// Flags of just kConsoleSafe, as EmulateExtension sets them, end this without a line. No property
// is exempt here, not even "Debugging".
void CheckConsoleSafety(const ModuleDefinition* module) {
    if (module == nullptr || !IsConsoleUnsafeOwner(module->flags)) return;
    const char* moduleName = ShownText(module->name);
    ReportConsoleSafeMethods("Console-safe method in console-unsafe module: ", moduleName, module->methods,
                             module->methodCount);
    ReportConsoleSafeProperties("Console-safe property in console-unsafe module: ", moduleName,
                                module->properties, module->propertyCount, false);
}

}  // namespace zrk
