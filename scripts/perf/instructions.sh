#!/usr/bin/env bash
# Deterministic instruction counts of the plug-in under callgrind, one process per measurement,
# and with --aarch64 the same scans and conversions counted on AArch64 under qemu.
#
# usage: scripts/perf/instructions.sh [--aarch64] [BUILD_DIR]   (default: build/bench, the bench preset)
#
# Every figure comes from bench/zrk_instructions, which switches callgrind's collection on only
# around the measured work and dumps each region under a label. Per-item figures take two regions,
# k and 2k repetitions, and divide their difference by k, so the toggles' own cost drops out.
# Loads run in a fresh process each (registration changes the static tables in place). Every
# process runs with a fixed, empty environment (env -i), so ZRKDEBUG is unset (debug mode off) and
# the start-up's getenv walks nothing; the driver also clears the variables valgrind adds for its
# preloads before the load. The driver is linked with -z now, so no lazy binding of the C runtime
# is counted. Prints one table; exits non-zero when a measurement could not be made (a missed
# target is reported in the table, not as a failure).
#
# AArch64 (--aarch64): the driver and the plug-in are cross-built (Release, aarch64-linux-gnu-g++)
# into build/cross/linux-arm64-bench and run under qemu-aarch64 with -d in_asm,exec,nochain;
# qemu-count.py sums the instructions of the executed blocks of each region (Debian's qemu ships
# no instruction-counting plugin). Same regions, same pairs of k and 2k repetitions.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
aarch64=0
if [[ ${1:-} == --aarch64 ]]; then
    aarch64=1
    shift
fi
build=${1:-$root/build/bench}
arm_build=$root/build/cross/linux-arm64-bench
sysroot=/usr/aarch64-linux-gnu
driver=$build/bench/zrk_instructions
plugin=$build/NSApplication.so
for f in "$driver" "$plugin"; do
    [[ -e $f ]] || { echo "instructions.sh: $f missing (cmake --preset bench && cmake --build --preset bench)" >&2; exit 2; }
done
valgrind=$(command -v valgrind) || { echo "instructions.sh: valgrind not installed" >&2; exit 2; }
if ((aarch64)); then
    qemu=$(command -v qemu-aarch64) || { echo "instructions.sh: qemu-aarch64 not installed" >&2; exit 2; }
    cmake -S "$root" -B "$arm_build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/aarch64-linux-gnu.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DZRK_WERROR=ON -DZRK_BENCHMARKS=ON -DZRK_TESTS=OFF >/dev/null
    ninja -C "$arm_build" zrk_instructions NSApplication >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME ARGS...: one callgrind process; its "key value" lines go to NAME.out, and every dump
# becomes a line "label count" in NAME.ir.
run() {
    local name=$1
    shift
    if ! env -i "$valgrind" --tool=callgrind --collect-atstart=no \
        --callgrind-out-file="$work/$name.cg.%p" "$driver" "$@" >"$work/$name.out" 2>"$work/$name.log"; then
        echo "instructions.sh: '$*' failed:" >&2
        cat "$work/$name.out" "$work/$name.log" >&2
        exit 1
    fi
    local dump
    for dump in "$work/$name".cg.*.*; do
        awk '/^desc: Trigger: Client Request: / { label = $5 } /^summary: / { print label, $2 }' "$dump"
    done >"$work/$name.ir"
}

# arm_run NAME ARGS...: the AArch64 driver under qemu, its regions counted from the block log
# into arm-NAME.ir, its "key value" lines into arm-NAME.out.
arm_run() {
    local name=arm-$1
    shift
    if ! env -i "$qemu" -L "$sysroot" -d in_asm,exec,nochain "$arm_build/bench/zrk_instructions" "$@" \
        2>&1 >"$work/$name.out" | python3 "$root/scripts/perf/qemu-count.py" "$work/$name.out" >"$work/$name.ir"; then
        echo "instructions.sh: AArch64 '$*' failed:" >&2
        cat "$work/$name.out" >&2
        exit 1
    fi
}

# host_share NAME: instructions of a load spent in the driver's own code rather than the
# plug-in's: the recording host (its resolver with the C runtime's strcmp, its entry points) and
# the heap counter's stand-ins (the C runtime's allocator behind them is the plug-in's cost).
host_share() {
    local dump
    dump=$(grep -l '^desc: Trigger: Client Request: load$' "$work/$1".cg.*)
    {
        callgrind_annotate --inclusive=yes --threshold=100 "$dump" | grep 'zrk::bench::RecordingResolver'
        callgrind_annotate --inclusive=no --threshold=100 "$dump" | grep 'zrk_instructions\]' |
            grep -v -e 'RecordingResolver' -e ':main ' -e '(below main)'
    } | awk '{ gsub(",", "", $1); if ($1 ~ /^[0-9]+$/) total += $1 } END { print total + 0 }'
}

# ir NAME LABEL: the count of one region.
ir() { awk -v l="$2" '$1 == l { print $2 }' "$work/$1.ir"; }
# per NAME BASE: the per-repetition count of a region pair.
per() {
    local k
    k=$(awk -v b="$2" '$1 == "repeat" && $2 == b { print $3 }' "$work/$1.out")
    awk -v a="$(ir "$1" "$2@$k")" -v b="$(ir "$1" "$2@$((2 * k))")" -v k="$k" 'BEGIN { printf "%.2f", (b - a) / k }'
}
# val NAME KEY: a "key value" line of the driver.
val() { awk -v key="$2" '$1 == key { print $2 }' "$work/$1.out"; }
verdict() { awk "BEGIN { exit !($1) }" && echo met || echo MISSED; }

run load-2023 load "$plugin" 2023.03
run load-2012 load "$plugin" 2012.99
run member member "$plugin"
run debugline debugline
run ascii ascii
run utf32 utf32
if ((aarch64)); then
    arm_run ascii ascii
    arm_run utf32 utf32
fi

echo "x86-64: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), callgrind"
((aarch64)) && echo "AArch64: ARMv8-A with NEON under $("$qemu" --version | head -n1), blocks counted from its log"
row() { printf '%-62s %18s %12s  %-30s %s\n' "$@"; }
row "figure" "x86-64" "AArch64" "target" "verdict"
row "------" "------" "-------" "------" "-------"

# arm_per BASE: per-repetition count on AArch64, "-" without --aarch64.
arm_per() { if ((aarch64)); then per "arm-$1" "$2"; else echo "-"; fi; }

load23=$(ir load-2023 load)
load12=$(ir load-2012 load)
row "load, REALPluginMain on 2023.03 (instructions)" "$load23" "" "<= 15000, empty environment" "$(verdict "$load23 <= 15000")"
row "load, REALPluginMain on 2012.99 (instructions)" "$load12" "" "-" ""
row "  environment variables during the load" "$(val load-2023 environment_variables)" "" "0" ""
row "  of these in the recording host, 2023.03 / 2012.99" "$(host_share load-2023) / $(host_share load-2012)" "" "" ""
for v in 2023 2012; do
    alloc=$(val load-$v heap_allocated)
    kept=$(val load-$v heap_kept_by_host)
    live=$(val load-$v heap_live)
    foreign=$(val load-$v heap_kept_foreign)
    row "heap at load on $v: blocks allocated / kept by host" "$alloc / $kept" "" "allocated == kept" \
        "$(verdict "$alloc == $kept && $live == $kept && $foreign == 0")"
done

stub=$(per member call-stubzero)
post=$(per member call-postevent)
row "member call, StubZero (instructions per call, with call)" "$stub" "" "-" ""
row "member call, postEvent, debug off (per call, with call)" "$post" "" "<= StubZero + 3" "$(verdict "$post <= $stub + 3")"

line=$(per debugline debugline)
lineheap=$(val debugline debugline_heap_allocated)
row "debug line, DebugLogPrefixed text (instructions)" "$line" "" "-" ""
row "debug line, heap blocks over $(val debugline debugline_lines) lines" "$lineheap" "" "0" "$(verdict "$lineheap == 0")"

per_byte() { awk -v x="$1" -v n="$2" 'BEGIN { if (x == "-") print "-"; else printf "%.3f", x / n }'; }
for size in 16 4096 65536 1048576; do
    row "ASCII $size B: REALBuildUnicodeString 0x0500 (instr.)" "$(per ascii ascii-library-$size)" \
        "$(arm_per ascii ascii-library-$size)" "time: see zrk_bench" ""
    for kind in scan peer memchr byteloop; do
        x=$(per ascii ascii-$kind-$size)
        a=$(arm_per ascii ascii-$kind-$size)
        target="" verdict=""
        if [[ $kind == scan && $size == 65536 ]]; then
            target="AArch64 <= 0.21 per byte"
            ((aarch64)) && verdict=$(verdict "$a / $size <= 0.21")
        fi
        row "ASCII $size B: $kind, instructions per byte" "$(per_byte "$x" "$size")" "$(per_byte "$a" "$size")" \
            "$target" "$verdict"
    done
done

for astral in 0 5 50 100; do
    n=$(val utf32 utf32_codepoints-$astral)
    a=$(val utf32 utf32_astral-$astral)
    lib=$(per utf32 utf32-library-$astral)
    ref=$(per utf32 utf32-reference-$astral)
    arm=$(arm_per utf32 utf32-library-$astral)
    armref=$(arm_per utf32 utf32-reference-$astral)
    case $astral in
        0) bound=2.2 ;;
        50) bound=7 ;;
        100) bound=4 ;;
        *) bound="" ;;
    esac
    target=$(awk -v n="$n" -v a="$a" 'BEGIN { printf "x86 <= %.2f", (6 * (n - a) + 15 * a) / n }')
    verdict=$(verdict "$lib <= 6 * ($n - $a) + 15 * $a")
    if [[ -n $bound ]]; then
        target="$target, AArch64 <= $bound"
        ((aarch64)) && verdict="$verdict, $(verdict "$arm / $n <= $bound")"
    fi
    row "UTF32ToUTF16, $astral % astral ($a of $n): per code point" "$(per_byte "$lib" "$n")" \
        "$(per_byte "$arm" "$n")" "$target" "$verdict"
    row "UTF32ToUTF16, $astral % astral: reference loop per code point" "$(per_byte "$ref" "$n")" \
        "$(per_byte "$armref" "$n")" "" ""
done
