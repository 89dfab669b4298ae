#!/usr/bin/env bash
# Deterministic instruction counts of the plug-in under callgrind, one process per measurement.
#
# usage: scripts/perf/instructions.sh [BUILD_DIR]     (default: build/bench, the bench preset)
#
# Every figure comes from bench/zrk_instructions, which switches callgrind's collection on only
# around the measured work and dumps each region under a label. Per-item figures take two regions,
# k and 2k repetitions, and divide their difference by k, so the toggles' own cost drops out.
# Loads run in a fresh process each (registration changes the static tables in place). The
# process runs with ZRKDEBUG unset (debug mode off) and LD_BIND_NOW=1, so no lazy binding of the C
# runtime is counted. Prints one table; exits non-zero when a measurement could not be made (a
# missed target is reported in the table, not as a failure).
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/bench}
driver=$build/bench/zrk_instructions
plugin=$build/NSApplication.so
for f in "$driver" "$plugin"; do
    [[ -e $f ]] || { echo "instructions.sh: $f missing (cmake --preset bench && cmake --build --preset bench)" >&2; exit 2; }
done
command -v valgrind >/dev/null || { echo "instructions.sh: valgrind not installed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME ARGS...: one callgrind process; its "key value" lines go to NAME.out, and every dump
# becomes a line "label count" in NAME.ir.
run() {
    local name=$1
    shift
    if ! env -u ZRKDEBUG LD_BIND_NOW=1 valgrind --tool=callgrind --collect-atstart=no \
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

row() { printf '%-62s %26s  %-28s %s\n' "$@"; }
row "figure" "value" "target" "verdict"
row "------" "-----" "------" "-------"

load23=$(ir load-2023 load)
load12=$(ir load-2012 load)
row "load, REALPluginMain on 2023.03 (instructions)" "$load23" "<= 20000" "$(verdict "$load23 <= 20000")"
row "load, REALPluginMain on 2012.99 (instructions)" "$load12" "-" ""
row "  of these in the recording host, 2023.03 / 2012.99" "$(host_share load-2023) / $(host_share load-2012)" "" ""
for v in 2023 2012; do
    alloc=$(val load-$v heap_allocated)
    kept=$(val load-$v heap_kept_by_host)
    live=$(val load-$v heap_live)
    foreign=$(val load-$v heap_kept_foreign)
    row "heap at load on $v: blocks allocated / kept by host" "$alloc / $kept" "allocated == kept" \
        "$(verdict "$alloc == $kept && $live == $kept && $foreign == 0")"
done

stub=$(per member call-stubzero)
post=$(per member call-postevent)
row "member call, StubZero (instructions per call, with call)" "$stub" "-" ""
row "member call, postEvent, debug off (per call, with call)" "$post" "<= StubZero + 3" "$(verdict "$post <= $stub + 3")"

line=$(per debugline debugline)
lineheap=$(val debugline debugline_heap_allocated)
row "debug line, DebugLogPrefixed text (instructions)" "$line" "-" ""
row "debug line, heap blocks over $(val debugline debugline_lines) lines" "$lineheap" "0" "$(verdict "$lineheap == 0")"

for size in 16 4096 1048576; do
    lib=$(per ascii ascii-library-$size)
    mem=$(per ascii ascii-memchr-$size)
    byte=$(per ascii ascii-byteloop-$size)
    scan=$(per ascii ascii-scan-$size)
    row "ASCII $size B: REALBuildUnicodeString 0x0500 (instr.)" "$lib" "time: see zrk_bench" ""
    row "ASCII $size B: its scan alone / memchr / byte loop" "$scan / $mem / $byte" "" ""
done

for astral in 0 5 50 100; do
    n=$(val utf32 utf32_codepoints-$astral)
    a=$(val utf32 utf32_astral-$astral)
    lib=$(per utf32 utf32-library-$astral)
    ref=$(per utf32 utf32-reference-$astral)
    row "UTF32ToUTF16, $astral % astral ($a of $n): library per code point" \
        "$(awk -v x="$lib" -v n="$n" 'BEGIN { printf "%.2f", x / n }')" \
        "$(awk -v n="$n" -v a="$a" 'BEGIN { printf "<= %.2f (6 BMP, 15 astral)", (6 * (n - a) + 15 * a) / n }')" \
        "$(verdict "$lib <= 6 * ($n - $a) + 15 * $a")"
    row "UTF32ToUTF16, $astral % astral: reference loop per code point" \
        "$(awk -v x="$ref" -v n="$n" 'BEGIN { printf "%.2f", x / n }')" "" ""
done
