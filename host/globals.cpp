/*
 * Defines the start-up values and maps a host version to an SDK version.
 */
#include "host/globals.h"

#include "host/host_versions.h"

namespace zrk {

constinit double gHostVersion = 0.0;
constinit int32_t gPluginSdkVersion = 15;
constinit const char* gpartname = nullptr;

int32_t PluginSdkVersionFor(double hostVersion) {
    // Newest threshold first: 2013.03 misses 2013.04 and gives 12; 0.0 falls through to 9.
    if (hostVersion >= kFirstHostWithSdk13) return 13;
    if (hostVersion >= kFirstHostWithSdk12) return 12;
    if (hostVersion >= kFirstHostWithSdk11) return 11;
    if (hostVersion >= kFirstHostWithSdk10) return 10;
    return 9;
}

}  // namespace zrk
