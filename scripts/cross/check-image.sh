#!/usr/bin/env bash
# Checks what the host relies on in a built plug-in image (ELF .so or PE .dll) and in the objects it
# is linked from (ELF .o or COFF .obj, for any of the targets):
#   - REALPluginMain, unmangled, is the only export;
#   - the version marker is in the image (also after stripping everything a release may strip);
#   - nothing of the library runs at load: our objects hold no .init_array/.ctors/.CRT$XC* entry and
#     no dynamic initialiser, and every initialiser left in the image belongs to the toolchain;
#   - a Windows image needs only system DLLs and reaches GlobalAlloc, GlobalFree and
#     OutputDebugStringA in KERNEL32, carries .pdata unwind tables, and none of its TLS callbacks
#     is the library's (they are listed: the mingw runtime brings its own);
#   - a Windows image carries a version resource, whose file and product version are the marker's
#     (with a product name and a description), and the GUI subsystem, as MSVC-built plug-ins do;
#   - with --machine NAME, every Windows image is for that machine (ARM64, AMD64).
# A Windows image without a symbol table (Zig links its symbols into a PDB) is read with the
# public symbols of the PDB beside it.
#
# usage: check-image.sh [--machine NAME] BUILD_DIR...   the plug-in and the library's objects of a build
#        check-image.sh [--machine NAME] [--marker TEXT] [--objects DIR]... [IMAGE]...
#                                                     given images and object folders
# The marker looked for is the one the build made (version-marker.txt in the build folder that
# holds the image or objects), or TEXT. Exits non-zero when any check fails. Needs the LLVM binary
# tools (Debian package llvm), which read every target's format, and for Windows images ExifTool
# (libimage-exiftool-perl), which reads the version resource.
set -euo pipefail

given_marker=""
readonly export_name=REALPluginMain
# Windows DLLs that are part of the system; anything else would have to ship beside the plug-in.
readonly system_dlls='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|api-ms-win-[a-z0-9-]+)\.dll$'
readonly platform_functions=(GlobalAlloc GlobalFree OutputDebugStringA)

tool() {
    local name
    for name in "llvm-$1" "llvm-$1-14"; do
        if command -v "$name" >/dev/null; then
            echo "$name"
            return
        fi
    done
    echo "check-image.sh: llvm-$1 not found (apt-get install llvm)" >&2
    exit 2
}
NM=$(tool nm)
READOBJ=$(tool readobj)
READELF=$(tool readelf)
OBJDUMP=$(tool objdump)
OBJCOPY=$(tool objcopy)
PDBUTIL=$(tool pdbutil)
machine=""

failures=0
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

pass() { printf '  ok    %s\n' "$1"; }
fail() {
    printf '  FAIL  %s\n' "$1"
    failures=$((failures + 1))
}

# "elf" or "coff", then "image" or "object".
kind_of() {
    local headers
    headers=$("$READOBJ" --file-headers "$1" 2>/dev/null) || { echo "unknown"; return; }
    case $headers in
    *"Format: elf"* | *"Format: ELF"*)
        if grep -q 'Type: Relocatable' <<<"$headers"; then echo "elf object"; else echo "elf image"; fi ;;
    *"Format: COFF"*)
        if grep -q 'DOSHeader\|ImageOptionalHeader' <<<"$headers"; then echo "coff image"; else echo "coff object"; fi ;;
    *) echo "unknown" ;;
    esac
}

# The marker for an image or object folder: --marker's, else the one of the build folder holding it.
marker_for() {
    local dir
    if [[ -n $given_marker ]]; then
        echo "$given_marker"
        return
    fi
    dir=$(cd "$(dirname "$1")" && pwd)
    while [[ ! -f $dir/version-marker.txt ]]; do
        [[ $dir == / ]] && return 1
        dir=$(dirname "$dir")
    done
    head -n 1 "$dir/version-marker.txt"
}

# has_marker FILE MARKER OBJCOPY-OPTION
has_marker() {
    local copy=$scratch/stripped
    "$OBJCOPY" "$3" "$1" "$copy" 2>/dev/null || cp "$1" "$copy"
    LC_ALL=C grep -q -a -F -- "$2" "$copy"
}

# Symbols of a PE image as `nm -n` prints them (address, type, name): its own table, or the
# public symbols of the PDB it names, placed by the image's section addresses.
coff_symbols() {
    local image=$1 table pdb
    table=$("$NM" -n "$image" 2>/dev/null || true)
    if [[ -n $table ]]; then
        echo "$table"
        return
    fi
    pdb=$("$READOBJ" --coff-debug-directory "$image" | awk '$1 == "PDBFileName:" { print $2; exit }')
    pdb=$(dirname "$image")/${pdb##*[/\\]}
    [[ -n $pdb && -f $pdb ]] || return 0
    # Public symbols, and the procedures of every module (static functions are not public).
    "$PDBUTIL" dump --publics --symbols "$pdb" | awk -v sections="$("$OBJDUMP" -h "$image" |
        awk '$1 ~ /^[0-9]+$/ { printf "%s ", $4 }')" '
        function hexval(h,    i, v) { v = 0; h = tolower(h); for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
        BEGIN { count = split(sections, base, " ") }
        / S_(PUB32|LPROC32|GPROC32) / { name = $0; sub(/^[^`]*`/, "", name); sub(/`[^`]*$/, "", name); proc = $0 ~ /PROC32/; next }
        name != "" && match($0, /addr = [0-9]+:[0-9]+/) {
            split(substr($0, RSTART + 7, RLENGTH - 7), at, ":")
            index_ = at[1] + 0
            if (name != "" && index_ >= 1 && index_ <= count) {
                # In two halves: mawk prints at most 32 bits with %x.
                v = hexval(base[index_]) + at[2]
                high = int(v / 4294967296)
                printf "%08x%08x %s %s\n", high, v - high * 4294967296, (proc || $0 ~ /function/ ? "T" : "D"), name
            }
            name = ""
        }' | sort -u
}

# The label the disassembler gives an address: the function an initialiser entry calls. With a
# symbol list (coff_symbols), the symbol at that address.
label_at() {
    local image=$1 address=$2 symbols=${3:-} line
    if [[ -n $symbols ]]; then
        line=$(awk -v at="$(printf '%016x' "$address")" '$1 == at && $2 ~ /^[Tt]$/ { print $3; exit }' <<<"$symbols")
        if [[ -n $line ]]; then
            echo "$line"
            return
        fi
    fi
    line=$("$OBJDUMP" -d --no-show-raw-insn --start-address="$address" --stop-address=$((address + 1)) \
        "$image" 2>/dev/null | grep -m1 -E '^[0-9a-f]+ <' || true)
    if [[ -n $line ]]; then
        line=${line#*<}
        echo "${line%>:}"
    else
        printf 'unknown@0x%x\n' "$address"
    fi
}

# Little-endian 64-bit words of an image from `first` up to (not including) `end`, one per line as
# 16 hex digits, read from the section dump. Offsets from `first` keep awk's numbers small: mawk
# prints large integers in exponent form, which would break them as array keys.
words_at() {
    local image=$1 section=$2 first=$3 end=$4
    "$OBJDUMP" -s -j "$section" --start-address="$first" --stop-address="$end" "$image" 2>/dev/null |
        awk -v first="$(printf '%x' "$first")" -v count=$(((end - first) / 8)) '
        function hexval(h,    i, v) { v = 0; for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
        BEGIN { base = hexval(first) }
        /^ [0-9a-f]+ / {
            offset = hexval($1) - base
            for (f = 2; f <= 5; f++) {
                if ($f !~ /^[0-9a-f]+$/) break
                for (b = 1; b < length($f); b += 2) bytes[offset++] = substr($f, b, 2)
            }
        }
        END {
            for (w = 0; w < count; w++) {
                hex = ""
                for (b = 7; b >= 0; b--) hex = hex ((w * 8 + b) in bytes ? bytes[w * 8 + b] : "00")
                printf "%s\n", hex
            }
        }'
}

# Every initialiser entry of an ELF image: .preinit_array, .init_array and an old-style .ctors.
elf_initialisers() {
    local image=$1 name address size slot value
    local relocs
    relocs=$("$READELF" -r -W "$image")
    while read -r name address size; do
        for ((slot = 16#$address; slot < 16#$address + 16#$size; slot += 8)); do
            # Shared objects fill their slots through relative relocations; the addend is the target.
            value=$(awk -v slot="$(printf '%016x' "$slot")" \
                '$1 == slot && $3 ~ /_RELATIVE$/ { print $NF; exit }' <<<"$relocs")
            if [[ -z $value ]]; then
                value=$(words_at "$image" "$name" "$slot" $((slot + 8)))
            fi
            value=$((16#$value))
            if ((value != 0 && value != -1)); then label_at "$image" "$value"; fi
        done
    done < <("$READELF" -S -W "$image" |
        awk '{ sub(/^ *\[ *[0-9]+\] */, "") } $1 ~ /^\.(preinit_array|init_array|ctors)$/ { print $1, $3, $5 }')
}

# Every initialiser entry of a PE image: the mingw constructor list (-1, entries, 0) and the
# C++ initialiser range of the CRT section (__xc_a .. __xc_z).
coff_initialisers() {
    local image=$1 symbols=$2 list xc_a xc_z word section
    section_of() {
        "$OBJDUMP" -h "$image" | awk -v a="$1" '
            function hexval(h,    i, v) { v = 0; h = tolower(h); for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
            $1 ~ /^[0-9]+$/ && hexval($4) <= a && a < hexval($4) + hexval($3) { print $2; exit }'
    }
    list=$(awk '$3 == "__CTOR_LIST__" { print $1; exit }' <<<"$symbols")
    if [[ -n $list ]]; then
        list=$((16#$list))
        section=$(section_of "$list")
        local first=1
        while read -r word; do
            if ((first)); then first=0; continue; fi # the -1 that opens the list
            [[ $word == 0000000000000000 ]] && break
            label_at "$image" $((16#$word)) "$symbols"
        done < <(words_at "$image" "$section" "$list" $((list + 8 * 64)))
    fi
    xc_a=$(awk '$3 == "__xc_a" { print $1; exit }' <<<"$symbols")
    xc_z=$(awk '$3 == "__xc_z" { print $1; exit }' <<<"$symbols")
    if [[ -n $xc_a && -n $xc_z ]]; then
        section=$(section_of $((16#$xc_a)))
        while read -r word; do
            [[ $word == 0000000000000000 ]] && continue
            label_at "$image" $((16#$word)) "$symbols"
        done < <(words_at "$image" "$section" $((16#$xc_a + 8)) $((16#$xc_z)))
    fi
}

# The TLS callbacks of a PE image: the null-terminated list the TLS directory points to.
coff_tls_callbacks() {
    local image=$1 symbols=$2 list section word
    list=$("$READOBJ" --coff-tls-directory "$image" | awk '$1 == "AddressOfCallBacks:" { print $2; exit }')
    [[ -n $list && $((list)) != 0 ]] || return 0
    section=$("$OBJDUMP" -h "$image" | awk -v a=$((list)) '
        function hexval(h,    i, v) { v = 0; h = tolower(h); for (i = 1; i <= length(h); i++) v = v * 16 + index("0123456789abcdef", substr(h, i, 1)) - 1; return v }
        $1 ~ /^[0-9]+$/ && hexval($4) <= a && a < hexval($4) + hexval($3) { print $2; exit }')
    while read -r word; do
        [[ $word == 0000000000000000 ]] && break
        label_at "$image" $((16#$word)) "$symbols"
    done < <(words_at "$image" "$section" $((list)) $((list + 8 * 16)))
}

check_image() {
    local image=$1 format=$2 exports initialisers ours marker
    echo "$image ($format image)"

    if [[ $format == elf ]]; then
        exports=$("$NM" -D --defined-only "$image" | awk '{ print $NF }' | sed 's/@.*//' | sort -u)
    else
        exports=$("$READOBJ" --coff-exports "$image" | awk '$1 == "Name:" { print $2 }' | sort -u)
    fi
    if [[ $exports == "$export_name" ]]; then
        pass "only export: $export_name"
    else
        fail "exports are not just $export_name: $(echo $exports)"
    fi

    if ! marker=$(marker_for "$image"); then
        fail "no version marker known: no version-marker.txt in the build folder, and no --marker"
    elif has_marker "$image" "$marker" --strip-all; then
        pass "version marker present (also when stripped): $marker"
    else
        fail "version marker \"$marker\" missing"
    fi

    local symbols="" callbacks
    if [[ $format == elf ]]; then
        initialisers=$(elf_initialisers "$image")
    else
        symbols=$(coff_symbols "$image")
        if [[ -z $symbols ]]; then
            fail "no symbols to name initialisers by: no symbol table and no PDB beside the image"
        fi
        initialisers=$(coff_initialisers "$image" "$symbols")
    fi
    # Ours: named after namespace zrk or our entry point, or the per-file initialiser of one of our
    # .cpp files (g++ names it after the file; the toolchain's runtime sources are .c and .cc).
    local ours_pattern='3zrk|zrk::|REALPluginMain|_GLOBAL__sub_I_.*\.cpp$|\?\?__E'
    ours=$(grep -E "$ours_pattern" <<<"$initialisers" || true)
    if [[ -n $ours ]]; then
        fail "dynamic initialisers of the library: $(echo $ours)"
    else
        pass "no dynamic initialiser of the library (toolchain's own: $(echo ${initialisers:-none}))"
    fi

    if [[ $format == coff ]]; then
        local imports dll bad="" missing="" fn
        imports=$("$READOBJ" --coff-imports "$image")
        while read -r dll; do
            if ! tr 'A-Z' 'a-z' <<<"$dll" | grep -qE "$system_dlls"; then bad+=" $dll"; fi
        done < <(awk '$1 == "Name:" { print $2 }' <<<"$imports")
        if [[ -z $bad ]]; then
            pass "needs only system DLLs: $(awk '$1 == "Name:" { printf "%s ", $2 }' <<<"$imports")"
        else
            fail "needs DLLs beside the system's:$bad"
        fi
        for fn in "${platform_functions[@]}"; do
            awk -v fn="$fn" '$1 == "Name:" { dll = tolower($2) } $1 == "Symbol:" && $2 == fn && dll == "kernel32.dll" { found = 1 } END { exit !found }' \
                <<<"$imports" || missing+=" $fn"
        done
        if [[ -z $missing ]]; then
            pass "imports ${platform_functions[*]} from KERNEL32"
        else
            fail "does not import from KERNEL32:$missing"
        fi

        callbacks=$(coff_tls_callbacks "$image" "$symbols")
        ours=$(grep -E "$ours_pattern" <<<"$callbacks" || true)
        if [[ -n $ours ]]; then
            fail "TLS callbacks of the library: $(echo $ours)"
        else
            pass "no TLS callback of the library (toolchain's own: $(echo ${callbacks:-none}))"
        fi
        if "$OBJDUMP" -h "$image" | awk '$2 == ".pdata" && $3 !~ /^0+$/ { found = 1 } END { exit !found }'; then
            pass ".pdata unwind tables present"
        else
            fail "no .pdata unwind tables"
        fi
        local actual
        actual=$("$READOBJ" --file-headers "$image" | awk '$1 == "Machine:" { print $2, $3; exit }')
        if [[ -z $machine ]]; then
            pass "machine: $actual"
        elif [[ ${actual%% *} == "IMAGE_FILE_MACHINE_$machine" ]]; then
            pass "machine: $actual, as required"
        else
            fail "machine is $actual, not $machine"
        fi
        actual=$("$READOBJ" --file-headers "$image" | awk '$1 == "Subsystem:" { print $2, $3; exit }')
        if [[ ${actual%% *} == IMAGE_SUBSYSTEM_WINDOWS_GUI ]]; then
            pass "subsystem: $actual"
        else
            fail "subsystem is ${actual:-unknown}, not IMAGE_SUBSYSTEM_WINDOWS_GUI (0x2)"
        fi
        check_version_resource "$image" "$marker"
    fi
}

# The version resource Windows shows (file and product version, product name, description): its
# versions must be the marker's, "23.5" as text and 23.5.0.0 as numbers. ExifTool reads it.
check_version_resource() {
    local image=$1 marker=$2 info want numbers faults=0 tag
    if ! command -v exiftool >/dev/null; then
        fail "version resource not read: exiftool not found (apt-get install libimage-exiftool-perl)"
        return
    fi
    info=$(exiftool -S -n -FileVersionNumber -ProductVersionNumber -ObjectFileType -FileVersion \
        -ProductVersion -ProductName -FileDescription "$image" 2>/dev/null) || true
    # The value of one tag, empty when the resource lacks it.
    value() { awk -v tag="$1" 'index($0, tag ": ") == 1 { print substr($0, length(tag) + 3); exit }' <<<"$info"; }
    if [[ -z $(value FileVersionNumber) ]]; then
        fail "no version resource"
        return
    fi
    want=$(sed -n 's/^\$\$ Plugin version: \([0-9.]*\) (.*/\1/p' <<<"$marker")
    if [[ -z $want ]]; then
        fail "version resource not compared: no version in the marker \"$marker\""
        return
    fi
    numbers=$want
    while [[ $numbers =~ ^[0-9]+(\.[0-9]+){0,2}$ ]]; do numbers+=.0; done
    for tag in FileVersionNumber ProductVersionNumber; do
        if [[ $(value $tag) != "$numbers" ]]; then
            fail "version resource: $tag $(value $tag), not $numbers"
            faults=$((faults + 1))
        fi
    done
    for tag in FileVersion ProductVersion; do
        if [[ $(value $tag) != "$want" ]]; then
            fail "version resource: $tag \"$(value $tag)\", not \"$want\""
            faults=$((faults + 1))
        fi
    done
    for tag in ProductName FileDescription; do
        if [[ -z $(value $tag) ]]; then
            fail "version resource: no $tag"
            faults=$((faults + 1))
        fi
    done
    # VFT_DLL
    if [[ $(value ObjectFileType) != 2 ]]; then
        fail "version resource: file type $(value ObjectFileType), not a DLL (2)"
        faults=$((faults + 1))
    fi
    if ((faults == 0)); then
        pass "version resource: $want ($numbers), \"$(value ProductName)\", \"$(value FileDescription)\""
    fi
}

# check_objects DIR: every object under DIR; check_objects LIST: the objects a build lists in its
# library-objects.txt.
check_objects() {
    local dir=$1 objects=() object kind format="" sections symbols bad_sections="" bad_symbols=""
    local directives exports="" marked=0 undefined="" fn missing="" marker
    if [[ -f $1 ]]; then
        dir=$(dirname "$1")
        while IFS= read -r object; do [[ -n $object ]] && objects+=("$object"); done <"$1"
    else
        while IFS= read -r -d '' object; do objects+=("$object"); done < <(find "$dir" -type f \( -name '*.o' -o -name '*.obj' \) -print0 | sort -z)
    fi
    marker=$(marker_for "$dir/.") || marker=""
    if ((${#objects[@]} == 0)); then
        echo "$dir (objects)"
        fail "no object files found"
        return
    fi
    for object in "${objects[@]}"; do
        kind=$(kind_of "$object")
        format=${kind% *}
        sections=$("$OBJDUMP" -h "$object" | awk '$1 ~ /^[0-9]+$/ { print $2 }')
        if grep -qE '^\.(init_array|preinit_array|ctors)|^\.CRT\$X[CI]' <<<"$sections"; then
            bad_sections+=" ${object#"$dir"/}:$(grep -E '^\.(init_array|preinit_array|ctors)|^\.CRT\$X[CI]' <<<"$sections" | tr '\n' ' ')"
        fi
        symbols=$("$NM" "$object" 2>/dev/null || true)
        if grep -qE '_GLOBAL__sub_I_|_GLOBAL__I_|\?\?__E' <<<"$symbols"; then
            bad_symbols+=" ${object#"$dir"/}"
        fi
        undefined+=$(awk '$1 == "U" { print $2 }' <<<"$symbols")$'\n'
        if [[ $format == coff ]]; then
            directives=$("$READOBJ" --coff-directives "$object" | tr -d '\0' | sed -n 's/^Directive(s)://p')
            exports+=$(grep -oiE '(-|/)export:"?[^", ]+' <<<"$directives" | sed -E 's/^.export:"?//I')$'\n' || true
        fi
        if [[ -n $marker ]] && has_marker "$object" "$marker" --strip-debug; then marked=$((marked + 1)); fi
    done
    echo "$dir (${#objects[@]} $format objects)"

    if [[ -z $bad_sections ]]; then
        pass "no .init_array/.ctors/.CRT\$XC* section in our objects"
    else
        fail "initialiser sections in:$bad_sections"
    fi
    if [[ -z $bad_symbols ]]; then
        pass "no dynamic initialiser function in our objects"
    else
        fail "dynamic initialisers in:$bad_symbols"
    fi
    if [[ -z $marker ]]; then
        fail "no version marker known: no version-marker.txt in the build folder, and no --marker"
    elif ((marked > 0)); then
        pass "version marker present: $marker"
    else
        fail "version marker \"$marker\" in no object"
    fi
    if [[ $format == coff ]]; then
        exports=$(grep -v '^$' <<<"$exports" | sort || true)
        if [[ $exports == "$export_name" ]]; then
            pass "only export directive: $export_name, unmangled"
        else
            fail "export directives are not just one $export_name: $(echo $exports)"
        fi
        for fn in "${platform_functions[@]}"; do
            grep -qx "__imp_$fn" <<<"$undefined" || missing+=" $fn"
        done
        if [[ -z $missing ]]; then
            pass "calls ${platform_functions[*]} through the DLL import table"
        else
            fail "does not import:$missing"
        fi
    fi
}

images=()
object_dirs=()
while (($#)); do
    case $1 in
    --objects)
        object_dirs+=("$2")
        shift 2 ;;
    --marker)
        given_marker=$2
        shift 2 ;;
    --machine)
        machine=$2
        shift 2 ;;
    -h | --help)
        awk 'NR > 1 && !/^#/ { exit } NR > 1' "$0" | sed 's/^# \{0,1\}//'
        exit 0 ;;
    *)
        if [[ -d $1 && -f $1/CMakeCache.txt ]]; then
            # A build folder: the shipped plug-in (the test plug-in exports its seam on purpose).
            for image in "$1"/NSApplication.so "$1"/NSApplication.dll; do
                [[ -f $image ]] && images+=("$image")
            done
            # The objects of every layer of the library, as the build lists them.
            [[ -f $1/library-objects.txt ]] && object_dirs+=("$1/library-objects.txt")
        else
            images+=("$1")
        fi
        shift ;;
    esac
done
if ((${#images[@]} + ${#object_dirs[@]} == 0)); then
    echo "usage: check-image.sh BUILD_DIR... | [--objects DIR]... [IMAGE]..." >&2
    exit 2
fi

for image in "${images[@]}"; do
    kind=$(kind_of "$image")
    case $kind in
    "elf image" | "coff image") check_image "$image" "${kind% *}" ;;
    *)
        echo "$image"
        fail "not a shared library image ($kind)" ;;
    esac
done
for dir in "${object_dirs[@]}"; do check_objects "$dir"; done

if ((failures > 0)); then
    echo "check-image: $failures check(s) failed"
    exit 1
fi
echo "check-image: all checks passed"
