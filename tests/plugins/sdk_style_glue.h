// What a plug-in built with the vendor's glue does at load, written here for the fixtures from the
// host's published behaviour: REALPluginMain keeps the resolver, reports SDK version 13 and hands
// over to the plug-in's own PluginEntry; every host entry point is asked for by name the first
// time it is used and called through whatever the resolver gave, without a check. Records are
// stamped 13 and keep the data sizes they were written with.
//
// Include it in exactly one file of a fixture; the fixture defines PluginEntry.
#pragma once

#include <cstdint>

#include "host/host_types.h"

#if defined(_WIN32)
#define FIXTURE_EXPORT extern "C" __declspec(dllexport)
#else
#define FIXTURE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace fixture {

inline constexpr uint32_t kSdkVersion = 13;

inline zrk::HostResolver gResolver = nullptr;

// A host entry point bound on first use; a null answer is kept and called all the same.
template <typename Fn>
class HostEntry {
  public:
    explicit constexpr HostEntry(const char* name) : name_(name) {}
    Fn operator*() {
        if (fn_ == nullptr) fn_ = reinterpret_cast<Fn>(gResolver(name_));
        return fn_;
    }

  private:
    const char* name_;
    Fn fn_ = nullptr;
};

inline HostEntry<void (*)(int32_t)> RegisterPluginVersion{"RegisterPluginVersion"};

void PluginEntry();

}  // namespace fixture

FIXTURE_EXPORT void REALPluginMain(zrk::HostResolver resolver) {
    fixture::gResolver = resolver;
    (*fixture::RegisterPluginVersion)(static_cast<int32_t>(fixture::kSdkVersion));
    fixture::PluginEntry();
}
