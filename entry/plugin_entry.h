// The start-up sequence run by REALPluginMain.
#pragma once

namespace zrk {

// Announces the part, reads the debug switch and registers the classes and extensions in order.
void PluginEntry();

// Sets gpartname, keeps the version marker, reads ZRKDEBUG, writes the "Loading" line and warns
// about blanks in the part name.
void PluginInit(const char* partName);

}  // namespace zrk
