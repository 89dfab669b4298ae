#include "classes/class_records.h"
#include "diagnostics/debug_log.h"
#include "entry/plugin_entry.h"
#include "entry/plugin_version.h"
#include "host/entry_table.h"
#include "host/globals.h"

namespace zrk {

constinit const char kVersionMarker[] = ZRK_VERSION_MARKER;
constinit const char* volatile gVersionMarkerReference = nullptr;

void PluginInit(const char* partName) {
    gpartname = partName;
    gVersionMarkerReference = kVersionMarker;

    ReadDebugSwitch();

    // Inside a built application the host's own start-up is not worth a line.
    if (gDebugMode && !REALinRuntime()) {
        DebugLog("Loading %s in Xojo %.2f and plugin SDK version %d...", partName, gHostVersion,
                 static_cast<int>(gPluginSdkVersion));
    }

    // Always written: a blank in a part name breaks the module names built for extensions.
    for (const char* c = partName; *c != '\0'; ++c) {
        if (*c == ' ') DebugLogPrefixed("Warning: plugin name containts space character", partName);
    }
}

void PluginEntry() {
    PluginInit("NSApplication");
    RegisterClassFamily();
}

}  // namespace zrk
