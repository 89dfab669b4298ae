// StartupState: the library's start-up state, as REALPluginMain would leave it, for a host played in
// process by a test or a fuzzer.
//
// It sets an empty entry table holding the given resolver, the version globals, the part name, the
// debug switch and the platform seam's line capture, and restores all of them when it goes, so one
// process can play several hosts in a row.
#pragma once

#include <cstdint>

#include "host/host_types.h"
#include "host/platform.h"

namespace zrk::testing {

struct StartupSettings {
    HostResolver resolver;
    double hostVersion;
    int32_t sdkVersion;
    const char* partName;
    bool debug;
    PlatformSeam::CaptureLineFn captureLine;
    void* captureContext;
};

class StartupState {
  public:
    explicit StartupState(const StartupSettings& settings);
    ~StartupState();
    StartupState(const StartupState&) = delete;
    StartupState& operator=(const StartupState&) = delete;

  private:
    double hostVersion_;
    int32_t sdkVersion_;
    const char* partName_;
    bool debug_;
    PlatformSeam seam_;
};

}  // namespace zrk::testing
