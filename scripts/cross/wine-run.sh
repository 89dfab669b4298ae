#!/usr/bin/env bash
# Runs one Windows program under Wine the way ctest and test discovery expect a native one to run:
# a private Wine prefix made on first use, no Wine chatter, no crash dialog, the program's exit
# status, and LF line ends (the mingw runtime writes CR LF, which test discovery cannot parse).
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

export WINEPREFIX=${WINEPREFIX:-${TMPDIR:-/tmp}/zrk-wineprefix-$(id -u)}
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko installer prompts, no desktop menu entries.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=;winemenubuilder.exe=d}

# The first program of a parallel test run makes the prefix; the others wait for it.
if [[ ! -f $WINEPREFIX/.zrk-ready ]]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    (
        flock 9
        if [[ ! -f $WINEPREFIX/.zrk-ready ]]; then
            "$wine" wineboot --init >/dev/null 2>&1
            # A crashing test must end with its exit status, not wait for a debugger.
            "$wine" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
            "$wine" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f \
                >/dev/null 2>&1
            "${wine%64}server" -w 2>/dev/null || wineserver -w 2>/dev/null
            touch "$WINEPREFIX/.zrk-ready"
        fi
    ) 9>"$WINEPREFIX.lock"
fi

"$wine" "$@" 2> >(sed -u 's/\r$//' >&2) | sed -u 's/\r$//'
status=${PIPESTATUS[0]}
wait
exit "$status"
