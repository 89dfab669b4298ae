#!/usr/bin/env bash
# Runs one Windows program under Wine the way ctest and test discovery expect a native one to run:
# the Wine prefix of its build folder, made on first use, no Wine chatter but its address-space
# errors, no crash dialog, the program's exit status, and LF line ends (the mingw runtime writes
# CR LF, which test discovery cannot parse).
set -uo pipefail

wine=${ZRK_WINE:-}
if [[ -z $wine ]]; then
    for candidate in /usr/lib/wine/wine64 "$(command -v wine64 || true)" "$(command -v wine || true)"; do
        if [[ -n $candidate && -x $candidate ]]; then wine=$candidate; break; fi
    done
fi
if [[ -z $wine ]]; then
    echo "wine-run.sh: no wine64 found (apt-get install wine64)" >&2
    exit 127
fi

# The outermost build folder above the program (one with a CMakeCache.txt; outermost, so that a
# try-compile's folder inside a build counts as that build), or nothing.
build_folder_of() {
    [[ -f $1 ]] || return 0
    local dir found=
    dir=$(cd "$(dirname "$1")" && pwd -P)
    while [[ -n $dir ]]; do
        [[ -f $dir/CMakeCache.txt ]] && found=$dir
        dir=${dir%/*}
    done
    [[ -z $found ]] || echo "$found"
}

# Each build folder has a prefix, and so a Wine server, of its own: two runs on one machine, even
# with one WINEPREFIX in their environment, never share a session that one of them could end or
# disturb. ZRK_WINEPREFIX names another (the arm64 runner gives one per set of bound folders); a
# program outside any build folder takes WINEPREFIX or one per user in the temporary folder.
build=$(build_folder_of "${1:-}")
if [[ -n ${ZRK_WINEPREFIX:-} ]]; then
    WINEPREFIX=$ZRK_WINEPREFIX
elif [[ -n $build ]]; then
    WINEPREFIX=$build/wine-prefix
else
    WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/zrk-wineprefix-$(id -u)}
fi
export WINEPREFIX
# Silent, but for the errors of Wine's address-space setup: a start that fails there prints nothing
# else, and a normal run prints none of them.
export WINEDEBUG=${WINEDEBUG:--all,err+virtual}
# No Mono or Gecko installer prompts, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# Debian's wine64 has no preloader: its loader sits at 0x7d000000 and the kernel puts the heap at a
# random place above it, which once or twice in 10,000 starts covers 0x7ffe0000, the page of
# Wine's shared user data; Wine then exits 1 before the program starts ("failed to map the shared
# user data"). Without address randomisation the heap never lands there; the processes Wine starts
# inherit it. ZRK_WINE_RANDOMIZE=1 keeps randomisation, for wine-stress.sh's comparison only.
if [[ ${ZRK_WINE_RANDOMIZE:-} == 1 ]]; then
    run_wine=("$wine")
else
    command -v setarch >/dev/null || { echo "wine-run.sh: no setarch found (util-linux)" >&2; exit 127; }
    run_wine=(setarch -R "$wine")
fi

# The first program of a parallel test run makes the prefix; the others wait for it. The prefix is
# marked ready only when every step succeeded: without the debugger setting a crash could pass as
# success.
ready=$WINEPREFIX/.zrk-ready-3
if [[ ! -f $ready ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        [[ -f $ready ]] && exit 0
        log=$WINEPREFIX.setup.log
        : >"$log"
        step() {
            "${run_wine[@]}" "$@" </dev/null >>"$log" 2>&1 9>&- && return 0
            echo "wine-run.sh: making the Wine prefix $WINEPREFIX: '$*' failed with $?; its output:" >&2
            sed 's/^/    /' "$log" >&2
            exit 1
        }
        step wineboot --init
        # A crashing program must end with a failing status. Wine's default debugger prints a
        # backtrace and then lets the program exit with 0, a crash reported as success; with an
        # empty debugger command the program ends with its exception code (0xC0000005 gives 5).
        # Without the value Wine would fall back to its default debugger.
        step reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
        step reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /t REG_SZ /d '' /f
        # The registry is written when the server ends.
        "${wine%64}server" -w </dev/null >/dev/null 2>&1 || wineserver -w </dev/null >/dev/null 2>&1
        rm -f "$log"
        touch "$ready"
    ) 9>"$WINEPREFIX.lock" || exit 1
fi

# The Wine server and the session's own processes (services, explorer, ...) are started here,
# detached from our output: started by a test program they would inherit its pipes, and the
# line-end filters below would wait until they quit. The server stays 30 seconds after its last
# client, so that a test run shares one session, and then ends by itself with the session.
wineserver=${wine%64}server
[[ -x $wineserver ]] || wineserver=$(command -v wineserver || true)
if [[ -n $wineserver ]]; then
    (
        flock 9
        # The lock's descriptor stays here: a server holding it would hold the lock for good.
        if "$wineserver" -p30 </dev/null >/dev/null 2>&1 9>&-; then
            "${run_wine[@]}" cmd /c exit </dev/null >/dev/null 2>&1 9>&- || true
        fi
    ) 9>"$WINEPREFIX.lock"
fi

"${run_wine[@]}" "$@" 2> >(sed -u 's/\r$//' >&2) | sed -u 's/\r$//'
status=${PIPESTATUS[0]}
wait
exit "$status"
