// Zip archives of stored and deflated entries. No ZIP64, no encryption, no other compression: the
// reader refuses those with a reason instead of guessing. Sizes are taken from the central
// directory and must agree with the local header, the data descriptor and the inflated data.
#include "simhost/image/zip_archive.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>

#include "simhost/image/bytes.h"
#include "simhost/text/text_format.h"

#if defined(ZRK_HAVE_ZLIB)
#include <zlib.h>
#endif

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr size_t kLocalSize = 30;
constexpr size_t kCentralSize = 46;
constexpr size_t kEndSize = 22;
constexpr uint16_t kVersion = 20;            // 2.0: folders, stored and deflated entries
constexpr uint16_t kUtf8Names = 0x800;       // general-purpose flag bit 11
constexpr uint16_t kEncrypted = 0x1 | 0x40;  // traditional and strong encryption
constexpr uint16_t kDescriptor = 0x8;        // sizes and CRC follow the data
constexpr uint16_t kStored = 0;
constexpr uint16_t kDeflated = 8;
constexpr uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;  // 1980-01-01
constexpr uint16_t kDosTime = 0;
// Deflate's best case: a 258-byte match in about two bits, so no stream of n bytes inflates to
// more than about 1032 n. A directory that claims more is lying, and is not believed with memory.
constexpr uint64_t kMostInflation = 1032;

constexpr std::array<uint32_t, 256> kCrcTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}();

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The zip's little-endian fields, through the images' bounded read: a field past the end reads 0.
uint32_t Get16(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(Little(bytes, at, 2));
}
uint32_t Get32(std::string_view bytes, size_t at) {
    return static_cast<uint32_t>(Little(bytes, at, 4));
}

std::string Quoted(std::string_view name) {
    return "\"" + Printable(name) + "\"";
}

// The inflated bytes of a raw deflate stream that must fill exactly `size` bytes and use exactly
// all of `packed`; refused with the reason, after the entry's name, otherwise.
Result<std::string> Inflate(std::string_view packed, uint32_t size) {
#if defined(ZRK_HAVE_ZLIB)
    std::string out(size, '\0');
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return Refused("zlib cannot start inflating");
    // One buffer each way; zlib takes at most 4 GiB per call, which a plain zip never exceeds.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&stream, Z_FINISH);
    uint64_t produced = stream.total_out;
    uint64_t consumed = stream.total_in;
    bool full = stream.avail_out == 0;
    inflateEnd(&stream);
    if (status == Z_STREAM_END && produced == size && consumed == packed.size()) return out;
    if (status == Z_STREAM_END && consumed != packed.size())
        return Refused("has data after its deflate stream");
    if (status != Z_STREAM_END && status != Z_BUF_ERROR) return Refused("holds damaged deflate data");
    // Z_BUF_ERROR with room left: the input ended first; without room: it inflates to more.
    return Refused(full && status == Z_BUF_ERROR
                       ? "inflates to more than the " + std::to_string(size) + " bytes its directory gives"
                   : status == Z_STREAM_END ? "inflates to " + std::to_string(produced) + " bytes, not the " +
                                                  std::to_string(size) + " its directory gives"
                                            : "ends inside its deflate stream");
#else
    (void)packed;
    (void)size;
    return Refused(
        "is compressed, and this zrkhost was built without zlib: unzip the package into a folder named "
        "NAME.xojo_plugin and give that folder instead");
#endif
}

}  // namespace

bool CanInflate() {
#if defined(ZRK_HAVE_ZLIB)
    return true;
#else
    return false;
#endif
}

uint32_t Crc32(std::string_view data) {
    uint32_t c = 0xFFFFFFFFu;
    for (char byte : data) c = kCrcTable[(c ^ static_cast<uint8_t>(byte)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::string Folded(std::string_view name) {
    std::string folded(name);
    for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

std::string UnsafeEntryName(std::string_view name) {
    if (name.empty()) return "an entry without a name";
    if (name.find('\0') != std::string_view::npos) return "a name with a NUL byte in it";
    if (name.find('\\') != std::string_view::npos) return "a backslash in the name (folders are split by /)";
    if (name.front() == '/') return "an absolute path";
    if (name.size() >= 2 && name[1] == ':') return "a name that starts with a drive";
    std::string_view rest = name;
    if (rest.back() == '/') rest.remove_suffix(1);  // a folder entry
    while (true) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (part.empty()) return "an empty folder name in the path";
        if (part == "..") return "a \"..\" in the path, which leads out of the package";
        if (part == ".") return "a \".\" in the path";
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return {};
}

std::string WriteZip(const std::vector<ZipEntry>& entries, std::string_view comment) {
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    std::string out;
    std::string central;
    std::set<std::string_view> names;
    for (const ZipEntry& entry : entries) {
        if (entry.name.empty()) throw std::invalid_argument("a zip entry without a name");
        if (!names.insert(entry.name).second)
            throw std::invalid_argument("zip entry stored twice: " + entry.name);
        bool deflated = !entry.deflated.empty();
        const std::string& stored = deflated ? entry.deflated : entry.data;
        if (entry.name.size() > 0xFFFF || entry.data.size() >= kMax || stored.size() >= kMax ||
            entries.size() >= 0xFFFF)
            throw std::length_error("zip entry too large for a plain zip: " + entry.name);
        if (out.size() >= kMax) throw std::length_error("zip archive too large for a plain zip");
        uint32_t offset = static_cast<uint32_t>(out.size());
        if (!entry.central.empty()) {
            out += entry.local;
            std::string at;
            Put32(at, offset);
            central += entry.central.substr(0, 42) + at + entry.central.substr(46);
            continue;
        }
        uint32_t crc = Crc32(entry.data);
        auto common = [&](std::string& to) {
            Put16(to, kVersion);  // version needed to extract
            Put16(to, IsUtf8(entry.name) ? kUtf8Names : 0);
            Put16(to, deflated ? kDeflated : kStored);
            Put16(to, kDosTime);
            Put16(to, kDosDate);
            Put32(to, crc);
            Put32(to, static_cast<uint32_t>(stored.size()));
            Put32(to, static_cast<uint32_t>(entry.data.size()));
            Put16(to, static_cast<uint32_t>(entry.name.size()));
            Put16(to, 0);  // extra field
        };
        Put32(out, kLocalSignature);
        common(out);
        out += entry.name;
        out += stored;

        Put32(central, kCentralSignature);
        Put16(central, kVersion);  // made by: MS-DOS attributes, version 2.0
        common(central);
        Put16(central, 0);                                // comment
        Put16(central, 0);                                // disk
        Put16(central, 0);                                // internal attributes
        Put32(central, IsFolderEntry(entry) ? 0x10 : 0);  // MS-DOS folder attribute
        Put32(central, offset);
        central += entry.name;
    }
    if (out.size() + central.size() >= kMax) throw std::length_error("zip archive too large for a plain zip");
    uint32_t centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, kEndSignature);
    Put16(out, 0);  // this disk
    Put16(out, 0);  // disk of the central directory
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    if (comment.size() > 0xFFFF) throw std::length_error("zip comment too long");
    Put16(out, static_cast<uint32_t>(comment.size()));
    out += comment;
    return out;
}

namespace {

// Where the central directory is, from the end record.
struct Directory {
    uint32_t count, size, offset;
    size_t end;  // of the directory: where the end record begins
};

Result<Directory> FindDirectory(std::string_view bytes, std::string* comment) {
    // The end record sits in the last 22 bytes plus a comment of up to 65535.
    if (bytes.size() < kEndSize) return Refused("not a zip archive (too short)");
    size_t end = std::string_view::npos;
    size_t lowest = bytes.size() > kEndSize + 0xFFFF ? bytes.size() - kEndSize - 0xFFFF : 0;
    for (size_t at = bytes.size() - kEndSize + 1; at-- > lowest;) {
        if (Get32(bytes, at) == kEndSignature && at + kEndSize + Get16(bytes, at + 20) == bytes.size()) {
            end = at;
            break;
        }
    }
    if (end == std::string_view::npos) return Refused("not a zip archive (no end of central directory)");
    if (Get16(bytes, end + 4) != 0 || Get16(bytes, end + 6) != 0)
        return Refused("a zip archive split over disks");
    Directory directory{Get16(bytes, end + 10), Get32(bytes, end + 12), Get32(bytes, end + 16), end};
    if (directory.count == 0xFFFF || directory.offset == 0xFFFFFFFFu)
        return Refused("a ZIP64 archive (not a plain zip)");
    if (Get16(bytes, end + 8) != directory.count)
        return Refused("the end of the central directory gives two entry counts");
    if (uint64_t{directory.offset} + directory.size > end)
        return Refused("the central directory lies outside the archive");
    // Other readers find what lies between the directory and its end record, or past the count.
    if (uint64_t{directory.offset} + directory.size != end)
        return Refused("the central directory does not end where its end record begins");
    if (comment) *comment = std::string(bytes.substr(end + kEndSize));
    return directory;
}

// An entry as its directory record and local header give it, checked before any is inflated.
struct Held {
    std::string name;
    uint32_t flags, method, crc, packed, size, local;
    uint64_t data, end;            // the data, the end of it and its descriptor
    uint64_t central, centralEnd;  // the directory record
    bool read;
};

// The directory record at `at` (entry `index`, counted from 0), up to where its local header is.
Result<Held> ReadDirectoryRecord(std::string_view bytes, size_t at, uint32_t index,
                                 const Directory& directory) {
    std::string damaged = "central directory entry " + std::to_string(index + 1) + " is damaged";
    uint64_t directoryEnd = directory.end;
    if (at + kCentralSize > directoryEnd || Get32(bytes, at) != kCentralSignature) return Refused(damaged);
    Held held{};
    held.flags = Get16(bytes, at + 8);
    held.method = Get16(bytes, at + 10);
    held.crc = Get32(bytes, at + 16);
    held.packed = Get32(bytes, at + 20);
    held.size = Get32(bytes, at + 24);
    size_t nameLength = Get16(bytes, at + 28);
    size_t extraLength = Get16(bytes, at + 30);
    size_t commentLength = Get16(bytes, at + 32);
    held.local = Get32(bytes, at + 42);
    if (at + kCentralSize + nameLength + extraLength + commentLength > directoryEnd) return Refused(damaged);
    held.name = std::string(bytes.substr(at + kCentralSize, nameLength));
    held.central = at;
    held.centralEnd = at + kCentralSize + nameLength + extraLength + commentLength;

    std::string quoted = Quoted(held.name);
    if (std::string unsafe = UnsafeEntryName(held.name); !unsafe.empty())
        return Refused(quoted + " cannot be unpacked safely: " + unsafe);
    if ((held.flags & kUtf8Names) && !IsUtf8(held.name))
        return Refused(quoted + " is marked UTF-8 but is not");
    if (held.flags & kEncrypted) return Refused(quoted + " is encrypted");
    if (held.method != kStored && held.method != kDeflated)
        return Refused(quoted + " is compressed with method " + std::to_string(held.method) +
                       "; only stored (0) and deflated (8) entries are read");
    if (held.packed == 0xFFFFFFFFu || held.size == 0xFFFFFFFFu || held.local == 0xFFFFFFFFu)
        return Refused(quoted + " needs ZIP64 (not a plain zip)");
    if (held.method == kStored && held.packed != held.size)
        return Refused(quoted + " is stored with two different sizes");
    if (held.method == kDeflated && held.size > (uint64_t{held.packed} + 1) * kMostInflation)
        return Refused(quoted + " claims " + std::to_string(held.size) + " bytes from " +
                       std::to_string(held.packed) + ", more than deflate can give");
    return held;
}

// The entry's local header against its directory record, and where its data and descriptor end.
Result<void> CheckLocalHeader(std::string_view bytes, const Directory& directory, Held* held) {
    std::string quoted = Quoted(held->name);
    uint32_t local = held->local;
    if (uint64_t{local} + kLocalSize > bytes.size() || Get32(bytes, local) != kLocalSignature)
        return Refused(quoted + " has no local header where the directory points");
    size_t localName = Get16(bytes, local + 26);
    size_t localExtra = Get16(bytes, local + 28);
    if (local + kLocalSize + localName > bytes.size() ||
        bytes.substr(local + kLocalSize, localName) != held->name)
        return Refused(quoted + ": the local header names another entry");
    uint32_t localFlags = Get16(bytes, local + 6);
    if (Get16(bytes, local + 8) != held->method || (localFlags & kEncrypted) != (held->flags & kEncrypted))
        return Refused(quoted + ": the local header does not match the directory");
    if (!(localFlags & kDescriptor) &&
        (Get32(bytes, local + 14) != held->crc || Get32(bytes, local + 18) != held->packed ||
         Get32(bytes, local + 22) != held->size))
        return Refused(quoted + ": the sizes or CRC-32 of the local header and the directory disagree");
    held->data = uint64_t{local} + kLocalSize + localName + localExtra;
    if (held->data + held->packed > directory.offset)
        return Refused(quoted + " runs past the end of the data");
    held->end = held->data + held->packed;
    if (localFlags & kDescriptor) {
        // CRC, packed and full size after the data, with or without a signature before them.
        uint64_t& end = held->end;
        if (end + 4 <= directory.offset && Get32(bytes, end) == kDescriptorSignature) end += 4;
        if (end + 12 > directory.offset || Get32(bytes, end) != held->crc ||
            Get32(bytes, end + 4) != held->packed || Get32(bytes, end + 8) != held->size)
            return Refused(quoted + ": the data descriptor and the directory disagree");
        end += 12;
    }
    return {};
}

// Every directory record and its local header, each name once, within `limits`.
Result<std::vector<Held>> ReadDirectory(std::string_view bytes, const Directory& directory,
                                        const ZipLimits& limits, const ZipSelect& select) {
    std::vector<Held> held;
    std::set<std::string, std::less<>> names;
    std::map<std::string, std::string> folded;  // by the name folded to lower case
    uint64_t toRead = 0;
    size_t at = directory.offset;
    for (uint32_t i = 0; i < directory.count; ++i) {
        Result<Held> entry = ReadDirectoryRecord(bytes, at, i, directory);
        if (!entry) return entry.error();
        at = entry->centralEnd;
        std::string quoted = Quoted(entry->name);
        if (!names.insert(entry->name).second) return Refused(quoted + " is stored twice");
        // Unpacked on Windows or a Mac, one would overwrite the other.
        auto [same, fresh] = folded.emplace(Folded(entry->name), entry->name);
        if (!fresh) return Refused(quoted + " and " + Quoted(same->second) + " differ only in case");
        entry->read = !select || select(entry->name);
        if (entry->read && entry->size > limits.entry)
            return Refused(quoted + " holds " + std::to_string(entry->size) + " bytes, more than the " +
                           std::to_string(limits.entry) + " read from one entry");
        toRead += entry->read ? entry->size : 0;
        if (toRead > limits.total)
            return Refused("the entries hold more than the " + std::to_string(limits.total) +
                           " bytes read from one archive");
        if (Result<void> local = CheckLocalHeader(bytes, directory, &*entry); !local) return local.error();
        held.push_back(std::move(*entry));
    }
    if (at != directory.end)
        return Refused("the central directory holds more entries than its end record counts");
    return held;
}

// The entries lie one after the other from the archive's start to its directory.
Result<void> CheckCoverage(const std::vector<Held>& held, const Directory& directory) {
    // Entries that share bytes are how zip bombs multiply a small archive into terabytes; an
    // archiver never writes them.
    std::vector<const Held*> byOffset;
    for (const Held& entry : held) byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const Held* a, const Held* b) { return a->local < b->local; });
    for (size_t i = 1; i < byOffset.size(); ++i) {
        if (byOffset[i]->local < byOffset[i - 1]->end)
            return Refused(Quoted(byOffset[i - 1]->name) + " and " + Quoted(byOffset[i]->name) +
                           " share bytes of the archive");
    }
    // Bytes no entry holds could hide a local header a streaming reader takes for an entry.
    uint64_t covered = 0;
    for (const Held* entry : byOffset) {
        if (entry->local != covered) break;
        covered = entry->end;
    }
    if (covered != directory.offset)
        return Refused("bytes " + std::to_string(covered) + " to " + std::to_string(directory.offset) +
                       " of the archive belong to no entry");
    return {};
}

// The entries' bytes, those selected inflated and checked against their CRC-32.
Result<std::vector<ZipEntry>> Extract(std::string_view bytes, std::vector<Held> held) {
    std::vector<ZipEntry> entries;
    for (Held& item : held) {
        std::string quoted = Quoted(item.name);
        ZipEntry entry{std::move(item.name), {}, {}};
        entry.local = std::string(bytes.substr(item.local, item.end - item.local));
        entry.central = std::string(bytes.substr(item.central, item.centralEnd - item.central));
        std::string_view raw = bytes.substr(item.data, item.packed);
        if (!item.read) {
            entry.read = false;
            if (item.method == kDeflated) entry.deflated = std::string(raw);
            if (IsFolderEntry(entry) && item.size != 0)
                return Refused(quoted + " is a folder entry with data");
            entries.push_back(std::move(entry));
            continue;
        }
        if (item.method == kStored) {
            entry.data = std::string(raw);
        } else {
            Result<std::string> inflated = Inflate(raw, item.size);
            if (!inflated) return Refused(quoted + " " + inflated.error().sentence);
            entry.data = std::move(*inflated);
            entry.deflated = std::string(raw);
        }
        if (Crc32(entry.data) != item.crc) return Refused(quoted + " fails its CRC-32 check");
        if (IsFolderEntry(entry) && !entry.data.empty())
            return Refused(quoted + " is a folder entry with data");
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace

Result<std::vector<ZipEntry>> ReadZip(std::string_view bytes, const ZipLimits& limits,
                                      const ZipSelect& select, std::string* comment) {
    Result<Directory> directory = FindDirectory(bytes, comment);
    if (!directory) return directory.error();
    // Every entry's headers are checked before any is inflated.
    Result<std::vector<Held>> held = ReadDirectory(bytes, *directory, limits, select);
    if (!held) return held.error();
    if (Result<void> covered = CheckCoverage(*held, *directory); !covered) return covered.error();
    return Extract(bytes, std::move(*held));
}

}  // namespace zrkhost::image
