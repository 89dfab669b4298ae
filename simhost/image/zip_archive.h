// Zip archives as plug-in packages (.xojo_plugin) come: entries stored or deflated, with or
// without folder entries, as `zip -r` and the desktop's archivers make them. Inflating is zlib's;
// everything else is read here, so that each way an archive can lie is refused with its reason.
//
// Written archives are deterministic: entries in the order given, every time stamp the zip
// format's earliest (1980-01-01 00:00), no extra fields, no comment. An entry read deflated is
// written back with its deflated bytes as they were.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct ZipEntry {
    std::string name;  // a path with '/' between folders, as stored; a folder's ends in '/'
    std::string data;  // the content, inflated
    // The deflated form the entry was read in, kept so that rewriting an archive keeps the
    // entry's bytes; empty for a stored entry.
    std::string deflated;
};

inline bool IsFolderEntry(const ZipEntry& entry) {
    return !entry.name.empty() && entry.name.back() == '/';
}

// The archive's bytes. Names must be unique and non-empty; a name or data too large for the
// format without its 64-bit extension is refused (std::length_error), as is a duplicate name
// (std::invalid_argument).
std::string WriteZip(const std::vector<ZipEntry>& entries);

// The entries in central-directory order, folder entries among them, each checked against its
// local header, its sizes and its CRC-32. A fault (truncated, encrypted, compressed otherwise than
// deflated, sizes that disagree, a name stored twice or one that leads out of the archive's folder)
// gives no entries and one line in `error`.
std::optional<std::vector<ZipEntry>> ReadZip(std::string_view bytes, std::string* error);

// Why a name cannot be unpacked safely (absolute, "..", a drive, a backslash, an empty part),
// empty when it can.
std::string UnsafeEntryName(std::string_view name);

// Whether this build inflates deflated entries (it does wherever zlib was found at build time).
bool CanInflate();

// The zip format's CRC-32 (polynomial 0xEDB88320).
uint32_t Crc32(std::string_view data);

}  // namespace simhost
