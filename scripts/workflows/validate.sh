#!/usr/bin/env bash
# Validates every GitHub Actions workflow of the repository (.github/workflows/*.yml) against the
# workflow schema with action-validator, which is never run here: it is fetched with `npm pack` from
# the registry npm is configured for (no install script runs), each package pinned to one version
# and refused unless its SHA-512 is the one recorded here, and laid out as node_modules by hand.
# First it must refuse a few faulty workflows, so a validator that accepts anything is caught.
#
# usage: validate.sh [WORKFLOW...]     (default: every workflow of the repository)
# ZRK_TOOLCHAINS: where the validator is kept (default: ~/.cache/zrk)
set -euo pipefail
shopt -s inherit_errexit
# shellcheck source=scripts/npm-fetch.sh
source "$(dirname "${BASH_SOURCE[0]}")/../npm-fetch.sh"

source_dir=$(cd "$(dirname "$0")/../.." && pwd)
# name@version integrity; the cli's one dependency and the core it expects beside it.
readonly packages=(
    "@action-validator/cli@0.6.0 sha512-Z8TYOK4GqUIpI0UuspUJPB6dhr0niTumhwI5iiZVqFRXm4u05bZawnFKltpvoFUfJg9mHbbIBlleqsRJAgl53Q=="
    "@action-validator/core@0.6.0 sha512-tPglwCr8Mm8SWzwnVewwFmqRx91F0WvMsM0BRAqH4CLalyGndm53Xvp+UcUSzswpk1wkjIDYI7RyEhWMLyPkig=="
    "chalk@5.2.0 sha512-ree3Gqw/nazQAPuJJEy+avdl7QfZMcUvmHIKgEZkGL+xOBzRvup5Hxo6LHuMceSxOabuJLJm5Yp/92R9eMmMvA=="
)
# Bump when the packages or their layout change, so a kept validator is made again.
readonly layout=1

root=${ZRK_TOOLCHAINS:-${XDG_CACHE_HOME:-${HOME:-$(cd ~ && pwd)}/.cache}/zrk}
home=$root/action-validator-0.6.0
ready=$home/.zrk-ready-$layout

die() {
    echo "validate.sh: $*" >&2
    exit 1
}

make_validator() {
    local entry name integrity work
    work=$(mktemp -d "$root/.action-validator-XXXXXX")
    trap 'rm -rf "${work:-}"' EXIT
    for entry in "${packages[@]}"; do
        read -r name integrity <<<"$entry"
        # node_modules/NAME, the scope kept: the cli finds the others beside it by name.
        npm_fetch "$name" "$integrity" "$work/node_modules/${name%@*}"
    done
    [[ -f $work/node_modules/@action-validator/cli/cli.mjs ]] || die "the cli package holds no cli.mjs"
    touch "$work/.zrk-ready-$layout"
    rm -rf "$home"
    mv "$work" "$home"
}

npm_cached "$ready" "$root/.action-validator.lock" make_validator
validate() { node "$home/node_modules/@action-validator/cli/cli.mjs" "$1"; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# Faulty workflows, each of which the validator must refuse: name | YAML.
readonly faulty=(
    'no-runner|on: push
jobs:
  build:
    steps:
      - run: echo built'
    'unknown-key|on: push
jobs:
  build:
    runs-on: windows-11-arm
    stpes:
      - run: echo built'
    'no-jobs|on: push
name: nothing to run'
    'bad-event|on: pushed
jobs:
  build:
    runs-on: windows-11-arm
    steps:
      - run: echo built'
)
for case in "${faulty[@]}"; do
    file=$scratch/${case%%|*}.yml
    printf '%s\n' "${case#*|}" >"$file"
    # Refused for what the schema says, not because the validator could not run.
    if validate "$file" >"$scratch/out" 2>&1; then
        printf '  FAIL  accepted, but is faulty: %s\n' "${case%%|*}"
        failures=$((failures + 1))
    elif ! grep -q '"errors"' "$scratch/out"; then
        cat "$scratch/out"
        printf '  FAIL  refused without schema errors: %s\n' "${case%%|*}"
        failures=$((failures + 1))
    else
        printf '  ok    refused: %s\n' "${case%%|*}"
    fi
done

workflows=("$@")
if ((${#workflows[@]} == 0)); then
    shopt -s nullglob
    workflows=("$source_dir"/.github/workflows/*.yml "$source_dir"/.github/workflows/*.yaml)
    ((${#workflows[@]})) || die "no workflow in $source_dir/.github/workflows"
fi
for file in "${workflows[@]}"; do
    if validate "$file" >"$scratch/out" 2>&1; then
        printf '  ok    valid: %s\n' "${file#"$source_dir"/}"
    else
        cat "$scratch/out"
        printf '  FAIL  not valid: %s\n' "${file#"$source_dir"/}"
        failures=$((failures + 1))
    fi
done
((failures == 0)) || { echo "validate.sh: $failures workflow check(s) failed"; exit 1; }
echo "validate.sh: every workflow is valid, every faulty one refused"
