#include "diagnostics/debug_switch.h"

#include <cstdlib>

namespace zrk {

constinit bool gDebugMode = false;

namespace {

bool EqualsIgnoringAsciiCase(const char* text, const char* lowerCaseWord) {
    for (; *lowerCaseWord != '\0'; ++text, ++lowerCaseWord) {
        char c = *text;
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != *lowerCaseWord) return false;
    }
    return *text == '\0';
}

}  // namespace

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
    gDebugMode = on != 0;
}

}  // namespace zrk
