// Process-wide values of the start-up, read by the registration framework and the host bridge.
#pragma once

#include <cstdint>

namespace zrk {

// The host's version, year.release (2021.03); 0.0 while unknown, which is older than every
// threshold.
extern double gHostVersion;

// The plug-in SDK version (9 to 13) reported to the host and stamped into every registered record.
// 15 until REALPluginMain derives it, which happens before anything reads it.
extern int32_t gPluginSdkVersion;

// The part name, "NSApplication"; the registrations refuse to run while it is null.
extern const char* gpartname;

// The SDK version a host of this version is told about.
int32_t PluginSdkVersionFor(double hostVersion);

}  // namespace zrk
