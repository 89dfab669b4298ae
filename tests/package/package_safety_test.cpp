// Packages from anyone, and packages rewritten in place: a few KB that inflate to gigabytes are
// refused within a memory limit the test sets, --into keeps every other entry byte for byte
// whichever archiver made the zip, a write that fails or meets a link leaves the package as it was,
// and the files written for loading are private.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "simhost/image/package.h"
#include "simhost/image/package_command.h"
#include "simhost/image/package_files.h"
#include "simhost/image/private_files.h"
#include "simhost/image/zip_archive.h"
#include "tests/package/fixture_images.h"
#include "tests/package/scratch.h"

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

// The sanitizers reserve terabytes of address space for their shadow memory, which no address
// space limit the memory test sets leaves room for.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZRK_SHADOW_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ZRK_SHADOW_MEMORY 1
#endif
#endif

namespace zrk::testing {
namespace {

namespace fs = std::filesystem;
using zrkhost::image::ZipEntry;

const std::string kMarker = "$$ Plugin version: 23.5 (2023) $$";
const std::string kB = "NSApplication/Build Resources/";
const std::string kPage = "<!DOCTYPE html>\n<html><head><title>NSApplication</title></head></html>\n";
const std::string kWinArm = PeImage(kPeArm64, {"REALPluginMain"}, kMarker);
const std::string kLinX64 = ElfImage(kElfX64, {"REALPluginMain"}, kMarker);
const std::string kMac = UniversalImage({{kMachOX64, MachOImage(kMachOX64, {"REALPluginMain"}, "")},
                                         {kMachOArm64, MachOImage(kMachOArm64, {"REALPluginMain"}, "")}});

#if !defined(_WIN32) && !defined(ZRK_SHADOW_MEMORY)
void Put(std::string& out, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// A deflate stream of `mebibytes` MiB of zeros, about 1 KB a MiB: one flushed block repeated.
struct Bomb {
    std::string packed;
    uint64_t size;
    uint32_t crc;
};
Bomb Zeros(uint64_t mebibytes) {
    const std::string mebibyte(1 << 20, '\0');
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    auto pass = [&](const std::string& in, int flush) {
        std::string out(1 << 16, '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
        stream.avail_in = static_cast<uInt>(in.size());
        stream.next_out = reinterpret_cast<Bytef*>(out.data());
        stream.avail_out = static_cast<uInt>(out.size());
        deflate(&stream, flush);
        out.resize(out.size() - stream.avail_out);
        return out;
    };
    std::string first = pass(mebibyte, Z_FULL_FLUSH), block = pass(mebibyte, Z_FULL_FLUSH);
    Bomb bomb{first, mebibytes << 20, 0};
    for (uint64_t i = 1; i < mebibytes; ++i) bomb.packed += block;
    bomb.packed += pass("", Z_FINISH);
    deflateEnd(&stream);
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t i = 0; i < mebibytes; ++i)
        crc = crc32(crc, reinterpret_cast<const Bytef*>(mebibyte.data()), static_cast<uInt>(mebibyte.size()));
    bomb.crc = static_cast<uint32_t>(crc);
    return bomb;
}

// A zip whose entries are given as they are held: deflated (the bombs) or stored.
struct Held {
    std::string name;
    std::string packed;
    uint64_t size;
    uint32_t crc;
    bool deflated;
};
std::string ZipOf(const std::vector<Held>& entries) {
    std::string out, central;
    for (const Held& entry : entries) {
        auto common = [&](std::string& to) {
            Put(to, 20, 2);
            Put(to, 0, 2);
            Put(to, entry.deflated ? 8 : 0, 2);
            Put(to, 0, 4);
            Put(to, entry.crc, 4);
            Put(to, entry.packed.size(), 4);
            Put(to, entry.size, 4);
            Put(to, entry.name.size(), 2);
            Put(to, 0, 2);
        };
        uint64_t offset = out.size();
        Put(out, 0x04034b50, 4);
        common(out);
        out += entry.name + entry.packed;
        Put(central, 0x02014b50, 4);
        Put(central, 20, 2);
        common(central);
        Put(central, 0, 6);  // comment, disk, internal attributes
        Put(central, 0, 4);  // external attributes
        Put(central, offset, 4);
        central += entry.name;
    }
    std::string end;
    Put(end, 0x06054b50, 4);
    Put(end, 0, 4);
    Put(end, entries.size(), 2);
    Put(end, entries.size(), 2);
    Put(end, central.size(), 4);
    Put(end, out.size(), 4);
    Put(end, 0, 2);
    return out + central + end;
}

// Runs `body` in a child process whose address space is limited to `limit` bytes; its exit code.
// (The address sanitizer reserves terabytes of address space, so its builds cannot run this.)
template <typename Body>
int UnderMemoryLimit(uint64_t limit, Body body) {
    pid_t child = fork();
    if (child == 0) {
        rlimit bound{limit, limit};
        setrlimit(RLIMIT_AS, &bound);
        int code = 99;
        try {
            code = body();
        } catch (const std::bad_alloc&) {
            code = 98;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Three entries of 1 GiB in 3 MB, and three of 400 MiB: each refused before a byte is inflated,
// under a limit of 768 MiB, while list takes out the one image it loads from beside them.
TEST(PackageSafetyTest, ArchivesThatInflateToGigabytesAreRefusedWithinAMemoryLimit) {
    Scratch scratch;
    const Bomb gib = Zeros(1024), large = Zeros(400);
    const zrkhost::image::PackagePlatform* own = zrkhost::image::HostPackagePlatform();
    ASSERT_NE(own, nullptr);
    const std::string image = std::string(own->format) == "PE" ? kWinArm : kLinX64;
    auto bombs = [&](const Bomb& bomb) {
        std::vector<Held> held = {{zrkhost::image::PackageImageEntry(*own), image, image.size(),
                                   zrkhost::image::Crc32(image), false}};
        for (int i = 1; i <= 3; ++i)
            held.push_back({"NSApplication/IDE Resources/Help/big" + std::to_string(i) + ".html", bomb.packed,
                            bomb.size, bomb.crc, true});
        return ZipOf(held);
    };
    WriteAll(scratch / "gib.xojo_plugin", bombs(gib));
    WriteAll(scratch / "large.xojo_plugin", bombs(large));
    EXPECT_LT(fs::file_size(scratch / "gib.xojo_plugin"), 4u << 20);
    struct Row {
        const char* what;
        std::string package;
        std::string bad;
    };
    const Row rows[] = {
        {"1 GiB entries: above the limit for one", scratch / "gib.xojo_plugin",
         "\"NSApplication/IDE Resources/Help/big1.html\" holds 1073741824 bytes, more than the 536870912 "
         "read "
         "from one entry"},
        {"400 MiB entries: above the limit for all", scratch / "large.xojo_plugin",
         "the entries hold more than the 1073741824 bytes read from one archive"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        int checked = UnderMemoryLimit(768u << 20, [&] {
            zrkhost::text::Result<zrkhost::image::PackageRun> run =
                zrkhost::image::CheckPackageAt(row.package);
            return !run && run.error().exitCode == zrkhost::text::kExitBadInput &&
                           run.error().sentence == row.package + " is not a plug-in package: " + row.bad
                       ? 0
                       : 1;
        });
        zrkhost::text::Result<zrkhost::image::PackageRun> run = zrkhost::image::CheckPackageAt(row.package);
        EXPECT_EQ(checked, 0) << (run ? "(read)" : run.error().sentence);
        int listed = UnderMemoryLimit(768u << 20, [&] {
            zrkhost::text::Result<zrkhost::image::HostImage> got =
                zrkhost::image::HostImageFromPackage(row.package);
            return got && got->bytes == image ? 0 : 1;
        });
        EXPECT_EQ(listed, 0);
    }
}
#endif

// A name that holds a line break and the lines it would forge: printed escaped, on its own line.
TEST(PackageSafetyTest, NoEntryNameWritesALineOfItsOwn) {
    Scratch scratch;
    const std::string forged = "x\n  ok    forged\nPackage checks: passed\n\x1b[1A";
    WriteAll(scratch / "p.xojo_plugin",
             zrkhost::image::WriteZip({{kB + "Windows arm64/NSApplication.dll", kWinArm, {}},
                                       {"NSApplication/IDE Resources/Help/" + forged, "y", {}},
                                       {"NSApplication/" + forged + "/z", "z", {}}}));
    zrkhost::text::Result<zrkhost::image::PackageRun> checked =
        zrkhost::image::CheckPackageAt(scratch / "p.xojo_plugin");
    ASSERT_TRUE(checked) << checked.error().sentence;
    const zrkhost::image::PackageRun& run = *checked;
    size_t lines = 0;
    for (size_t at = run.out.find('\n'); at != std::string::npos; at = run.out.find('\n', at + 1)) ++lines;
    EXPECT_EQ(run.out.find("\n  ok    forged"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Help/x\\x0A  ok    forged\\x0APackage checks: passed\\x0A\\x1B[1A: a help file"),
              std::string::npos)
        << run.out;
    // The summary, the product, the two names, three platforms missing, the help page, the end.
    EXPECT_EQ(lines, 9u) << run.out;
}

// The raw records of every entry of a zip, and its comment, as this repository's reader finds them.
struct Records {
    std::vector<ZipEntry> entries;
    std::string comment;
};
Records RecordsOf(const std::string& path) {
    Records records;
    zrkhost::text::Result<std::vector<ZipEntry>> read =
        zrkhost::image::ReadZip(ReadAll(path), {}, {}, &records.comment);
    EXPECT_TRUE(read) << read.error().sentence;
    if (read) records.entries = std::move(*read);
    return records;
}

// The central record without the offset of its local header, which moves when entries before it
// change size.
std::string WithoutOffset(const std::string& central) {
    return central.substr(0, 42) + central.substr(46);
}

// zip and python3 are at hand beside the native suite, not in the Windows ones.
bool Shell(const std::string& command) {
#if defined(_WIN32)
    (void)command;
    return false;
#else
    return std::system(command.c_str()) == 0;
#endif
}

constexpr bool kTools =
#if defined(_WIN32)
    false;
#else
    true;
#endif

// Zips made by zip -r (Unix modes, extra fields with times and ids), by Python's zipfile written
// to a stream (data descriptors, a comment), by hand with a name in an old code page (no UTF-8
// flag), and by this repository: after --into, every entry not replaced has the same local header,
// data, descriptor and central record, byte for byte, and the archive its comment.
TEST(PackageSafetyTest, IntoKeepsEveryOtherEntryByteForByteWhateverMadeTheZip) {
    Scratch scratch;
    const std::string tree = scratch / "tree";
    WriteAll(tree + "/" + kB + "Mac Universal/NSApplication.dylib", kMac);
    WriteAll(tree + "/" + kB + "Windows arm64/NSApplication.dll",
             PeImage(kPeArm64, {"REALPluginMain"}, "$$ Plugin version: 23.4 (2023) $$"));
    WriteAll(tree + "/NSApplication/IDE Resources/Help/index.html", kPage);
    WriteAll(tree + "/NSApplication/IDE Resources/Controls Palette/NSApplicationZRK.png", "\x89PNG icon");
    fs::permissions(tree + "/" + kB + "Mac Universal/NSApplication.dylib", fs::perms(0755));
    WriteAll(scratch / "arm/NSApplication.dll", kWinArm);
    WriteAll(scratch / "linux/NSApplication.so", kLinX64);
    const std::string python = R"(
import sys, zipfile
class Stream:  # no seek and no tell: zipfile writes data descriptors
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with open(sys.argv[1], 'wb') as f, zipfile.ZipFile(Stream(f), 'w', zipfile.ZIP_DEFLATED) as z:
    z.comment = b'made by zipfile'
    for name, data, mode in [('NSApplication/Build Resources/Mac Universal/NSApplication.dylib', open(sys.argv[2], 'rb').read(), 0o755),
                             ('NSApplication/IDE Resources/Help/index.html', open(sys.argv[3], 'rb').read(), 0o644),
                             ('NSApplication/Build Resources/Windows arm64/NSApplication.dll', b'MZ old', 0o644)]:
        info = zipfile.ZipInfo(name, (2020, 5, 17, 12, 30, 0))
        info.external_attr = (0o100000 | mode) << 16
        info.compress_type = zipfile.ZIP_DEFLATED
        z.writestr(info, data)
)";
    WriteAll(scratch / "make.py", python);
    struct Row {
        const char* what;
        std::string make;  // a shell command that makes scratch/p.xojo_plugin
        std::string kind;  // "zip -r", "python", "own", "code page"
    };
    const std::string p = scratch / "p.xojo_plugin";
    const Row rows[] = {
        {"zip -r: folders, Unix modes and times, extra fields",
         "cd '" + tree + "' && zip -qr '" + p + "' NSApplication", "zip"},
        {"Python's zipfile on a stream: data descriptors, a comment",
         "python3 '" + scratch / "make.py" + "' '" + p + "' '" + tree + "/" + kB +
             "Mac Universal/NSApplication.dylib' '" + tree + "/NSApplication/IDE Resources/Help/index.html'",
         "python"},
        {"this repository's package", "", "own"},
        {"a name in an old code page, without the UTF-8 flag", "", "code page"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if (!kTools && !row.make.empty()) continue;
        fs::remove(p);
        if (row.kind == "own") {
            WriteAll(
                p, zrkhost::image::WriteZip({{kB + "Mac Universal/NSApplication.dylib", kMac, Deflate(kMac)},
                                             {"NSApplication/IDE Resources/Help/index.html", kPage, {}}}));
        } else if (row.kind == "code page") {
            // "café.txt" in code page 437: é is 0x82, and the name has no UTF-8 flag.
            std::vector<ZipEntry> entries = {{kB + "Mac Universal/NSApplication.dylib", kMac, {}},
                                             {"NSApplication/IDE Resources/Help/caf\x82.txt", "text", {}}};
            WriteAll(p, zrkhost::image::WriteZip(entries));
        } else {
            ASSERT_TRUE(Shell(row.make)) << row.make;
        }
        if (kTools) fs::permissions(p, fs::perms(0640));
        const Records before = RecordsOf(p);
        zrkhost::text::Result<zrkhost::image::PackageRun> run =
            zrkhost::image::PackageCommand({{},
                                            p,
                                            {"Windows arm64=" + (scratch / "arm/NSApplication.dll"),
                                             "Linux x86-64=" + (scratch / "linux/NSApplication.so")},
                                            {}});
        ASSERT_TRUE(run) << run.error().sentence;
        ASSERT_EQ(run->exitCode, 0) << run->out;
        const Records after = RecordsOf(p);
        EXPECT_EQ(after.comment, before.comment);
        const std::string bytes = ReadAll(p);
        size_t kept = 0;
        for (const ZipEntry& old : before.entries) {
            if (old.name.starts_with(kB + "Windows arm64/")) continue;
            auto same = std::find_if(after.entries.begin(), after.entries.end(),
                                     [&](const ZipEntry& entry) { return entry.name == old.name; });
            ASSERT_NE(same, after.entries.end()) << old.name;
            EXPECT_EQ(same->local, old.local) << old.name;
            EXPECT_EQ(WithoutOffset(same->central), WithoutOffset(old.central)) << old.name;
            EXPECT_NE(bytes.find(old.local), std::string::npos) << old.name;
            ++kept;
        }
        EXPECT_GE(kept, 2u);
        EXPECT_EQ(scratch.Names(),
                  (std::vector<std::string>{"arm", "linux", "make.py", "p.xojo_plugin", "tree"}));
        if (!kTools) continue;
        EXPECT_EQ(fs::status(p).permissions() & fs::perms::mask, fs::perms(0640));
        // Other readers agree: Python opens it, names and modes as they were.
        const std::string check =
            "python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
            "assert z.testzip() is None; "
            "m = [i for i in z.infolist() if i.filename.endswith('.dylib')][0]; "
            "sys.exit(0 if '" +
            row.kind + "' not in ('zip', 'python') or (m.external_attr >> 16) & 0o777 == 0o755 else 3)\" '" +
            p + "'";
        EXPECT_TRUE(Shell(check)) << check;
        if (row.kind == "code page") {
            EXPECT_TRUE(Shell(
                "python3 -c \"import sys, zipfile; sys.exit(0 if 'NSApplication/IDE "
                "Resources/Help/caf\\u00e9.txt' in zipfile.ZipFile(sys.argv[1]).namelist() else 3)\" '" +
                p + "'"));
        }
        EXPECT_TRUE(Shell("unzip -tq '" + p + "' >/dev/null"));
    }
}

#if !defined(_WIN32)
// A write that fails (a file size limit the test sets) leaves the package and its folder as they
// were; a PACKAGE.new that is a link is never followed; a folder package is written anew, so a
// file hard-linked from elsewhere is not changed, and its modes are kept.
TEST(PackageSafetyTest, IntoLeavesThePackageWholeOnFailureAndNeverWritesThroughALink) {
    Scratch scratch;
    WriteAll(scratch / "arm/NSApplication.dll", kWinArm);
    WriteAll(scratch / "outside.txt", "outside");
    const std::string zip = scratch / "z.xojo_plugin";
    const std::vector<ZipEntry> existing = {{kB + "Mac Universal/NSApplication.dylib", kMac, {}},
                                            {kB + "Windows arm64/NSApplication.dll", "old", {}}};
    const zrkhost::image::PackageRequest into{
        {}, zip, {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, {}};
    struct Row {
        const char* what;
        bool failing;  // under a file size limit smaller than the package
        bool link;     // z.xojo_plugin.new a link to outside.txt
    };
    for (const Row& row :
         {Row{"a write that fails", true, false}, Row{"a link at PACKAGE.new", false, true}}) {
        SCOPED_TRACE(row.what);
        fs::remove(zip);
        fs::remove(zip + ".new");
        WriteAll(zip, zrkhost::image::WriteZip(existing));
        const std::string before = ReadAll(zip);
        if (row.link) fs::create_symlink(scratch / "outside.txt", zip + ".new");
        const std::vector<std::string> names = scratch.Names();
        pid_t child = fork();
        if (child == 0) {
            if (row.failing) {
                signal(SIGXFSZ, SIG_IGN);
                rlimit bound{1000, 1000};
                setrlimit(RLIMIT_FSIZE, &bound);
            }
            zrkhost::text::Result<zrkhost::image::PackageRun> run = zrkhost::image::PackageCommand(into);
            if (!row.failing) _exit(run ? run->exitCode : 2);
            _exit(!run && run.error().exitCode == zrkhost::text::kExitFailed &&
                          run.error().sentence.find("File too large") != std::string::npos
                      ? 0
                      : 1);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        EXPECT_EQ(ReadAll(scratch / "outside.txt"), "outside");
        if (row.failing) {
            EXPECT_EQ(ReadAll(zip), before);
            EXPECT_EQ(scratch.Names(), names);  // nothing left beside it
        } else {
            EXPECT_TRUE(fs::is_symlink(zip + ".new"));
            EXPECT_FALSE(fs::is_symlink(zip));
            EXPECT_NE(ReadAll(zip), before);
        }
    }

    // A folder package: the image replaced is a hard link to a file outside it.
    const std::string folder = scratch / "f.xojo_plugin";
    WriteAll(folder + "/" + kB + "Mac Universal/NSApplication.dylib", kMac);
    chmod((folder + "/" + kB + "Mac Universal/NSApplication.dylib").c_str(), 0755);
    fs::create_directories(folder + "/NSApplication/IDE Resources/Controls Palette");  // empty
    fs::create_directories(folder + "/" + kB + "Windows arm64");
    fs::create_hard_link(scratch / "outside.txt", folder + "/" + kB + "Windows arm64/NSApplication.dll");
    zrkhost::text::Result<zrkhost::image::PackageRun> run = zrkhost::image::PackageCommand(
        {{}, folder, {"Windows arm64=" + (scratch / "arm/NSApplication.dll")}, {}});
    ASSERT_TRUE(run) << run.error().sentence;
    EXPECT_EQ(run->exitCode, 0) << run->out;
    EXPECT_EQ(ReadAll(scratch / "outside.txt"), "outside");
    EXPECT_EQ(ReadAll(folder + "/" + kB + "Windows arm64/NSApplication.dll"), kWinArm);
    EXPECT_EQ(
        fs::status(folder + "/" + kB + "Mac Universal/NSApplication.dylib").permissions() & fs::perms::mask,
        fs::perms(0755));
    EXPECT_TRUE(fs::is_directory(folder + "/NSApplication/IDE Resources/Controls Palette"));
    std::vector<std::string> left;
    for (const std::string& name : scratch.Names()) {
        if (name.find("zrkhost") != std::string::npos) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}
#endif

// The folder the image to load goes into is new and only this user's; the file in it is made new,
// never an existing one nor through a link.
TEST(PackageSafetyTest, TheUnpackedImageIsPrivateAndMadeNew) {
    Scratch scratch;
    zrkhost::text::Result<std::string> folder = zrkhost::image::MakePrivateFolder(scratch / "", "zrkhost-");
    ASSERT_TRUE(folder) << folder.error().sentence;
    EXPECT_TRUE(fs::path(*folder).filename().string().starts_with("zrkhost-"));
    zrkhost::text::Result<std::string> other = zrkhost::image::MakePrivateFolder(scratch / "", "zrkhost-");
    ASSERT_TRUE(other) << other.error().sentence;
    EXPECT_NE(*other, *folder);
#if !defined(_WIN32)
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::mask, fs::perms::owner_all);
#endif
    const std::string image = (fs::path(*folder) / "NSApplication.so").string();
    zrkhost::text::Result<void> written = zrkhost::image::WriteNewFile(image, "image", 0700);
    EXPECT_TRUE(written) << written.error().sentence;
    EXPECT_EQ(ReadAll(image), "image");
    EXPECT_FALSE(zrkhost::image::WriteNewFile(image, "another", 0700));
    EXPECT_EQ(ReadAll(image), "image");
#if !defined(_WIN32)
    WriteAll(scratch / "theirs.so", "theirs");
    const std::string planted = (fs::path(*folder) / "planted.so").string();
    fs::create_symlink(scratch / "theirs.so", planted);
    EXPECT_FALSE(zrkhost::image::WriteNewFile(planted, "image", 0700));
    EXPECT_EQ(ReadAll(scratch / "theirs.so"), "theirs");
#endif
}

// The two directions of the Install section, each run twice: nothing is lost without a line
// saying so. Theirs has a help page of its own (another title): it is kept, and this repository's
// is added beside it; run again, this one replaces its own. A package of another part is refused.
TEST(PackageSafetyTest, TheMergeDirectionsSayWhatTheyKeepReplaceAndAdd) {
    Scratch scratch;
    const std::string ourPage = "<!DOCTYPE html>\n<html><head><title>NSApplication reference</title>";
    const std::string theirPage = "<!DOCTYPE html>\n<html><head><title>Their Mac part</title>";
    WriteAll(scratch / "ours/index.html", ourPage);
    WriteAll(scratch / "ours/NSApplication.dll", kWinArm);
    WriteAll(scratch / "ours/NSApplication.so", kLinX64);
    WriteAll(scratch / "theirs/VendorMacPart.dylib", kMac);
    const std::string theirs = scratch / "Theirs.xojo_plugin", ours = scratch / "Ours.xojo_plugin";
    WriteAll(theirs,
             zrkhost::image::WriteZip({{kB + "Mac Universal/VendorMacPart.dylib", kMac, {}},
                                       {"NSApplication/IDE Resources/Help/index.html", theirPage, {}}}));
    zrkhost::text::Result<zrkhost::image::PackageRun> made = zrkhost::image::PackageCommand(
        {ours, {}, {"Windows arm64=" + (scratch / "ours/NSApplication.dll")}, scratch / "ours/index.html"});
    ASSERT_TRUE(made) << made.error().sentence;
    ASSERT_EQ(made->exitCode, 0) << made->out;
    const std::string help = "NSApplication/IDE Resources/Help/";
    struct Row {
        const char* what;
        zrkhost::image::PackageRequest request;
        std::vector<std::string> lines;  // after the summary, before the checks
    };
    const Row rows[] = {
        {"ours into theirs, with our page",
         {{},
          theirs,
          {"Windows arm64=" + (scratch / "ours/NSApplication.dll"),
           "Linux x86-64=" + (scratch / "ours/NSApplication.so")},
          scratch / "ours/index.html"},
         {"  kept      " + kB + "Mac Universal/VendorMacPart.dylib", "  kept      " + help + "index.html",
          "  added     " + kB + "Windows arm64/NSApplication.dll",
          "  added     " + kB + "Linux x86-64/NSApplication.so",
          "  added     " + help +
              "Windows.html: the help page given; the package's own index.html (another title) is kept"}},
        {"the same again",
         {{},
          theirs,
          {"Windows arm64=" + (scratch / "ours/NSApplication.dll"),
           "Linux x86-64=" + (scratch / "ours/NSApplication.so")},
          scratch / "ours/index.html"},
         {"  kept      " + kB + "Mac Universal/VendorMacPart.dylib", "  kept      " + help + "index.html",
          "  replaced  " + kB + "Windows arm64/NSApplication.dll",
          "  replaced  " + kB + "Linux x86-64/NSApplication.so",
          "  replaced  " + help + "Windows.html: the help page, by the one given"}},
        {"their Mac build into ours, under its own name",
         {{}, ours, {"Mac Universal=" + (scratch / "theirs/VendorMacPart.dylib")}, {}},
         {"  kept      " + kB + "Windows arm64/NSApplication.dll", "  kept      " + help + "index.html",
          "  added     " + kB + "Mac Universal/VendorMacPart.dylib"}},
        {"the same again",
         {{}, ours, {"Mac Universal=" + (scratch / "theirs/VendorMacPart.dylib")}, {}},
         {"  kept      " + kB + "Windows arm64/NSApplication.dll", "  kept      " + help + "index.html",
          "  replaced  " + kB + "Mac Universal/VendorMacPart.dylib"}},
        {"our page again into ours: the same title, so it replaces, and says so",
         {{},
          ours,
          {"Mac Universal=" + (scratch / "theirs/VendorMacPart.dylib")},
          scratch / "theirs/../ours/index.html"},
         {"  kept      " + kB + "Windows arm64/NSApplication.dll",
          "  replaced  " + help + "index.html: the help page, by the one given",
          "  replaced  " + kB + "Mac Universal/VendorMacPart.dylib"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        zrkhost::text::Result<zrkhost::image::PackageRun> ran = zrkhost::image::PackageCommand(row.request);
        ASSERT_TRUE(ran) << ran.error().sentence;
        const zrkhost::image::PackageRun& run = *ran;
        EXPECT_EQ(run.exitCode, 0) << run.out;
        std::vector<std::string> lines;
        size_t start = run.out.find('\n') + 1;
        for (size_t end = run.out.find('\n', start);
             end != std::string::npos && run.out.compare(start, 4, "    ") != 0 &&
             (run.out.compare(start, 12, "  kept      ") == 0 ||
              run.out.compare(start, 12, "  replaced  ") == 0 ||
              run.out.compare(start, 12, "  added     ") == 0);
             start = end + 1, end = run.out.find('\n', start))
            lines.push_back(run.out.substr(start, end - start));
        EXPECT_EQ(lines, row.lines) << run.out;
    }
    EXPECT_EQ(RecordsOf(theirs).entries.size(), 5u);

    WriteAll(scratch / "other.xojo_plugin",
             zrkhost::image::WriteZip({{"Other/Build Resources/Mac Universal/Other.dylib", kMac, {}}}));
    zrkhost::text::Result<zrkhost::image::PackageRun> refused = zrkhost::image::PackageCommand(
        {{}, scratch / "other.xojo_plugin", {"Windows arm64=" + (scratch / "ours/NSApplication.dll")}, {}});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().exitCode, zrkhost::text::kExitBadInput);
    EXPECT_EQ(
        refused.error().sentence,
        "--into: other.xojo_plugin is the package of the part \"Other\", not of \"NSApplication\", and one "
        "package holds one part (two that register the same classes fail to compile), so the images of "
        "NSApplication go into a package of their own");
    // The same images are another part's with --part: stored in its folder, under their names.
    zrkhost::image::PackageRequest named{
        {}, scratch / "other.xojo_plugin", {"Windows arm64=" + (scratch / "ours/NSApplication.dll")}, {}};
    named.part = "Other";
    zrkhost::text::Result<zrkhost::image::PackageRun> other = zrkhost::image::PackageCommand(named);
    ASSERT_TRUE(other) << other.error().sentence;
    EXPECT_NE(other->out.find("  added     Other/Build Resources/Windows arm64/NSApplication.dll\n"),
              std::string::npos)
        << other->out;
}

}  // namespace
}  // namespace zrk::testing
