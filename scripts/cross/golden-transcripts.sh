#!/usr/bin/env bash
# zrkhost's transcripts for a Windows build against the goldens the native suite checks
# (tests/simhost/golden) and against docs/reference.md: the listing, its JSON form, diffs, user code
# and the reference, as a user runs them. For a machine without a native build to compare with: the
# Windows on ARM64 runner (.github/workflows), and every Wine run of the cross targets.
#
# usage: golden-transcripts.sh ZRKHOST PLUGIN [RUNNER...]
#   runs RUNNER... ZRKHOST ARGS --plugin PLUGIN for each case; the goldens name the plug-in
#   NSApplication.so, and both sides are compared without carriage returns (CRLF line ends)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
golden_dir=$source_dir/tests/simhost/golden
(($# >= 2)) || { echo "usage: golden-transcripts.sh ZRKHOST PLUGIN [RUNNER...]" >&2; exit 2; }
zrkhost=$1
plugin=$2
shift 2
runner=("$@")

# golden file | exit code | arguments (the rows of the native suite's golden table)
readonly cases=(
    'zrkhost_list_2023.03.txt|0|list'
    'zrkhost_list_2023.03.json|0|list|--json'
    'zrkhost_list_2012.99_debug.txt|0|list|--host-version|2012.99|--debug'
    'zrkhost_list_none_runtime_without.txt|0|--host-version|none|--in-runtime|--debug|--without|PluginRegisterClass|--without|RegisterPluginVersion'
    'zrkhost_diff_2012.99_2023.03.txt|1|diff|2012.99|2023.03'
    'zrkhost_diff_2019.01_2023.03.json|1|diff|--json|2019.01|2023.03'
    'zrkhost_call_dock_tile.json|0|call|--json|--debug|new NSDockTileZRK|.badgeLabel = "Hello"|.badgeLabel|.display|new NSServiceProviderZRK'
    'zrkhost_call_service_provider.txt|0|call|--debug|new NSServiceProviderZRK'
    'zrkhost_call_dock_tile.txt|0|call|new NSDockTileZRK|.badgeLabel = "Hello"|.badgeLabel|.Handle = 42|.Handle|.display|.showsApplicationBadge'
    'zrkhost_call_debugging.txt|0|call|NSServiceProviderZRK.Debugging|NSApplicationZRK.sharedApplication|NSServiceProviderZRK.Debugging = true|NSApplicationZRK.sharedApplication|Application.NSApplicationZRK|DesktopApplication.NSApplicationZRK|NSServiceProviderZRK.Debugging = false|NSApplicationZRK.NSAppKitVersionNumber'
    'zrkhost_call_application_calls.txt|0|call|--calls|new NSApplicationZRK|.terminate|.windows|.runModalForWindow(nil)'
    'zrkhost_call_2012.99_extension.txt|0|call|--host-version|2012.99|Application.NSApplicationZRK'
    'zrkhost_call_leak_without_unlock.txt|1|call|--without|REALUnlockString|new NSServiceProviderZRK'
)

name=$(basename "$plugin")
failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# compare LABEL WANT-FILE EXPECTED-EXIT ARGS...
compare() {
    local label=$1 want=$2 expected=$3 status=0
    shift 3
    "${runner[@]}" "$zrkhost" "$@" --plugin "$plugin" >"$scratch/out" 2>"$scratch/err" || status=$?
    tr -d '\r' <"$scratch/out" | sed "s/$(sed 's/[.[\*^$/]/\\&/g' <<<"$name")/NSApplication.so/g" >"$scratch/got"
    if ((status != expected)); then
        printf '  FAIL  %s: exit %d, not %d\n' "$label" "$status" "$expected"
        cat "$scratch/err"
        failures=$((failures + 1))
    elif [[ -s $scratch/err ]]; then
        printf '  FAIL  %s: wrote to standard error\n' "$label"
        cat "$scratch/err"
        failures=$((failures + 1))
    elif ! diff -u <(tr -d '\r' <"$want") "$scratch/got" >"$scratch/diff"; then
        printf '  FAIL  %s differs (- wanted, + got):\n' "$label"
        head -n 40 "$scratch/diff"
        failures=$((failures + 1))
    else
        printf '  ok    %s\n' "$label"
    fi
}

for case in "${cases[@]}"; do
    IFS='|' read -r -a fields <<<"$case"
    compare "${fields[0]}" "$golden_dir/${fields[0]}" "${fields[1]}" "${fields[@]:2}"
done
# The reference names no image, so it is compared as it is.
name=NSApplication.so
compare "docs/reference.md" "$source_dir/docs/reference.md" 0 doc

((failures == 0)) || { echo "golden-transcripts: $failures transcript(s) differ"; exit 1; }
echo "golden-transcripts: every transcript is the golden one"
