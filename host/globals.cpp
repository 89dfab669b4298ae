#include "host/globals.h"

namespace zrk {

constinit double gHostVersion = 0.0;
constinit int32_t gPluginSdkVersion = 15;
constinit const char* gpartname = nullptr;

int32_t PluginSdkVersionFor(double hostVersion) {
    if (hostVersion >= 2013.04) return 13;
    if (hostVersion >= 2013.03) return 12;
    if (hostVersion >= 2013.0) return 11;
    if (hostVersion >= 2012.0) return 10;
    return 9;
}

}  // namespace zrk
