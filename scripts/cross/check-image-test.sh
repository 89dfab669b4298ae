#!/usr/bin/env bash
# Shows that check-image.sh refuses what it must refuse: a plug-in with a dynamic initialiser in
# namespace zrk, a second export and no version marker, built as an ELF shared object with the
# native g++ and, when mingw-w64 is there, as a PE DLL (with a TLS callback of its own, no version
# resource, the console subsystem, checked against the wrong machine); with `zig` as the ARM64 DLL
# Zig links. Each fault must be reported by its own check, and the whole run must fail. Windows
# DLLs with wrong version resources show each of their faults, and a right one passes.
#
# usage: check-image-test.sh [zig]
set -euo pipefail

check_image=$(cd "$(dirname "$0")" && pwd)/check-image.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"

cat >faulty.cpp <<'SOURCE'
#include <cstdlib>
#include <string>
#if defined(_WIN32)
#define EXPORT __declspec(dllexport)
#else
#define EXPORT __attribute__((visibility("default")))
#endif
namespace zrk {
std::string gName = std::getenv("PATH") != nullptr ? "path" : "none";
}
extern "C" EXPORT void REALPluginMain(void*) {}
extern "C" EXPORT const char* Extra() { return zrk::gName.c_str(); }
#if defined(_WIN32)
// A TLS callback of the library's own: it would run on every thread of the host.
#include <windows.h>
namespace zrk {
void NTAPI OnThread(PVOID, DWORD, PVOID) {}
}
extern "C" __attribute__((section(".CRT$XLB"), used)) const PIMAGE_TLS_CALLBACK gZrkOnThread = zrk::OnThread;
#endif
SOURCE

# The faulty images carry no marker; any would do, so this one is no version of the plug-in.
readonly marker='$$ Plugin version: 0.0 (1999) $$'
failures=0
expect() {
    local output=$1 text=$2
    if grep -qF -- "$text" <<<"$output"; then
        printf '  ok    reported: %s\n' "$text"
    else
        printf '  FAIL  not reported: %s\n' "$text"
        failures=$((failures + 1))
    fi
}

refuses() {
    local label=$1 image=$2 objects=$3 output status=0
    shift 3
    echo "$label"
    output=$("$check_image" --marker "$marker" "$@" "$image" --objects "$objects" 2>&1) || status=$?
    if ((status == 1)); then
        printf '  ok    refused (exit 1)\n'
    else
        printf '  FAIL  exit %d, expected 1\n%s\n' "$status" "$output"
        failures=$((failures + 1))
    fi
    expect "$output" "exports are not just REALPluginMain"
    expect "$output" "version marker \"$marker\" missing"
    expect "$output" "dynamic initialisers of the library"
    expect "$output" "initialiser sections in"
    expect "$output" "dynamic initialisers in"
    if [[ $image == *.dll ]]; then
        expect "$output" "TLS callbacks of the library: _ZN3zrk8OnThread"
        expect "$output" "machine is IMAGE_FILE_MACHINE_"
        expect "$output" "subsystem is IMAGE_SUBSYSTEM_WINDOWS_CUI (0x3), not IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)"
        expect "$output" "FAIL  no version resource"
    fi
}

unexpected() {
    local output=$1 text=$2
    if grep -qF -- "$text" <<<"$output"; then
        printf '  FAIL  reported, but must not be: %s\n' "$text"
        failures=$((failures + 1))
    else
        printf '  ok    not reported: %s\n' "$text"
    fi
}

# Version resources against the marker 0.0: one case per line, fields separated by |:
#   name | FILEVERSION | PRODUCTVERSION | FILETYPE | "FileVersion" | "ProductVersion" |
#   "ProductName" | "FileDescription" | what the check must report (; between lines)
# An empty text is left out of the resource.
readonly resource_cases=(
    'right|0,0,0,0|0,0,0,0|2|0.0|0.0|Faulty|A faulty plug-in|ok    version resource: 0.0 (0.0.0.0), "Faulty", "A faulty plug-in"'
    'numbers|0,1,0,0|1,0,0,0|2|0.0|0.0|Faulty|A faulty plug-in|FAIL  version resource: FileVersionNumber 0.1.0.0, not 0.0.0.0;FAIL  version resource: ProductVersionNumber 1.0.0.0, not 0.0.0.0'
    'texts|0,0,0,0|0,0,0,0|1|0.0.1||||FAIL  version resource: FileVersion "0.0.1", not "0.0";FAIL  version resource: ProductVersion "", not "0.0";FAIL  version resource: no ProductName;FAIL  version resource: no FileDescription;FAIL  version resource: file type 1, not a DLL (2)'
)

cat >plain.cpp <<'SOURCE'
#define EXPORT __declspec(dllexport)
extern "C" EXPORT void REALPluginMain(void*) {}
SOURCE

# version_resources COMPILE-RESOURCE LINK...: a DLL per case, its resource made by
# `COMPILE-RESOURCE RC OUTPUT`, linked by `LINK... RESOURCE -o DLL`; each checked.
version_resources() {
    local compile=$1 case name file product type file_text product_text name_text description want
    shift
    for case in "${resource_cases[@]}"; do
        IFS='|' read -r name file product type file_text product_text name_text description want <<<"$case"
        {
            printf '1 VERSIONINFO\nFILEVERSION %s\nPRODUCTVERSION %s\nFILEOS 0x40004\nFILETYPE %s\n' \
                "$file" "$product" "$type"
            printf 'BEGIN\n BLOCK "StringFileInfo"\n BEGIN\n  BLOCK "040904b0"\n  BEGIN\n'
            [[ -n $file_text ]] && printf '   VALUE "FileVersion", "%s"\n' "$file_text"
            [[ -n $product_text ]] && printf '   VALUE "ProductVersion", "%s"\n' "$product_text"
            [[ -n $name_text ]] && printf '   VALUE "ProductName", "%s"\n' "$name_text"
            [[ -n $description ]] && printf '   VALUE "FileDescription", "%s"\n' "$description"
            printf '  END\n END\n BLOCK "VarFileInfo"\n BEGIN\n  VALUE "Translation", 0x409, 1200\n END\nEND\n'
        } >"$name.rc"
        "$compile" "$name.rc" "$name.resource"
        "$@" "$name.resource" -o "$name.dll"
        echo "version resource: $name"
        local output line lines
        output=$("$check_image" --marker "$marker" "$name.dll" 2>&1) || true
        IFS=';' read -r -a lines <<<"$want"
        for line in "${lines[@]}"; do expect "$output" "$line"; done
        [[ $name == right ]] || unexpected "$output" "ok    version resource"
        expect "$output" "ok    subsystem: IMAGE_SUBSYSTEM_WINDOWS_GUI"
    done
}
llvm_rc() { llvm-rc -no-preprocess -fo "$2" -- "$1" 2>/dev/null || llvm-rc-14 -no-preprocess -fo "$2" -- "$1"; }
mingw_rc() { x86_64-w64-mingw32-windres -i "$1" -o "$2"; }

# With `zig`: only the ARM64 DLL linked by Zig (its symbols are in a PDB), once the windows-arm64
# target has the toolchain (ZRK_ZIG_BIN).
if [[ ${1:-} == zig ]]; then
    mkdir zig
    "$ZRK_ZIG_BIN/zig-c++" -target aarch64-windows-gnu -std=c++20 -O1 -c faulty.cpp -o zig/faulty.obj
    "$ZRK_ZIG_BIN/zig-c++" -target aarch64-windows-gnu -shared -Wl,--subsystem,console zig/faulty.obj -o faulty.dll
    refuses "ARM64 PE DLL (Zig, symbols in the PDB)" faulty.dll zig --machine AMD64
    version_resources llvm_rc "$ZRK_ZIG_BIN/zig-c++" -target aarch64-windows-gnu -shared plain.cpp
    if ((failures > 0)); then
        echo "check-image-test: $failures expectation(s) failed"
        exit 1
    fi
    echo "check-image-test: every fault was reported"
    exit 0
fi

mkdir elf
g++ -std=c++20 -O1 -fPIC -fvisibility=hidden -c faulty.cpp -o elf/faulty.o
g++ -shared elf/faulty.o -o faulty.so
refuses "ELF shared object" faulty.so elf

# Without --marker the marker comes from the build folder holding the image, and none is assumed
# where there is no build folder.
echo "image in a build folder, marker from its version-marker.txt"
mkdir -p build/sub
echo '$$ Plugin version: 9.9 (1998) $$' >build/version-marker.txt
cp faulty.so build/sub/
output=$("$check_image" build/sub/faulty.so 2>&1) || true
expect "$output" 'version marker "$$ Plugin version: 9.9 (1998) $$" missing'
echo "image outside any build folder, no --marker"
output=$("$check_image" faulty.so 2>&1) || true
expect "$output" "no version marker known"

if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    mkdir coff
    x86_64-w64-mingw32-g++-posix -std=c++20 -O1 -c faulty.cpp -o coff/faulty.obj
    # Linked as mingw links a DLL unless told otherwise: for the console subsystem.
    x86_64-w64-mingw32-g++-posix -shared -static coff/faulty.obj -o faulty.dll
    refuses "PE DLL" faulty.dll coff --machine ARM64
    version_resources mingw_rc x86_64-w64-mingw32-g++-posix -shared -static -Wl,--subsystem,windows plain.cpp
fi

# Objects for Windows on ARM64, as clang makes them for the mingw and the MSVC ABI (.ctors and
# .CRT$XCU); no headers needed.
cat >dynamic.cpp <<'SOURCE'
namespace zrk {
int Compute();
int gValue = Compute();
}
SOURCE
if command -v clang++ >/dev/null; then
    for triple in aarch64-w64-mingw32 aarch64-pc-windows-msvc; do
        mkdir "$triple"
        clang++ --target="$triple" -std=c++20 -O1 -c dynamic.cpp -o "$triple/dynamic.obj"
        echo "ARM64 object ($triple)"
        output=$("$check_image" --marker "$marker" --objects "$triple" 2>&1) && status=0 || status=$?
        expect "$output" "initialiser sections in"
        expect "$output" "dynamic initialisers in"
        ((status == 1)) || { echo "  FAIL  exit $status, expected 1"; failures=$((failures + 1)); }
    done
fi

if ((failures > 0)); then
    echo "check-image-test: $failures expectation(s) failed"
    exit 1
fi
echo "check-image-test: every fault was reported"
