// InProcessHost: the library's start-up state set around a zrkhost::model::Host and restored after it.
#include "tests/support/in_process_host.h"

#include "host/globals.h"

namespace zrk::testing {

// Builds the host first, because state_ reads the settings back from host_ after the argument was
// moved; a missing version counts as 0.0. On destruction state_ goes first, while its capture
// context still points to a live host.
InProcessHost::InProcessHost(zrkhost::model::Settings settings, InProcessOptions options)
    : host_(std::move(settings)),
      state_({.resolver = &zrkhost::model::Host::Resolve,
              .hostVersion = host_.settings().hostVersion.value_or(0.0),
              .sdkVersion = options.sdkVersion.value_or(
                  PluginSdkVersionFor(host_.settings().hostVersion.value_or(0.0))),
              .partName = options.partName,
              .debug = host_.settings().debug,
              .captureLine = &zrkhost::model::Host::CaptureLineThunk,
              .captureContext = &host_}) {
    // Must follow state_'s construction, which sets this global.
    host_.ExpectSdkVersion(gPluginSdkVersion);
}

}  // namespace zrk::testing
