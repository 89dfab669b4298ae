// The start-up sequence run by REALPluginMain.
#pragma once

namespace zrk {

// Announces the part, reads the debug switch and registers the classes and extensions in order.
void PluginEntry();

// The version marker kept in the image, "$$ Plugin version: <version> (<year>) $$" as the build
// makes it from the project's version, and the reference that keeps it there.
extern const char kVersionMarker[];
extern const char* volatile gVersionMarkerReference;

// Sets gpartname, keeps the version marker, reads ZRKDEBUG, writes the "Loading" line and warns
// about blanks in the part name.
void PluginInit(const char* partName);

}  // namespace zrk
