// zrkhost making, checking and loading packages as its users do: packages it wrote, packages
// made with zip -r (deflated entries, folder entries) and folder packages.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/image/package.h"
#include "simhost/image/package_files.h"
#include "simhost/image/zip_archive.h"
#include "tests/cli/run_zrkhost.h"
#include "tests/package/fixture_images.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

namespace zrk::testing {
namespace {

using zrkhost::image::ZipEntry;

// A file that cannot be opened comes back as an empty string, not as a failure. Two missing files
// would therefore compare equal, which is why the tests look at exit codes before they compare
// what was written.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Makes the parent folders first, so callers can name deep entry paths directly. The stream is a
// temporary destroyed at the end of its statement, so the bytes are flushed and the file closed
// before zrkhost is started on it.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Must stay above kArm64Dll, whose initializer uses it: constants of one file are initialized in
// the order they are written. The check prints its numbers back as "version marker 23.5 (2023)".
const std::string kMarker = "$$ Plugin version: 23.5 (2023) $$";
const std::string kArm64Dll = PeImage(kPeArm64, {"REALPluginMain"}, kMarker);
const std::string kEntry = "NSApplication/Build Resources/Windows arm64/NSApplication.dll";
const std::string kPage = "<!DOCTYPE html>\n<html><body>help</body></html>\n";
// The images this repository builds that a package lacks, one warning line each.
std::string Missing(const std::string& platform, const std::string& file, const std::string& hosts) {
    // The platform serves as folder name and again in the sentence, while hosts is passed
    // separately because the two can be spelled differently: the folder "Linux arm64" goes with
    // applications on "Linux ARM64".
    return "  warn  NSApplication/Build Resources/" + platform + "/" + file + ": missing: no " + platform +
           " image, which the Xojo IDE and applications on " + hosts + " load\n";
}

// The entry under which the plug-in built for this machine belongs. The dereference needs
// HostPackagePlatform() to give a platform, so these tests only suit machines that have a package
// folder.
std::string OwnEntry() {
    return zrkhost::image::PackageImageEntry(*zrkhost::image::HostPackagePlatform());
}

TEST(ZrkhostPackageTest, PackageIsWrittenTheSameEachTimeAndPassesItsCheck) {
    TempFolder folder;
    const std::string dll = folder.path() + "/NSApplication.dll";
    WriteAll(dll, kArm64Dll);
    WriteAll(folder.path() + "/index.html", kPage);
    const std::string first = folder.path() + "/a.xojo_plugin", second = folder.path() + "/b.xojo_plugin";
    const std::string own =
        std::string(zrkhost::image::HostPackagePlatform()->folder) + "=" + ZRK_PLUGIN_PATH;
    // Three entries go in: this machine's build, the Windows arm64 fixture and the help page. A
    // package with the Windows arm64 image alone gets four warnings, for three absent platforms
    // and the help page; here the own build and the page settle two of them, which leaves the 2
    // warnings expected below.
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
    EXPECT_TRUE(checked.out.starts_with(first + ": a zip of 3 entries, stored\n")) << checked.out;
    EXPECT_TRUE(checked.out.ends_with("\nPackage checks: passed, 2 warnings\n")) << checked.out;

    // A package that passes but cannot be written says why, as a failed run.
    const std::string nowhere = folder.path() + "/missing/c.xojo_plugin";
    // The help page is left out here, which costs only a warning, so the checks still pass and the
    // exit code 1 comes from the write into a folder that does not exist.
    Outcome unwritten = RunZrkhost({"package", nowhere, own, "Windows arm64=" + dll});
    EXPECT_EQ(unwritten.exitCode, 1);
    EXPECT_EQ(unwritten.err, "zrkhost package: cannot write " + nowhere + ": No such file or directory\n");
}

TEST(ZrkhostPackageTest, ExitCodesAndLinesOfCheckPackage) {
    TempFolder folder;
    const std::string faulty = folder.path() + "/faulty.xojo_plugin";
    // One fault per entry: the first image exports a second name, the second lies in a folder
    // whose name starts with a small w. The misnamed folder does not count as Windows x86-64, so
    // that platform is also expected among the missing. The empty third field leaves an entry
    // without deflated bytes, hence "stored".
    WriteAll(faulty,
             zrkhost::image::WriteZip(
                 {{kEntry, PeImage(kPeArm64, {"REALPluginMain", "unw_step"}, kMarker), {}},
                  {"NSApplication/Build Resources/windows x86-64/NSApplication.dll", kArm64Dll, {}}}));
    const std::string warned = folder.path() + "/warned.xojo_plugin";
    WriteAll(warned, zrkhost::image::WriteZip({{kEntry, kArm64Dll, {}}}));
    // An empty out means the output is not compared, whereas err is always compared, so an empty
    // err demands that nothing is printed there.
    struct Row {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
        std::string err;
    };
    // The rows cover the three exit codes: 0 for a package that passes, even with warnings, 1 for
    // one that fails its checks or is refused, and 2 for a path that cannot be read.
    const Row rows[] = {
        {{"check-package", faulty},
         1,
         faulty +
             ": a zip of 2 entries, stored\n"
             "  FAIL  " +
             kEntry +
             ": exports REALPluginMain, unw_step instead of REALPluginMain alone\n"
             "  FAIL  NSApplication/Build Resources/windows x86-64/NSApplication.dll: the folder \"windows "
             "x86-64\" must be named \"Windows x86-64\" (the IDE matches names case-sensitively)\n" +
             Missing("Windows x86-64", "NSApplication.dll", "Windows x86-64") +
             Missing("Linux x86-64", "NSApplication.so", "Linux x86-64") +
             Missing("Linux arm64", "NSApplication.so", "Linux ARM64") +
             "  warn  NSApplication/IDE Resources/Help/index.html: missing: the IDE shows no help page for "
             "the part\n"
             "Package checks: 2 failed, 4 warnings\n",
         ""},
        {{"check-package", warned},
         0,
         warned +
             ": a zip of 1 entries, stored\n"
             "  ok    " +
             kEntry + ": PE ARM64, exports REALPluginMain alone, version marker 23.5 (2023)\n" +
             Missing("Windows x86-64", "NSApplication.dll", "Windows x86-64") +
             Missing("Linux x86-64", "NSApplication.so", "Linux x86-64") +
             Missing("Linux arm64", "NSApplication.so", "Linux ARM64") +
             "  warn  NSApplication/IDE Resources/Help/index.html: missing: the IDE shows no help page for "
             "the part\n"
             "Package checks: passed, 4 warnings\n",
         ""},
        {{"check-package", folder.path() + "/missing.xojo_plugin"},
         2,
         "",
         "zrkhost check-package: cannot read " + folder.path() +
             "/missing.xojo_plugin: no such file or folder\n"},
        {{"package", folder.path() + "/refused.xojo_plugin", std::string("Windows arm64=") + ZRK_PLUGIN_PATH},
         1,
         "",
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(ShellLine(row.args));
        Outcome outcome = RunZrkhost(row.args);
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        if (!row.out.empty()) {
            EXPECT_EQ(outcome.out, row.out);
        }
        EXPECT_EQ(outcome.err, row.err);
    }
    // The Linux build in the Windows folder, under its own name: fault lines for it, no ok, nothing
    // written.
    const std::string linuxInWindows = "NSApplication/Build Resources/Windows arm64/NSApplication.so";
    // Takes the fourth row by its index, so a row added before it must change the 3. The text is
    // compared only up to "an ELF ", since what follows depends on the build.
    Outcome refused = RunZrkhost(rows[3].args);
    EXPECT_TRUE(refused.out.starts_with(folder.path() + "/refused.xojo_plugin: not written\n  FAIL  " +
                                        linuxInWindows + ": an ELF "))
        << refused.out;
    EXPECT_EQ(refused.out.find("  ok    " + linuxInWindows), std::string::npos) << refused.out;
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/refused.xojo_plugin"));
}

// The package as a user makes it: this repository's tree zipped with zip -r (deflated entries and
// folder entries), or kept as a folder; listed and checked like the one zrkhost wrote.
TEST(ZrkhostPackageTest, ZipDashRAndFolderPackagesAreListedAndChecked) {
    TempFolder folder;
    const std::string tree = folder.path() + "/tree/NSApplication.xojo_plugin";
    WriteAll(tree + "/" + OwnEntry(), ReadAll(ZRK_PLUGIN_PATH));
    // On a Windows arm64 machine both paths are the same, and writing the fixture would replace
    // the real plug-in just copied there, which the listings below need.
    if (OwnEntry() != kEntry) WriteAll(tree + "/" + kEntry, kArm64Dll);
    WriteAll(tree + "/NSApplication/IDE Resources/Help/index.html", kPage);
    WriteAll(tree + "/NSApplication/IDE Resources/Help/style.css", "p { margin: 0 }\n");
    const std::string zipped = folder.path() + "/zipped.xojo_plugin";
    // The cd makes the entry names start at NSApplication/ instead of carrying the temporary path,
    // and the single quotes keep a path with blanks in one piece.
    ASSERT_EQ(std::system(("cd '" + tree + "' && zip -qr '" + zipped + "' NSApplication").c_str()), 0)
        << "zip -r failed (is Info-ZIP's zip installed?)";
    zrkhost::text::Result<std::vector<ZipEntry>> entries = zrkhost::image::ReadZip(ReadAll(zipped));
    ASSERT_TRUE(entries) << entries.error().sentence;
    // Counts both kinds of entry to prove that zip produced them. If it had stored everything or
    // left folders out, the rest could pass without touching the cases this test is about.
    size_t deflated = 0, folders = 0;
    for (const ZipEntry& entry : *entries) {
        deflated += entry.deflated.empty() ? 0 : 1;
        folders += zrkhost::image::IsFolderEntry(entry) ? 1 : 0;
    }
    EXPECT_GT(deflated, 0u);
    EXPECT_GT(folders, 0u);

    // The listing of the bare plug-in is the reference: the package must give the same text
    // whether it is a zip or a folder, and whether it is named directly or after --plugin.
    Outcome direct = RunZrkhost({"list", "--plugin", ZRK_PLUGIN_PATH});
    ASSERT_EQ(direct.exitCode, 0) << direct.err;
    for (const std::string& package : {zipped, tree}) {
        SCOPED_TRACE(package);
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"list", package}, {"list", "--plugin", package}}) {
            Outcome listed = RunZrkhost(args);
            EXPECT_EQ(listed.exitCode, 0) << listed.err;
            EXPECT_EQ(listed.out, direct.out);
        }
        Outcome checked = RunZrkhost({"check-package", package});
        EXPECT_EQ(checked.exitCode, 0) << checked.out;
        EXPECT_NE(checked.out.find("  ok    " + OwnEntry() + ": "), std::string::npos) << checked.out;
        // The 16 bytes are the length of the style sheet written above, its newline included, so
        // changing that text means changing this number.
        EXPECT_NE(checked.out.find(
                      "  ok    NSApplication/IDE Resources/Help/style.css: a help file beside the help "
                      "page, 16 bytes\n"),
                  std::string::npos)
            << checked.out;
        EXPECT_TRUE(checked.out.ends_with("\nPackage checks: passed, 2 warnings\n")) << checked.out;
    }
}

// Mac builds as a linker writes them (clang and lld for macOS, llvm-lipo for the universal one),
// not only as the fixtures spell them out: each passes in its own folder and fails in another.
TEST(ZrkhostPackageTest, RealMacBuildsAreCheckedAgainstTheirFolders) {
    TempFolder folder;
    const std::string f = folder.path();
    // Compiled as C, so the exported name is not mangled, and without headers, so no macOS SDK is
    // needed. The static variable is local to the file and must not count as an export.
    WriteAll(f + "/x.c", "int REALPluginMain(void* host) { return host != 0; }\nstatic int hidden;\n");
    // A shell loop returns only the status of its last round, so without "|| exit 1" a failed
    // arm64 build would be hidden by a good x86_64 one. If no llvm-lipo is found the substitution
    // is empty, the command fails and the assertion below reports it.
    const std::string build =
        "cd '" + f + "' && for a in arm64 x86_64; do clang --target=$a-apple-macos11 -shared -fuse-ld=lld " +
        "-nostdlib -Wl,-undefined,dynamic_lookup x.c -o $a.dylib || exit 1; done && " +
        "$(command -v llvm-lipo || command -v llvm-lipo-14) -create arm64.dylib x86_64.dylib -output "
        "universal.dylib";
    ASSERT_EQ(std::system(build.c_str()), 0)
        << "clang, lld and llvm-lipo are needed (scripts/cross/install.sh)";
    // An image keeps its own file name inside the package, as the lines expected for arm64.dylib
    // show, so the fixture gets a folder of its own to be called NSApplication.dll.
    WriteAll(f + "/arm/NSApplication.dll", kArm64Dll);
    WriteAll(f + "/index.html", kPage);
    const std::string b = "NSApplication/Build Resources/";
    Outcome made =
        RunZrkhost({"package", f + "/p.xojo_plugin", "Windows arm64=" + f + "/arm/NSApplication.dll",
                    "Mac arm64=" + f + "/arm64.dylib", "Mac x86-64=" + f + "/x86_64.dylib",
                    "Mac Universal=" + f + "/universal.dylib", "--help-page", f + "/index.html"});
    EXPECT_EQ(made.exitCode, 0) << made.out << made.err;
    for (const std::string& line :
         {b + "Mac arm64/arm64.dylib: Mach-O ARM64, exports REALPluginMain alone",
          b + "Mac x86-64/x86_64.dylib: Mach-O x86-64, exports REALPluginMain alone",
          b + "Mac Universal/universal.dylib: Mach-O universal x86-64 + ARM64, exports REALPluginMain "
              "alone"}) {
        // The newline right after "alone" also pins that no version marker is reported: x.c
        // contains none, and the Mac images pass all the same.
        EXPECT_NE(made.out.find("  ok    " + line + "\n"), std::string::npos) << line << "\n" << made.out;
    }
    // Each Mac image goes where its architecture does not fit. For the universal folder one right
    // half is not enough: an ARM64 image alone is refused because x86-64 is lacking.
    Outcome swapped =
        RunZrkhost({"package", f + "/q.xojo_plugin", "Windows arm64=" + f + "/arm/NSApplication.dll",
                    "Mac arm64=" + f + "/x86_64.dylib", "Mac Universal=" + f + "/arm64.dylib"});
    EXPECT_EQ(swapped.exitCode, 1) << swapped.out;
    EXPECT_NE(swapped.out.find("  FAIL  " + b +
                               "Mac arm64/x86_64.dylib: a Mach-O x86-64 image, not Mach-O for ARM64\n"),
              std::string::npos)
        << swapped.out;
    EXPECT_NE(
        swapped.out.find("  FAIL  " + b +
                         "Mac Universal/arm64.dylib: a Mach-O ARM64 image, not Mach-O for x86-64 + ARM64\n"),
        std::string::npos)
        << swapped.out;
}

TEST(ZrkhostPackageTest, IntoKeepsTheMacBuildAndTheListingFollows) {
    TempFolder folder;
    const std::string package = folder.path() + "/NSApplication.xojo_plugin";
    const std::string mac = UniversalImage({{kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")},
                                            {kMachOArm64, MachOImage(kMachOArm64, {"REALPluginMain"}, "")}});
    const std::string macEntry = "NSApplication/Build Resources/Mac Universal/NSApplication.dylib";
    // The Mac and help entries carry deflated bytes and the Windows one does not, so the package
    // to be updated mixes both forms.
    WriteAll(package, zrkhost::image::WriteZip(
                          {{macEntry, mac, Deflate(mac)},
                           {kEntry, kArm64Dll, {}},
                           {"NSApplication/IDE Resources/Help/index.html", kPage, Deflate(kPage)}}));
    const std::string own =
        std::string(zrkhost::image::HostPackagePlatform()->folder) + "=" + ZRK_PLUGIN_PATH;
    Outcome into = RunZrkhost({"package", "--into", package, own});
    EXPECT_EQ(into.exitCode, 0) << into.out << into.err;
    EXPECT_TRUE(into.out.starts_with(package + ": a zip of ")) << into.out;
    Outcome direct = RunZrkhost({"list", "--plugin", ZRK_PLUGIN_PATH});
    Outcome listed = RunZrkhost({"list", package});
    EXPECT_EQ(listed.out, direct.out);
    zrkhost::text::Result<std::vector<ZipEntry>> entries = zrkhost::image::ReadZip(ReadAll(package));
    ASSERT_TRUE(entries) << entries.error().sentence;
    // The Mac entry must still be first and its compressed bytes unchanged, not merely equal after
    // inflating.
    EXPECT_EQ(entries->front().name, macEntry);
    EXPECT_EQ(entries->front().deflated, Deflate(mac));
}

#if !defined(_WIN32)
// zrkhost package --into, killed at points through its run: the package, zip or folder, is always
// either the old one or the new one whole, never a part of either.
TEST(ZrkhostPackageTest, IntoKilledAtAnyPointLeavesTheOldPackageOrTheNewOne) {
    TempFolder folder;
    const std::string f = folder.path();
    // A large image, so that writing takes long enough to be stopped in the middle.
    std::string filler(6u << 20, '\0');
    // Fills 6,291,456 bytes with varying values. The product is taken first, then shifted, and the
    // cast keeps the low eight bits: i = 1 gives 324027, whose low byte is 187.
    for (size_t i = 0; i < filler.size(); ++i) filler[i] = static_cast<char>(i * 2654435761u >> 13);
    // The filler follows the marker, so the image still has a valid one and passes the checks, yet
    // differs from kArm64Dll, which is how old and new are told apart below.
    const std::string image = PeImage(kPeArm64, {"REALPluginMain"}, kMarker + filler);
    WriteAll(f + "/new/NSApplication.dll", image);
    const std::string mac = UniversalImage({{kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")},
                                            {kMachOArm64, MachOImage(kMachOArm64, {"REALPluginMain"}, "")}});
    const std::string macEntry = "NSApplication/Build Resources/Mac Universal/NSApplication.dylib";
    const std::vector<ZipEntry> old = {{macEntry, mac, {}}, {kEntry, kArm64Dll, {}}};
    int sawOld = 0, sawNew = 0;
    for (bool zip : {true, false}) {
        const std::string package = f + (zip ? "/z.xojo_plugin" : "/d.xojo_plugin");
        // The first run is not killed; it gives the points at which the others are, a tenth of
        // its time apart, so that whatever the machine's speed some land in the middle of the
        // write. Nothing is asserted about time.
        long whole = 0;
        // Counts down because the round with tenth 10 must come first: it sets whole, from which
        // the other delays follow. If it takes 50000 microseconds, the kills come after 45000,
        // 40000 and so on down to 5000.
        for (int tenth = 10; tenth >= 1; --tenth) {
            const long delay = tenth == 10 ? -1 : whole * tenth / 10;
            SCOPED_TRACE((zip ? "zip, killed after " : "folder, killed after ") + std::to_string(delay) +
                         " microseconds");
            // Each round starts from the old package again, since the round before may have
            // completed its replacement.
            std::filesystem::remove_all(package);
            if (zip) {
                WriteAll(package, zrkhost::image::WriteZip(old));
            } else {
                for (const ZipEntry& entry : old) WriteAll(package + "/" + entry.name, entry.data);
            }
            auto start = std::chrono::steady_clock::now();
            pid_t child = fork();
            if (child == 0) {
                int null = open("/dev/null", O_WRONLY);
                dup2(null, 1);
                execl(ZRKHOST_PATH, ZRKHOST_PATH, "package", "--into", package.c_str(),
                      ("Windows arm64=" + f + "/new/NSApplication.dll").c_str(), static_cast<char*>(nullptr));
                // Reached only if execl fails. _exit ends the child without running the exit
                // handlers and buffers inherited from the test, and the 127 fails the check on the
                // unkilled run.
                _exit(127);
            }
            if (delay >= 0) {
                // Splits microseconds into seconds and nanoseconds: 1234567 becomes 1 s and
                // 234567000 ns, which keeps the second field under the limit of one thousand
                // million.
                timespec pause{delay / 1000000, delay % 1000000 * 1000};
                nanosleep(&pause, nullptr);
                // The child may have finished already. Until waitpid collects it its process
                // number is not reused, so the signal cannot reach another process.
                kill(child, SIGKILL);
            }
            int status = 0;
            // The package is read only after the child is gone, so no write can still be under
            // way. Its status is checked for the unkilled run alone, as a killed one may end
            // either way.
            waitpid(child, &status, 0);
            if (delay < 0) {
                whole = static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                              std::chrono::steady_clock::now() - start)
                                              .count());
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            }
            zrkhost::text::Result<zrkhost::image::PackageOnDisk> read =
                zrkhost::image::ReadPackageFrom(package);
            ASSERT_TRUE(read) << read.error().sentence;
            std::vector<ZipEntry> entries = read->entries;
            auto dll = std::find_if(entries.begin(), entries.end(),
                                    [](const ZipEntry& e) { return e.name == kEntry; });
            ASSERT_NE(dll, entries.end());
            // Compares the whole image, so a truncated or mixed one matches neither. EXPECT_TRUE
            // keeps a failure from printing megabytes of binary data.
            EXPECT_TRUE(dll->data == kArm64Dll || dll->data == image);
            (dll->data == image ? sawNew : sawOld) += 1;
            // The Mac build is in the old package and no argument replaces it, so it must be found
            // intact whichever package is on disk.
            auto kept = std::find_if(entries.begin(), entries.end(),
                                     [&](const ZipEntry& e) { return e.name == macEntry; });
            ASSERT_NE(kept, entries.end());
            EXPECT_EQ(kept->data, mac);
        }
    }
    // Killed early the old one is there; left to run, the new one.
    EXPECT_GT(sawOld, 0);
    // Both counts run over zip and folder together, twenty rounds in all. The two unkilled rounds
    // should give the new package; the old one needs at least one kill to land before the
    // replacement.
    EXPECT_GT(sawNew, 0);
}
#endif

}  // namespace
}  // namespace zrk::testing
