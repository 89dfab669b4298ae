#!/usr/bin/env bash
# Shows that check-includes.sh refuses what it must refuse: on a copy of the library's folders and
# the reference host's (simhost/), each fault (an include, a link, a floor's namespace) is planted
# alone and must be reported with its file and line, and the run must fail; the unchanged copy must
# pass.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
check=$source_dir/scripts/check-includes.sh
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fresh_copy() {
    rm -rf "$scratch/tree"
    mkdir "$scratch/tree"
    cp -R "$source_dir"/{host,diagnostics,registration,bridge,classes,entry,simhost} "$scratch/tree/"
}

failures=0
ok() { printf '  ok    %s\n' "$1"; }
not_ok() {
    printf '  FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

echo "the library and the reference host as they are"
fresh_copy
if output=$("$check" "$scratch/tree" 2>&1); then ok "passes"; else not_ok "refused: $output"; fi

# file | line planted at its top | what the report must say
cases=(
    'registration/emulate_extension.cpp|#include "classes/debugging_property.h"|registration/emulate_extension.cpp:1: includes classes/debugging_property.h: classes/ is not below registration/'
    'bridge/host_string.h|#include "registration/definitions.h"|bridge/host_string.h:1: includes registration/definitions.h: registration/ is not below bridge/'
    'host/memory.cpp|#include <diagnostics/debug_log.h>|host/memory.cpp:1: includes diagnostics/debug_log.h: diagnostics/ is not below host/'
    'classes/stubs.cpp|  #  include "entry/plugin_entry.h"|classes/stubs.cpp:1: includes entry/plugin_entry.h: entry/ is not below classes/'
    'diagnostics/debug_log.cpp|#include "simhost/model/host.h"|diagnostics/debug_log.cpp:1: includes simhost/model/host.h: simhost/ is not part of the library'
    'registration/register_class.cpp|#include <simhost/render/listing.h>|registration/register_class.cpp:1: includes simhost/render/listing.h: simhost/ is not part of the library'
    'classes/nsdocktile.cpp|#include "stubs.h"|classes/nsdocktile.cpp:1: includes "stubs.h" without its folder'
    # The reference host's floors: upward and sideways.
    'simhost/image/package.cpp|#include "simhost/model/host.h"|simhost/image/package.cpp:1: includes simhost/model/host.h: model/ is not below image/'
    'simhost/model/host.cpp|#include "simhost/image/image_check.h"|simhost/model/host.cpp:1: includes simhost/image/image_check.h: image/ is not below model/'
    'simhost/model/user_code.h|#include "simhost/load/plugin.h"|simhost/model/user_code.h:1: includes simhost/load/plugin.h: load/ is not below model/'
    'simhost/render/listing.cpp|#include "simhost/load/plugin.h"|simhost/render/listing.cpp:1: includes simhost/load/plugin.h: load/ is not below render/'
    'simhost/render/reference.cpp|  #  include <simhost/image/package.h>|simhost/render/reference.cpp:1: includes simhost/image/package.h: image/ is not below render/'
    'simhost/text/text_format.cpp|#include "simhost/model/host.h"|simhost/text/text_format.cpp:1: includes simhost/model/host.h: model/ is not below text/'
    'simhost/load/plugin.cpp|#include "simhost/cli/command.h"|simhost/load/plugin.cpp:1: includes simhost/cli/command.h: cli/ is not below load/'
    # A library header outside the floor's row, one that is no interface header, the tests.
    'simhost/image/zip_archive.cpp|#include "registration/definitions.h"|simhost/image/zip_archive.cpp:1: includes registration/definitions.h: not an interface header image/ may include'
    'simhost/render/listing_json.cpp|#include "host/platform.h"|simhost/render/listing_json.cpp:1: includes host/platform.h: not an interface header render/ may include'
    'simhost/model/entry_points.cpp|#include "bridge/host_string.h"|simhost/model/entry_points.cpp:1: includes bridge/host_string.h: not an interface header model/ may include'
    'simhost/load/plugin.cpp|#include "tests/support/scenario.h"|simhost/load/plugin.cpp:1: includes tests/support/scenario.h: tests/ is not part of the reference host'
    # Outside every floor, or without a folder.
    'simhost/cli/main.cpp|#include "simhost/host.h"|simhost/cli/main.cpp:1: includes simhost/host.h: not in a floor of simhost/'
    'simhost/render/listing_diff.cpp|#include "listing.h"|simhost/render/listing_diff.cpp:1: includes "listing.h" without its folder'
    # A floor's files declare in its own namespace only, and its headers hand no floor on.
    'simhost/model/host.cpp|namespace simhost {}|simhost/model/host.cpp:1: opens namespace simhost: the files of model/ declare in zrkhost::model'
    'simhost/render/listing.h|namespace zrkhost::text {}|simhost/render/listing.h:1: opens namespace zrkhost::text: the files of render/ declare in zrkhost::render'
    'simhost/cli/main.cpp|namespace zrkhost {}|simhost/cli/main.cpp:1: opens namespace zrkhost: the files of cli/ declare in zrkhost::cli'
    'simhost/text/result.h|  inline namespace zrkhost::textual {}|simhost/text/result.h:1: opens namespace zrkhost::textual: the files of text/ declare in zrkhost::text'
    'simhost/render/reference.h|namespace CLI {}|simhost/render/reference.h:1: opens namespace CLI: the files of render/ declare in zrkhost::render'
    'simhost/image/package.h|using namespace zrkhost::text;|simhost/image/package.h:1: a using-directive in a header'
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

# A planted file: a source of simhost/ outside every floor.
echo "planted: simhost/loose.cpp"
fresh_copy
echo '// nothing' >"$scratch/tree/simhost/loose.cpp"
status=0
output=$("$check" "$scratch/tree" 2>&1) || status=$?
expected="simhost/loose.cpp: not in a floor of simhost/"
if ((status == 1)) && grep -qF -- "$expected" <<<"$output"; then ok "reported: $expected"; else not_ok "exit $status: $output"; fi

# file | sed expression | what the report must say: links of the floors.
link_cases=(
    'simhost/render/CMakeLists.txt|s/target_link_libraries(zrkhost_render PUBLIC zrkhost_model zrkhost_text)/target_link_libraries(zrkhost_render\n  PUBLIC zrkhost_model zrkhost_load zrkhost_text)/|simhost/render/CMakeLists.txt: zrkhost_render links zrkhost_load, which is not below render/'
    'simhost/image/CMakeLists.txt|s/target_link_libraries(zrkhost_image PUBLIC zrkhost_text)/target_link_libraries(zrkhost_image PUBLIC zrkhost_text zrkhost_model)/|simhost/image/CMakeLists.txt: zrkhost_image links zrkhost_model, which is not below image/'
    'simhost/model/CMakeLists.txt|s/target_link_libraries(zrkhost_model PUBLIC zrkhost_text)/target_link_libraries(zrkhost_model PUBLIC zrkhost_text zrk_core)/|simhost/model/CMakeLists.txt: zrkhost_model links zrk_core: the reference host never links the library'
)
for c in "${link_cases[@]}"; do
    IFS='|' read -r file expression expected <<<"$c"
    echo "planted in $file: ${expected#*: }"
    fresh_copy
    sed -i "$expression" "$scratch/tree/$file"
    status=0
    output=$("$check" "$scratch/tree" 2>&1) || status=$?
    if ((status == 1)) && grep -qF -- "$expected" <<<"$output"; then ok "reported: $expected"; else not_ok "exit $status: $output"; fi
done

if ((failures > 0)); then
    echo "check-includes-test: $failures expectation(s) failed"
    exit 1
fi
echo "check-includes-test: every planted fault was reported"
