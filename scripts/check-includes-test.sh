#!/usr/bin/env bash
# Shows that check-includes.sh refuses what it must refuse: on a copy of the library's folders, each
# fault is planted alone and must be reported with its file and line, and the run must fail; the
# unchanged copy must pass.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
check=$source_dir/scripts/check-includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
    rm -rf "$scratch/tree"
    mkdir "$scratch/tree"
    cp -R "$source_dir"/{host,diagnostics,registration,bridge,classes,entry} "$scratch/tree/"
}

failures=0
ok() { printf '  ok    %s\n' "$1"; }
not_ok() {
    printf '  FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

echo "the library as it is"
fresh_copy
if output=$("$check" "$scratch/tree" 2>&1); then ok "passes"; else not_ok "refused: $output"; fi

# file | line planted at its top | what the report must say
cases=(
    'registration/emulate_extension.cpp|#include "classes/debugging_property.h"|registration/emulate_extension.cpp:1: includes classes/debugging_property.h: classes/ is not below registration/'
    'bridge/host_string.h|#include "registration/definitions.h"|bridge/host_string.h:1: includes registration/definitions.h: registration/ is not below bridge/'
    'host/memory.cpp|#include <diagnostics/debug_log.h>|host/memory.cpp:1: includes diagnostics/debug_log.h: diagnostics/ is not below host/'
    'classes/stubs.cpp|  #  include "entry/plugin_entry.h"|classes/stubs.cpp:1: includes entry/plugin_entry.h: entry/ is not below classes/'
    'diagnostics/debug_log.cpp|#include "simhost/host.h"|diagnostics/debug_log.cpp:1: includes simhost/host.h: simhost/ is not part of the library'
    'classes/nsdocktile.cpp|#include "stubs.h"|classes/nsdocktile.cpp:1: includes "stubs.h" without its folder'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file planted expected <<<"$c"
    echo "planted in $file: $planted"
    fresh_copy
    sed -i "1i\\$planted" "$scratch/tree/$file"
    status=0
    output=$("$check" "$scratch/tree" 2>&1) || status=$?
    if ((status == 1)); then ok "refused (exit 1)"; else not_ok "exit $status, expected 1"; fi
    if grep -qF -- "$expected" <<<"$output"; then ok "reported: $expected"; else not_ok "not reported: $expected; got: $output"; fi
done

echo "planted in registration/CMakeLists.txt: a link to zrk_classes"
fresh_copy
sed -i 's/target_link_libraries(zrk_registration PUBLIC zrk_diagnostics)/target_link_libraries(zrk_registration\n  PUBLIC zrk_diagnostics zrk_classes)/' \
    "$scratch/tree/registration/CMakeLists.txt"
status=0
output=$("$check" "$scratch/tree" 2>&1) || status=$?
expected="registration/CMakeLists.txt: zrk_registration links zrk_classes, which is not below registration/"
if ((status == 1)) && grep -qF -- "$expected" <<<"$output"; then ok "reported: $expected"; else not_ok "exit $status: $output"; fi

if ((failures > 0)); then
    echo "check-includes-test: $failures expectation(s) failed"
    exit 1
fi
echo "check-includes-test: every planted fault was reported"
