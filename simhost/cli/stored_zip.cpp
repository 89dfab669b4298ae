// Zip archives of stored entries. Only what the package needs: no compression, no ZIP64, no
// encryption, no data descriptors; the reader refuses those with a reason instead of guessing.
#include "simhost/cli/stored_zip.h"

#include <array>
#include <limits>
#include <set>
#include <stdexcept>

namespace simhost {
namespace {

// Builds a zip archive in memory from named byte strings and parses one back, with entry data kept
// uncompressed. The writer makes one pass: it appends local header, name and data to the output
// while gathering the matching directory records in a second string, which goes on the end with
// the closing record. The reader goes the other way round: it finds the closing record from the
// back, walks the directory that record points to, and compares each directory record with its
// local header and data. Both share the little-endian helpers and the CRC table, and no state
// survives a call.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kVersion = 20;                       // 2.0: folders and plain stored entries
constexpr uint16_t kUtf8Names = 0x800;                  // general-purpose flag bit 11
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;

// Built at compile time: each slot holds the result of shifting one byte value through the
// polynomial, low bit first. For n = 128 seven shifts bring c down to 1, and the eighth, seeing
// the low bit set, leaves 0xEDB88320.
constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

// Low byte first, whatever the host's byte order; through Put32, 0x04034b50 becomes the bytes 50
// 4B 03 04. Bits above the sixteenth are dropped silently, so callers check ranges first.
void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// No bounds check: the caller must have shown that at + 1 lies inside bytes. The casts keep a byte
// such as 0x80 from being sign-extended where char is signed.
uint32_t Get16(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8;
}
uint32_t Get32(std::string_view bytes, size_t at) {
    return Get16(bytes, at) | Get16(bytes, at + 2) << 16;
}

}  // namespace

uint32_t Crc32(std::string_view data) {
    uint32_t c = 0xFFFFFFFFu;
    for (char byte : data) c = kCrcTable[(c ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string WriteStoredZip(const std::vector<ZipEntry>& entries) {
    // The format reserves 0xFFFFFFFF in a size or offset, and 0xFFFF in the entry count, to say
    // that the real value is in a ZIP64 field. The tests on those therefore use >=, while a name
    // may fill all 65535 bytes.
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    std::string out;
    std::string central;
    std::set<std::string_view> names;
    for (const ZipEntry& entry : entries) {
        if (entry.name.empty()) throw std::invalid_argument("a zip entry without a name");
        if (!names.insert(entry.name).second)
            throw std::invalid_argument("zip entry stored twice: " + entry.name);
        if (entry.name.size() > 0xFFFF || entry.data.size() >= kMax || entries.size() >= 0xFFFF)
            throw std::length_error("zip entry too large for a plain zip: " + entry.name);
        if (out.size() >= kMax) throw std::length_error("zip archive too large for a plain zip");
        // The test above makes this cast lossless. Growth from the last entry is caught only after
        // the loop.
        uint32_t offset = static_cast<uint32_t>(out.size());
        uint32_t crc = Crc32(entry.data);
        uint32_t size = static_cast<uint32_t>(entry.data.size());
        // The 26 bytes both headers have in common, written by one lambda so that the two copies
        // agree. With the signature they make the 30-byte local header; the central record adds 2
        // bytes before them and 14 after, which gives 46.
        auto common = [&](std::string& to) {
            Put16(to, kVersion);  // version needed to extract
            Put16(to, kUtf8Names);
            Put16(to, 0);  // stored
            Put16(to, kDosTime);
            Put16(to, kDosDate);
            Put32(to, crc);
            Put32(to, size);  // compressed
            Put32(to, size);  // uncompressed
            Put16(to, static_cast<uint32_t>(entry.name.size()));
            Put16(to, 0);  // extra field
        };
        Put32(out, kLocalSignature);
        common(out);
        out += entry.name;
        out += entry.data;

        Put32(central, kCentralSignature);
        Put16(central, kVersion);  // made by: MS-DOS attributes, version 2.0
        common(central);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, offset);
        central += entry.name;
    }
    if (out.size() + central.size() >= kMax) throw std::length_error("zip archive too large for a plain zip");
    // One entry named a with the data hi takes 30 + 1 + 2 = 33 bytes, so centralOffset is 33, the
    // directory 46 + 1 = 47 bytes and the whole archive 33 + 47 + 22 = 102.
    uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, kEndSignature);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // disk of the central directory
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);  // comment
    return out;
}

// The caller must pass a real string in error, since fail writes through it unchecked; success
// leaves it untouched. An archive without entries gives an empty vector, not nullopt.
std::optional<std::vector<ZipEntry>> ReadStoredZip(std::string_view bytes, std::string* error) {
    auto fail = [&](std::string why) -> std::optional<std::vector<ZipEntry>> {
        *error = std::move(why);
        return std::nullopt;
    };
    // The end record sits in the last 22 bytes plus a comment of up to 65535.
    if (bytes.size() < kEndSize) return fail("not a zip archive (too short)");
    size_t end = std::string_view::npos;
    size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
    // The decrement runs after the comparison, so the first position tried is size - 22 and the
    // last is lowest, with no unsigned wrap inside the body. For a 22-byte archive at starts as 1
    // and the body runs once, with 0.
    for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        if (Get32(bytes, at) == kEndSignature && at + kEndSize + Get16(bytes, at + 20) == bytes.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) return fail("not a zip archive (no end of central directory)");
    if (Get16(bytes, end + 4) != 0 || Get16(bytes, end + 6) != 0)
        return fail("a zip archive split over disks");
    uint32_t count = Get16(bytes, end + 10);
    uint32_t centralSize = Get32(bytes, end + 12);
    uint32_t centralOffset = Get32(bytes, end + 16);
    if (count == 0xFFFF || centralOffset == 0xFFFFFFFFu) return fail("a ZIP64 archive (not a plain zip)");
    // Widened to 64 bits because the sum of two 32-bit fields could wrap and pass the test.
    if (uint64_t{centralOffset} + centralSize > end)
        return fail("the central directory lies outside the archive");

    std::vector<ZipEntry> entries;
    std::set<std::string, std::less<>> names;
    size_t at = centralOffset;
    for (uint32_t i = 0; i < count; ++i) {
        if (at + kCentralSize > uint64_t{centralOffset} + centralSize ||
            Get32(bytes, at) != kCentralSignature)
            return fail("central directory entry " + std::to_string(i + 1) + " is damaged");
        uint32_t flags = Get16(bytes, at + 8);
        uint32_t method = Get16(bytes, at + 10);
        uint32_t crc = Get32(bytes, at + 16);
        uint32_t packed = Get32(bytes, at + 20);
        uint32_t size = Get32(bytes, at + 24);
        size_t nameLength = Get16(bytes, at + 28);
        size_t extraLength = Get16(bytes, at + 30);
        size_t commentLength = Get16(bytes, at + 32);
        uint32_t local = Get32(bytes, at + 42);
        if (at + kCentralSize + nameLength > bytes.size())
            return fail("central directory entry " + std::to_string(i + 1) + " is damaged");
        std::string name(bytes.substr(at + kCentralSize, nameLength));
        at += kCentralSize + nameLength + extraLength + commentLength;

        if (flags & 0x1) return fail("\"" + name + "\" is encrypted");
        if (method != 0)
            return fail("\"" + name + "\" is compressed (method " + std::to_string(method) +
                        "); entries must be stored");
        if (packed != size) return fail("\"" + name + "\" is stored with two different sizes");
        if (!names.insert(name).second) return fail("\"" + name + "\" is stored twice");
        if (uint64_t{local} + kLocalSize > bytes.size() || Get32(bytes, local) != kLocalSignature)
            return fail("\"" + name + "\" has no local header where the directory points");
        // The local header has its own extra field, whose length may differ from the directory's,
        // so the data position must come from these two lengths.
        size_t localName = Get16(bytes, local + 26);
        size_t localExtra = Get16(bytes, local + 28);
        if (bytes.substr(local + kLocalSize, localName) != name)
            return fail("\"" + name + "\": the local header names another entry");
        if (Get16(bytes, local + 8) != method ||
            (!(flags & 0x8) && (Get32(bytes, local + 18) != packed || Get32(bytes, local + 22) != size)))
            return fail("\"" + name + "\": the local header does not match the directory");
        uint64_t data = uint64_t{local} + kLocalSize + localName + localExtra;
        if (data + size > centralOffset) return fail("\"" + name + "\" runs past the end of the data");
        std::string content(bytes.substr(data, size));
        if (Crc32(content) != crc) return fail("\"" + name + "\" fails its CRC-32 check");
        entries.push_back({std::move(name), std::move(content)});
    }
    return entries;
}

}  // namespace simhost
