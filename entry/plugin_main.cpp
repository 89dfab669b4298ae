// REALPluginMain: the library's only export.
#include "entry/plugin_main.h"

#include "entry/plugin_entry.h"
#include "host/entry_table.h"
#include "host/globals.h"

namespace zrk {
namespace {

// The host calls REALPluginMain once. Registration changes the static tables in place and the host
// keeps their addresses, so a further call after a completed start-up does nothing at all: the
// tables stay as the host received them and the withheld method count cannot drop twice.
constinit bool gStartupDone = false;

}  // namespace
}  // namespace zrk

void REALPluginMain(zrk::HostResolver resolver) {
    using namespace zrk;
    if (gStartupDone) return;

    StoreHostResolver(resolver);
    if (resolver != nullptr) {
        if (auto getVersion = reinterpret_cast<REALGetRBVersionFn>(resolver(kREALGetRBVersionName))) {
            gHostVersion = getVersion();
        }
    }
    gPluginSdkVersion = PluginSdkVersionFor(gHostVersion);
    if (resolver == nullptr) return;

    if (auto reportVersion =
            reinterpret_cast<RegisterPluginVersionFn>(resolver(kRegisterPluginVersionName))) {
        reportVersion(gPluginSdkVersion);
    }

    gStartupDone = true;
    PluginEntry();
}
