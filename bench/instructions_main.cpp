// zrk_instructions: the measured regions behind scripts/perf/instructions.sh.
//
// Run under callgrind with --collect-atstart=no. Each region switches collection on, does its
// work, switches it off and dumps its count under a label; the script reads the dumps. Under
// qemu (scripts/perf/qemu-count.py, for AArch64) the calls of zrk_count_begin and zrk_count_end
// around each region mark it in the log of executed blocks, and "region LABEL" lines on standard
// output name the regions in order; callgrind's requests are no-ops there. Regions
// that repeat work come in pairs, "name@k" and "name@2k", so that the script can take the
// difference and divide by k: the cost of the toggles drops out and only the per-item cost stays.
// Figures that are not instruction counts (heap blocks, host calls) are printed as "key value"
// lines.
//
//   zrk_instructions load PLUGIN VERSION   one REALPluginMain on a recording host of VERSION
//   zrk_instructions member PLUGIN         StubZero and "postEvent" per call, debug mode off
//   zrk_instructions debugline             one DebugLogPrefixed line into a sink that drops it
//   zrk_instructions ascii                 REALBuildUnicodeString (Windows Latin-1), the scan
//                                          alone, the 16-byte vector peer, memchr and a byte loop,
//                                          on 16 B, 4 KiB, 64 KiB and 1 MiB of ASCII
//   zrk_instructions utf32                 UTF32ToUTF16 vs the reference loop, three texts
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
// A cross build without valgrind's headers is counted under qemu only.
#define CALLGRIND_TOGGLE_COLLECT
#define CALLGRIND_DUMP_STATS_AT(label) (void)(label)
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/fixtures.h"
#include "bridge/ascii_scan.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/platform.h"

// Where a region starts and ends in qemu's log of executed blocks; outside callgrind's collection.
extern "C" [[gnu::noinline]] void zrk_count_begin() {
    asm volatile("");
}
extern "C" [[gnu::noinline]] void zrk_count_end() {
    asm volatile("");
}

namespace zrk::bench {
namespace {

// Labels are formatted into fixed buffers: a region allocates nothing of its own.
struct Label {
    char text[64];
};

void Region(const char* label, auto&& work) {
    zrk_count_begin();
    CALLGRIND_TOGGLE_COLLECT;
    work();
    CALLGRIND_TOGGLE_COLLECT;
    zrk_count_end();
    CALLGRIND_DUMP_STATS_AT(label);
    std::printf("region %s\n", label);
}

// "name@k" with k repetitions and "name@2k" with twice as many.
void RepeatedRegion(const Label& name, int k, auto&& work) {
    for (int times : {k, 2 * k}) {
        char label[sizeof name.text + 16];
        std::snprintf(label, sizeof label, "%s@%d", name.text, times);
        Region(label, [&] {
            for (int i = 0; i < times; ++i) work();
        });
    }
    std::printf("repeat %s %d\n", name.text, k);
}

Label Named(const char* name, size_t number) {
    Label label;
    std::snprintf(label.text, sizeof label.text, "%.40s-%zu", name, number);
    return label;
}

int Fail(const char* what) {
    std::fprintf(stderr, "zrk_instructions: %s\n", what);
    return 1;
}

int Load(const char* path, double version) {
    if (!HeapCounterActive()) return Fail("the heap counter does not see the process's allocations");
    PluginImage image;
    if (!image.Open(path)) return Fail("cannot load the plug-in");
    ResetHost(version);
    // The start-up reads ZRKDEBUG, and getenv walks the whole environment: the load is measured
    // with none, whatever valgrind put there for its own preloads.
    if (clearenv() != 0) return Fail("cannot clear the environment");
    OpenHeapWindow();
    Region("load", [&] { image.main(&RecordingResolver); });
    const HeapWindow& window = CloseHeapWindow();
    const RecordingHost& host = Host();
    if (host.Registrations() != ExpectedRegistrations(version)) return Fail("unexpected registrations");
    if (window.overflow) return Fail("too many heap blocks to track");
    const KeptBlocks kept = BlocksKeptByHost(host, window);
    size_t variables = 0;
    for (char** variable = environ; variable != nullptr && *variable != nullptr; ++variable) ++variables;
    std::printf("environment_variables %zu\n", variables);
    std::printf("registrations %zu\n", host.Registrations());
    std::printf("modules %zu\n", host.moduleCount);
    std::printf("lookups %lld\n", static_cast<long long>(host.lookups));
    std::printf("heap_allocated %lld\n", static_cast<long long>(window.allocated));
    std::printf("heap_freed %lld\n", static_cast<long long>(window.freed));
    std::printf("heap_live %zu\n", window.liveCount);
    std::printf("heap_kept_by_host %lld\n", static_cast<long long>(kept.kept));
    std::printf("heap_kept_foreign %lld\n", static_cast<long long>(kept.foreign));
    return 0;
}

int Member(const char* path) {
    PluginImage image;
    if (!image.Open(path)) return Fail("cannot load the plug-in");
    ResetHost(2023.03);
    image.main(&RecordingResolver);
    const Members members = FindMembers(Host());
    if (members.stubZero == nullptr || members.postEvent == nullptr) return Fail("members not found");
    // Called through a volatile pointer, as the host calls an address read from a record.
    MemberEntry volatile entry = members.stubZero;
    RepeatedRegion(Label{"call-stubzero"}, 1000, [&] { entry(); });
    entry = members.postEvent;
    RepeatedRegion(Label{"call-postevent"}, 1000, [&] { entry(); });
    return 0;
}

void DropLine(const char*, void* context) {
    ++*static_cast<int64_t*>(context);
}

int DebugLine() {
    if (!HeapCounterActive()) return Fail("the heap counter does not see the process's allocations");
    int64_t lines = 0;
    TestSeam().captureLine = &DropLine;
    TestSeam().captureContext = &lines;
    DebugLogPrefixed("postEvent");  // the first line pays for the C runtime's one-time set-up
    const int k = 100;
    std::printf("debugline_shape text\n");  // stdout's buffer is set up before the window opens
    OpenHeapWindow();
    RepeatedRegion(Label{"debugline"}, k, [] { DebugLogPrefixed("postEvent"); });
    const HeapWindow& window = CloseHeapWindow();
    std::printf("debugline_lines %lld\n", static_cast<long long>(lines - 1));
    std::printf("debugline_heap_allocated %lld\n", static_cast<long long>(window.allocated));
    return lines - 1 == 3 * k ? 0 : Fail("lines went missing");
}

HostString BuildNothing(const void*, uint32_t, Encoding) {
    return nullptr;
}

void* BuildOnlyResolver(const char* name) {
    return std::strcmp(name, "REALBuildStringWithEncoding") == 0 ? reinterpret_cast<void*>(&BuildNothing)
                                                                 : nullptr;
}

int Ascii() {
    StoreHostResolver(&BuildOnlyResolver);
    gHostVersion = 2023.03;
    for (size_t size : {size_t{16}, size_t{4096}, size_t{64} << 10, size_t{1} << 20}) {
        const std::vector<unsigned char> text = AsciiText(size);
        const unsigned char* data = text.data();
        const int k = size <= 16 ? 1000 : size <= 4096 ? 20 : 1;
        HostString volatile sink = nullptr;
        const void* volatile found = nullptr;
        size_t volatile index = 0;
        RepeatedRegion(Named("ascii-library", size), k,
                       [&] { sink = REALBuildUnicodeString(data, static_cast<int64_t>(size), 0x0500); });
        RepeatedRegion(Named("ascii-memchr", size), k, [&] { found = std::memchr(data, 0x80, size); });
        RepeatedRegion(Named("ascii-byteloop", size), k, [&] { index = ByteLoopFindNonAscii(data, size); });
        RepeatedRegion(Named("ascii-scan", size), k, [&] { index = FindNonAsciiByte(data, size); });
        RepeatedRegion(Named("ascii-peer", size), k, [&] { index = VectorFindNonAscii(data, size); });
        (void)sink;
        (void)found;
        (void)index;
    }
    return 0;
}

int Utf32() {
    const size_t count = 4096;
    std::vector<uint16_t> units(2 * count + 1);
    for (size_t astral : {0, 5, 50, 100}) {
        const std::vector<uint32_t> text = Utf32Text(count, static_cast<int>(astral));
        size_t volatile written = 0;
        RepeatedRegion(Named("utf32-library", astral), 1,
                       [&] { written = UTF32ToUTF16(text.data(), count, units.data()); });
        RepeatedRegion(Named("utf32-reference", astral), 1,
                       [&] { written = ReferenceUTF32ToUTF16(text.data(), count, units.data()); });
        size_t astralCount = 0;
        for (uint32_t c : text) astralCount += c > 0xFFFF ? 1 : 0;
        std::printf("utf32_codepoints-%zu %zu\n", astral, count);
        std::printf("utf32_astral-%zu %zu\n", astral, astralCount);
        (void)written;
    }
    return 0;
}

}  // namespace
}  // namespace zrk::bench

int main(int argc, char** argv) {
    using namespace zrk::bench;
    // Regions print their labels between a region and the closing of a heap window: standard
    // output gets its buffer now, so that its first use allocates nothing inside a window.
    static char output[4096];
    std::setvbuf(stdout, output, _IOFBF, sizeof output);
    const std::string scenario = argc > 1 ? argv[1] : "";
    if (scenario == "load" && argc == 4) return Load(argv[2], std::strtod(argv[3], nullptr));
    if (scenario == "member" && argc == 3) return Member(argv[2]);
    if (scenario == "debugline" && argc == 2) return DebugLine();
    if (scenario == "ascii" && argc == 2) return Ascii();
    if (scenario == "utf32" && argc == 2) return Utf32();
    std::fprintf(stderr,
                 "usage: zrk_instructions load PLUGIN VERSION | member PLUGIN | debugline | ascii | utf32\n");
    return 2;
}
