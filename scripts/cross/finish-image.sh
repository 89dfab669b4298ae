#!/usr/bin/env bash
# Makes a linked plug-in image the one that ships, in place, right after linking, so the tests run
# the very bytes the package holds:
#   - debug information goes beside the image: IMAGE.debug with a debug link to it (ELF, and PE
#     images carrying DWARF, as mingw links them); a PE image that names a PDB keeps its PDB and
#     only loses the few DWARF sections the toolchain's assembly runtime adds;
#   - a PE image's link time stamps (file header, export and debug directories) become a hash of
#     the image and its checksum 0; so does the part of its PDB GUID that hashes the build folder
#     (the PDB is given the same GUID): the same sources give the same bytes wherever built.
#
# usage: finish-image.sh OBJCOPY IMAGE
set -euo pipefail

objcopy=$1
image=$2
die() {
    echo "finish-image.sh: $*" >&2
    exit 1
}
[[ -f $image ]] || die "no image $image"

# Little-endian unsigned integers of the file.
u16() { od -An -tu2 -j "$1" -N 2 --endian=little "$image" | tr -d ' '; }
u32() { od -An -tu4 -j "$1" -N 4 --endian=little "$image" | tr -d ' '; }
put32() {
    local value=$2
    printf "$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' $((value & 255)) $((value >> 8 & 255)) \
        $((value >> 16 & 255)) $((value >> 24 & 255)))" |
        dd of="$image" bs=1 seek="$1" conv=notrunc status=none
}

# Settles the PE image in `image` (dynamically scoped: the helpers above read it).
settle_pe() {
    local image=$1 pe
    pe=$(u32 60)
    # File header: TimeDateStamp at +8. Optional header at +24: PE32+ (magic 0x20b) keeps its data
    # directories at +112, the debug directory being the seventh (RVA, size).
    local stamps=($((pe + 8))) guid_at="" pdb_name="" old_guid new_guid digest offset
    optional=$((pe + 24))
    [[ $(u16 "$optional") == 523 ]] || die "$image: not a PE32+ image"
    # The file offset of an RVA, through the section table.
    file_offset() {
        local rva=$1 sections header_size table i entry virtual_size virtual_address
        sections=$(u16 $((pe + 6)))
        header_size=$(u16 $((pe + 20)))
        table=$((optional + header_size))
        for ((i = 0; i < sections; i++)); do
            entry=$((table + 40 * i))
            virtual_size=$(u32 $((entry + 8)))
            virtual_address=$(u32 $((entry + 12)))
            if ((rva >= virtual_address && rva < virtual_address + virtual_size)); then
                echo $(($(u32 $((entry + 20))) + rva - virtual_address))
                return
            fi
        done
        die "$image: RVA $rva lies in no section"
    }
    # The export directory (the first data directory) has a TimeDateStamp of its own at +4.
    export_rva=$(u32 $((optional + 112)))
    if ((export_rva != 0)); then stamps+=($(($(file_offset "$export_rva") + 4))); fi
    debug_rva=$(u32 $((optional + 112 + 6 * 8)))
    debug_size=$(u32 $((optional + 112 + 6 * 8 + 4)))
    if ((debug_rva != 0)); then
        debug_offset=$(file_offset "$debug_rva")
        # Each 28-byte entry has its TimeDateStamp at +4, its type at +12 and its data's file offset
        # at +24. A CodeView entry ("RSDS", GUID, age, PDB name) ties the image to its PDB.
        for ((entry = 0; entry < debug_size / 28; entry++)); do
            at=$((debug_offset + 28 * entry))
            stamps+=($((at + 4)))
            if (($(u32 $((at + 12))) == 2)); then
                record=$(u32 $((at + 24)))
                # Every reader below takes its whole input: with pipefail, a reader that stops
                # early (head -n 1) would fail the pipeline through SIGPIPE, now and then.
                [[ $(dd if="$image" bs=1 skip="$record" count=4 status=none) == RSDS ]] ||
                    die "$image: CodeView record without RSDS"
                guid_at=$((record + 4))
                pdb_name=$(dd if="$image" bs=1 skip=$((record + 24)) count=260 status=none | tr '\0' '\n' | sed -n 1p)
            fi
        done
    fi

    hex_at() { od -An -tx1 -j "$1" -N "$2" "$image" | tr -d ' \n'; }
    put_hex() { printf "$(sed 's/../\\x&/g' <<<"$2")" | dd of="$image" bs=1 seek="$1" conv=notrunc status=none; }

    # The linker hashes its PDB, which names the build folder, into the GUID: the first eight bytes
    # become a hash of the image instead (and so of the code alone), in the PDB as well.
    if [[ -n ${guid_at:-} ]]; then
        old_guid=$(hex_at "$guid_at" 16)
        put_hex "$guid_at" 0000000000000000
    fi
    for offset in "${stamps[@]}"; do put32 "$offset" 0; done
    put32 $((optional + 64)) 0 # CheckSum: objcopy fills it from the time stamp
    digest=$(sha256sum "$image" | cut -c1-24)
    for offset in "${stamps[@]}"; do put32 "$offset" $((16#${digest:16:8})); done
    if [[ -n ${guid_at:-} ]]; then
        new_guid=${digest:0:16}${old_guid:16}
        put_hex "$guid_at" "${digest:0:16}"
        pdb=$(dirname "$image")/$(basename "${pdb_name//\\//}")
        [[ -f $pdb ]] || die "$image names $pdb_name, which is not beside it"
        OLD=$old_guid NEW=$new_guid perl -0777 -pi -e '
            my ($old, $new) = (pack("H*", $ENV{OLD}), pack("H*", $ENV{NEW}));
            my $count = s/\Q$old\E/$new/g;
            die "finish-image.sh: the GUID is not in the PDB\n" unless $count;' "$pdb"
    fi
}

is_pe=0
if [[ $(head -c 2 "$image") == MZ ]]; then
    is_pe=1
    [[ $(od -An -c -j "$(u32 60)" -N 4 "$image" | tr -d ' ') == 'PE\0\0' ]] || die "$image: no PE header"
fi

# A PDB named in the debug directory holds the debug information already.
names_pdb=0
if ((is_pe)) && LC_ALL=C grep -q -a -F '.pdb' "$image"; then names_pdb=1; fi
if ((names_pdb)); then
    "$objcopy" --strip-debug "$image"
else
    "$objcopy" --only-keep-debug "$image" "$image.debug"
    # The debug link holds the debug file's CRC, so the debug file is settled first.
    if ((is_pe)); then settle_pe "$image.debug"; fi
    "$objcopy" --strip-debug --add-gnu-debuglink="$image.debug" "$image"
fi
if ((is_pe)); then settle_pe "$image"; fi
