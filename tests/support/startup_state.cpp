// StartupState: sets the library's start-up state and restores what it found.
#include "tests/support/startup_state.h"

#include "diagnostics/debug_switch.h"
#include "host/entry_table.h"
#include "host/globals.h"

namespace zrk::testing {

// Copies the current globals and seam in the initialiser list, before the body overwrites them, so
// the destructor can put them back. The entry table is not saved: it is reset on both sides, and
// the resolver is stored only after the reset.
StartupState::StartupState(const StartupSettings& settings)
    : hostVersion_(gHostVersion),
      sdkVersion_(gPluginSdkVersion),
      partName_(gpartname),
      debug_(gDebugMode),
      seam_(TestSeam()) {
    ResetHostEntryTable();
    StoreHostResolver(settings.resolver);
    gHostVersion = settings.hostVersion;
    gPluginSdkVersion = settings.sdkVersion;
    gpartname = settings.partName;
    gDebugMode = settings.debug;
    // The context first: the capture function publishes it.
    PlatformSeam& seam = TestSeam();
    seam.captureContext = settings.captureContext;
    seam.captureLine = settings.captureLine;
    seam.failAllocationAt = 0;
}

StartupState::~StartupState() {
    ResetHostEntryTable();
    gHostVersion = hostVersion_;
    gPluginSdkVersion = sdkVersion_;
    gpartname = partName_;
    gDebugMode = debug_;
    PlatformSeam& seam = TestSeam();
    // Each saved field is read with load() to get a plain value to assign. Nested instances must
    // end in reverse order for the oldest state to return.
    seam.captureContext = seam_.captureContext.load();
    seam.captureLine = seam_.captureLine.load();
    seam.failAllocationAt = seam_.failAllocationAt.load();
}

}  // namespace zrk::testing
