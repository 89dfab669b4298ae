// InProcessHost: sets the library's start-up state around a simhost::Host and restores it.
#include "tests/support/in_process_host.h"

#include "diagnostics/debug_switch.h"
#include "host/entry_table.h"
#include "host/globals.h"

namespace zrk::testing {

InProcessHost::InProcessHost(simhost::Settings settings, InProcessOptions options)
    : saved_{gHostVersion, gPluginSdkVersion, gpartname, gDebugMode, TestSeam()}, host_(std::move(settings)) {
    ResetHostEntryTable();
    StoreHostResolver(&simhost::Host::Resolve);
    gHostVersion = host_.settings().hostVersion.value_or(0.0);
    gPluginSdkVersion = options.sdkVersion.value_or(PluginSdkVersionFor(gHostVersion));
    gpartname = options.partName;
    gDebugMode = host_.settings().debug;
    host_.ExpectSdkVersion(gPluginSdkVersion);

    PlatformSeam& seam = TestSeam();
    seam.captureLine = &simhost::Host::CaptureLineThunk;
    seam.captureContext = &host_;
    seam.failAllocationAt = 0;
}

InProcessHost::~InProcessHost() {
    ResetHostEntryTable();
    gHostVersion = saved_.hostVersion;
    gPluginSdkVersion = saved_.sdkVersion;
    gpartname = saved_.partName;
    gDebugMode = saved_.debugMode;
    PlatformSeam& seam = TestSeam();
    seam.captureLine = saved_.seam.captureLine.load();
    seam.captureContext = saved_.seam.captureContext.load();
    seam.failAllocationAt = saved_.seam.failAllocationAt.load();
}

}  // namespace zrk::testing
