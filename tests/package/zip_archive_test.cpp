// The zip reader and writer: what zip -r and other archivers write is read back entry by entry,
// what we write reads back the same, and every way an archive can lie or escape its folder is
// refused with its own reason.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/image/zip_archive.h"
#include "simhost/text/text_format.h"
#include "tests/package/fixture_images.h"
#include "tests/package/refusal.h"

namespace zrk::testing {
namespace {

using zrkhost::image::ZipEntry;

// Appends the low `size` bytes of `value`, least significant first, as zip headers store their
// numbers: 0x04034b50 in 4 bytes becomes 50 4B 03 04, which begins with "PK". Higher bytes are
// dropped without notice, so the caller picks a width that holds the value. Archive and
// Overlapping build their headers from calls to it, so the order of those calls is the layout of
// the header.
void Put(std::string& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// One entry as an archiver might write it; each optional field makes one header say otherwise.
struct Raw {
    // The tables below fill these fields with designated initializers, which C++ accepts in
    // declaration order only. Moving a field can stop rows from compiling; a new one needs a
    // default so that existing rows keep their meaning.
    std::string name{};
    std::string content{};
    bool deflate = false;
    bool descriptor = false;      // sizes and CRC after the data, zero in the local header
    bool bareDescriptor = false;  // the descriptor without its signature, as some archivers write it
    // General purpose flag bits for both headers. Archive adds bit 3 (0x8) itself when
    // `descriptor` is set, so a row gives just the others, such as 0x1 for encrypted or 0x800 for
    // a UTF-8 name.
    uint16_t flags = 0;
    // Replaces the bytes laid down after the local header and nothing else: method, CRC and
    // uncompressed size still come from `deflate` and `content`. That is how a row pairs true
    // headers with a damaged or shortened stream.
    std::optional<std::string> packed{};  // the bytes held, instead of the content (deflated)
    std::optional<uint16_t> method{};
    std::optional<uint16_t> localMethod{};
    std::optional<uint32_t> crc{};
    // `size` and `packedSize` change the claim wherever it is written, in the directory and in the
    // local header or descriptor, so the headers agree with one another and disagree with the data
    // alone.
    std::optional<uint32_t> size{};
    std::optional<uint32_t> packedSize{};
    // Changes the local header alone, leaving the directory true. It has no effect together with
    // `descriptor`, where the local size is written as zero.
    std::optional<uint32_t> localSize{};
    // Has an effect only with `descriptor`, since no descriptor is written otherwise.
    std::optional<uint32_t> descriptorSize{};
    // Goes into the local header, with its own length, while the directory keeps `name`.
    std::optional<std::string> localName{};
};

// Builds a whole archive in one pass. Local headers and data go to `out` while the matching
// directory records collect in `central`, which is appended after the last entry and followed by
// the end record. Nothing is checked, so contradictory fields come out as given. A local header
// takes 30 bytes plus the name, a directory record 46 plus the name and the end record 22; the
// tests below rely on these sizes for their offsets.
std::string Archive(const std::vector<Raw>& entries) {
    std::string out, central;
    for (const Raw& raw : entries) {
        std::string held = raw.packed ? *raw.packed : raw.deflate ? Deflate(raw.content) : raw.content;
        uint16_t method = raw.method ? *raw.method : raw.deflate ? 8 : 0;
        // The CRC covers the uncompressed content, also for a deflated entry or one whose held
        // bytes were replaced.
        uint32_t crc = raw.crc ? *raw.crc : zrkhost::image::Crc32(raw.content);
        uint32_t size = raw.size ? *raw.size : static_cast<uint32_t>(raw.content.size());
        // A `packedSize` below the true length leaves bytes that no entry claims. With the name
        // "one", "abcXYZ" held and a claim of 3, the data starts at 30 + 3 = 33 and ends by its
        // claim at 36, while the next record starts at 39.
        uint32_t packed = raw.packedSize ? *raw.packedSize : static_cast<uint32_t>(held.size());
        uint16_t flags = static_cast<uint16_t>(raw.flags | (raw.descriptor ? 0x8 : 0));
        std::string localName = raw.localName ? *raw.localName : raw.name;
        // Must be taken before the local header is appended, because the directory record points
        // at the header's first byte.
        uint32_t offset = static_cast<uint32_t>(out.size());
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2);
        Put(out, flags, 2);
        Put(out, raw.localMethod ? *raw.localMethod : method, 2);
        Put(out, 0, 4);  // time, date
        // With a descriptor, CRC and both sizes are zero here and the true values follow the data,
        // as when an archiver streams and does not know them yet. The reader then depends on the
        // directory to find where the data ends.
        Put(out, raw.descriptor ? 0 : crc, 4);
        Put(out, raw.descriptor ? 0 : packed, 4);
        Put(out, raw.descriptor ? 0 : raw.localSize ? *raw.localSize : size, 4);
        Put(out, localName.size(), 2);
        Put(out, 0, 2);
        out += localName + held;
        // The descriptor takes 16 bytes with its signature and 12 without. Nothing in the flags
        // tells the two forms apart, so a reader has to accept either.
        if (raw.descriptor) {
            if (!raw.bareDescriptor) Put(out, 0x08074b50, 4);
            Put(out, crc, 4);
            Put(out, packed, 4);
            Put(out, raw.descriptorSize ? *raw.descriptorSize : size, 4);
        }
        Put(central, 0x02014b50, 4);
        Put(central, 0x031e, 2);  // made by Unix, 3.0, as Info-ZIP writes
        Put(central, 20, 2);
        Put(central, flags, 2);
        Put(central, method, 2);
        Put(central, 0, 4);
        Put(central, crc, 4);
        Put(central, packed, 4);
        Put(central, size, 4);
        // The directory's name is `raw.name` even when the local header was given another one; the
        // reader is expected to report the mismatch.
        Put(central, raw.name.size(), 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 4);
        Put(central, offset, 4);
        central += raw.name;
    }
    // The directory starts where the last entry's data or descriptor ends. The offset has to be
    // read before `central` is appended.
    uint32_t at = static_cast<uint32_t>(out.size());
    out += central;
    Put(out, 0x06054b50, 4);
    Put(out, 0, 4);
    // The count is written twice, for this disk and for the whole archive. They agree here;
    // Counted and the boundary test change them afterwards.
    Put(out, entries.size(), 2);
    Put(out, entries.size(), 2);
    Put(out, central.size(), 4);
    Put(out, at, 4);
    Put(out, 0, 2);
    return out;
}

// The zip bomb's trick: the entry "two" lies inside the data of "one", each header true.
std::string Overlapping() {
    // Writes a stored entry whose sizes and CRC are true for `data`, so that nothing but the
    // overlap is left to refuse.
    auto local = [](const std::string& name, const std::string& data) {
        std::string out;
        Put(out, 0x04034b50, 4);
        Put(out, 20, 2);
        Put(out, 0, 2);
        Put(out, 0, 2);
        Put(out, 0, 4);
        Put(out, zrkhost::image::Crc32(data), 4);
        Put(out, data.size(), 4);
        Put(out, data.size(), 4);
        Put(out, name.size(), 2);
        Put(out, 0, 2);
        return out + name + data;
    };
    // The whole local entry "two", header included, becomes the content of "one". The header and
    // name of "one" take 30 + 3 = 33 bytes, so "two" begins at offset 33, the number given in the
    // directory below. Renaming "one" to a name of another length would make that offset wrong.
    const std::string inner = local("two", "second");
    const std::string out = local("one", inner);
    std::string central;
    for (const auto& [name, data, offset] : {std::tuple{std::string("one"), inner, 0u},
                                             std::tuple{std::string("two"), std::string("second"), 33u}}) {
        Put(central, 0x02014b50, 4);
        Put(central, 20, 2);
        Put(central, 20, 2);
        Put(central, 0, 2);
        Put(central, 0, 2);
        Put(central, 0, 4);
        Put(central, zrkhost::image::Crc32(data), 4);
        Put(central, data.size(), 4);
        Put(central, data.size(), 4);
        Put(central, name.size(), 2);
        // Eight zero bytes stand for four 2-byte fields at once: extra length, comment length,
        // disk number and internal attributes. The 4 bytes after them are the external attributes.
        Put(central, 0, 8);
        Put(central, 0, 4);
        Put(central, offset, 4);
        central += name;
    }
    std::string end;
    Put(end, 0x06054b50, 4);
    Put(end, 0, 4);
    Put(end, 2, 2);
    Put(end, 2, 2);
    Put(end, central.size(), 4);
    Put(end, out.size(), 4);
    Put(end, 0, 2);
    return out + central + end;
}

// The repeated phrase gives deflate something to shorten, so the stored and deflated forms differ.
// The text is 55 bytes long; the rows that claim one byte more or less take their numbers from its
// size.
const std::string kText = "the help page, the help page, the help page of the part";

// `archive` (without a comment) with its end record's two entry counts set to `count`.
std::string Counted(std::string archive, uint16_t count) {
    // An end record without a comment is exactly the last 22 bytes, with its counts at offsets 8
    // and 10. On an archive that has a comment this would overwrite the wrong bytes.
    size_t end = archive.size() - 22;
    for (size_t at : {end + 8, end + 10}) {
        archive[at] = static_cast<char>(count & 0xFF);
        archive[at + 1] = static_cast<char>(count >> 8);
    }
    return archive;
}

// `archive` with bytes between its central directory and its end record.
std::string Padded(const std::string& archive) {
    // The end record still gives the directory's true offset and size, so the four added bytes are
    // the one thing out of place: the directory now ends 4 bytes before its end record starts.
    return archive.substr(0, archive.size() - 22) + "PAD!" + archive.substr(archive.size() - 22);
}

// Compares with the published check value of CRC-32. The archives built here take their CRCs from
// this same function, so a reader that accepts them does not prove the function right; a fixed
// value does.
TEST(ZipArchiveTest, CrcOfTheCheckString) {
    EXPECT_EQ(zrkhost::image::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(zrkhost::image::Crc32(""), 0u);
}

TEST(ZipArchiveTest, ArchivesAsArchiversWriteThemAreRead) {
    struct Row {
        const char* what;
        std::vector<Raw> entries;
    };
    const Row rows[] = {
        {"stored", {{.name = "a", .content = kText}}},
        {"deflated", {{.name = "a", .content = kText, .deflate = true}}},
        {"an empty file deflated", {{.name = "a", .content = "", .deflate = true}}},
        {"zip -r: folder entries, then deflated and stored files",
         {{.name = "NSApplication/"},
          {.name = "NSApplication/IDE Resources/"},
          {.name = "NSApplication/IDE Resources/Help/"},
          {.name = "NSApplication/IDE Resources/Help/index.html", .content = kText, .deflate = true},
          {.name = "NSApplication/IDE Resources/Help/x", .content = "x"}}},
        {"data descriptors, as streaming archivers write",
         {{.name = "a", .content = kText, .deflate = true, .descriptor = true},
          {.name = "b", .content = "stored", .descriptor = true},
          {.name = "c", .content = kText, .deflate = true, .descriptor = true, .bareDescriptor = true},
          {.name = "d", .content = "stored", .descriptor = true, .bareDescriptor = true}}},
        {"UTF-8 names", {{.name = "äöü/名前", .content = kText, .deflate = true, .flags = 0x800}}},
        {"a large deflated entry", {{.name = "big", .content = std::string(300000, 'z'), .deflate = true}}},
    };
    // The reader must return the entries in archive order, folder entries included, because they
    // are compared with the row by index.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<std::vector<ZipEntry>> read = zrkhost::image::ReadZip(Archive(row.entries));
        // A refusal prints its sentence as the failure message and ends the test here, before
        // `read` is used as if it held a value. The size check after it guards the indexing in the
        // same way.
        ASSERT_EQ(Refusal(read), "");
        ASSERT_EQ(read->size(), row.entries.size());
        for (size_t i = 0; i < read->size(); ++i) {
            const Raw& raw = row.entries[i];
            EXPECT_EQ((*read)[i].name, raw.name);
            EXPECT_EQ((*read)[i].data, raw.content);
            // A deflated entry keeps its compressed bytes beside the inflated ones; a stored entry
            // leaves this empty. The comparison relies on Deflate giving the same bytes for the
            // same input twice.
            EXPECT_EQ((*read)[i].deflated, raw.deflate ? Deflate(raw.content) : "");
        }
    }
}

TEST(ZipArchiveTest, WhatIsWrittenReadsBackTheSameAndTheSameTwice) {
    // Each entry gives name, data and deflated bytes; with the last empty, the writer stores the
    // data as it is. The content that starts with a NUL byte needs its explicit length of 3, or
    // the string would end before its first byte.
    const std::vector<std::vector<ZipEntry>> archives = {
        {},
        {{"a", "", {}}},
        {{"NSApplication/", "", {}},
         {"NSApplication/IDE Resources/Help/index.html", "<p>x</p>", {}},
         {"b/c", std::string("\0\xff\n", 3), {}}},
        {{"big", std::string(200000, 'z'), {}}, {"äöü/名前", "utf-8 names", {}}},
        // An entry read deflated keeps its deflated bytes.
        {{"Mac/x.dylib", kText, Deflate(kText)}, {"stored", kText, {}}},
    };
    for (const std::vector<ZipEntry>& entries : archives) {
        std::string bytes = zrkhost::image::WriteZip(entries);
        // Two writes of the same entries must match byte for byte, so nothing that varies between
        // calls, such as the current time, may reach the archive.
        EXPECT_EQ(bytes, zrkhost::image::WriteZip(entries));
        zrkhost::text::Result<std::vector<ZipEntry>> read = zrkhost::image::ReadZip(bytes);
        ASSERT_EQ(Refusal(read), "");
        ASSERT_EQ(read->size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ((*read)[i].name, entries[i].name);
            EXPECT_EQ((*read)[i].data, entries[i].data);
            EXPECT_EQ((*read)[i].deflated, entries[i].deflated);
            // The deflated bytes must appear unchanged in the file, which shows that the writer
            // passes them through. The guard is needed because an empty string is found in any
            // archive and would prove nothing.
            if (!entries[i].deflated.empty()) {
                EXPECT_NE(bytes.find(entries[i].deflated), std::string::npos);
            }
        }
    }
}

TEST(ZipArchiveTest, EntriesAreStoredWithTheEarliestTimeStamp) {
    std::string bytes = zrkhost::image::WriteZip({{"n", "data", {}}});
    // Local header: method at 8, time at 10, date at 12 (1980-01-01 is 0x0021).
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\3\4"));
    // Method 0 means stored. The length is passed explicitly because the literal consists of NUL
    // bytes and would otherwise give an empty string.
    EXPECT_EQ(bytes.substr(8, 2), std::string("\0\0", 2));
    // Time 0 is midnight. A date packs the years since 1980 from bit 9, the month from bit 5 and
    // the day from bit 0, so 1 January 1980 is 0 + (1 << 5) + 1 = 0x21, low byte first.
    EXPECT_EQ(bytes.substr(10, 4), std::string("\0\0\x21\0", 4));
    EXPECT_NE(bytes.find("data"), std::string::npos);  // uncompressed
}

// The writer throws where the reader returns a Result. An empty or repeated name is an invalid
// argument, while a name of 70000 bytes is a length error: the header's name length has 2 bytes
// and ends at 65535.
TEST(ZipArchiveTest, WriterRefusesNamesItCannotStore) {
    EXPECT_THROW(zrkhost::image::WriteZip({{"", "x", {}}}), std::invalid_argument);
    EXPECT_THROW(zrkhost::image::WriteZip({{"a", "1", {}}, {"a", "2", {}}}), std::invalid_argument);
    EXPECT_THROW(zrkhost::image::WriteZip({{std::string(70000, 'n'), "x", {}}}), std::length_error);
}

TEST(ZipArchiveTest, DamagedOrUnsafeArchivesAreRefusedWithTheirReason) {
    // Kept apart so that rows can cut it, add to it or quote its size in the expected sentence.
    const std::string deflated = Deflate(kText);
    // A valid archive of 197 bytes for the rows that damage it from outside. Its last 6 bytes are
    // the directory offset and the comment length, so "directory past the end" replaces them with
    // offset 0xFFFF, far beyond 197, and comment length 0.
    const std::string good =
        Archive({{.name = "one", .content = "first"}, {.name = "two", .content = "second"}});
    struct Row {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // Apart from the first few, a row changes one claim of an otherwise sound archive, so that its
    // sentence comes from the check meant and not from an earlier one. The sentences are compared
    // whole, so rewording one in the reader means changing it here. Names appear in them as
    // Printable gives them: the byte C3 is expected as the four characters \xC3, a line break as
    // \x0A.
    const Row rows[] = {
        {"empty", "", "not a zip archive (too short)"},
        {"text", std::string(100, 'x'), "not a zip archive (no end of central directory)"},
        {"cut short", good.substr(0, good.size() - 1), "not a zip archive (no end of central directory)"},
        {"directory past the end", good.substr(0, good.size() - 6) + std::string("\xff\xff\0\0\0\0", 6),
         "the central directory lies outside the archive"},
        {"a .. that leads out", Archive({{.name = "NSApplication/../../evil.dll", .content = "x"}}),
         "\"NSApplication/../../evil.dll\" cannot be unpacked safely: a \"..\" in the path, which leads out "
         "of the package"},
        {"a .. alone", Archive({{.name = "..", .content = "x"}}),
         "\"..\" cannot be unpacked safely: a \"..\" in the path, which leads out of the package"},
        {"an absolute path", Archive({{.name = "/etc/evil", .content = "x"}}),
         "\"/etc/evil\" cannot be unpacked safely: an absolute path"},
        {"a drive", Archive({{.name = "C:/Windows/evil.dll", .content = "x"}}),
         "\"C:/Windows/evil.dll\" cannot be unpacked safely: a name that starts with a drive"},
        {"a backslash", Archive({{.name = "NSApplication\\..\\evil.dll", .content = "x"}}),
         "\"NSApplication\\..\\evil.dll\" cannot be unpacked safely: a backslash in the name (folders are "
         "split by /)"},
        {"an empty folder name", Archive({{.name = "a//b", .content = "x"}}),
         "\"a//b\" cannot be unpacked safely: an empty folder name in the path"},
        {"a name twice", Archive({{.name = "one", .content = "1"}, {.name = "one", .content = "2"}}),
         "\"one\" is stored twice"},
        {"encrypted", Archive({{.name = "one", .content = "x", .flags = 0x1}}), "\"one\" is encrypted"},
        {"strongly encrypted", Archive({{.name = "one", .content = "x", .flags = 0x41}}),
         "\"one\" is encrypted"},
        {"another compression", Archive({{.name = "one", .content = "x", .method = 12}}),
         "\"one\" is compressed with method 12; only stored (0) and deflated (8) entries are read"},
        {"stored with two sizes", Archive({{.name = "one", .content = "first", .packedSize = 4}}),
         "\"one\" is stored with two different sizes"},
        {"local size disagrees", Archive({{.name = "one", .content = "first", .localSize = 4}}),
         "\"one\": the sizes or CRC-32 of the local header and the directory disagree"},
        {"local method disagrees", Archive({{.name = "one", .content = "first", .localMethod = 8}}),
         "\"one\": the local header does not match the directory"},
        {"local name disagrees", Archive({{.name = "one", .content = "first", .localName = "onf"}}),
         "\"one\": the local header names another entry"},
        {"data descriptor disagrees",
         Archive(
             {{.name = "one", .content = kText, .deflate = true, .descriptor = true, .descriptorSize = 3}}),
         "\"one\": the data descriptor and the directory disagree"},
        {"data changed",
         Archive({{.name = "one", .content = "first", .crc = zrkhost::image::Crc32("First")}}),
         "\"one\" fails its CRC-32 check"},
        {"deflated, claims one byte more",
         Archive({{.name = "one",
                   .content = kText,
                   .deflate = true,
                   .size = static_cast<uint32_t>(kText.size() + 1)}}),
         "\"one\" inflates to " + std::to_string(kText.size()) + " bytes, not the " +
             std::to_string(kText.size() + 1) + " its directory gives"},
        {"deflated, claims one byte less",
         Archive({{.name = "one",
                   .content = kText,
                   .deflate = true,
                   .size = static_cast<uint32_t>(kText.size() - 1)}}),
         "\"one\" inflates to more than the " + std::to_string(kText.size() - 1) +
             " bytes its directory gives"},
        {"deflated, claims more than deflate can give",
         Archive({{.name = "one", .content = kText, .deflate = true, .size = 100000000}}),
         "\"one\" claims 100000000 bytes from " + std::to_string(deflated.size()) +
             ", more than deflate can give"},
        {"deflate stream cut short",
         Archive({{.name = "one", .content = kText, .deflate = true, .packed = deflated.substr(0, 5)}}),
         "\"one\" ends inside its deflate stream"},
        {"damaged deflate data",
         Archive(
             {{.name = "one", .content = kText, .deflate = true, .packed = std::string("\xff\xff\xff", 3)}}),
         "\"one\" holds damaged deflate data"},
        {"data after the deflate stream",
         Archive({{.name = "one", .content = kText, .deflate = true, .packed = deflated + "xx"}}),
         "\"one\" has data after its deflate stream"},
        {"entries that share bytes", Overlapping(), "\"one\" and \"two\" share bytes of the archive"},
        {"a folder with data", Archive({{.name = "NSApplication/", .content = "x"}}),
         "\"NSApplication/\" is a folder entry with data"},
        {"ZIP64 sizes",
         Archive({{.name = "one", .content = "x", .size = 0xFFFFFFFFu, .packedSize = 0xFFFFFFFFu}}),
         "\"one\" needs ZIP64 (not a plain zip)"},
        // Other readers list the entry the end record does not count, unchecked.
        {"one entry more in the directory than the end record counts", Counted(good, 1),
         "the central directory holds more entries than its end record counts"},
        {"bytes between the directory and its end record", Padded(good),
         "the central directory does not end where its end record begins"},
        {"bytes no entry holds, where a streaming reader could find another header",
         Archive({{.name = "one", .content = "abc", .packed = "abcXYZ", .packedSize = 3}}),
         "bytes 36 to 39 of the archive belong to no entry"},
        {"a name marked UTF-8 that is not", Archive({{.name = "caf\xC3", .content = "x", .flags = 0x800}}),
         "\"caf\\xC3\" is marked UTF-8 but is not"},
        {"an overlong form marked UTF-8", Archive({{.name = "a\xC0\xAF", .content = "x", .flags = 0x800}}),
         "\"a\\xC0\\xAF\" is marked UTF-8 but is not"},
        {"two names equal but for case, one file on Windows and on a Mac",
         Archive({{.name = "Help/Index.html", .content = "1"}, {.name = "Help/index.html", .content = "2"}}),
         "\"Help/index.html\" and \"Help/Index.html\" differ only in case"},
        {"a name that would print a line of its own",
         Archive({{.name = "a\nok    forged/..", .content = "x"}}),
         "\"a\\x0Aok    forged/..\" cannot be unpacked safely: a \"..\" in the path, which leads out of the "
         "package"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<std::vector<ZipEntry>> read = zrkhost::image::ReadZip(row.bytes);
        EXPECT_FALSE(read);
        // Each row expects a sentence, so an archive read by mistake, for which Refusal gives "",
        // fails here too. Refusal also checks the exit code.
        EXPECT_EQ(Refusal(read), row.error);
    }
}

// The reverse of Put for 4 bytes: starts with the highest byte and shifts it up, so 50 4B 03 04
// gives 0x04034b50. The cast to uint8_t matters where char is signed, since a byte such as 0xFF
// would otherwise widen to a negative number and set the higher bits. `at` + 3 must lie within
// `bytes`.
uint32_t Field(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// Each number the reader takes from an archive, on both sides of the value where its verdict changes.
TEST(ZipArchiveTest, EveryBoundaryTheReaderDecidesHasBothSides) {
    // The base for most rows, 109 bytes long: 30 + 3 + 5 = 38 for the local entry, 46 + 3 = 49 for
    // the directory and 22 for the end record. So `centralAt` is 38 and `endAt` is 87. Both are
    // counted back from the end and hold only for one entry with a 3-byte name and no archive
    // comment.
    const std::string one = Archive({{.name = "one", .content = "first"}});
    const size_t endAt = one.size() - 22;
    const size_t centralAt = endAt - 46 - 3;
    // Takes the archive by value, so `one` stays intact and calls can be nested to change two
    // fields. It overwrites without inserting, which keeps the other offsets valid.
    auto patched = [](std::string bytes, size_t at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        return bytes;
    };
    // The end record's comment length, and the comment after it.
    auto commented = [&](size_t length, const std::string& after) {
        // `after` is not counted in the length field, so a non-empty one leaves bytes that the
        // comment does not cover. The field has 2 bytes: the longest comment puts the end record
        // 22 + 65535 = 65557 bytes before the end of the file.
        return patched(one, endAt + 20, length, 2) + std::string(length, 'c') + after;
    };
    // The archive with the byte before its directory taken out: a data descriptor cut short.
    auto descriptorCut = [&](bool bare) {
        // With a single entry, the descriptor lies directly before the directory, so the byte
        // before the directory is the last of the descriptor's size field.
        std::string bytes =
            Archive({{.name = "d", .content = "stored", .descriptor = true, .bareDescriptor = bare}});
        const size_t end = bytes.size() - 22;
        const size_t central = static_cast<size_t>(Field(bytes, end + 16));
        // Taking out one byte moves the directory and the end record down by one, so the offset
        // field is now at `end` - 1 + 16 and must say `central` - 1. Without that correction the
        // archive would be refused for its directory and the descriptor check would not be
        // reached.
        return patched(bytes.erase(central - 1, 1), end - 1 + 16, central - 1, 4);
    };
    // Deflate's best case gives 1032 bytes a byte, one more for the stream's end.
    const std::string packed = Deflate(kText);
    // The two rows that use this are both refused, but at different steps. A claim of `most`
    // passes the ratio check and fails once the data inflates to 55 bytes; `most` + 1 is refused
    // for the claim itself. With 20 packed bytes the limit would be 21 * 1032 = 21672.
    const uint32_t most = static_cast<uint32_t>((packed.size() + 1) * 1032);
    struct Row {
        const char* what;
        std::string bytes;
        std::string error;  // empty: read, its entries named in `names`
        std::vector<std::string> names{};
    };
    // The patches follow from the layout of `one`. A directory size of 50 ends at 38 + 50 = 88,
    // inside the end record at 87, while 48 ends at 86 and leaves a gap. A local name length of
    // 109 - 30 + 1 = 80 reaches to 110, one past the archive. Stored data of 6 bytes runs from 33
    // to 39, past the directory at 38. The value 0xFFFF or 0xFFFFFFFF marks ZIP64, so the value
    // just below it must get an ordinary verdict.
    const Row rows[] = {
        {"the end record alone, 22 bytes", zrkhost::image::WriteZip({}), "", {}},
        {"21 bytes", zrkhost::image::WriteZip({}).substr(1), "not a zip archive (too short)"},
        {"a comment of 65,535 bytes: the end record as far back as it can be",
         commented(0xFFFF, ""),
         "",
         {"one"}},
        {"a comment of 65,535 bytes and one byte more", commented(0xFFFF, "c"),
         "not a zip archive (no end of central directory)"},
        {"a comment of 65,534 bytes", commented(0xFFFE, ""), "", {"one"}},
        {"a comment one byte shorter than its length", commented(0x10, "").substr(0, one.size() + 0xF),
         "not a zip archive (no end of central directory)"},
        {"this disk 1", patched(one, endAt + 4, 1, 2), "a zip archive split over disks"},
        {"the directory on disk 1", patched(one, endAt + 6, 1, 2), "a zip archive split over disks"},
        {"an entry count of 0xFFFF", patched(patched(one, endAt + 8, 0xFFFF, 2), endAt + 10, 0xFFFF, 2),
         "a ZIP64 archive (not a plain zip)"},
        {"an entry count of 0xFFFE", patched(patched(one, endAt + 8, 0xFFFE, 2), endAt + 10, 0xFFFE, 2),
         "central directory entry 2 is damaged"},
        {"two entry counts", patched(one, endAt + 8, 2, 2),
         "the end of the central directory gives two entry counts"},
        {"the directory at offset 0xFFFFFFFF", patched(one, endAt + 16, 0xFFFFFFFFu, 4),
         "a ZIP64 archive (not a plain zip)"},
        {"the directory at offset 0xFFFFFFFE", patched(one, endAt + 16, 0xFFFFFFFEu, 4),
         "the central directory lies outside the archive"},
        {"the directory one byte longer, into the end record", patched(one, endAt + 12, 46 + 3 + 1, 4),
         "the central directory lies outside the archive"},
        {"the directory one byte shorter than its entry", patched(one, endAt + 12, 46 + 3 - 1, 4),
         "the central directory does not end where its end record begins"},
        {"the directory shorter than an entry's fixed part", patched(one, endAt + 12, 45, 4),
         "the central directory does not end where its end record begins"},
        {"a local header at 0xFFFFFFFF", patched(one, centralAt + 42, 0xFFFFFFFFu, 4),
         "\"one\" needs ZIP64 (not a plain zip)"},
        {"a local header at 0xFFFFFFFE", patched(one, centralAt + 42, 0xFFFFFFFEu, 4),
         "\"one\" has no local header where the directory points"},
        {"a local header whose name reaches past the archive", patched(one, 26, one.size() - 30 + 1, 2),
         "\"one\": the local header names another entry"},
        {"a data descriptor that ends at the directory",
         Archive({{.name = "d", .content = "stored", .descriptor = true}}),
         "",
         {"d"}},
        {"a data descriptor one byte short", descriptorCut(false),
         "\"d\": the data descriptor and the directory disagree"},
        {"a data descriptor without its signature, ending at the directory",
         Archive({{.name = "d", .content = "stored", .descriptor = true, .bareDescriptor = true}}),
         "",
         {"d"}},
        {"a data descriptor without its signature, one byte short", descriptorCut(true),
         "\"d\": the data descriptor and the directory disagree"},
        {"stored data that ends at the directory", one, "", {"one"}},
        {"stored data one byte longer, into the directory",
         Archive({{.name = "one", .content = "first", .size = 6, .packedSize = 6}}),
         "\"one\" runs past the end of the data"},
        {"deflated, claiming as much as deflate can give",
         Archive({{.name = "one", .content = kText, .deflate = true, .size = most}}),
         "\"one\" inflates to " + std::to_string(kText.size()) + " bytes, not the " + std::to_string(most) +
             " its directory gives"},
        {"deflated, claiming one byte more than deflate can give",
         Archive({{.name = "one", .content = kText, .deflate = true, .size = most + 1}}),
         "\"one\" claims " + std::to_string(most + 1) + " bytes from " + std::to_string(packed.size()) +
             ", more than deflate can give"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<std::vector<ZipEntry>> read = zrkhost::image::ReadZip(row.bytes);
        EXPECT_EQ(Refusal(read), row.error);
        // Stops the test when the verdict is the wrong way round, so the code below uses the
        // entries only where the row expects them.
        ASSERT_EQ(read.ok(), row.error.empty());
        if (!read) continue;
        std::vector<std::string> names;
        for (const ZipEntry& entry : *read) names.push_back(entry.name);
        EXPECT_EQ(names, row.names);
    }
}

// What is inflated is bounded per entry and per archive, checked against the directory before any
// byte is inflated; an entry not asked for is not inflated at all.
TEST(ZipArchiveTest, InflatingIsBoundedAndOnlyWhatIsAskedFor) {
    // The contents hold 10 and 4 bytes, 14 together; the limits in the rows lie just below and at
    // these numbers.
    const std::string two = Archive({{.name = "one", .content = "0123456789", .deflate = true},
                                     {.name = "two", .content = "abcd", .deflate = true}});
    struct Row {
        const char* what;
        // The first number bounds one entry, the second the sum over the archive. Both allow their
        // own value: {10, 14} reads everything, while 9 or 13 refuses.
        zrkhost::image::ZipLimits limits;
        // An empty function selects every entry. Otherwise it is asked by name, and an entry it
        // declines does not count toward the limits: with {4, 4}, "one" and its 10 bytes are
        // passed over and "two" fits exactly.
        zrkhost::image::ZipSelect select;
        std::string error;       // refused so, or
        std::vector<bool> read;  // read so, entry by entry
    };
    const Row rows[] = {
        {"one entry above the limit for one",
         {9, 100},
         {},
         "\"one\" holds 10 bytes, more than the 9 read from one entry",
         {}},
        {"both above the limit for all",
         {10, 13},
         {},
         "the entries hold more than the 13 bytes read from one archive",
         {}},
        {"within both", {10, 14}, {}, "", {true, true}},
        {"only the entry asked for, the other above the limits",
         {4, 4},
         [](std::string_view name) { return name == "two"; },
         "",
         {false, true}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<std::vector<ZipEntry>> read =
            zrkhost::image::ReadZip(two, row.limits, row.select);
        EXPECT_EQ(Refusal(read), row.error);
        std::vector<bool> flags;
        // After a refusal `flags` stays empty, which is what the refused rows expect in `read`.
        if (read) {
            for (const ZipEntry& entry : *read) {
                flags.push_back(entry.read);
                // An entry not asked for is still listed under its name, with `read` false and no
                // data, so a caller has to look at `read` to tell it from an empty file.
                EXPECT_EQ(entry.data, !entry.read ? "" : entry.name == "one" ? "0123456789" : "abcd");
            }
        }
        EXPECT_EQ(flags, row.read);
    }
    // Damage in an entry not asked for is for the reader that inflates it to find.
    std::string damaged =
        Archive({{.name = "one", .content = kText, .deflate = true, .packed = std::string("\xff\xff", 2)},
                 {.name = "two", .content = "abcd"}});
    // Shows that the damage is real: with everything selected the same bytes are refused, so the
    // success below comes from the selection.
    EXPECT_FALSE(zrkhost::image::ReadZip(damaged));
    EXPECT_EQ(
        Refusal(zrkhost::image::ReadZip(damaged, {}, [](std::string_view name) { return name == "two"; })),
        "");
}

TEST(ZipArchiveTest, NamesArePrintedSoThatNoneMakesALineOfItsOwn) {
    // Bytes that are not kept come out one by one as \x and two uppercase hex digits, so a
    // rejected three-byte character gives three escapes. Some literals are split in two because a
    // hex escape in C++ takes as many hex digits as follow: "\x9B2K" would be read as the single
    // escape 9B2, and the "b" after \xA8 would be swallowed too.
    const std::pair<std::string, std::string> rows[] = {
        {"NSApplication/Help/index.html", "NSApplication/Help/index.html"},
        {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},  // UTF-8 kept
        {"a\nok    forged", "a\\x0Aok    forged"},
        {"a\r\tb\x7F", "a\\x0D\\x09b\\x7F"},
        {"\x1B[2Kok", "\\x1B[2Kok"},  // an escape sequence
        {"\xC2\x9B"
         "2K",
         "\\xC2\\x9B2K"},  // the C1 control introducing one
        {"a\xE2\x80\xA8"
         "b",
         "a\\xE2\\x80\\xA8b"},       // the line separator
        {"caf\x82", "caf\\x82"},     // an old code page's byte
        {"\xF0\x9F", "\\xF0\\x9F"},  // cut short
    };
    for (const auto& [name, printed] : rows) EXPECT_EQ(zrkhost::text::Printable(name), printed);
}

}  // namespace
}  // namespace zrk::testing
