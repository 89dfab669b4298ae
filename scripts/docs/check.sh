#!/usr/bin/env bash
# The reference in CI: docs/reference.md must be what `zrkhost doc` writes from today's plug-in,
# and the HTML page must hold up in a real browser (headless Chromium names every member and draws
# the page; a page with a member left out fails). Needs the default build (the test workflow).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${ZRK_BUILD_DIR:-build/default}
zrkhost=$build/simhost/zrkhost
out=$build/docs
mkdir -p "$out"

"$zrkhost" doc --format markdown --output "$out/reference.md"
if ! diff -u docs/reference.md "$out/reference.md"; then
    echo "check.sh: docs/reference.md is out of date; regenerate it with:" >&2
    echo "  cmake --build $build --target reference-docs" >&2
    exit 1
fi
echo "check.sh: docs/reference.md is up to date"

"$zrkhost" doc --format html --output "$out/index.html"
"$zrkhost" list --json >"$out/listing.json"
python3 scripts/docs/browser_check.py --listing "$out/listing.json" --self-test runPageLayout "$out/index.html"
