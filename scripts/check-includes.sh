#!/usr/bin/env bash
# Holds the library's layers to one direction:
#   host <- diagnostics <- registration, bridge <- classes <- entry
# A file of a layer folder may include its own folder and the layers below it, nothing above or
# beside it and nothing outside the library (simhost/, tests/, ...); every include of the source
# tree names its folder. Each layer's CMakeLists.txt links only the layers below it.
#
# usage: check-includes.sh [SOURCE_DIR]     (default: the source tree holding this script)
# One line per fault, as FILE:LINE: what; exits 1 when there is any.
set -euo pipefail

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

# What each layer may include besides itself: the layers below it. docs/architecture.md shows it.
declare -A below=(
    [host]=""
    [diagnostics]="host"
    [registration]="diagnostics host"
    [bridge]="diagnostics host"
    [classes]="registration bridge diagnostics host"
    [entry]="classes registration bridge diagnostics host"
)
layers="host diagnostics registration bridge classes entry"
# Folders of the source tree that are not the library: an include of them is never allowed.
outside="simhost tests bench fuzz cmake scripts"

faults=0
for layer in $layers; do
    [[ -d $root/$layer ]] || { echo "$layer/: no such folder in $root"; faults=$((faults + 1)); continue; }
    # FILE:LINE:DELIMITER PATH, for every #include of the layer's sources.
    while IFS=: read -r file line include; do
        delimiter=${include:0:1}
        path=${include:1}
        folder=${path%%/*}
        where=${file#"$root"/}:$line
        if [[ $path != */* ]]; then
            # <cstdint> and friends; a quoted name without a folder is one of ours, unplaced.
            [[ $delimiter == '"' ]] || continue
            echo "$where: includes \"$path\" without its folder (write \"$layer/$path\" or the layer it is in)"
        elif [[ " $layers " == *" $folder "* ]]; then
            [[ $folder == "$layer" || " ${below[$layer]} " == *" $folder "* ]] && continue
            echo "$where: includes $path: $folder/ is not below $layer/ (it may include: ${below[$layer]:-nothing but itself})"
        elif [[ " $outside " == *" $folder "* ]]; then
            echo "$where: includes $path: $folder/ is not part of the library"
        else
            continue  # a system header in a folder (<sys/uio.h>)
        fi
        faults=$((faults + 1))
    done < <(grep -rnE --include='*.cpp' --include='*.h' --include='*.h.in' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' "$root/$layer" | sort -t: -k1,1 -k2,2n |
        sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">].*/\1:\2:\3\4/')

    # The layer's own links: target_link_libraries(zrk_<layer> ...) may name only lower layers.
    cmake_file=$root/$layer/CMakeLists.txt
    [[ -f $cmake_file ]] || continue
    while read -r linked; do
        linked_layer=${linked#zrk_}
        [[ " ${below[$layer]} " == *" $linked_layer "* ]] && continue
        echo "${cmake_file#"$root"/}: zrk_$layer links $linked, which is not below $layer/"
        faults=$((faults + 1))
    done < <(tr '\n' ' ' <"$cmake_file" | grep -oE "target_link_libraries\([[:space:]]*zrk_$layer[[:space:]][^)]*\)" |
        sed -E "s/^target_link_libraries\([[:space:]]*zrk_$layer//" | grep -oE 'zrk_[A-Za-z0-9_]+' || true)
done

if ((faults > 0)); then
    echo "check-includes: $faults include(s) or link(s) against the layer order"
    exit 1
fi
echo "check-includes: every include and link of the library points down the layers"
