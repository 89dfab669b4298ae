#!/usr/bin/env bash
# The reference in CI. The README's docs commands run as a reader types them, on a build folder
# without its docs folder; docs/reference.md must then be what they wrote from today's plug-in, and
# the HTML page must hold up in a real browser (headless Chromium names every member and draws the
# page; printed at two widths, pdftotext finds every word whole; the Xojo examples name only
# registered members). Needs the default build (the test workflow).
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${ZRK_BUILD_DIR:-build/default}
zrkhost=$build/simhost/zrkhost
out=$build/docs
committed=$(mktemp)
trap 'rm -f "$committed"' EXIT
cp docs/reference.md "$committed"

if [ "$build" = build/default ]; then
    # The sh block under the README's "### The reference", line by line, from a fresh docs folder.
    rm -rf "$out"
    commands=$(awk '/^### The reference$/ {inside = 1; next}
                    inside && /^```sh$/ {block = 1; next}
                    block && /^```$/ {exit}
                    block {print}' README.md)
    [ -n "$commands" ] || { echo "check.sh: README.md has no docs commands under \"### The reference\"" >&2; exit 1; }
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        echo "check.sh: README: $line"
        bash -c "$line"
    done <<<"$commands"
    [ -f "$out/index.html" ] || { echo "check.sh: the README's commands left no $out/index.html" >&2; exit 1; }
else
    mkdir -p "$out"
    "$zrkhost" doc --format markdown --output docs/reference.md
    "$zrkhost" doc --format html --output "$out/index.html"
fi

if ! diff -u "$committed" docs/reference.md; then
    echo "check.sh: docs/reference.md was out of date; it is rewritten now, commit it" >&2
    exit 1
fi
echo "check.sh: docs/reference.md is up to date"

"$zrkhost" list --json >"$out/listing.json"
python3 scripts/docs/browser_check.py --listing "$out/listing.json" --self-test runPageLayout "$out/index.html"
