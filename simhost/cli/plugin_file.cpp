// The plug-in file: found beside zrkhost or named, taken out of a package, refused with a reason
// when it is no plug-in for this host, loaded in a scenario, and run with the phase named.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "simhost/cli/command.h"
#include "simhost/image/package_command.h"
#include "simhost/image/pe_image.h"
#include "simhost/image/private_files.h"
#include "simhost/model/part_checks.h"

#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#define ZRK_ISATTY _isatty
#define ZRK_FILENO _fileno
#else
#include <unistd.h>
#define ZRK_ISATTY isatty
#define ZRK_FILENO fileno
#endif

namespace zrkhost::cli {
namespace {

// Asks the system for the running program's path first, since argv0 may be only a bare command
// name. The last resort makes argv0 absolute against the current directory and doesn't search
// PATH.
std::filesystem::path ExecutablePath(const char* argv0) {
    std::error_code error;
#if defined(_WIN32)
    char buffer[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
    // A path too long for the buffer is cut off and returns the full buffer size, so a length of
    // MAX_PATH counts as a failure.
    if (length > 0 && length < MAX_PATH) return std::filesystem::path(std::string(buffer, length));
#else
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) return self;
#endif
    return std::filesystem::absolute(argv0, error);
}

}  // namespace

namespace {

#if !defined(_WIN32)
// The machine is named only from a PE header in the file's first page, where linkers put it.
constexpr uint64_t kWindowsHead = 4096;

// A Windows DLL handed to the Linux zrkhost: say what it is and what runs it, instead of the
// loader's "invalid ELF header". `bytes` is empty for what is not a regular file: the loader
// says what that is.
Result<void> RefuseWindowsImage(const Options& options, const std::string& path, std::string_view bytes) {
    if (bytes.substr(0, 2) != "MZ") return {};
    const image::PeImage pe = image::ReadPeImage(bytes);
    if (!pe.dosHeaderWhole) return {};
    const uint64_t machine = pe.signature && pe.peOffset + 6 <= kWindowsHead ? pe.machine : 0;
    if (machine == 0x8664) {
        return Refused(path +
                       ": a Windows x86_64 image; the Windows zrkhost runs it under Wine: "
                       "scripts/cross/wine-run.sh build/cross/windows-x64/simhost/zrkhost.exe " +
                       options.command->name + " --plugin " + ShellWord(path));
    }
    if (machine == 0xAA64) {
        return Refused(path +
                       ": a Windows ARM64 image; the zrkhost.exe of the Windows ARM64 build runs it, on "
                       "Windows on ARM64: zrkhost.exe " +
                       options.command->name + " --plugin " + ShellWord(path));
    }
    return Refused(path + ": a Windows image; the Windows build of zrkhost (zrkhost.exe) runs it");
}
#endif

// The file's bytes; empty for what is not a regular file.
std::string ReadImage(const std::string& path) {
    std::error_code ignored;
    // Keeps folders and pipes from being opened; a missing path also ends here, without an
    // exception.
    if (!std::filesystem::is_regular_file(path, ignored)) return {};
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// A path that ends in a slash gives an empty name.
std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

Result<void> WriteFile(const std::string& path, const std::string& bytes) {
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return Failed(std::strerror(errno != 0 ? errno : EIO));
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) return Failed(std::strerror(error != 0 ? error : EIO));
    return {};
}

Result<void> Print(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        int error = errno;
        return Failed(std::string("cannot write the output: ") + std::strerror(error));
    }
    return {};
}

Result<int> PrintAndEnd(const std::string& text, int exitCode) {
    if (Result<void> printed = Print(text); !printed) return printed.error();
    return exitCode;
}

// The unpacked image lives only as long as this object, so whoever uses the path from Unpack has
// to keep the object until then. An empty folder_ means nothing was unpacked, and a failed removal
// is ignored.
UnpackedImage::~UnpackedImage() {
    std::error_code error;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, error);
}

Result<PluginFile> UnpackedImage::Unpack(const std::string& package) {
    Result<image::HostImage> image = image::HostImageFromPackage(package);
    if (!image) return image.error();
    // A folder of its own, made new and closed to other users, and a file made new in it: the
    // library loaded by its path is the one written, not one another user put there first.
    Result<std::string> folder = image::MakePrivateFolder("", "zrkhost-");
    if (!folder) return Refused("cannot unpack the package: " + folder.error().sentence);
    folder_ = *folder;
    std::string path = (std::filesystem::path(folder_) / image->file).string();
    if (Result<void> written = image::WriteNewFile(path, image->bytes, 0700); !written)
        return Failed("cannot unpack the package: " + written.error().sentence);
    return PluginFile{path, std::move(image->bytes)};
}

Result<PluginFile> FindPlugin(const Options& options, UnpackedImage* unpacked) {
    if (options.plugin) {
        // A package (a zip, or a folder named *.xojo_plugin): its image for this platform. The
        // loader says what anything else is.
        if (image::IsPackagePath(*options.plugin)) return unpacked->Unpack(*options.plugin);
        return PluginFile{*options.plugin, ReadImage(*options.plugin)};
    }
#if defined(_WIN32)
    constexpr const char* kFile = "NSApplication.dll";
#elif defined(__APPLE__)
    constexpr const char* kFile = "NSApplication.dylib";
#else
    constexpr const char* kFile = "NSApplication.so";
#endif
    std::filesystem::path folder = ExecutablePath(options.self).parent_path();
    for (const std::filesystem::path& candidate : {folder / kFile, folder.parent_path() / kFile}) {
        std::error_code error;
        if (std::filesystem::is_regular_file(candidate, error))
            return PluginFile{candidate.string(), ReadImage(candidate.string())};
    }
    return Refused(std::string("no ") + kFile + " beside zrkhost; name the plug-in with --plugin PATH");
}

Result<int> OnPlugin(const Options& options,
                     Result<int> (*command)(const Options&, const PluginFile& plugin)) {
    UnpackedImage unpacked;
    Result<PluginFile> plugin = FindPlugin(options, &unpacked);
    if (!plugin) return plugin.error();
    return Isolated(plugin->path, [&] { return command(options, *plugin); });
}

bool UseColour(const Options& options) {
    // The option is looked at first, so "always" gives colour even with NO_COLOR set or the output
    // going to a file.
    if (options.colour == "always") return true;
    if (options.colour == "never") return false;
    const char* noColour = std::getenv("NO_COLOR");
    const char* term = std::getenv("TERM");
    // An empty NO_COLOR counts as not set.
    if (noColour != nullptr && *noColour != '\0') return false;
    if (term != nullptr && std::string_view(term) == "dumb") return false;
    return ZRK_ISATTY(ZRK_FILENO(stdout)) != 0;
}

Result<void> InPlugin(const std::string& plugin, const std::string& phase,
                      const std::function<Result<void>()>& inside) {
    SetPhase(phase);
    try {
        Result<void> done = inside();
        if (done) SetPhase("");
        return done;
    } catch (const std::exception& error) {
        return Failed(FileName(plugin) + ": an exception escaped the plug-in in " + phase + ": " +
                      error.what());
    } catch (...) {
        return Failed(FileName(plugin) + ": an exception escaped the plug-in in " + phase);
    }
}

// Runs one scenario; bad plug-in files are bad input.
Result<load::Scenario> RunScenario(const Options& options, const PluginFile& plugin,
                                   const model::Settings& settings) {
#if !defined(_WIN32)
    if (Result<void> loadable = RefuseWindowsImage(options, plugin.path, plugin.image); !loadable)
        return loadable.error();
#else
    (void)options;
#endif
    model::Settings noted = settings;
    noted.onAsk = NoteAsk;
    std::optional<Result<load::Scenario>> run;
    Result<void> ran = InPlugin(plugin.path, "REALPluginMain", [&]() -> Result<void> {
        run.emplace(load::Scenario::Run(plugin.path, plugin.image, noted));
        return {};
    });
    if (!ran) return ran.error();
    if (*run) return std::move(**run);
    Failure refused = run->error();
    // The loader's reason repeats the full path the host already put in front.
    std::string& error = refused.sentence;
    constexpr std::string_view kLoader = "not a loadable library: ";
    if (size_t at = error.find(kLoader); at != std::string::npos) {
        size_t reason = at + kLoader.size();
        size_t colon = error.find(": ", reason);
        if (error.compare(reason, 1, "/") == 0 && colon != std::string::npos)
            error.erase(reason, colon + 2 - reason);
    }
    return refused;
}

std::optional<std::vector<std::string>> PartChecks(std::string_view image, const model::Host& host) {
    if (!model::IsThisPart(host, image)) return std::nullopt;
    return model::CheckPartConventions(host, image);
}

bool Passed(const std::vector<std::string>& faults, const std::optional<std::vector<std::string>>& part) {
    return faults.empty() && (!part || part->empty());
}

std::string FindMarker(std::string_view image) {
    constexpr std::string_view kOpen = "$$ Plugin version: ";
    size_t at = image.find(kOpen);
    if (at == std::string_view::npos) return {};
    size_t end = image.find(" $$", at + kOpen.size());
    if (end == std::string_view::npos || end - at > 64) return {};
    return std::string(image.substr(at + kOpen.size(), end - at - kOpen.size()));
}

Result<std::vector<std::string>> FaultsAtEnd(const std::string& plugin, model::Host& host) {
    std::vector<std::string> faults;
    Result<void> ended =
        InPlugin(plugin, "the end of the run (destructors, unloading)", [&]() -> Result<void> {
            faults = host.EndScenario();
            return {};
        });
    if (!ended) return ended.error();
    return faults;
}

}  // namespace zrkhost::cli
