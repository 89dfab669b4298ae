#!/usr/bin/env bash
# Starts a MinGW "hello" program many times through wine-run.sh, several at once, and counts the
# starts that did not print "hello" and end with 0. Not part of CI: it measures how often Wine
# itself fails to start a program (about once in 7,500 starts with address randomisation on).
#
# usage: wine-stress.sh [STARTS [PARALLEL]]        (default: 20000 starts, 6 at once)
# ZRK_WINE_RANDOMIZE=1: start Wine with address randomisation on, as wine-run.sh did before
# ZRK_WINE_RUN: another runner with wine-run.sh's interface (arm64-wine.sh)
set -euo pipefail

starts=${1:-20000}
parallel=${2:-6}
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
runner=${ZRK_WINE_RUN:-$source_dir/scripts/cross/wine-run.sh}
command -v x86_64-w64-mingw32-gcc >/dev/null ||
    { echo "wine-stress.sh: x86_64-w64-mingw32-gcc not found" >&2; exit 1; }

work=$(mktemp -d)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
cleanup() {
    [[ -d $work/prefix ]] && WINEPREFIX=$work/prefix "$wineserver" -k 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
# Outside any build folder: the program takes the prefix made here.
export WINEPREFIX=$work/prefix TMPDIR=$work
cat >"$work/hello.c" <<'EOF'
#include <stdio.h>
int main(void) {
    puts("hello");
    return 0;
}
EOF
x86_64-w64-mingw32-gcc -O1 -o "$work/hello.exe" "$work/hello.c"
# The prefix is made once, before the count starts.
"$runner" "$work/hello.exe" >/dev/null

# Each worker starts its share one after the other and notes each failed start with its output.
worker() {
    local index=$1 count=$2 i status out
    for ((i = 0; i < count; i++)); do
        status=0
        out=$("$runner" "$work/hello.exe" 2>&1) || status=$?
        if ((status != 0)) || [[ $out != hello ]]; then
            printf 'exit %d: %s\n' "$status" "${out//$'\n'/ | }" >>"$work/failed-$index"
        fi
    done
}
start=$SECONDS
for ((w = 0; w < parallel; w++)); do
    worker "$w" $(((starts + parallel - 1 - w) / parallel)) &
done
wait
shopt -s nullglob
cat /dev/null "$work"/failed-* >"$work/all-failures"
sort "$work/all-failures" | uniq -c
failed=$(wc -l <"$work/all-failures")
shared=$(grep -c "failed to map the shared user data" "$work/all-failures" || true)
echo "$starts starts, $parallel at once, $((SECONDS - start)) s: $failed failed" \
    "($shared with \"failed to map the shared user data\")" \
    "$([[ ${ZRK_WINE_RANDOMIZE:-} == 1 ]] && echo "[randomisation on]" || echo "[setarch -R]")"
((failed == 0))
