#!/usr/bin/env bash
# zrkhost's transcripts for a Windows build against the goldens the native suite checks
# (tests/simhost/golden) and against docs/reference.md: the listing, its JSON form, diffs, user code
# and the reference, as a user runs them. For a machine without a native build to compare with: the
# Windows on ARM64 runner (.github/workflows), and every Wine run of the cross targets.
#
# usage: golden-transcripts.sh ZRKHOST PLUGIN [RUNNER...]
#   runs RUNNER... ZRKHOST ARGS --plugin PLUGIN for each case; the goldens name the plug-in
#   NSApplication.so, and both sides are compared without carriage returns (CRLF line ends); the
#   rows come from tests/simhost/golden/transcripts.txt, or the table ZRK_TRANSCRIPT_TABLE names
#   --rows: only prints the rows as read, line number, golden file, exit code and arguments
#   separated by tabs, for the native suite to compare with its own reading
# usage: golden-transcripts.sh --fixtures ZRKHOST FOLDER [RUNNER...]
#   the fixture plug-ins' transcripts (tests/plugins): the rows of fixture_transcripts.txt (or
#   ZRK_TRANSCRIPT_TABLE), whose first argument names the fixture, run on FOLDER/NAME.dll; the
#   reference is not compared
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
golden_dir=$source_dir/tests/simhost/golden
usage="usage: golden-transcripts.sh [--fixtures] ZRKHOST PLUGIN|FOLDER [RUNNER...] | golden-transcripts.sh --rows"
rows_only=0
fixtures=0
if [[ ${1:-} == --fixtures ]]; then
    fixtures=1
    shift
fi
if [[ ${1:-} == --rows ]]; then
    (($# == 1)) || { echo "$usage" >&2; exit 2; }
    rows_only=1
else
    (($# >= 2)) || { echo "$usage" >&2; exit 2; }
    zrkhost=$1
    plugin=$2
    shift 2
    runner=("$@")
fi

# The rows are the native suite's (tests/cli/cli_test.cpp reads the same table, and refuses the same
# rows in the same words): golden file, exit code, arguments, separated by single tabs.
default_table=$golden_dir/transcripts.txt
((fixtures)) && default_table=$golden_dir/fixture_transcripts.txt
table=${ZRK_TRANSCRIPT_TABLE:-$default_table}
[[ -r $table ]] || { echo "golden-transcripts: cannot read $table" >&2; exit 2; }

# split LINE: its tab-separated fields into `fields`, empty ones kept (a trailing one too)
split() {
    readarray -t -d $'\t' fields < <(printf '%s\t' "$1")
}

cases=()
case_lines=()
refused=0
declare -A named=()
number=0
refuse() {
    echo "golden-transcripts: $table line $number: $1" >&2
    refused=$((refused + 1))
}
while IFS= read -r line || [[ -n $line ]]; do
    number=$((number + 1))
    line=${line%$'\r'}
    [[ -z $line || $line == '#'* ]] && continue
    split "$line"
    if ((${#fields[@]} < 2)); then
        refuse "no tab-separated exit code after the golden file"
        continue
    fi
    for i in "${!fields[@]}"; do
        [[ -n ${fields[i]} ]] || { refuse "field $((i + 1)) is empty (two tabs, or one at an end)"; continue 2; }
    done
    golden=${fields[0]}
    code=${fields[1]}
    if [[ $golden == */* || $golden == *\\* || $golden == .* ]]; then
        refuse "the golden file \"$golden\" is not a plain file name"
    elif [[ -n ${named[$golden]:-} ]]; then
        refuse "the golden file \"$golden\" is named twice"
    elif ! [[ $code =~ ^[0-9]{1,3}$ ]] || ((10#$code > 255)); then
        refuse "the exit code \"$code\" is not a number from 0 to 255"
    else
        named[$golden]=1
        cases+=("$line")
        case_lines+=("$number")
    fi
done <"$table"
((refused == 0)) || exit 2
((${#cases[@]} > 0)) || { echo "golden-transcripts: $table has no rows" >&2; exit 2; }
if ((rows_only)); then
    for i in "${!cases[@]}"; do
        split "${cases[i]}"
        printf '%s\t%s\t%d' "${case_lines[i]}" "${fields[0]}" "$((10#${fields[1]}))"
        for arg in "${fields[@]:2}"; do printf '\t%s' "$arg"; done
        printf '\n'
    done
    exit 0
fi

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

if ((fixtures)); then
    folder=$plugin
    for case in "${cases[@]}"; do
        split "$case"
        plugin=$folder/${fields[2]}.dll
        name=$(basename "$plugin")
        compare "${fields[0]}" "$golden_dir/${fields[0]}" "$((10#${fields[1]}))" "${fields[@]:3}"
    done
    ((failures == 0)) || { echo "golden-transcripts: $failures fixture transcript(s) differ"; exit 1; }
    echo "golden-transcripts: every fixture transcript is the golden one"
    exit 0
fi
for case in "${cases[@]}"; do
    split "$case"
    compare "${fields[0]}" "$golden_dir/${fields[0]}" "$((10#${fields[1]}))" "${fields[@]:2}"
done
# The reference names no image, so it is compared as it is.
name=NSApplication.so
compare "docs/reference.md" "$source_dir/docs/reference.md" 0 doc

((failures == 0)) || { echo "golden-transcripts: $failures transcript(s) differ"; exit 1; }
echo "golden-transcripts: every transcript is the golden one"
