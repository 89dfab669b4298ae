#include "simhost/image/private_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace zrkhost::image {

using namespace zrkhost::text;

namespace {

namespace fs = std::filesystem;

std::string RandomName() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string name;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    return name;
}

#if defined(_WIN32)
std::string Reason(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}
#endif

// Whether the last failure was a name already taken, so another name is worth a try.
bool Taken(int error) {
#if defined(_WIN32)
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
#else
    return error == EEXIST;
#endif
}

// Writes to a file made new; 0, or the system's error code, the file not left behind.
int WriteNew(const std::string& path, std::string_view bytes, unsigned mode) {
#if defined(_WIN32)
    (void)mode;
    // CREATE_NEW fails where anything has the name, a link among them.
    HANDLE file = CreateFileW(fs::path(path).wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    DWORD error = 0;
    for (size_t at = 0; at < bytes.size() && error == 0;) {
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - at, 1u << 30)), wrote = 0;
        if (!WriteFile(file, bytes.data() + at, chunk, &wrote, nullptr) || wrote == 0) error = GetLastError();
        at += wrote;
    }
    if (error == 0 && !FlushFileBuffers(file)) error = GetLastError();
    CloseHandle(file);
    if (error != 0) DeleteFileW(fs::path(path).wstring().c_str());
    return static_cast<int>(error);
#else
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    int error = 0;
    // The mode asked for, whatever the umask: a package keeps its own.
    if (fchmod(fd, static_cast<mode_t>(mode)) != 0) error = errno;
    for (size_t at = 0; at < bytes.size() && error == 0;) {
        ssize_t wrote = write(fd, bytes.data() + at, bytes.size() - at);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) error = wrote < 0 ? errno : EIO;
        if (wrote > 0) at += static_cast<size_t>(wrote);
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error != 0) unlink(path.c_str());
    return error;
#endif
}

std::string Message(int error) {
#if defined(_WIN32)
    return Reason(static_cast<DWORD>(error));
#else
    return std::strerror(error);
#endif
}

}  // namespace

Result<std::string> MakePrivateFolder(const std::string& parent, const std::string& prefix) {
    std::error_code failed;
    fs::path base = parent.empty() ? fs::temp_directory_path(failed) : fs::path(parent);
    if (failed) return Failed("no temporary folder: " + failed.message());
#if defined(_WIN32)
    // The temporary folder is the user's own on Windows, and a new folder there inherits its
    // access rules; CreateDirectory fails where the name is taken.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path folder = base / (prefix + RandomName());
        if (CreateDirectoryW(folder.wstring().c_str(), nullptr)) return folder.string();
        DWORD code = GetLastError();
        if (!Taken(static_cast<int>(code)))
            return Failed("cannot make a folder in " + base.string() + ": " + Reason(code));
    }
    return Failed("cannot make a folder of its own in " + base.string());
#else
    std::string pattern = (base / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        return Failed("cannot make a folder in " + base.string() + ": " + std::strerror(errno));
    return pattern;
#endif
}

Result<void> WriteNewFile(const std::string& path, std::string_view bytes, unsigned mode) {
    if (int code = WriteNew(path, bytes, mode); code != 0)
        return Failed("cannot write " + path + ": " + Message(code));
    return {};
}

Result<std::string> WriteFileBeside(const std::string& path, std::string_view bytes, unsigned mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string next = path + ".zrkhost-" + RandomName();
        int code = WriteNew(next, bytes, mode);
        if (code == 0) return next;
        if (!Taken(code)) return Failed("cannot write " + path + ": " + Message(code));
    }
    return Failed("cannot write " + path + ": no free name beside it");
}

Result<void> ExchangeFolders(const std::string& path, const std::string& next) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, next.c_str(), RENAME_EXCHANGE) == 0) return {};
    if (errno != ENOSYS && errno != EINVAL)
        return Failed("cannot replace " + path + ": " + std::strerror(errno));
#endif
    // Two steps: a stop between them leaves the package at the other name, whole.
    std::string aside = next + "-old";
    std::error_code failed;
    fs::rename(path, aside, failed);
    if (!failed) {
        fs::rename(next, path, failed);
        if (failed) {
            std::error_code ignored;
            fs::rename(aside, path, ignored);
        } else {
            fs::rename(aside, next, failed);
            if (failed) {
                // The package is in place; what is left of the old one has a name of its own.
                std::error_code ignored;
                fs::remove_all(aside, ignored);
                failed.clear();
            }
        }
    }
    if (failed) return Failed("cannot replace " + path + ": " + failed.message());
    return {};
}

unsigned ModeOf(const std::string& path, unsigned fallback) {
#if defined(_WIN32)
    (void)path;
    return fallback;
#else
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return fallback;
    return static_cast<unsigned>(status.st_mode & 07777);
#endif
}

}  // namespace zrkhost::image
