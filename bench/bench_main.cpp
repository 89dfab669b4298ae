// zrk_bench: the Google Benchmark suite. Each figure is a family of benchmarks run side by side in
// one process, so that a ratio (library against memchr, against a byte loop, against the plain
// conversion) compares runs on the same machine at the same moment. scripts/perf/ci.sh prints the
// ratios from the JSON output.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/fixtures.h"
#include "bridge/ascii_scan.h"
#include "bridge/host_string.h"
#include "diagnostics/debug_log.h"
#include "host/entry_table.h"
#include "host/globals.h"
#include "host/platform.h"

namespace zrk::bench {
namespace {

// Registration changes the plug-in's static tables in place, so every iteration loads a fresh
// image: dlopen and dlclose run with the clock stopped and only REALPluginMain is timed. An
// iteration whose host did not receive every registration ran on a stale image and stops the run.
void BM_Load(benchmark::State& state, double version) {
    const size_t expected = ExpectedRegistrations(version);
    for (auto _ : state) {
        state.PauseTiming();
        PluginImage image;
        if (!image.Open(ZRK_PLUGIN_PATH)) {
            state.SkipWithError("cannot load the plug-in");
            break;
        }
        ResetHost(version);
        state.ResumeTiming();
        image.main(&RecordingResolver);
        state.PauseTiming();
        const size_t registrations = Host().Registrations();
        image.Close();
        state.ResumeTiming();
        if (registrations != expected) {
            state.SkipWithError("the image was not fresh: dlclose did not unload it");
            break;
        }
    }
}
BENCHMARK_CAPTURE(BM_Load, 2023.03, 2023.03);
BENCHMARK_CAPTURE(BM_Load, 2012.99, 2012.99);

// The members as the host calls them: through the addresses it read from the registered record.
void BM_MemberCall(benchmark::State& state, bool postEvent) {
    PluginImage image;
    if (!image.Open(ZRK_PLUGIN_PATH)) {
        state.SkipWithError("cannot load the plug-in");
        return;
    }
    ResetHost(2023.03);
    image.main(&RecordingResolver);
    const Members members = FindMembers(Host());
    MemberEntry entry = postEvent ? members.postEvent : members.stubZero;
    if (entry == nullptr) {
        state.SkipWithError("member not found");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(entry);
        entry();
    }
    image.Close();
}
BENCHMARK_CAPTURE(BM_MemberCall, StubZero, false);
BENCHMARK_CAPTURE(BM_MemberCall, postEvent, true);

void DropLine(const char*, void*) {}

// One line of shape text, formatted and handed to a sink that drops it: the library's share of a
// line, without the debugger output behind it. Heap blocks per line are counted alongside.
void BM_DebugLine(benchmark::State& state) {
    PlatformSeam saved = TestSeam();
    TestSeam().captureLine = &DropLine;
    DebugLogPrefixed("postEvent");
    OpenHeapWindow();
    for (auto _ : state) DebugLogPrefixed("postEvent");
    const HeapWindow& window = CloseHeapWindow();
    TestSeam() = saved;
    state.counters["heap_per_line"] =
        benchmark::Counter(static_cast<double>(window.allocated), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DebugLine);

HostString BuildNothing(const void*, uint32_t, Encoding) {
    return nullptr;
}

void* BuildOnlyResolver(const char* name) {
    return std::strcmp(name, "REALBuildStringWithEncoding") == 0 ? reinterpret_cast<void*>(&BuildNothing)
                                                                 : nullptr;
}

enum class Scan { kLibrary, kScan, kPeer, kMemchr, kByteLoop };

// Pure ASCII, so every scan reads the whole text. "library" is the scan as the host meets it:
// REALBuildUnicodeString with Windows Latin-1, ahead of an empty build call; "scan" is the
// library's scan alone and "peer" the common 16-byte vector scan, both giving the first non-ASCII
// position; memchr (one byte value) and a byte loop are reference lines.
void BM_AsciiScan(benchmark::State& state, Scan scan) {
    testing::ResetHostEntryTable();
    StoreHostResolver(&BuildOnlyResolver);
    gHostVersion = 2023.03;
    const size_t size = static_cast<size_t>(state.range(0));
    const std::vector<unsigned char> text = AsciiText(size);
    const unsigned char* data = text.data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(data);
        switch (scan) {
            case Scan::kLibrary:
                benchmark::DoNotOptimize(REALBuildUnicodeString(data, static_cast<int64_t>(size), 0x0500));
                break;
            case Scan::kScan:
                benchmark::DoNotOptimize(FindNonAsciiByte(data, size));
                break;
            case Scan::kPeer:
                benchmark::DoNotOptimize(VectorFindNonAscii(data, size));
                break;
            case Scan::kMemchr:
                benchmark::DoNotOptimize(std::memchr(data, 0x80, size));
                break;
            case Scan::kByteLoop:
                benchmark::DoNotOptimize(ByteLoopFindNonAscii(data, size));
                break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
void AsciiSizes(benchmark::internal::Benchmark* b) {
    b->Arg(16)->Arg(4096)->Arg(64 << 10)->Arg(1 << 20);
}
BENCHMARK_CAPTURE(BM_AsciiScan, library, Scan::kLibrary)->Apply(AsciiSizes);
BENCHMARK_CAPTURE(BM_AsciiScan, scan, Scan::kScan)->Apply(AsciiSizes);
BENCHMARK_CAPTURE(BM_AsciiScan, peer, Scan::kPeer)->Apply(AsciiSizes);
BENCHMARK_CAPTURE(BM_AsciiScan, memchr, Scan::kMemchr)->Apply(AsciiSizes);
BENCHMARK_CAPTURE(BM_AsciiScan, byteloop, Scan::kByteLoop)->Apply(AsciiSizes);

// Arguments: code points per text, share of astral code points in percent. Each iteration
// converts the next of at least 8 MiB of distinct texts, so that the branch predictor cannot learn
// them: with 1 MiB of 4096-code-point texts the predictor of a Zen 5 core still learnt the 5 %
// text (library 4.9 code points/ns, against 1.6 from 4 MiB on). cp_per_ns is code points per
// nanosecond (Google Benchmark prints it as a rate, "/s").
void BM_UTF32ToUTF16(benchmark::State& state, bool library) {
    const size_t count = static_cast<size_t>(state.range(0));
    const Utf32Texts texts = DistinctUtf32Texts(count, static_cast<int>(state.range(1)), size_t{8} << 20);
    std::vector<uint16_t> units(2 * count + 1);
    size_t next = 0;
    for (auto _ : state) {
        const uint32_t* text = texts.Text(next++);
        benchmark::DoNotOptimize(library ? UTF32ToUTF16(text, count, units.data())
                                         : ReferenceUTF32ToUTF16(text, count, units.data()));
        benchmark::ClobberMemory();
    }
    const auto items = static_cast<double>(state.iterations()) * static_cast<double>(count);
    state.SetItemsProcessed(static_cast<int64_t>(items));
    state.counters["cp_per_ns"] = benchmark::Counter(items / 1e9, benchmark::Counter::kIsRate);
    state.counters["texts"] = static_cast<double>(texts.count);
}
void Utf32Mixes(benchmark::internal::Benchmark* b) {
    for (int64_t codePoints : {4096, 262144}) {
        for (int64_t astral : {0, 5, 50, 100}) b->Args({codePoints, astral});
    }
}
BENCHMARK_CAPTURE(BM_UTF32ToUTF16, library, true)->Apply(Utf32Mixes);
BENCHMARK_CAPTURE(BM_UTF32ToUTF16, reference, false)->Apply(Utf32Mixes);

}  // namespace
}  // namespace zrk::bench

BENCHMARK_MAIN();
