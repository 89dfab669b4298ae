#!/usr/bin/env bash
# Builds NSApplication.xojo_plugin: installs the packages the builds need (as root), builds and
# tests the native plug-in, builds and tests every cross target (the Windows ARM64 DLL linked by
# Zig and run under arm64 Wine among them), and packages the tested images. The package lands in
# build/cross/release, the debug information beside it in build/cross/release/debug. When a
# target fails, the last line names the command that runs it again and packages.
#
# usage: scripts/release.sh [--help-page HTML]     the page the IDE shows as the part's help
#                                                 (default: the reference, zrkhost doc --format html)
set -euo pipefail
cd "$(dirname "$0")/.."

while (($#)); do
    case $1 in
    --help-page)
        [[ -f ${2:-} ]] || { echo "release.sh: --help-page needs an HTML file" >&2; exit 2; }
        ZRK_HELP_PAGE=$(realpath "$2")
        export ZRK_HELP_PAGE
        shift 2 ;;
    -h | --help)
        awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'
        exit 0 ;;
    *)
        echo "release.sh: unknown argument $1 (see --help)" >&2
        exit 2 ;;
    esac
done

if [[ $(id -u) == 0 ]]; then
    bash scripts/cross/install.sh
fi
cmake --workflow --preset test
bash scripts/cross/run-all.sh
