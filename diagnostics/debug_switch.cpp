/*
 * Holds the debug flag, which the environment can switch on and the property accessors read or
 * replace.
 */
#include "diagnostics/debug_switch.h"

#include <cstdlib>

#include "diagnostics/ascii_case.h"

namespace zrk {

constinit DebugModeSwitch gDebugMode;

void ReadDebugSwitch() {
    const char* value = std::getenv("ZRKDEBUG");
    if (value == nullptr) return;
    if (EqualsIgnoringAsciiCase(value, "1") || EqualsIgnoringAsciiCase(value, "true") ||
        EqualsIgnoringAsciiCase(value, "yes")) {
        gDebugMode = true;
    }
}

HostBoolean GetDebugging() {
    return gDebugMode ? 1 : 0;
}

void SetDebugging(HostBoolean on) {
    // Any nonzero value switches it on, and GetDebugging then returns 1.
    gDebugMode = on != 0;
}

}  // namespace zrk
