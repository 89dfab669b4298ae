#!/usr/bin/env bash
# Builds and checks the plug-in on the real target's ABI, as far as a Linux x86_64 machine reaches:
#   windows-x64    mingw-w64 build; unit and end-to-end tests under Wine (the Windows reference
#                  host loads the DLL with LoadLibrary); zrkhost's listing under Wine; image checks
#   linux-arm64    aarch64 cross build; the whole suite under qemu-aarch64; image checks
#   windows-arm64  the product: everything linked by Zig for aarch64-windows-gnu; the whole suite
#                  and zrkhost.exe under arm64 Wine in qemu (scripts/cross/arm64-wine.sh); image
#                  checks
# GoogleTest is built for each target from Debian's sources in /usr/src/googletest; zlib (which
# zrkhost inflates packages with) is Debian's mingw build for windows-x64 and, for the ARM64
# targets, built from the pinned sources scripts/cross/zlib-source.sh fetches.
# Install the toolchains first (as root): scripts/cross/install.sh
#
#   package        NSApplication.xojo_plugin from the images the targets above and the native
#                  build tested (build/cross/release, debug information beside it); checked,
#                  loaded by zrkhost.exe under both Wines; the same tree zipped with zip -r and
#                  kept as a folder, listed and checked natively and under both Wines; its size
#                  and SHA-256
#
# usage: run-all.sh [TARGET...]     (default: all four, in this order)
# ZRK_CROSS_DIR: where the builds go (default: build/cross in the source tree)
# ZRK_CROSS_JOBS: parallel build and test jobs (default: the number of processors)
# ZRK_NATIVE_BUILD: a native build (default: build/default, as the test workflow leaves it); when
#   present, its image is checked too and zrkhost's output under Wine is compared with its own
# ZRK_HELP_PAGE: an HTML page the package carries as the part's help (default: the reference page
#   zrkhost doc writes, which the Windows images under Wine are checked to give as well)
# ZRK_TOOLCHAINS: where the Zig toolchain and the arm64 Wine tree are kept (default: ~/.cache/zrk)
set -euo pipefail
shopt -s inherit_errexit

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
cross_dir=${ZRK_CROSS_DIR:-$source_dir/build/cross}
jobs=${ZRK_CROSS_JOBS:-$(nproc)}
native_build=${ZRK_NATIVE_BUILD:-$source_dir/build/default}
check_image=$source_dir/scripts/cross/check-image.sh
targets=("$@")
((${#targets[@]})) || targets=(windows-x64 linux-arm64 windows-arm64 package)

step() { printf '\n--- %s (%(%H:%M:%S)T)\n' "$*" -1; }

# GoogleTest for one toolchain, built once per build folder.
gtest_for() {
    local toolchain=$1 where=$cross_dir/gtest-$1
    if [[ ! -f $where/prefix/lib/cmake/GTest/GTestConfig.cmake ]]; then
        step "GoogleTest for $toolchain" >&2
        cmake -S /usr/src/googletest -B "$where/build" -G Ninja --log-level=WARNING \
            -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DCMAKE_INSTALL_PREFIX="$where/prefix" -DCMAKE_INSTALL_LIBDIR=lib >/dev/null
        ninja -C "$where/build" -j"$jobs" install >/dev/null
    fi
    echo "$where/prefix/lib/cmake/GTest"
}

# zlib for a toolchain Debian has none for, built once per build folder; prints its prefix.
zlib_for() {
    local toolchain=$1 where=$cross_dir/zlib-$1 source
    if [[ ! -f $where/prefix/lib/libz.a ]]; then
        step "zlib for $toolchain" >&2
        source=$("$source_dir/scripts/cross/zlib-source.sh")
        cmake -S "$source_dir/scripts/cross/zlib" -B "$where/build" -G Ninja --log-level=WARNING \
            -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=Release \
            -DZRK_ZLIB_SOURCE="$source" -DCMAKE_INSTALL_PREFIX="$where/prefix" >/dev/null
        ninja -C "$where/build" -j"$jobs" install >/dev/null
    fi
    echo "$where/prefix"
}

# Configures and builds one test build of the whole tree for a toolchain.
build_suite() {
    local toolchain=$1 build=$2 gtest zlib=()
    gtest=$(gtest_for "$toolchain")
    if [[ $toolchain != mingw-w64-x86_64 ]]; then
        local prefix
        prefix=$(zlib_for "$toolchain")
        zlib=(-DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a")
    fi
    step "configure and build ($toolchain)"
    cmake -S "$source_dir" -B "$build" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/$toolchain.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZRK_WERROR=ON -DGTest_DIR="$gtest" "${zlib[@]}"
    ninja -C "$build" -j"$jobs"
}

run_tests() {
    step "tests ($1)"
    ctest --test-dir "$2" -j"$jobs" --output-on-failure --timeout 120
}

# User code for the end-to-end run: debug lines (OutputDebugStringA read back), a property, a
# constructor that raises the host exception, and the accessor added to Application. The dock
# tile's Constructor is private, so the run ignores scope to test the class itself.
readonly user_code=('NSServiceProviderZRK.Debugging = true' 'new NSDockTileZRK' '.badgeLabel = "Hello"'
    '.badgeLabel' 'new NSServiceProviderZRK' 'Application.NSApplicationZRK')

# zrkhost's output for the Windows DLL under Wine must be the native build's output for the Linux
# plug-in, but for the file name: the same registrations, lines, exceptions and host checks.
same_as_native() {
    local what=$1 windows=$2 native_zrkhost=$native_build/simhost/zrkhost native
    shift 2
    if [[ ! -x $native_zrkhost || ! -f $native_build/NSApplication.so ]]; then
        echo "(no native build in $native_build to compare with)"
        return 0
    fi
    # The exit code is the caller's to check (diff ends with 1 when the hosts differ, as they do).
    native=$("$native_zrkhost" "$@" --plugin "$native_build/NSApplication.so") || true
    if diff <(sed 's/NSApplication\.dll/NSApplication.so/' <<<"$windows") <(cat <<<"$native"); then
        echo "$what: the same as the native build's"
    else
        echo "$what: differs from the native build's (above: < Windows, > native)" >&2
        return 1
    fi
}

# The end-to-end run of zrkhost.exe under a Wine runner: the listing, its JSON form, a diff of two
# host versions and user code, each compared line by line with the native build's output, and the
# reference it writes, which must be docs/reference.md.
zrkhost_transcripts() {
    local wine=$1 build=$2 listing json diffs calls name
    step "end to end: zrkhost.exe loads NSApplication.dll under Wine"
    listing=$("$wine" "$build/simhost/zrkhost.exe" list --plugin "$build/NSApplication.dll")
    sed -n 1,3p <<<"$listing"
    for name in NSApplicationZRK NSServiceProviderZRK NSDockTileZRK "Host checks: passed"; do
        grep -qF "$name" <<<"$listing" || { echo "the listing lacks \"$name\"" >&2; return 1; }
    done
    same_as_native "listing" "$listing" list
    json=$("$wine" "$build/simhost/zrkhost.exe" list --json --plugin "$build/NSApplication.dll")
    same_as_native "listing as JSON" "$json" list --json
    local status=0
    diffs=$("$wine" "$build/simhost/zrkhost.exe" diff 2019.01 2023.03 --plugin "$build/NSApplication.dll") ||
        status=$?
    ((status == 1)) || { echo "zrkhost.exe diff ended with $status, not 1 (the hosts differ)" >&2; return 1; }
    same_as_native "diff of two hosts" "$diffs" diff 2019.01 2023.03
    calls=$("$wine" "$build/simhost/zrkhost.exe" call --ignore-scope --plugin "$build/NSApplication.dll" \
        "${user_code[@]}")
    printf '%s\n' "$calls"
    for name in "ZRK Debug: NSDockTileConstructor" "raised UnsupportedOperationException" "Host checks: passed"; do
        grep -qF "$name" <<<"$calls" || { echo "the user code run lacks \"$name\"" >&2; return 1; }
    done
    same_as_native "user code" "$calls" call --ignore-scope "${user_code[@]}"
    # The reference says what members do on Windows: the Windows DLL must do what it says.
    if "$wine" "$build/simhost/zrkhost.exe" doc --plugin "$build/NSApplication.dll" |
        diff -u "$source_dir/docs/reference.md" -; then
        echo "reference: the Windows DLL under Wine gives docs/reference.md"
    else
        echo "reference: the Windows DLL under Wine differs from docs/reference.md (above)" >&2
        return 1
    fi
    # Each run of doc in a process of its own: a member that crashes costs only its row. The native
    # golden, but for the file's name and the crash as Windows names it.
    local crashing=$build/tests/plugins/sdk_crashing_member.dll
    if "$wine" "$build/simhost/zrkhost.exe" doc --plugin "$crashing" |
        diff -u <(sed -e 's/sdk_crashing_member\.so/sdk_crashing_member.dll/' \
            -e 's/crashed with SIGSEGV/crashed with EXCEPTION_ACCESS_VIOLATION (0xC0000005)/' \
            "$source_dir/tests/simhost/golden/zrkhost_fixture_crashing_member_doc.md") -; then
        echo "reference of a crashing member: the page under Wine is the native golden's"
    else
        echo "reference of a crashing member: the page under Wine differs from the golden (above)" >&2
        return 1
    fi
    # A fault the host finds in a member's run: the page all the same, the fault in its row, exit 1.
    local page
    status=0
    page=$("$wine" "$build/simhost/zrkhost.exe" doc --plugin "$build/tests/plugins/sdk_leaking_member.dll" \
        2>/dev/null) || status=$?
    if ((status == 1)) && diff -u <(sed 's/sdk_leaking_member\.so/sdk_leaking_member.dll/' \
        "$source_dir/tests/simhost/golden/zrkhost_fixture_leaking_member_doc.md") <(cat <<<"$page"); then
        echo "reference of a leaking member: the native golden's page under Wine, and exit code 1"
    else
        echo "reference of a leaking member: exit code $status, not 1, or the page differs (above)" >&2
        return 1
    fi
    # What the Windows on ARM64 runner checks without a native build beside it (.github/workflows).
    step "zrkhost.exe against the goldens under Wine"
    "$source_dir/scripts/cross/golden-transcripts.sh" "$build/simhost/zrkhost.exe" "$build/NSApplication.dll" "$wine"
    # Plug-ins written as others build them, called as the host calls them on this ABI.
    "$source_dir/scripts/cross/golden-transcripts.sh" --fixtures "$build/simhost/zrkhost.exe" "$build/tests/plugins" "$wine"
}

# zrkhost.exe runs the plug-in in a child process as the POSIX build does: a crash there (naming the
# entry point the resolver refused when the plug-in called it all the same), an exception escaping
# it, the plug-in ending the process itself and a truncated image each end in their one line and
# exit code. A line ending in * is expected only to start with what comes before the *.
zrkhost_faults() {
    local wine=$1 build=$2 faulty=$2/tests/cli/zrk_faulty_plugin.dll fixtures=$2/tests/plugins
    local early=$fixtures/sdk_early_end.dll err status row statement matched
    step "zrkhost.exe reports crashes and damaged images"
    head -c 20000 "$build/NSApplication.dll" >"$build/truncated.dll"
    local -a rows=(
        "main-crash|1|list --plugin $faulty|zrkhost list: zrk_faulty_plugin.dll: the plug-in crashed with EXCEPTION_ACCESS_VIOLATION (0xC0000005) in REALPluginMain"
        "member-crash|1|call --plugin $faulty FaultyZRK.crash|zrkhost call: zrk_faulty_plugin.dll: the plug-in crashed with EXCEPTION_ACCESS_VIOLATION (0xC0000005) in statement 1 (FaultyZRK.crash)"
        # An exception thrown in the DLL meets zrkhost.exe's own copy of the C++ runtime: caught
        # ("an exception escaped") or not (a crash), it is one line about the plug-in.
        "main-throw|1|list --plugin $faulty|zrkhost list: zrk_faulty_plugin.dll: *"
        "|2|list --plugin $build/truncated.dll|zrkhost list: $build/truncated.dll: a damaged image: *"
        # A call through the null the resolver gave names the entry point; a plug-in that checks
        # the answer and crashes elsewhere is not blamed on it.
        "|1|list --plugin $fixtures/sdk_missing_entry.dll|zrkhost list: sdk_missing_entry.dll: the plug-in crashed with EXCEPTION_ACCESS_VIOLATION (0xC0000005) in REALPluginMain, calling REALGetPropValueCurrency, which this host lacks (the resolver answered null)"
        "|1|list --plugin $fixtures/sdk_checked_entry.dll|zrkhost list: sdk_checked_entry.dll: the plug-in crashed with EXCEPTION_ACCESS_VIOLATION (0xC0000005) in REALPluginMain"
        # An exit of the plug-in's own, 0 too, and an abort (the C runtime's abort exits with 3).
        "main-exit-0|1|list --plugin $early|zrkhost list: sdk_early_end.dll: the plug-in ended the process with exit code 0 in REALPluginMain"
        "main-exit-3|1|list --plugin $early|zrkhost list: sdk_early_end.dll: the plug-in ended the process with exit code 3 in REALPluginMain"
        "constructor-exit-3|1|call --plugin $early|zrkhost call: sdk_early_end.dll: the plug-in ended the process with exit code 3 in statement 1 (new EarlyEndZRK)|new EarlyEndZRK"
        "main-abort|1|list --plugin $early|zrkhost list: sdk_early_end.dll: the plug-in ended the process with exit code 3 in REALPluginMain"
    )
    for row in "${rows[@]}"; do
        # A statement, the last field when there is one, is one argument.
        IFS='|' read -r fault want_status args want statement <<<"$row"
        status=0
        # shellcheck disable=SC2086 # the arguments are words
        err=$(ZRK_FIXTURE_FAULT=$fault "$wine" "$build/simhost/zrkhost.exe" $args ${statement:+"$statement"} \
            2>&1 >/dev/null) || status=$?
        if [[ $want == *'*' ]]; then
            [[ $err == "${want%'*'}"* ]] && matched=1 || matched=0
        else
            [[ $err == "$want" ]] && matched=1 || matched=0
        fi
        if ((status != want_status || !matched)) || (($(wc -l <<<"$err") != 1)); then
            printf 'zrkhost.exe %s (ZRK_FIXTURE_FAULT=%s): exit %d, not %d; said:\n%s\nnot: %s\n' \
                "$args" "$fault" "$status" "$want_status" "$err" "$want" >&2
            return 1
        fi
        echo "exit $status: $err"
    done
}

target_windows_x64() {
    local build=$cross_dir/windows-x64
    step "runs of two build folders never share a Wine prefix"
    "$source_dir/scripts/cross/wine-prefix-test.sh"
    build_suite mingw-w64-x86_64 "$build"
    run_tests "Wine" "$build"
    zrkhost_transcripts "$source_dir/scripts/cross/wine-run.sh" "$build"
    zrkhost_faults "$source_dir/scripts/cross/wine-run.sh" "$build"
    step "image checks (windows-x64)"
    "$check_image" --machine AMD64 "$build"
}

target_linux_arm64() {
    local build=$cross_dir/linux-arm64
    build_suite aarch64-linux-gnu "$build"
    run_tests "qemu-aarch64" "$build"
    step "image checks (linux-arm64)"
    "$check_image" "$build"
}

# The product: everything linked by Zig for aarch64-windows-gnu, run under arm64 Wine in qemu.
target_windows_arm64() {
    local build=$cross_dir/windows-arm64 wine=$source_dir/scripts/cross/arm64-wine.sh
    # The build folders and the native build are bound into the arm64 tree, wherever they are.
    export ZRK_ARM64_BIND=$cross_dir:$native_build
    step "Zig toolchain and arm64 Wine"
    ZRK_ZIG_BIN=$("$source_dir/scripts/cross/zig-toolchain.sh")
    export ZRK_ZIG_BIN
    "$wine" --prepare
    step "the image check refuses a faulty Zig image"
    "$source_dir/scripts/cross/check-image-test.sh" zig
    build_suite zig-aarch64-windows "$build"
    run_tests "arm64 Wine" "$build"
    zrkhost_transcripts "$wine" "$build"
    zrkhost_faults "$wine" "$build"
    step "image checks (windows-arm64)"
    "$check_image" --machine ARM64 "$build"

    # The same sources give the same bytes, built elsewhere: no build path, no link time inside.
    # The objects come from Zig's cache, so this checks the link and the finishing; with caches of
    # its own (ZIG_GLOBAL_CACHE_DIR) a full rebuild also gives the same file, in 77 s on two cores.
    step "the plug-in built again in another folder is the same file"
    local again=$cross_dir/windows-arm64-again
    rm -rf "$again"
    cmake -S "$source_dir" -B "$again" -G Ninja --log-level=WARNING \
        -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/zig-aarch64-windows.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DZRK_WERROR=ON -DZRK_LIBRARY_ONLY=ON
    if ! ninja -C "$again" -j"$jobs" NSApplication >"$again/build.log" 2>&1; then
        tail -n 30 "$again/build.log" >&2
        return 1
    fi
    if ! cmp "$build/NSApplication.dll" "$again/NSApplication.dll"; then
        echo "NSApplication.dll differs when built in $again" >&2
        return 1
    fi
    echo "NSApplication.dll: $(sha256sum <"$build/NSApplication.dll" | cut -d' ' -f1) from both folders"
}

# The package of the tested images: the three cross targets' plug-ins and the native one, exactly
# the files the suites ran against. Debug information goes beside it, not into it.
target_package() {
    local release=$cross_dir/release native_zrkhost=$native_build/simhost/zrkhost package entry image
    local -A images=(
        ["Windows arm64"]=$cross_dir/windows-arm64/NSApplication.dll
        ["Windows x86-64"]=$cross_dir/windows-x64/NSApplication.dll
        ["Linux x86-64"]=$native_build/NSApplication.so
        ["Linux arm64"]=$cross_dir/linux-arm64/NSApplication.so
    )
    local args=() platform
    for platform in "Windows arm64" "Windows x86-64" "Linux x86-64" "Linux arm64"; do
        image=${images[$platform]}
        [[ -f $image ]] || { echo "no tested image for $platform: $image (run its target first)" >&2; return 1; }
        args+=("$platform=$image")
    done
    for platform in "${failed[@]}"; do
        echo "target $platform failed: its image is not packaged" >&2
        return 1
    done
    [[ -x $native_zrkhost ]] || { echo "no native zrkhost in $native_build" >&2; return 1; }
    local help=${ZRK_HELP_PAGE:-}
    if [[ -z $help ]]; then
        help=$cross_dir/help/index.html
        mkdir -p "$(dirname "$help")"
        "$native_zrkhost" doc --format html --plugin "$native_build/NSApplication.so" --output "$help"
    fi
    args+=(--help-page "$help")

    step "NSApplication.xojo_plugin"
    rm -rf "$release"
    mkdir -p "$release/debug"
    package=$release/NSApplication.xojo_plugin
    "$native_zrkhost" package "$package" "${args[@]}"
    "$native_zrkhost" check-package "$package"
    # Under their own names, which the images' debug links and CodeView record give.
    local debug
    for platform in "Windows arm64" "Windows x86-64" "Linux x86-64" "Linux arm64"; do
        image=${images[$platform]}
        debug=$image.debug
        [[ $platform == "Windows arm64" ]] && debug=${image%.dll}.pdb
        mkdir -p "$release/debug/$platform"
        cp "$debug" "$release/debug/$platform/"
    done

    step "the package holds the tested images"
    # Another reader than ours: Info-ZIP's unzip tests every entry.
    command -v unzip >/dev/null || { echo "unzip not found (scripts/cross/install.sh installs it)" >&2; return 1; }
    unzip -tq "$package"
    for platform in "Windows arm64" "Windows x86-64" "Linux x86-64" "Linux arm64"; do
        entry="NSApplication/Build Resources/$platform/$(basename "${images[$platform]}")"
        if [[ $(unzip -p "$package" "$entry" | sha256sum) != "$(sha256sum <"${images[$platform]}")" ]]; then
            echo "$entry is not the tested ${images[$platform]}" >&2
            return 1
        fi
        echo "  $entry: the tested image ($(stat -c %s "${images[$platform]}") bytes)"
    done
    entry="NSApplication/IDE Resources/Help/index.html"
    if [[ $(unzip -p "$package" "$entry" | sha256sum) != "$(sha256sum <"$help")" ]]; then
        echo "$entry is not $help" >&2
        return 1
    fi
    echo "  $entry: $help ($(stat -c %s "$help") bytes)"

    step "zrkhost.exe loads its image from the package under Wine"
    local listing
    listing=$(ZRK_ARM64_BIND=$cross_dir:$native_build "$source_dir/scripts/cross/arm64-wine.sh" \
        "$cross_dir/windows-arm64/simhost/zrkhost.exe" list "$package")
    same_as_native "arm64: listing from the package" "$listing" list
    listing=$("$source_dir/scripts/cross/wine-run.sh" "$cross_dir/windows-x64/simhost/zrkhost.exe" list "$package")
    same_as_native "x86-64: listing from the package" "$listing" list

    # What users keep: the release tree zipped with zip -r (deflated entries, folder entries) and
    # the tree itself as a folder package; each listed and checked here and by both zrkhost.exe.
    step "the package as users make it: zip -r of the release tree, and the tree as a folder"
    command -v zip >/dev/null || { echo "zip not found (scripts/cross/install.sh installs it)" >&2; return 1; }
    local made=$cross_dir/made-by-users tree zipped checked runner
    tree=$made/tree/NSApplication.xojo_plugin
    zipped=$made/zip-r/NSApplication.xojo_plugin
    rm -rf "$made"
    mkdir -p "$tree" "$(dirname "$zipped")"
    unzip -q "$package" -d "$tree"
    (cd "$tree" && zip -qr "$zipped" NSApplication)
    for runner in native arm64 x86-64; do
        for package in "$zipped" "$tree"; do
            case $runner in
            native)
                listing=$("$native_zrkhost" list "$package")
                checked=$("$native_zrkhost" check-package "$package") ;;
            arm64)
                listing=$(ZRK_ARM64_BIND=$cross_dir:$native_build "$source_dir/scripts/cross/arm64-wine.sh" \
                    "$cross_dir/windows-arm64/simhost/zrkhost.exe" list "$package")
                checked=$(ZRK_ARM64_BIND=$cross_dir:$native_build "$source_dir/scripts/cross/arm64-wine.sh" \
                    "$cross_dir/windows-arm64/simhost/zrkhost.exe" check-package "$package") ;;
            x86-64)
                listing=$("$source_dir/scripts/cross/wine-run.sh" "$cross_dir/windows-x64/simhost/zrkhost.exe" \
                    list "$package")
                checked=$("$source_dir/scripts/cross/wine-run.sh" "$cross_dir/windows-x64/simhost/zrkhost.exe" \
                    check-package "$package") ;;
            esac
            same_as_native "$runner: listing from ${package#"$made/"}" "$listing" list
            [[ $runner == native ]] && printf '%s\n' "$checked"
            if [[ $checked != "$("$native_zrkhost" check-package "$package")" ]]; then
                echo "$runner: check-package of ${package#"$made/"} differs from the native one" >&2
                return 1
            fi
            echo "$runner: check-package of ${package#"$made/"} passed, as natively"
        done
    done
    package=$release/NSApplication.xojo_plugin

    step "package"
    echo "$package"
    echo "  size    $(stat -c %s "$package") bytes"
    echo "  SHA-256 $(sha256sum <"$package" | cut -d' ' -f1)"
    echo "  debug information beside it: $release/debug"
}

mkdir -p "$cross_dir"
step "the image check refuses faulty images"
"$source_dir/scripts/cross/check-image-test.sh"
if [[ -f $native_build/NSApplication.so ]]; then
    step "image checks (native build)"
    "$check_image" "$native_build"
fi

declare -A seconds=()
failed=()
for target in "${targets[@]}"; do
    case $target in
    windows-x64 | linux-arm64 | windows-arm64 | package) ;;
    *)
        echo "run-all.sh: unknown target $target (windows-x64, linux-arm64, windows-arm64, package)" >&2
        exit 2 ;;
    esac
    step "target $target"
    start=$SECONDS
    # A failing target does not hide the others' results. Not an `if` condition: that would switch
    # errexit off inside the target.
    set +e
    (set -e; "target_${target//-/_}")
    status=$?
    set -e
    ((status == 0)) || failed+=("$target")
    seconds[$target]=$((SECONDS - start))
done

step "summary"
for target in "${targets[@]}"; do
    status=ok
    for f in "${failed[@]}"; do [[ $f == "$target" ]] && status=FAILED; done
    printf '  %-14s %-6s %4d s\n' "$target" "$status" "${seconds[$target]}"
done
((${#failed[@]} == 0)) && exit 0
# The command that builds and tests the failed targets again and, when this run was to package,
# packages: the other targets' tested images are kept in their build folders.
rerun=()
for target in "${failed[@]}"; do [[ $target == package ]] || rerun+=("$target"); done
for target in "${targets[@]}"; do [[ $target == package ]] && rerun+=(package); done
settings=()
for name in ZRK_CROSS_DIR ZRK_NATIVE_BUILD ZRK_HELP_PAGE ZRK_TOOLCHAINS; do
    [[ -n ${!name:-} ]] && settings+=("$name=$(printf '%q' "${!name}")")
done
what=
((${#rerun[@]} > 1)) || [[ ${rerun[0]} != package ]] && what="the failed targets"
[[ " ${rerun[*]} " == *" package "* ]] && what+="${what:+ and }the package"
echo "run-all.sh: to build and test $what again: ${settings[*]}${settings[*]:+ }bash" \
    "$(printf '%q' "$source_dir/scripts/cross/run-all.sh") ${rerun[*]}" >&2
exit 1
