#!/usr/bin/env bash
# Runs one Windows ARM64 program under Debian's arm64 build of Wine, emulated by qemu-user, the way
# ctest and test discovery expect a native program to run (the rest is wine-run.sh's work, run
# inside the arm64 tree).
#
# Wine for arm64 lives in an unpacked arm64 Debian tree (mmdebstrap, the machine's own apt
# sources), made once. Each run enters it in a user and mount namespace of its own, where a private
# binfmt_misc hands aarch64 programs to the machine's qemu-aarch64-static: nothing is registered
# outside the namespace (Linux 6.7 or later), and the machine's own Wine is untouched. The source
# tree, the build folders and the working folder are bound into the tree at their own paths, so
# the program and its arguments keep their names.
#
# usage: arm64-wine.sh PROGRAM [ARG...]
#        arm64-wine.sh --prepare          only make the arm64 tree
# ZRK_TOOLCHAINS: where the tree is kept (default: ~/.cache/zrk)
# ZRK_ARM64_BIND: more host folders to bind, separated by colons
set -euo pipefail
shopt -s inherit_errexit

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
store=${ZRK_TOOLCHAINS:-${XDG_CACHE_HOME:-${HOME:-$(cd ~ && pwd)}/.cache}/zrk}
# Bump when the package list changes, so a kept tree is made again.
readonly layout=1
tree=$store/arm64-wine-bookworm-$layout
readonly packages=wine64,libwine,coreutils,dash,bash,sed,util-linux
readonly qemu=/usr/bin/qemu-aarch64-static

die() {
    echo "arm64-wine.sh: $*" >&2
    exit 126
}

# The machine's apt sources as one-line entries, from deb822 files and from old-style lists.
apt_sources() {
    local file
    for file in /etc/apt/sources.list.d/*.sources; do
        [[ -f $file ]] || continue
        awk '
            function flush(   n, i, parts) {
                if (types ~ /(^| )deb( |$)/ && uris != "" && enabled != "no") {
                    n = split(suites, parts, " ")
                    for (i = 1; i <= n; i++) print "deb " uris " " parts[i] " " components
                }
                types = uris = suites = components = enabled = ""
            }
            /^[ \t]*#/ { next }
            /^[ \t]*$/ { flush(); next }
            { key = tolower($1); $1 = ""; sub(/^ +/, "") }
            key == "types:" { types = $0 } key == "uris:" { uris = $1 } key == "suites:" { suites = $0 }
            key == "components:" { components = $0 } key == "enabled:" { enabled = tolower($0) }
            END { flush() }' "$file"
    done
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
        sed -E 's/\[[^]]*\]//' | awk '$1 == "deb" { $1 = "deb"; print }' || true
}

make_tree() {
    local sources work
    command -v mmdebstrap >/dev/null || die "mmdebstrap not found (scripts/cross/install.sh installs it)"
    mapfile -t sources < <(apt_sources | grep -E ' (bookworm|bookworm-updates|bookworm-security) ' | sort -u)
    ((${#sources[@]})) || die "no bookworm entry in the machine's apt sources"
    mkdir -p "$store"
    work=$(mktemp -d "$store/.arm64-XXXXXX")
    echo "arm64-wine.sh: unpacking arm64 Wine into $tree" >&2
    if ! mmdebstrap --quiet --variant=extract --architectures=arm64 --include="$packages" \
        bookworm "$work/root" "${sources[@]}" >&2; then
        rm -rf "$work"
        die "mmdebstrap failed"
    fi
    [[ -x $work/root/usr/lib/wine/wine64 ]] || { rm -rf "$work"; die "the arm64 tree has no wine64"; }
    rm -rf "$tree"
    mv "$work/root" "$tree"
    rmdir "$work"
    touch "$tree/.zrk-ready"
}

if [[ ! -f $tree/.zrk-ready ]]; then
    mkdir -p "$store"
    (
        flock 9
        [[ -f $tree/.zrk-ready ]] || make_tree
    ) 9>"$store/.arm64-wine.lock"
fi
[[ ${1:-} == --prepare ]] && exit 0
(($#)) || die "usage: arm64-wine.sh PROGRAM [ARG...]"

[[ -x $qemu ]] || die "$qemu not found (apt-get install qemu-user-static)"
kernel=$(uname -r)
IFS=.- read -r major minor _ <<<"$kernel"
if ((major < 6 || (major == 6 && minor < 7))); then
    die "Linux $kernel has no binfmt_misc per user namespace (6.7 or later needed); nothing was registered"
fi

binds=("$source_dir" "$PWD")
IFS=: read -r -a extra <<<"${ZRK_ARM64_BIND:-}"
for dir in "${extra[@]}"; do [[ -n $dir && -d $dir ]] && binds+=("$(realpath "$dir")"); done
# The program's own folder, when it lies outside the others.
[[ $1 == /* ]] && binds+=("$(dirname "$(realpath "$1")")")

# The Wine server outlives each program (wine-run.sh keeps one session) and opens files for its
# clients inside the namespace it started in, so it must see the same binds: each set of binds (the
# folders not inside another) gets a prefix, and so a server, of its own; wine-run.sh takes it
# through ZRK_WINEPREFIX instead of the build folder's.
outermost=$(printf '%s\n' "${binds[@]}" | sort -u | awk '
    { for (i = 1; i <= n; i++) if (index($0 "/", kept[i] "/") == 1) next; kept[++n] = $0; print }')
read -r bind_key _ < <(cksum <<<"$outermost")
export ZRK_WINEPREFIX=${ZRK_ARM64_WINEPREFIX:-/tmp/zrk-wineprefix-arm64-$bind_key}

# An x86_64 prefix cannot serve arm64 Wine either: these prefixes live inside the arm64 tree.
# Inside the namespaces: register qemu with a private binfmt_misc (F: qemu is opened now, from the
# machine, so the arm64 tree needs no copy of it), bind what the program needs, enter the tree.
# Arguments: tree, qemu, program's working folder, number of binds, binds..., program, args...
inside=$(cat <<'EOF'
set -eu
tree=$1 qemu=$2 cwd=$3 count=$4
shift 4
mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc ||
    { echo "arm64-wine.sh: cannot mount a private binfmt_misc" >&2; exit 126; }
printf '%s' ':zrk-aarch64:M::\x7fELF\x02\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\xb7\x00:\xff\xff\xff\xff\xff\xff\xff\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:'"$qemu"':POCF' \
    >/proc/sys/fs/binfmt_misc/register
mount --rbind /proc "$tree/proc"
mount --rbind /dev "$tree/dev"
while [ "$count" -gt 0 ]; do
    mkdir -p "$tree$1"
    mount --rbind "$1" "$tree$1"
    shift
    count=$((count - 1))
done
cd "$tree$cwd"
exec chroot "$tree" /bin/bash -c 'cd "$1" && shift && exec "$@"' chroot "$cwd" "$@"
EOF
)

export ZRK_WINE=/usr/lib/wine/wine64
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
exec unshare --user --map-root-user --mount --fork /bin/sh -c "$inside" arm64-wine \
    "$tree" "$qemu" "$PWD" "${#binds[@]}" "${binds[@]}" \
    /bin/bash "$source_dir/scripts/cross/wine-run.sh" "$@"
