/*
 * Plays the host for a plug-in: RecordingResolver hands out an address for each known entry name,
 * and the functions behind those addresses write what they receive into one global RecordingHost.
 * ResetHost must come before each load, since counts and records otherwise add up across loads.
 * Only pointers are kept, so a record can be read only as long as its owner keeps it alive.
 */
#include "bench/recording_host.h"

#include <cstring>
#include <type_traits>

namespace zrk::bench {
namespace {

constinit RecordingHost gHost;

template <size_t N, typename Record>
void Keep(const Record* (&records)[N], size_t& count, const Record* record) {
    // The count goes up even when the array is full, so surplus registrations still show in it;
    // readers must bound their loops by the array size too.
    if (count < N) records[count] = record;
    ++count;
}

// The raw entry points: count, keep what is registered, give the neutral value.
template <HostEntry entry, typename Result, typename... Args>
Result Record(Args... args) {
    ++gHost.calls[static_cast<int>(entry)];
    // Only the registering entries compile a call to Keep, so the others may have any parameter
    // list.
    if constexpr (entry == HostEntry::PluginRegisterClass) {
        Keep(gHost.classes, gHost.classCount, args...);
    } else if constexpr (entry == HostEntry::PluginRegisterClassExtension) {
        Keep(gHost.extensions, gHost.extensionCount, args...);
    } else if constexpr (entry == HostEntry::PluginRegisterModule) {
        Keep(gHost.modules, gHost.moduleCount, args...);
    }
    if constexpr (!std::is_void_v<Result>) return Result{};
}

// The pointer serves only to deduce the entry's signature and is never called, which is why the
// table can pass null.
template <HostEntry entry, typename Result, typename... Args>
constexpr auto EntryFor(Result (*)(Args...)) {
    return &Record<entry, Result, Args...>;
}

double GetVersion() {
    ++gHost.versionQueries;
    return gHost.version;
}

void ReportVersion(int32_t) {
    ++gHost.versionReports;
}

struct NamedEntry {
    const char* name;
    void* address;
};

#define ZRK_BENCH_ENTRY(name, raw, wrapped, params, args, missing) \
    {#name, reinterpret_cast<void*>(EntryFor<HostEntry::name>(static_cast<name##Fn>(nullptr)))},
const NamedEntry kEntries[] = {{kREALGetRBVersionName, reinterpret_cast<void*>(&GetVersion)},
                               {kRegisterPluginVersionName, reinterpret_cast<void*>(&ReportVersion)},
                               ZRK_LAZY_HOST_ENTRIES(ZRK_BENCH_ENTRY)};
#undef ZRK_BENCH_ENTRY

}  // namespace

RecordingHost& Host() {
    return gHost;
}

void ResetHost(double version) {
    gHost = RecordingHost{};
    gHost.version = version;
}

void* RecordingResolver(const char* name) {
    // Counts failed lookups as well as successful ones.
    ++gHost.lookups;
    for (const NamedEntry& entry : kEntries) {
        if (std::strcmp(entry.name, name) == 0) return entry.address;
    }
    return nullptr;
}

}  // namespace zrk::bench
