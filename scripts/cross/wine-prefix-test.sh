#!/usr/bin/env bash
# Shows that wine-run.sh keeps runs apart: programs of two build folders run at once, with one
# WINEPREFIX in their environment, each write a file to C: and must find it on their own build
# folder's drive and not on the other's; a program outside any build folder uses WINEPREFIX, and
# ZRK_WINEPREFIX overrides the build folder's prefix (the arm64 runner's way).
# Needs: x86_64-w64-mingw32-gcc, wine64 (scripts/cross/install.sh installs both).
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
wine_run=$source_dir/scripts/cross/wine-run.sh
command -v x86_64-w64-mingw32-gcc >/dev/null ||
    { echo "wine-prefix-test.sh: x86_64-w64-mingw32-gcc not found" >&2; exit 1; }

wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

work=$(mktemp -d)
# A runner that ignored the prefixes asked for would fall back on one in the temporary folder: that
# one too is made here, not beside other runs' prefixes.
export TMPDIR=$work
# The sessions end before their prefixes go: a server outliving its prefix would hold it open.
cleanup() {
    local prefix
    for prefix in "$work"/*/wine-prefix "$work/shared" "$work"/zrk-wineprefix-*; do
        if [[ -d $prefix ]]; then WINEPREFIX=$prefix "$wineserver" -k 2>/dev/null || true; fi
    done
    rm -rf "$work"
}
trap cleanup EXIT

# Writes C:\<name> and stays a moment, so that the two runs overlap.
cat >"$work/mark.c" <<'EOF'
#include <stdio.h>
#include <windows.h>
int main(int argc, char** argv) {
    char path[MAX_PATH];
    if (argc != 2) return 2;
    snprintf(path, sizeof path, "C:\\%s", argv[1]);
    FILE* file = fopen(path, "w");
    if (file == NULL) return 3;
    fclose(file);
    Sleep(1000);
    return 0;
}
EOF
for folder in a b; do
    mkdir -p "$work/$folder/bin"
    touch "$work/$folder/CMakeCache.txt"
    x86_64-w64-mingw32-gcc -O1 -o "$work/$folder/bin/mark.exe" "$work/mark.c"
done
mkdir -p "$work/outside"
cp "$work/a/bin/mark.exe" "$work/outside/"

# Each run's output is kept (Wine's own errors too) and shown when it fails.
export WINEDEBUG=${WINEDEBUG:-err+all}
failed=0
mark() {
    local run=$1 status=0
    shift
    "$@" >"$work/$run.log" 2>&1 || status=$?
    ((status == 0)) && return 0
    echo "the run $run ended with $status; its output:"
    sed 's/^/    /' "$work/$run.log"
    return 1
}
declare -A runs=()
WINEPREFIX=$work/shared mark a "$wine_run" "$work/a/bin/mark.exe" from-a &
runs[a]=$!
WINEPREFIX=$work/shared mark b "$wine_run" "$work/b/bin/mark.exe" from-b &
runs[b]=$!
WINEPREFIX=$work/shared mark outside "$wine_run" "$work/outside/mark.exe" from-outside &
runs[outside]=$!
for run in "${!runs[@]}"; do
    wait "${runs[$run]}" || failed=1
done
ZRK_WINEPREFIX=$work/shared mark override "$wine_run" "$work/a/bin/mark.exe" from-override || failed=1

# Each prefix's drive C: holds exactly the files of the runs that belong to it.
declare -A expected=(
    [a/wine-prefix]=from-a
    [b/wine-prefix]=from-b
    [shared]="from-outside from-override"
)
for prefix in "${!expected[@]}"; do
    found=$(shopt -s nullglob; cd "$work/$prefix/drive_c" 2>/dev/null && printf '%s ' from-*) || true
    if [[ $found == "${expected[$prefix]} " ]]; then
        echo "prefix $prefix: only ${expected[$prefix]}"
    else
        echo "prefix $prefix: holds '${found% }', not only ${expected[$prefix]}"
        failed=1
    fi
done
exit $failed
