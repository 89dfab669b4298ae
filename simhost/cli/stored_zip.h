// Zip archives whose entries are stored without compression: the form of the host's plug-in
// package (.xojo_plugin), written and read here with no zip library, so every reader of a package
// (the reference host on ARM64 Windows included) reads it the same way.
//
// Written archives are deterministic: entries in the order given, every time stamp the zip
// format's earliest (1980-01-01 00:00), no extra fields, no comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simhost {

struct ZipEntry {
    std::string name;  // a path with '/' between folders, as stored
    std::string data;
};

// The archive's bytes. Names must be unique and non-empty; a name or data too large for the
// format without its 64-bit extension is refused (std::length_error), as is a duplicate name
// (std::invalid_argument).
std::string WriteStoredZip(const std::vector<ZipEntry>& entries);

// The entries in central-directory order, each checked against its local header and its CRC-32.
// A fault (truncated, compressed, encrypted, a size or CRC that does not match, a name stored
// twice) gives no entries and one line in `error`.
std::optional<std::vector<ZipEntry>> ReadStoredZip(std::string_view bytes, std::string* error);

// The zip format's CRC-32 (polynomial 0xEDB88320).
uint32_t Crc32(std::string_view data);

}  // namespace simhost
