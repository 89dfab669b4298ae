// Zip archives as plug-in packages (.xojo_plugin) come: entries stored or deflated, with or
// without folder entries, as `zip -r` and the desktop's archivers make them. Inflating is zlib's;
// everything else is read here, so that each way an archive can lie is refused with its reason.
//
// Written archives are deterministic: entries made here in the order given, every time stamp the
// zip format's earliest (1980-01-01 00:00), no extra fields. An entry read from an archive is
// written back byte for byte: its local header, data and data descriptor, and its central
// directory record (time, modes, extra fields, comment, the flag its name came with), only the
// offset to its local header changed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/text/result.h"

namespace zrkhost::image {

struct ZipEntry {
    std::string name;  // a path with '/' between folders, as stored; a folder's ends in '/'
    std::string data;  // the content, inflated
    // The deflated form the entry was read in, kept so that rewriting an archive keeps the
    // entry's bytes; empty for a stored entry.
    std::string deflated;
    // As read from an archive, byte for byte: the local header, data and data descriptor, and the
    // central directory record. Empty for an entry made here.
    std::string local{};
    std::string central{};
    // False for an entry the reader was told not to inflate: `data` is empty, its CRC-32 unchecked.
    bool read = true;
};

inline bool IsFolderEntry(const ZipEntry& entry) {
    return !entry.name.empty() && entry.name.back() == '/';
}

// The archive's bytes. Names must be unique and non-empty; a name or data too large for the
// format without its 64-bit extension is refused (std::length_error), as is a duplicate name
// (std::invalid_argument).
std::string WriteZip(const std::vector<ZipEntry>& entries, std::string_view comment = {});

// What a reader holds of an archive at most: its entries' bytes are inflated into memory, so an
// archive of a few KB could otherwise claim gigabytes.
struct ZipLimits {
    uint64_t entry = uint64_t{512} << 20;  // bytes of one entry
    uint64_t total = uint64_t{1} << 30;    // of all the entries read
};

// The entries to inflate, by name; all of them when empty.
using ZipSelect = std::function<bool(std::string_view name)>;

// The entries in central-directory order, folder entries among them, each checked against its
// local header, its sizes and its CRC-32. A fault (truncated, encrypted, compressed otherwise than
// deflated, sizes that disagree, a directory that disagrees with its end record, bytes no entry
// holds, a name stored twice, twice but for case, marked UTF-8 but not, or one that leads out of
// the archive's folder, more than `limits` to inflate) refuses the archive with one line.
// Only the entries `select` names are inflated; `comment` receives the archive's comment.
text::Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes, const ZipLimits& limits = {},
                                            const ZipSelect& select = {}, std::string* comment = nullptr);

// The name as a case-insensitive file system compares it, for ASCII letters at least.
std::string Folded(std::string_view name);

// Why a name cannot be unpacked safely (absolute, "..", a drive, a backslash, an empty part),
// empty when it can.
std::string UnsafeEntryName(std::string_view name);

// Whether this build inflates deflated entries (it does wherever zlib was found at build time).
bool CanInflate();

// The zip format's CRC-32 (polynomial 0xEDB88320).
uint32_t Crc32(std::string_view data);

}  // namespace zrkhost::image
