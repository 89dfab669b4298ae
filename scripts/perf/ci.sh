#!/usr/bin/env bash
# Quick CI run of the performance harness (a few minutes at most): builds the bench preset, runs
# every benchmark of zrk_bench briefly and prints the side-by-side ratios, then prints the
# instruction counts of instructions.sh. Timings on a shared CI machine are indications only, so
# this run fails only when something cannot be built or measured, never on a figure.
#
# usage: scripts/perf/ci.sh [MIN_TIME]   seconds per benchmark, default 0.05
set -euo pipefail
cd "$(dirname "$0")/../.."

min_time=${1:-0.05}
build=build/bench

cmake --preset bench >/dev/null
cmake --build --preset bench -- -j"$(nproc)" >/dev/null

# Three repetitions in random order, compared by their medians: a neighbour's burst of work then
# rarely lands on one side of a ratio only.
"$build/bench/zrk_bench" --benchmark_min_time="$min_time" --benchmark_repetitions=3 \
    --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
    --benchmark_out="$build/zrk_bench.json" --benchmark_out_format=json

python3 - "$build/zrk_bench.json" <<'PY'
import json, sys

with open(sys.argv[1]) as f:
    benchmarks = json.load(f)["benchmarks"]
for run in benchmarks:
    if run.get("error_occurred"):
        sys.exit(f"ci.sh: {run['name']} failed: {run.get('error_message')}")
runs = {b["run_name"]: b for b in benchmarks if b.get("aggregate_name") == "median"}

def ns(name):
    run = runs[name]
    scale = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}[run["time_unit"]]
    return run["real_time"] * scale

print("\nratios of medians, measured side by side in this run")
print(f"  load on 2023.03: {ns('BM_Load/2023.03'):.0f} ns, on 2012.99: {ns('BM_Load/2012.99'):.0f} ns")
print(f"  postEvent / StubZero call time: {ns('BM_MemberCall/postEvent') / ns('BM_MemberCall/StubZero'):.2f}")
print(f"  debug line: {ns('BM_DebugLine'):.0f} ns, heap blocks per line {runs['BM_DebugLine']['heap_per_line']:g}")
for size in (16, 4096, 64 << 10, 1 << 20):
    lib, scan, peer, mem, byte = (ns(f"BM_AsciiScan/{k}/{size}") for k in ("library", "scan", "peer", "memchr", "byteloop"))
    print(f"  ASCII {size:>7} B: scan throughput = {peer / scan:.2f} x the 16-byte vector peer, {mem / scan:.2f} x memchr, "
          f"{byte / scan:.2f} x byte loop; through REALBuildUnicodeString {mem / lib:.2f} x memchr")
for count in (4096, 262144):
    for astral in (0, 5, 50, 100):
        lib, ref = ns(f"BM_UTF32ToUTF16/library/{count}/{astral}"), ns(f"BM_UTF32ToUTF16/reference/{count}/{astral}")
        print(f"  UTF32ToUTF16 {count:>6} code points, {astral:>3} % astral, distinct texts: "
              f"{ref / lib:.2f} x the reference loop ({count / lib:.2f} against {count / ref:.2f} code points/ns)")
PY

echo
# AArch64 counts too when the cross compiler and qemu are there (scripts/cross/install.sh).
if command -v aarch64-linux-gnu-g++ >/dev/null && command -v qemu-aarch64 >/dev/null; then
    scripts/perf/instructions.sh --aarch64 "$build"
else
    scripts/perf/instructions.sh "$build"
fi
