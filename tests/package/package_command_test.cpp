// zrkhost's package commands in process, on packages in a scratch folder: making one, writing
// this part's images into an existing one (zip or folder) while keeping everything else, the help
// page's rules, and the image of this host's platform taken out of a zip or a folder.
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/image/package.h"
#include "simhost/image/package_command.h"
#include "simhost/image/package_files.h"
#include "tests/package/fixture_images.h"
#include "tests/package/refusal.h"
#include "tests/package/scratch.h"

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;
using zrkhost::image::ZipEntry;

// Reads a package back in whichever form it has, zip or folder. An unreadable one is recorded as a
// failure and gives an empty list, so the caller carries on and its own comparison fails too,
// instead of reading through a result that holds no value. The error's sentence is only evaluated
// when the expectation fails.
std::vector<ZipEntry> Entries(const std::string& path) {
    zrkhost::text::Result<zrkhost::image::PackageOnDisk> package = zrkhost::image::ReadPackageFrom(path);
    EXPECT_TRUE(package) << package.error().sentence;
    return package ? package->entries : std::vector<ZipEntry>{};
}

// Has to be the product's version, since the commands run the package checks and a differing
// marker would turn the passing rows into failures.
const std::string kMarker = "$$ Plugin version: 23.5 (2023) $$";
const std::string kB = "NSApplication/Build Resources/";
const std::string kPageEntry = "NSApplication/IDE Resources/Help/index.html";
const std::string kPage = "<!DOCTYPE html>\n<html><body>help</body></html>\n";
const std::string kWinArm = PeImage(kPeArm64, {"REALPluginMain"}, kMarker);
const std::string kLinX64 = ElfImage(kElfX64, {"REALPluginMain"}, kMarker);
// Both halves export REALPluginMain alone and carry no marker, which a Mac build is not asked for.
const std::string kMacUniversal =
    UniversalImage({{kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")},
                    {kMachOArm64, MachOImage(kMachOArm64, {"REALPluginMain"}, "")}});

// A request can end in three ways: refused before any check with a reason, checked and found
// faulty with exit code 1, or written with exit code 0. Only the last may leave a file at `out`,
// and the loop checks that for every row.
TEST(PackageCommandTest, NewPackagesAndTheirRefusals) {
    Scratch scratch;
    WriteAll(scratch / "arm/NSApplication.dll", kWinArm);
    WriteAll(scratch / "linux/NSApplication.so", kLinX64);
    WriteAll(scratch / "mac.dylib", kMacUniversal);
    WriteAll(scratch / "index.html", kPage);
    WriteAll(scratch / "notes.txt", "hello\n");
    // A sound x86-64 DLL that one row offers as the Windows arm64 image: the request itself is in
    // order, and only the package checks can find the fault.
    WriteAll(scratch / "x64/NSApplication.dll", PeImage(kPeX64, {"REALPluginMain"}, kMarker));
    const std::string out = scratch / "out.xojo_plugin";
    // A row with a reason in `bad` is compared by that reason and by the absence of the file; its
    // other expectations are not reached. An empty `bad` means the command has to run.
    struct Row {
        const char* what;
        // Filled by position in the rows: the new file, the existing package for --into, the
        // PLATFORM=IMAGE pairs, the help page.
        zrkhost::image::PackageRequest request;
        std::string bad;                   // refused for this reason, or
        int exitCode;                      // run to this end, writing
        std::vector<std::string> entries;  // these entries (none: not written)
        std::string lastLine;
    };
    // The first row names the Mac image before the Windows one and expects them the other way
    // round, so the order in the package is not the request's. It also shows that an image keeps
    // its source's file name, mac.dylib. Its 3 warnings are the Windows x86-64, Linux x86-64 and
    // Linux arm64 images that were not given; without a help page the next row has 4.
    const Row rows[] = {
        {"the product, a Mac build from elsewhere and the help page",
         {out,
          {},
          {"Mac Universal=" + (scratch / "mac.dylib"),
           "Windows arm64=" + (scratch / "arm/NSApplication.dll")},
          scratch / "index.html"},
         "",
         0,
         {kB + "Windows arm64/NSApplication.dll", kB + "Mac Universal/mac.dylib", kPageEntry},
         "Package checks: passed, 3 warnings\n"},
        {"no help page: written, with a warning",
         {out, {}, {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, {}},
         "",
         0,
         {kB + "Windows arm64/NSApplication.dll"},
         "  warn  " + kPageEntry +
             ": missing: the IDE shows no help page for the part\nPackage checks: passed, 4 warnings\n"},
        {"a help page that is not HTML",
         {out, {}, {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, scratch / "notes.txt"},
         "--help-page: " + (scratch / "notes.txt") +
             " is not an HTML page (no doctype or <html> at its start)",
         2,
         {},
         ""},
        {"a faulty image: not written",
         {out, {}, {"Windows arm64=" + (scratch / "x64/NSApplication.dll")}, scratch / "index.html"},
         "",
         1,
         {},
         "Package checks: 1 failed, 3 warnings\n"},
        {"a platform folder the IDE does not know",
         {out, {}, {"Mac ARM64=" + (scratch / "mac.dylib")}, {}},
         "\"Mac ARM64=" + (scratch / "mac.dylib") +
             "\" is not PLATFORM=IMAGE with PLATFORM one of \"Windows arm64\", "
             "\"Windows x86-64\", \"Linux x86-64\", \"Linux arm64\", \"Linux X86\", \"Linux ARM\", \"iOS "
             "Device\", \"iOS "
             "Simulator\", \"Mac arm64\", \"Mac x86-64\", \"Mac Universal\", \"Windows\", \"WinUI x86\", "
             "\"WinUI x86-64\", "
             "\"WinUI arm64\"",
         2,
         {},
         ""},
        {"both a new file and --into",
         {out, out, {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, {}},
         "takes a new package FILE or --into EXISTING, not both",
         2,
         {},
         ""},
        {"--into a package that is not there",
         {{}, scratch / "none.xojo_plugin", {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, {}},
         "--into: cannot read " + (scratch / "none.xojo_plugin") + ": no such file or folder",
         2,
         {},
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // All rows write to the same path, so what an earlier row wrote has to go first, or a row
        // that expects no file would find that one.
        fs::remove(out);
        zrkhost::text::Result<zrkhost::image::PackageRun> run = zrkhost::image::PackageCommand(row.request);
        EXPECT_EQ(Refusal(run), row.bad);
        if (!run) {
            // A refusal must come before anything is written. There is no run to look at after it,
            // hence the continue.
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        EXPECT_EQ(run->exitCode, row.exitCode) << run->out;
        // Compares only the end of the output, where the summary stands; the whole output is shown
        // on a mismatch.
        EXPECT_TRUE(run->out.ends_with(row.lastLine)) << run->out;
        std::vector<std::string> names;
        // A faulty package is not written, and Entries would count a missing file as a failure.
        // Skipping it leaves `names` empty, which is what such a row expects.
        if (fs::exists(out)) {
            for (const ZipEntry& entry : Entries(out)) names.push_back(entry.name);
        }
        EXPECT_EQ(names, row.entries);
    }
}

// Two requests that differ only in the order of their images and in the output's name. Their
// packages have to match byte for byte, so neither difference may find its way into the archive.
TEST(PackageCommandTest, TheSameImagesGiveTheSameBytesInAnyOrder) {
    Scratch scratch;
    WriteAll(scratch / "arm/NSApplication.dll", kWinArm);
    WriteAll(scratch / "linux/NSApplication.so", kLinX64);
    WriteAll(scratch / "index.html", kPage);
    zrkhost::text::Result<zrkhost::image::PackageRun> a =
        zrkhost::image::PackageCommand({scratch / "a.xojo_plugin",
                                        {},
                                        {"Windows arm64=" + (scratch / "arm/NSApplication.dll"),
                                         "Linux x86-64=" + (scratch / "linux/NSApplication.so")},
                                        scratch / "index.html"});
    zrkhost::text::Result<zrkhost::image::PackageRun> b =
        zrkhost::image::PackageCommand({scratch / "b.xojo_plugin",
                                        {},
                                        {"Linux x86-64=" + (scratch / "linux/NSApplication.so"),
                                         "Windows arm64=" + (scratch / "arm/NSApplication.dll")},
                                        scratch / "index.html"});
    // Both runs have to have succeeded before their exit codes can be read through the results.
    ASSERT_EQ(Refusal(a), "");
    ASSERT_EQ(Refusal(b), "");
    ASSERT_EQ(a->exitCode, 0) << a->out;
    ASSERT_EQ(b->exitCode, 0) << b->out;
    EXPECT_EQ(ReadAll(scratch / "a.xojo_plugin"), ReadAll(scratch / "b.xojo_plugin"));
    zrkhost::text::Result<zrkhost::image::PackageRun> checked =
        zrkhost::image::CheckPackageAt(scratch / "a.xojo_plugin");
    ASSERT_EQ(Refusal(checked), "");
    EXPECT_EQ(checked->exitCode, 0) << checked->out;
    // Three entries are the two images and the help page: a new package gets no entries for
    // folders, and its data is not compressed.
    EXPECT_TRUE(checked->out.starts_with(scratch / "a.xojo_plugin" + ": a zip of 3 entries, stored\n"))
        << checked->out;
}

// The package a Mac developer keeps: the Mac build, help files and an icon from elsewhere, some of
// it deflated, with folder entries; this repository's images go in and nothing else changes.
TEST(PackageCommandTest, IntoAnExistingPackageKeepsEveryOtherEntry) {
    // Two of the seven entries lie in Windows arm64, an image of version 23.4 and one under an old
    // file name. Both have to give way to the one new image, or the IDE would find two files in
    // that folder. The Mac image and the page are deflated, to show that compressed entries pass
    // through untouched.
    const std::vector<ZipEntry> existing = {
        {"NSApplication/", "", {}},
        {kB + "Mac Universal/NSApplication.dylib", kMacUniversal, Deflate(kMacUniversal)},
        {kB + "Windows arm64/NSApplication.dll",
         PeImage(kPeArm64, {"REALPluginMain"}, "$$ Plugin version: 23.4 (2023) $$"),
         {}},
        {kB + "Windows arm64/Old name.dll", kWinArm, {}},
        {kPageEntry, kPage, Deflate(kPage)},
        {"NSApplication/IDE Resources/Help/style.css", "p {}", {}},
        {"NSApplication/IDE Resources/Controls Palette/NSApplicationZRK.png", "\x89PNG", {}},
    };
    // The same steps on both forms of a package. Each turn makes its own Scratch, so the folder
    // never meets the zip of the same name.
    for (bool folder : {false, true}) {
        SCOPED_TRACE(folder ? "a folder package" : "a zip package");
        Scratch scratch;
        WriteAll(scratch / "arm/NSApplication.dll", kWinArm);
        WriteAll(scratch / "linux/NSApplication.so", kLinX64);
        const std::string package = scratch / "NSApplication.xojo_plugin";
        if (folder) {
            for (const ZipEntry& entry : existing) {
                // WriteAll writes files, and a name that ends in "/" cannot be one. The folders
                // come into being through the files below them.
                if (zrkhost::image::IsFolderEntry(entry)) continue;
                WriteAll(package + "/" + entry.name, entry.data);
            }
        } else {
            WriteAll(package, zrkhost::image::WriteZip(existing));
        }
        // Read back from the disk rather than taken from `existing`, because the folder form has
        // no folder entry written and keeps no deflated bytes. What the command must preserve is
        // what can be read before it runs.
        std::vector<ZipEntry> before = Entries(package);
        zrkhost::text::Result<zrkhost::image::PackageRun> run =
            zrkhost::image::PackageCommand({{},
                                            package,
                                            {"Linux x86-64=" + (scratch / "linux/NSApplication.so"),
                                             "Windows arm64=" + (scratch / "arm/NSApplication.dll")},
                                            {}});
        ASSERT_EQ(Refusal(run), "");
        EXPECT_EQ(run->exitCode, 0) << run->out;
        // The two are the 23.4 image and "Old name.dll"; the Linux image has nothing to replace
        // and is not counted.
        EXPECT_NE(run->out.find("2 entries replaced"), std::string::npos) << run->out;
        std::vector<ZipEntry> after = Entries(package);
        // Every entry but the replaced platform's is there as it was, the deflated bytes too.
        std::vector<ZipEntry> kept;
        for (const ZipEntry& entry : before) {
            if (!entry.name.starts_with(kB + "Windows arm64/")) kept.push_back(entry);
        }
        for (const ZipEntry& old : kept) {
            // Found by name, so an entry may change its place in the package but not its content.
            auto same = std::find_if(after.begin(), after.end(),
                                     [&](const ZipEntry& e) { return e.name == old.name; });
            ASSERT_NE(same, after.end()) << old.name;
            EXPECT_EQ(same->data, old.data) << old.name;
            // Equal deflated bytes show that the entry was copied as it was: unpacking and
            // compressing it again could give other bytes for the same data.
            EXPECT_EQ(same->deflated, old.deflated) << old.name;
        }
        std::vector<std::string> images;
        for (const ZipEntry& entry : after) {
            // If the entry is missing this passes without a word; the list of image names compared
            // below is what catches that.
            if (entry.name == kB + "Windows arm64/NSApplication.dll") {
                EXPECT_EQ(entry.data, kWinArm);
            }
            if (entry.name == kB + "Linux x86-64/NSApplication.so") {
                EXPECT_EQ(entry.data, kLinX64);
            }
            if (entry.name.starts_with(kB) && !zrkhost::image::IsFolderEntry(entry))
                images.push_back(entry.name);
        }
        // Sorted so that the comparison does not depend on where new entries are put. "Old
        // name.dll" is absent from the expected list, which shows the replaced platform was
        // emptied first.
        std::sort(images.begin(), images.end());
        EXPECT_EQ(images, (std::vector<std::string>{kB + "Linux x86-64/NSApplication.so",
                                                    kB + "Mac Universal/NSApplication.dylib",
                                                    kB + "Windows arm64/NSApplication.dll"}));
        // Everything kept plus the two images given, so no entry was doubled and no stray one
        // added.
        EXPECT_EQ(after.size(), kept.size() + 2);
        zrkhost::text::Result<zrkhost::image::PackageRun> checked = zrkhost::image::CheckPackageAt(package);
        ASSERT_EQ(Refusal(checked), "");
        EXPECT_EQ(checked->exitCode, 0) << checked->out;
    }
}

// The image is found by its platform's folder alone: the file is called "Other name", and its
// content is plain text that no image reader would accept. Its bytes have to come out the same
// from a stored entry, a deflated one and a file in a folder.
TEST(PackageCommandTest, TheHostsImageComesOutOfAZipOrAFolder) {
    const zrkhost::image::PackagePlatform* own = zrkhost::image::HostPackagePlatform();
    ASSERT_NE(own, nullptr);
    const std::string image = "the image bytes";
    // On Linux x86-64, for example, this is "NSApplication/Build Resources/Linux x86-64/Other
    // name.so". The extension follows the format of the host's images.
    const std::string entry =
        kB + own->folder + "/Other name" + (std::string(own->format) == "PE" ? ".dll" : ".so");
    Scratch scratch;
    WriteAll(scratch / "stored.xojo_plugin",
             zrkhost::image::WriteZip({{"NSApplication/", "", {}}, {entry, image, {}}}));
    WriteAll(scratch / "deflated.xojo_plugin", zrkhost::image::WriteZip({{entry, image, Deflate(image)}}));
    WriteAll(scratch / "folder.xojo_plugin/" + entry, image);
    for (const char* name : {"stored.xojo_plugin", "deflated.xojo_plugin", "folder.xojo_plugin"}) {
        SCOPED_TRACE(name);
        zrkhost::text::Result<zrkhost::image::HostImage> got =
            zrkhost::image::HostImageFromPackage(scratch / name);
        ASSERT_EQ(Refusal(got), "");
        // The name comes back without its folders, as "Other name.so" in that example.
        EXPECT_EQ(got->file, entry.substr(entry.rfind('/') + 1));
        EXPECT_EQ(got->bytes, image);
    }
    // Any platform but the host's own: the table's first, or its second when the host is the
    // first.
    const zrkhost::image::PackagePlatform* other =
        &zrkhost::image::kPackagePlatforms[own == &zrkhost::image::kPackagePlatforms[0] ? 1 : 0];
    // Holds builds for two platforms, neither of them the host's, so that the refusal has to list
    // both along with who loads each.
    WriteAll(scratch / "other.xojo_plugin",
             zrkhost::image::WriteZip({{zrkhost::image::PackageImageEntry(*other), image, {}},
                                       {kB + "Mac arm64/NSApplication.dylib", image, {}}}));
    EXPECT_EQ(Refusal(zrkhost::image::HostImageFromPackage(scratch / "other.xojo_plugin")),
              std::string("other.xojo_plugin holds no ") + own->folder + " build, which " + own->loadedBy +
                  " loads; it holds " + other->folder + ", loaded by " + other->hosts + " and by " +
                  other->loadedBy +
                  "; Mac arm64, loaded by the Xojo IDE and applications on a Mac with Apple silicon");
}

TEST(PackageCommandTest, PackagesThatCannotBeReadSayWhy) {
    Scratch scratch;
    WriteAll(scratch / "text.xojo_plugin", "a text file, not a zip archive of a plug-in");
    // Asks the file system itself instead of going by the operating system, since either kind of
    // volume can be mounted on the same system. It writes "a" and looks for "A": finding it means
    // that case is ignored.
    const bool caseSensitive = [&] {
        WriteAll(scratch / "case/a", "a");
        return !fs::exists(scratch / "case/A");
    }();
    // Where case is ignored these two writes go to one file, leaving no clash to report, so the
    // loop skips that row there.
    WriteAll(scratch / "cased.xojo_plugin/NSApplication/IDE Resources/Help/Index.html", "1");
    WriteAll(scratch / "cased.xojo_plugin/NSApplication/IDE Resources/Help/index.html", "2");
    struct Row {
        std::string path;
        std::string bad;
    };
    // The refusals name the path as it was given. The text file is refused for lacking the record
    // that ends every zip archive, not for its file name.
    const Row rows[] = {
        {scratch / "missing.xojo_plugin",
         "cannot read " + (scratch / "missing.xojo_plugin") + ": no such file or folder"},
        {scratch / "text.xojo_plugin",
         (scratch / "text.xojo_plugin") +
             " is not a plug-in package: not a zip archive (no end of central directory)"},
        {scratch / "cased.xojo_plugin",
         (scratch / "cased.xojo_plugin") +
             " is not a plug-in package: \"NSApplication/IDE Resources/Help/index.html\" and "
             "\"NSApplication/IDE Resources/Help/Index.html\" differ only in case"},
    };
    for (const Row& row : rows) {
        if (!caseSensitive && row.path.ends_with("cased.xojo_plugin")) continue;  // one file there
        EXPECT_EQ(Refusal(zrkhost::image::CheckPackageAt(row.path)), row.bad);
    }
}

#if !defined(_WIN32)
// A folder package's names are the file system's, any bytes but "/" and NUL: refused, such a name
// is printed escaped, so it cannot start a line of its own or move the terminal's cursor.
TEST(PackageCommandTest, AFolderPackagesNamesArePrintedEscaped) {
    Scratch scratch;
    const std::string package = scratch / "linked.xojo_plugin";
    // The link below points to this file beside it. Its target exists and lies inside the package,
    // so the refusal rests on its being a link and not on where it leads.
    WriteAll(package + "/NSApplication/Build Resources/a", "a");
    std::error_code failed;
    // The name holds a line break and an escape sequence that clears a terminal. In the expected
    // message they appear as the visible characters \x0A and \x1B, each byte as a backslash, an x
    // and two hex digits. The error_code form reports a failure in `failed` instead of throwing.
    fs::create_symlink("a", package + "/NSApplication/Build Resources/line\nbreak\x1b[2J", failed);
    ASSERT_FALSE(failed) << failed.message();
    EXPECT_EQ(Refusal(zrkhost::image::CheckPackageAt(package)),
              package +
                  " is not a plug-in package: \"NSApplication/Build Resources/line\\x0Abreak\\x1B[2J\" is a "
                  "symbolic link, which could lead out of the package");
}
#endif

}  // namespace
}  // namespace zrk::testing
