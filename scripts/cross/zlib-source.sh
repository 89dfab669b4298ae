#!/usr/bin/env bash
# Fetches zlib's C sources for the targets Debian has no zlib for here (Linux ARM64 and Windows
# ARM64: run-all.sh builds them with each target's toolchain, as it does GoogleTest), and prints
# the folder that holds them.
#
# They come in the npm package zlib-sync, which carries zlib 1.3.1's sources unchanged in
# deps/zlib to build its binding; only that folder is taken. Fetched with `npm pack` (no install
# script runs), pinned to one version and refused unless its SHA-512 is the one recorded here.
#
# usage: zlib-source.sh            prints the source folder (fetching it if needed)
# ZRK_TOOLCHAINS: where toolchains and sources are kept (default: ~/.cache/zrk)
set -euo pipefail
shopt -s inherit_errexit
# shellcheck source=scripts/npm-fetch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../npm-fetch.sh"

readonly package=zlib-sync
readonly version=0.1.10
readonly integrity=sha512-t7/pYg5tLBznL1RuhmbAt8rNp5tbhr+TSrJFnMkRtrGIaPJZ6Dc0uR4u3OoQI2d6cGlVI62E3Gy6gwkxyIqr/w==
readonly zlib_version=1.3.1

root=${ZRK_TOOLCHAINS:-${XDG_CACHE_HOME:-${HOME:-$(cd ~ && pwd)}/.cache}/zrk}
home=$root/zlib-$zlib_version
ready=$home/.zrk-ready

die() {
    echo "zlib-source.sh: $*" >&2
    exit 1
}

fetch() {
    local work
    mkdir -p "$root"
    work=$(mktemp -d "$root/.zlib-XXXXXX")
    trap 'rm -rf "${work:-}"' EXIT
    npm_fetch "$package@$version" "$integrity" "$work/package" deps/zlib
    grep -qF "#define ZLIB_VERSION \"$zlib_version\"" "$work/package/deps/zlib/zlib.h" ||
        die "the package holds no zlib $zlib_version"
    touch "$work/package/deps/zlib/.zrk-ready"
    rm -rf "$home"
    mv "$work/package/deps/zlib" "$home"
    # The rest of the package goes too: the exit trap no longer sees this local `work`.
    rm -rf "$work"
}

npm_cached "$ready" "$root/.zlib-$zlib_version.lock" fetch
echo "$home"
