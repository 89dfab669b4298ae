// A host whose entry points only record the call: each bumps its counter and gives a neutral
// value (nil, false, nothing). REALGetRBVersion answers the version chosen for the run.
//
// The measurements use it instead of the reference host so that a figure is the plug-in's cost
// and not the cost of a host that checks records or counts references. It keeps the addresses
// the plug-in registers in fixed arrays, so that a run can tell which heap blocks the host now
// holds, and allocates nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/entry_points.h"

namespace zrk::bench {

struct RecordingHost {
    double version = 2023.03;
    int64_t calls[kLazyHostEntryCount] = {};
    int64_t versionQueries = 0;
    int64_t versionReports = 0;
    int64_t lookups = 0;

    static constexpr size_t kMaxRecords = 16;
    const ClassDefinition* classes[kMaxRecords] = {};
    size_t classCount = 0;
    const ClassDefinition* extensions[kMaxRecords] = {};
    size_t extensionCount = 0;
    const ModuleDefinition* modules[kMaxRecords] = {};
    size_t moduleCount = 0;

    int64_t Calls(HostEntry entry) const { return calls[static_cast<int>(entry)]; }
    size_t Registrations() const { return classCount + extensionCount + moduleCount; }
};

// The one host of the process; Reset() empties it and sets the version it answers.
RecordingHost& Host();
void ResetHost(double version);

// The resolver handed to REALPluginMain: every entry point of the host interface, by name.
void* RecordingResolver(const char* name);

}  // namespace zrk::bench
