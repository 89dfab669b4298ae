// What the benchmark suite and the instruction driver share: the plug-in image loaded by path,
// the registered members they call, the texts they convert and the reference loops they are held
// against.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/recording_host.h"
#include "registration/definitions.h"

namespace zrk::bench {

// A private copy of the plug-in's image: dlopen'd with every symbol bound at once (so that no
// lazy binding of the C runtime lands inside a measurement) and dlclose'd again, after which the
// next Open maps fresh static tables.
struct PluginImage {
    void* handle = nullptr;
    void (*main)(HostResolver) = nullptr;

    bool Open(const char* path);
    void Close();
};

// The registrations a host of `version` receives from REALPluginMain.
size_t ExpectedRegistrations(double version);

// The heap blocks of the window that the host now holds: every module record built to emulate
// an extension, its method array, its name and each method's declaration.
struct KeptBlocks {
    int64_t kept = 0;     // blocks the host holds that came from the window
    int64_t foreign = 0;  // blocks the host holds that did not (allocated elsewhere, or untracked)
};
KeptBlocks BlocksKeptByHost(const RecordingHost& host, const HeapWindow& window);

// After a load: the entry points of StubZero (the getter of "userInterfaceLayoutDirection") and of
// "postEvent", read from the NSApplicationZRK record the host received; null when not found.
using MemberEntry = void (*)();
struct Members {
    MemberEntry stubZero = nullptr;
    MemberEntry postEvent = nullptr;
};
Members FindMembers(const RecordingHost& host);

// Deterministic texts (fixed seed). ASCII: printable bytes. UTF-32: valid code points, each one
// above 0xFFFF with probability astralPercent / 100, the others spread over the BMP without the
// surrogates.
std::vector<unsigned char> AsciiText(size_t bytes);
std::vector<uint32_t> Utf32Text(size_t codePoints, int astralPercent);

// Distinct texts of `codePoints` each, drawn one after the other from one generator, together at
// least `minBytes` of UTF-32 and at least two: a benchmark that converts the next one each time
// meets text the branch predictor has not learnt.
struct Utf32Texts {
    size_t codePoints = 0;
    size_t count = 0;
    std::vector<uint32_t> all;  // count texts of codePoints each, back to back
    const uint32_t* Text(size_t i) const { return all.data() + (i % count) * codePoints; }
};
Utf32Texts DistinctUtf32Texts(size_t codePoints, int astralPercent, size_t minBytes);

// The byte-at-a-time loops the library's scans are held against.
size_t ByteLoopFindNonAscii(const unsigned char* data, size_t length);
// The first non-ASCII position found the way a public transcoder's scan finds it: 16 bytes per
// step with the target's vector unit (SSE2's byte mask on x86-64, NEON's largest byte on ARM64),
// the position from the first flagged byte. Measured beside the library's scan as a like-for-like
// peer; memchr looks for one byte value and stays a reference line only.
size_t VectorFindNonAscii(const unsigned char* data, size_t length);
size_t ReferenceUTF32ToUTF16(const uint32_t* codePoints, size_t count, uint16_t* units);

}  // namespace zrk::bench
