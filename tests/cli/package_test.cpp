// The plug-in package: the stored-zip writer and reader, the package checks on small faulty
// packages, and zrkhost making, checking and loading packages as its users do.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/cli/package.h"
#include "simhost/cli/stored_zip.h"
#include "tests/cli/run_zrkhost.h"

namespace zrk::testing {
namespace {

using simhost::ZipEntry;

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void Put(std::string& image, size_t at, uint64_t value, int size) {
    if (image.size() < at + size) image.resize(at + size, '\0');
    for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The smallest PE32+ image the checks read: one section holding the export table with `names`,
// and `extra` appended (a version marker, say).
std::string PeImage(uint16_t machine, const std::vector<std::string>& names, const std::string& extra) {
    constexpr size_t kPe = 0x40, kOptional = kPe + 24, kOptionalSize = 240,
                     kSection = kOptional + kOptionalSize;
    constexpr uint32_t kRva = 0x1000, kRaw = 0x200;
    std::string image(kRaw, '\0');
    image.replace(0, 2, "MZ");
    Put(image, 0x3c, kPe, 4);
    image.replace(kPe, 4, std::string("PE\0\0", 4));
    Put(image, kPe + 4, machine, 2);
    Put(image, kPe + 6, 1, 2);  // one section
    Put(image, kPe + 20, kOptionalSize, 2);
    Put(image, kOptional, 0x20b, 2);
    Put(image, kOptional + 112, kRva, 4);  // export directory
    Put(image, kOptional + 116, 40, 4);
    std::string edata(40, '\0');
    uint32_t nameTable = kRva + 40;
    uint32_t strings = nameTable + 4 * static_cast<uint32_t>(names.size());
    Put(edata, 20, names.size(), 4);
    Put(edata, 24, names.size(), 4);
    Put(edata, 32, nameTable, 4);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i) {
        Put(edata, 40 + 4 * i, strings + text.size(), 4);
        text += names[i] + '\0';
    }
    edata += text + extra;
    image.replace(kSection, 8, std::string(".edata\0\0", 8));
    Put(image, kSection + 8, edata.size(), 4);
    Put(image, kSection + 12, kRva, 4);
    Put(image, kSection + 16, edata.size(), 4);
    Put(image, kSection + 20, kRaw, 4);
    return image + edata;
}

const std::string kMarker = "$$ Plugin version: 23.5 (2023) $$";
const std::string kArm64Dll = PeImage(0xAA64, {"REALPluginMain"}, kMarker);
const std::string kEntry = "NSApplication/Build Resources/Windows arm64/NSApplication.dll";

// --- Stored zip ---------------------------------------------------------------------------------

TEST(StoredZipTest, Crc32OfTheCheckString) {
    EXPECT_EQ(simhost::Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(simhost::Crc32(""), 0u);
}

TEST(StoredZipTest, WhatIsWrittenReadsBackTheSameAndTheSameTwice) {
    const std::vector<std::vector<ZipEntry>> archives = {
        {},
        {{"a", ""}},
        {{"NSApplication/IDE Resources/Help/index.html", "<p>x</p>"}, {"b/c", std::string("\0\xff\n", 3)}},
        {{"big", std::string(200000, 'z')}, {"äöü/名前", "utf-8 names"}},
    };
    for (const std::vector<ZipEntry>& entries : archives) {
        std::string bytes = simhost::WriteStoredZip(entries);
        EXPECT_EQ(bytes, simhost::WriteStoredZip(entries));
        std::string error;
        std::optional<std::vector<ZipEntry>> read = simhost::ReadStoredZip(bytes, &error);
        ASSERT_TRUE(read) << error;
        ASSERT_EQ(read->size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ((*read)[i].name, entries[i].name);
            EXPECT_EQ((*read)[i].data, entries[i].data);
        }
    }
}

TEST(StoredZipTest, EntriesAreStoredWithTheEarliestTimeStamp) {
    std::string bytes = simhost::WriteStoredZip({{"n", "data"}});
    // Local header: method at 8, time at 10, date at 12 (1980-01-01 is 0x0021).
    EXPECT_EQ(bytes.substr(0, 4), std::string("PK\3\4"));
    EXPECT_EQ(bytes.substr(8, 2), std::string("\0\0", 2));
    EXPECT_EQ(bytes.substr(10, 4), std::string("\0\0\x21\0", 4));
    EXPECT_NE(bytes.find("data"), std::string::npos);  // uncompressed
}

TEST(StoredZipTest, WriterRefusesNamesItCannotStore) {
    EXPECT_THROW(simhost::WriteStoredZip({{"", "x"}}), std::invalid_argument);
    EXPECT_THROW(simhost::WriteStoredZip({{"a", "1"}, {"a", "2"}}), std::invalid_argument);
    EXPECT_THROW(simhost::WriteStoredZip({{std::string(70000, 'n'), "x"}}), std::length_error);
}

TEST(StoredZipTest, ReaderRefusesDamagedArchivesWithAReason) {
    const std::string good = simhost::WriteStoredZip({{"one", "first"}, {"two", "second"}});
    const size_t central = good.find("PK\1\2");
    auto patched = [&](size_t at, std::string bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    struct Row {
        const char* what;
        std::string bytes;
        const char* error;
    };
    const Row rows[] = {
        {"empty", "", "not a zip archive (too short)"},
        {"text", std::string(100, 'x'), "not a zip archive (no end of central directory)"},
        {"cut short", good.substr(0, good.size() - 1), "not a zip archive (no end of central directory)"},
        {"deflated", patched(central + 10, std::string("\x08\0", 2)),
         "\"one\" is compressed (method 8); entries must be stored"},
        {"encrypted", patched(central + 8, std::string("\x01\x08", 2)), "\"one\" is encrypted"},
        {"data changed", patched(good.find("first"), "F"), "\"one\" fails its CRC-32 check"},
        {"local name changed", patched(good.find("one"), "onf"),
         "\"one\": the local header names another entry"},
        {"local method changed", patched(8, std::string("\x08\0", 2)),
         "\"one\": the local header does not match the directory"},
        {"name twice", patched(good.rfind("two"), "one"), "\"one\" is stored twice"},
        {"directory past the end", patched(good.size() - 6, std::string("\xff\xff\0\0", 4)),
         "the central directory lies outside the archive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string error;
        EXPECT_FALSE(simhost::ReadStoredZip(row.bytes, &error));
        EXPECT_EQ(error, row.error);
    }
}

// --- Package checks -----------------------------------------------------------------------------

std::vector<std::string> Faults(const std::vector<ZipEntry>& entries) {
    std::vector<std::string> faults;
    for (const simhost::PackageCheck& check : simhost::CheckPackage(entries)) {
        if (!check.ok) faults.push_back(check.line);
    }
    return faults;
}

TEST(PackageCheckTest, EachFaultIsReportedByItsLine) {
    const std::string linux = ReadAll(ZRK_PLUGIN_PATH);
    ASSERT_FALSE(linux.empty());
    const std::string linuxFolder = std::string("NSApplication/Build Resources/") +
                                    simhost::HostPackagePlatform()->folder + "/NSApplication.so";
    const std::string machine =
        std::string_view(simhost::HostPackagePlatform()->folder).ends_with("arm64") ? "ARM64" : "x86-64";
    struct Row {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<std::string> faults;
    };
    const Row rows[] = {
        {"the product alone", {{kEntry, kArm64Dll}}, {}},
        {"product, this platform's build, help page",
         {{kEntry, kArm64Dll},
          {linuxFolder, linux},
          {"NSApplication/IDE Resources/Help/index.html", "<html>"}},
         {}},
        {"folder in the wrong case",
         {{kEntry, kArm64Dll}, {"NSApplication/Build Resources/windows arm64/NSApplication.dll", kArm64Dll}},
         {"\"NSApplication/Build Resources/windows arm64/NSApplication.dll\" must be named \"" + kEntry +
          "\" (the IDE matches names case-sensitively)"}},
        {"outside the part's folder",
         {{kEntry, kArm64Dll}, {"Build Resources/Windows arm64/NSApplication.dll", kArm64Dll}},
         {"\"Build Resources/Windows arm64/NSApplication.dll\" lies outside the NSApplication folder"}},
        {"an unknown platform",
         {{kEntry, kArm64Dll}, {"NSApplication/Build Resources/Mac arm64/NSApplication.dylib", "x"}},
         {"\"NSApplication/Build Resources/Mac arm64/NSApplication.dylib\" is no image of a known platform "
          "nor "
          "the help page"}},
        {"no product", {{linuxFolder, linux}}, {"no " + kEntry + ": the package lacks the product"}},
        {"a second export",
         {{kEntry, PeImage(0xAA64, {"REALPluginMain", "_Unwind_Resume"}, kMarker)}},
         {"Windows arm64: exports REALPluginMain, _Unwind_Resume instead of REALPluginMain alone"}},
        {"no marker",
         {{kEntry, PeImage(0xAA64, {"REALPluginMain"}, "")}},
         {"Windows arm64: no version marker"}},
        {"the x86-64 DLL in the arm64 folder",
         {{kEntry, PeImage(0x8664, {"REALPluginMain"}, kMarker)}},
         {"Windows arm64: a PE image for x86-64, not PE for ARM64"}},
        {"the Linux build in the Windows folder",
         {{kEntry, linux}},
         {"Windows arm64: an ELF image for " + machine + ", not PE for ARM64"}},
        {"not an image", {{kEntry, "hello"}}, {"Windows arm64: neither a PE nor an ELF image"}},
        {"markers that differ",
         {{kEntry, kArm64Dll},
          {"NSApplication/Build Resources/Windows x86-64/NSApplication.dll",
           PeImage(0x8664, {"REALPluginMain"}, "$$ Plugin version: 23.6 (2023) $$")}},
         {"the images carry different version markers"}},
        {"an empty help page",
         {{kEntry, kArm64Dll}, {"NSApplication/IDE Resources/Help/index.html", ""}},
         {"the help page is empty"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Faults(row.entries), row.faults);
    }
}

// --- zrkhost with packages ------------------------------------------------------------------------

TEST(ZrkhostPackageTest, PackageIsWrittenTheSameEachTimeAndPassesItsCheck) {
    TempFolder folder;
    const std::string dll = folder.path() + "/NSApplication.dll";
    WriteAll(dll, kArm64Dll);
    WriteAll(folder.path() + "/index.html", "<html>help</html>");
    const std::string first = folder.path() + "/a.xojo_plugin", second = folder.path() + "/b.xojo_plugin";
    const std::string own = std::string(simhost::HostPackagePlatform()->folder) + "=" + ZRK_PLUGIN_PATH;
    Outcome made = RunZrkhost(
        {"package", first, own, "Windows arm64=" + dll, "--help-page", folder.path() + "/index.html"});
    EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
    // Arguments in another order give the same bytes: entries follow the platforms' order.
    Outcome again = RunZrkhost(
        {"package", second, "--help-page", folder.path() + "/index.html", "Windows arm64=" + dll, own});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadAll(first), ReadAll(second));

    Outcome checked = RunZrkhost({"check-package", first});
    EXPECT_EQ(checked.exitCode, 0) << checked.out;
    EXPECT_NE(checked.out.find("Package checks: passed"), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("3 entries, stored"), std::string::npos) << checked.out;

    // A package that passes but cannot be written says why, as a failed run.
    const std::string nowhere = folder.path() + "/missing/c.xojo_plugin";
    Outcome unwritten = RunZrkhost({"package", nowhere, own, "Windows arm64=" + dll});
    EXPECT_EQ(unwritten.exitCode, 1);
    EXPECT_EQ(unwritten.err, "zrkhost package: cannot write " + nowhere + ": No such file or directory\n");
}

TEST(ZrkhostPackageTest, FaultyPackageFailsItsCheckAndIsNotWritten) {
    TempFolder folder;
    const std::string faulty = folder.path() + "/faulty.xojo_plugin";
    WriteAll(faulty, simhost::WriteStoredZip(
                         {{kEntry, PeImage(0xAA64, {"REALPluginMain", "unw_step"}, kMarker)},
                          {"NSApplication/Build Resources/windows x86-64/NSApplication.dll", kArm64Dll}}));
    Outcome checked = RunZrkhost({"check-package", faulty});
    EXPECT_EQ(checked.exitCode, 1);
    EXPECT_NE(checked.out.find("  FAIL  Windows arm64: exports REALPluginMain, unw_step instead of "
                               "REALPluginMain alone\n"),
              std::string::npos)
        << checked.out;
    EXPECT_NE(
        checked.out.find("must be named \"NSApplication/Build Resources/Windows x86-64/NSApplication.dll\""),
        std::string::npos)
        << checked.out;
    EXPECT_NE(checked.out.find("Package checks: 2 failed\n"), std::string::npos) << checked.out;

    const std::string refused = folder.path() + "/refused.xojo_plugin";
    Outcome made = RunZrkhost({"package", refused, std::string("Windows arm64=") + ZRK_PLUGIN_PATH});
    EXPECT_EQ(made.exitCode, 1);
    EXPECT_NE(made.out.find("not written"), std::string::npos) << made.out;
    EXPECT_FALSE(std::ifstream(refused).good());

    const std::string zip = folder.path() + "/deflated.xojo_plugin";
    std::string bytes = simhost::WriteStoredZip({{kEntry, kArm64Dll}});
    bytes[8] = 8;  // the local header claims deflate
    WriteAll(zip, bytes);
    Outcome bad = RunZrkhost({"check-package", zip});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_EQ(bad.err, "zrkhost check-package: " + zip + " is not a plug-in package: \"" + kEntry +
                           "\": the local header does not match the directory\n");
}

TEST(ZrkhostPackageTest, ListLoadsThisPlatformsImageFromThePackage) {
    TempFolder folder;
    const std::string package = folder.path() + "/NSApplication.xojo_plugin";
    const std::string own = simhost::PackageImageEntry(*simhost::HostPackagePlatform());
    WriteAll(package, simhost::WriteStoredZip({{kEntry, kArm64Dll}, {own, ReadAll(ZRK_PLUGIN_PATH)}}));
    Outcome direct = RunZrkhost({"list", "--plugin", ZRK_PLUGIN_PATH});
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"list", package}, {"list", "--plugin", package}}) {
        SCOPED_TRACE(ShellLine(args));
        Outcome packaged = RunZrkhost(args);
        EXPECT_EQ(packaged.exitCode, 0) << packaged.err;
        EXPECT_EQ(packaged.out, direct.out);
    }
}

TEST(ZrkhostPackageTest, ListSaysWhichPlatformsAPackageWithoutThisOneHolds) {
    TempFolder folder;
    const std::string package = folder.path() + "/NSApplication.xojo_plugin";
    WriteAll(package,
             simhost::WriteStoredZip({{kEntry, kArm64Dll},
                                      {"NSApplication/Build Resources/Windows x86-64/NSApplication.dll",
                                       PeImage(0x8664, {"REALPluginMain"}, kMarker)}}));
    Outcome outcome = RunZrkhost({"list", package});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, std::string("zrkhost list: NSApplication.xojo_plugin holds no ") +
                               simhost::HostPackagePlatform()->folder +
                               " build; it holds Windows arm64 (zrkhost.exe on Windows ARM64 (or under arm64 "
                               "Wine)); Windows x86-64 (zrkhost.exe on Windows x86-64 (or under Wine))\n");
}

}  // namespace
}  // namespace zrk::testing
