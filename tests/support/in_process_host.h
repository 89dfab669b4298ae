// InProcessHost: the reference host answering a library linked into the test itself.
//
// Unit tests of the registration framework and the host bridge call the library's functions
// directly instead of loading the plug-in. The fixture stands in for what REALPluginMain would have
// done: an empty entry table holding simhost's resolver, the version globals, the part name and the
// debug switch set as asked, and the platform seam's debug lines going into the host's list.
// Everything is restored when it goes, so one test process can play several hosts in a row.
#pragma once

#include <cstdint>
#include <optional>

#include "simhost/model/host.h"
#include "tests/support/startup_state.h"

namespace zrk::testing {

struct InProcessOptions {
    const char* partName = "NSApplication";  // gpartname; null is allowed
    std::optional<int32_t> sdkVersion{};     // gPluginSdkVersion; default: derived from the version
};

class InProcessHost {
  public:
    explicit InProcessHost(zrkhost::model::Settings settings = {}, InProcessOptions options = {});
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    zrkhost::model::Host& host() { return host_; }
    zrkhost::model::Host* operator->() { return &host_; }

  private:
    zrkhost::model::Host host_;
    StartupState state_;
};

}  // namespace zrk::testing
