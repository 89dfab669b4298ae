#!/usr/bin/env bash
# Holds the library's layers to one direction:
#   host <- diagnostics <- registration, bridge <- classes <- entry
# A file of a layer folder may include its own folder and the layers below it, nothing above or
# beside it and nothing outside the library (simhost/, tests/, ...); every include of the source
# tree names its folder. Each layer's CMakeLists.txt links only the layers below it.
#
# And the reference host's floors (simhost/) the same way, with a table of their own:
#   text <- image, model <- load, render <- cli
# A file of a floor may include its own floor, the floors below it and the library's interface
# headers its row names, nothing else of the source tree; every file of simhost/ is in a floor.
# Each floor's CMakeLists.txt links only the floors below it, and never the library. Each floor
# declares in its own namespace, zrkhost::<floor> (or one inside it), and reaches the floors below
# by their qualified names: a floor's header has no using-directive, which would hand the floors it
# names to every file that includes it.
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

# FILE:LINE:DELIMITER PATH, for every #include of the sources under a folder.
includes_of() {
    grep -rnE --include='*.cpp' --include='*.h' --include='*.h.in' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"][^">]+[">]' "$1" | sort -t: -k1,1 -k2,2n |
        sed -E 's/^([^:]+):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*([<"])([^">]+)[">].*/\1:\2:\3\4/'
}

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
    done < <(includes_of "$root/$layer")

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

# The reference host's floors: what each may include besides itself, the floors below it and the
# library's interface headers. docs/architecture.md and simhost/README.md show it.
declare -A floor_below=(
    [text]=""
    [image]="text"
    [model]="text"
    [load]="model image text"
    [render]="model text"
    [cli]="render load model image text"
)
declare -A floor_headers=(
    [text]="host/host_types.h"
    [image]=""
    [model]="registration/definitions.h host/entry_points.h host/host_types.h host/platform.h"
    [load]=""
    [render]="registration/definitions.h host/entry_points.h host/host_versions.h"
    [cli]="registration/definitions.h host/entry_points.h host/host_types.h host/platform.h host/host_versions.h"
)
floors="text image model load render cli"
# Namespaces of other libraries a floor may open to forward-declare their names (CLI11's CLI::App).
declare -A floor_foreign=(
    [cli]="CLI"
)
floor_target() { if [[ $1 == cli ]]; then echo zrkhost; else echo "zrkhost_$1"; fi; }
# "model/ text/", or "nothing but itself".
floor_list() {
    local out="" f
    for f in $1; do out+="$f/ "; done
    echo "${out% }"
}

if [[ -d $root/simhost ]]; then
    # Every source of simhost/ lies in a floor.
    while read -r file; do
        echo "${file#"$root"/}: not in a floor of simhost/ ($(floor_list "$floors"))"
        faults=$((faults + 1))
    done < <(find "$root/simhost" -maxdepth 1 -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.h.in' \) | sort)
fi
for floor in $floors; do
    [[ -d $root/simhost ]] || break
    [[ -d $root/simhost/$floor ]] || { echo "simhost/$floor/: no such folder in $root"; faults=$((faults + 1)); continue; }
    may="$(floor_list "${floor_below[$floor]}") ${floor_headers[$floor]}"
    may=${may# }
    may=${may% }
    while IFS=: read -r file line include; do
        delimiter=${include:0:1}
        path=${include:1}
        folder=${path%%/*}
        where=${file#"$root"/}:$line
        if [[ $path != */* ]]; then
            [[ $delimiter == '"' ]] || continue
            echo "$where: includes \"$path\" without its folder (write \"simhost/$floor/$path\" or the floor it is in)"
        elif [[ $folder == simhost ]]; then
            rest=${path#simhost/}
            under=${rest%%/*}
            if [[ $rest != */* || " $floors " != *" $under "* ]]; then
                echo "$where: includes $path: not in a floor of simhost/"
            else
                [[ $under == "$floor" || " ${floor_below[$floor]} " == *" $under "* ]] && continue
                echo "$where: includes $path: $under/ is not below $floor/ (it may include: ${may:-nothing but itself})"
            fi
        elif [[ " $layers " == *" $folder "* ]]; then
            [[ " ${floor_headers[$floor]} " == *" $path "* ]] && continue
            echo "$where: includes $path: not an interface header $floor/ may include (it may include: ${may:-nothing but itself})"
        elif [[ " $outside " == *" $folder "* ]]; then
            echo "$where: includes $path: $folder/ is not part of the reference host"
        else
            continue  # a system header in a folder (<sys/uio.h>)
        fi
        faults=$((faults + 1))
    done < <(includes_of "$root/simhost/$floor")

    # The floor's namespaces: every named one it opens is zrkhost::<floor> or inside it; anonymous
    # ones are its own too. FILE:LINE:NAME, for every namespace opened at the start of a line.
    while IFS=: read -r file line name; do
        [[ $name == "zrkhost::$floor" || $name == "zrkhost::$floor::"* ]] && continue
        [[ " ${floor_foreign[$floor]:-} " == *" $name "* ]] && continue
        echo "${file#"$root"/}:$line: opens namespace $name: the files of $floor/ declare in zrkhost::$floor"
        faults=$((faults + 1))
    done < <(grep -rnE --include='*.cpp' --include='*.h' \
        '^[[:space:]]*(inline[[:space:]]+)?namespace[[:space:]]+[A-Za-z_][A-Za-z_0-9:]*[[:space:]]*\{' \
        "$root/simhost/$floor" | sort -t: -k1,1 -k2,2n |
        sed -E 's/^([^:]+):([0-9]+):[[:space:]]*(inline[[:space:]]+)?namespace[[:space:]]+([A-Za-z_][A-Za-z_0-9:]*).*/\1:\2:\4/')
    while IFS=: read -r file line _; do
        echo "${file#"$root"/}:$line: a using-directive in a header: name the floors below by their namespace"
        faults=$((faults + 1))
    done < <(grep -rnE --include='*.h' '^[[:space:]]*using[[:space:]]+namespace[[:space:]]' "$root/simhost/$floor" |
        sort -t: -k1,1 -k2,2n)

    # The floor's own links: only the floors below it, never the library (zrk_...).
    cmake_file=$root/simhost/$floor/CMakeLists.txt
    [[ -f $cmake_file ]] || continue
    target=$(floor_target "$floor")
    while read -r linked; do
        if [[ $linked == zrkhost_* ]]; then
            [[ " ${floor_below[$floor]} " == *" ${linked#zrkhost_} "* ]] && continue
            echo "${cmake_file#"$root"/}: $target links $linked, which is not below $floor/"
        else
            echo "${cmake_file#"$root"/}: $target links $linked: the reference host never links the library"
        fi
        faults=$((faults + 1))
    done < <(tr '\n' ' ' <"$cmake_file" | grep -oE "target_link_libraries\([[:space:]]*$target[[:space:]][^)]*\)" |
        sed -E "s/^target_link_libraries\([[:space:]]*$target//" | grep -oE '\bzrk(host)?_[A-Za-z0-9_]+' || true)
done

if ((faults > 0)); then
    echo "check-includes: $faults include(s), link(s) or namespace(s) against the layer or floor order"
    exit 1
fi
echo "check-includes: every include and link of the library points down the layers, and of the reference host down the floors, each floor in its own namespace"
