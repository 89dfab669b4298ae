// The child writes records as the run goes (run_records.h): an outcome, a fault, how the plug-in
// ended the run, or the line of a bad input or a failure; a run that ended as it should closes with
// a done-mark. The parent reads them, then (when they stop short) how the child ended. POSIX: a
// fork per run, its records through a pipe until it closes. Windows: a child that serves runs, each
// request and its records through a pipe of their own; a run that crashes or ends the process ends
// the child.
#include "simhost/cli/run_apart.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simhost/cli/command.h"
#include "simhost/cli/run_records.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace zrkhost::cli {
namespace {

#if defined(_WIN32)

// The serving process finds its two pipes here: the requests' read end, the records' write end.
constexpr const char* kServerVariable = "ZRKHOST_RUNS";

bool WriteAll(HANDLE pipe, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1 << 20));
        if (!::WriteFile(pipe, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// False when the pipe ends first: the other process is gone.
bool ReadExactly(HANDLE pipe, char* into, size_t size) {
    for (size_t done = 0; done < size;) {
        DWORD read = 0;
        DWORD chunk = static_cast<DWORD>(std::min<size_t>(size - done, 1 << 20));
        if (!::ReadFile(pipe, into + done, chunk, &read, nullptr) || read == 0) return false;
        done += read;
    }
    return true;
}

// A length-prefixed block, as Block frames it. It grows as its bytes arrive, so that a damaged
// length costs at most a chunk more memory than the other process sent.
bool ReadBlock(HANDLE pipe, std::string* bytes) {
    int64_t size = 0;
    if (!ReadExactly(pipe, reinterpret_cast<char*>(&size), sizeof size) || size < 0) return false;
    bytes->clear();
    for (uint64_t left = static_cast<uint64_t>(size); left > 0;) {
        size_t at = bytes->size();
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(left, 1 << 20));
        bytes->resize(at + chunk);
        if (!ReadExactly(pipe, bytes->data() + at, chunk)) return false;
        left -= chunk;
    }
    return true;
}

bool ReadRecord(HANDLE pipe, Record* record, std::string* payload) {
    char kind = 0;
    if (!ReadExactly(pipe, &kind, 1)) return false;
    *record = static_cast<Record>(kind);
    return ReadBlock(pipe, payload);
}

// The process that serves runs, while it lives. Closing the requests ends it.
class Server {
  public:
    Server() = default;
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;
    ~Server() { Stop(); }

    bool running() const { return process_ != nullptr; }
    HANDLE requests() const { return requests_; }
    HANDLE records() const { return records_; }

    Result<void> Start() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE requestRead = nullptr;
        HANDLE recordWrite = nullptr;
        if (!CreatePipe(&requestRead, &requests_, &inherit, 0)) return Cannot("open a pipe to the runs");
        if (!CreatePipe(&records_, &recordWrite, &inherit, 0)) {
            CloseHandle(requestRead);
            Stop();
            return Cannot("open a pipe to the runs");
        }
        // This process's ends stay here, or the child would hold its own pipes open.
        SetHandleInformation(requests_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(records_, HANDLE_FLAG_INHERIT, 0);
        std::string value = std::to_string(reinterpret_cast<uintptr_t>(requestRead)) + " " +
                            std::to_string(reinterpret_cast<uintptr_t>(recordWrite));
        SetEnvironmentVariableA(kServerVariable, value.c_str());
        wchar_t self[MAX_PATH];
        DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::wstring commandLine = GetCommandLineW();
        PROCESS_INFORMATION child{};
        std::fflush(stdout);
        std::fflush(stderr);
        bool started = length > 0 && length < MAX_PATH &&
                       CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &child);
        DWORD error = GetLastError();
        SetEnvironmentVariableA(kServerVariable, nullptr);
        CloseHandle(requestRead);
        CloseHandle(recordWrite);
        if (!started) {
            Stop();
            return Failed("cannot start the process that runs the plug-in (error " + std::to_string(error) +
                          ")");
        }
        CloseHandle(child.hThread);
        process_ = child.hProcess;
        return {};
    }

    // After the records stopped short: how the process ended.
    DWORD Ended() {
        WaitForSingleObject(process_, INFINITE);
        DWORD code = kExitFailed;
        GetExitCodeProcess(process_, &code);
        Stop();
        return code;
    }

    void Stop() {
        for (HANDLE* handle : {&requests_, &records_}) {
            if (*handle != nullptr) CloseHandle(*handle);
            *handle = nullptr;
        }
        if (process_ != nullptr) {
            // It ends as soon as it sees the requests closed, unless a run is still going.
            WaitForSingleObject(process_, 10000);
            CloseHandle(process_);
            process_ = nullptr;
        }
    }

  private:
    static Failure Cannot(const std::string& what) {
        return Failed("cannot " + what + " (error " + std::to_string(GetLastError()) + ")");
    }

    HANDLE process_ = nullptr;
    HANDLE requests_ = nullptr;
    HANDLE records_ = nullptr;
};

Server gServer;

// Ends the serving process at once with the exception's code as its exit code, before Wine's
// debugger or Windows' error report; the process that reads the records names it.
LONG WINAPI EndWithCode(EXCEPTION_POINTERS* pointers) {
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), pointers->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

bool ServerPipes(HANDLE* requests, HANDLE* records) {
    char value[64] = {};
    DWORD length = GetEnvironmentVariableA(kServerVariable, value, sizeof value);
    if (length == 0 || length >= sizeof value) return false;
    char* rest = nullptr;
    *requests = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(value, &rest, 10)));
    *records = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(rest, nullptr, 10)));
    return *requests != nullptr && *records != nullptr;
}

#else

void WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(kExitFailed);
        done += static_cast<size_t>(n);
    }
}

[[noreturn]] void RunChild(int fd, const RunBody& body, const RunRequest& request) {
    // The crash is this run's to report, not the null-call watch of the process that runs the command.
    std::signal(SIGSEGV, SIG_DFL);
    Result<void> ran = body(request, ReportTo([fd](const std::string& bytes) { WriteAll(fd, bytes); }));
    WriteAll(fd, Closing(ran));
    _exit(0);
}

// "SIGSEGV", as the one-line crash report of the command names it.
std::string SignalName(int number) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || __GLIBC_MINOR__ >= 32)
    if (const char* name = sigabbrev_np(number)) return std::string("SIG") + name;
#endif
    return "signal " + std::to_string(number);
}

std::string ReadAll(int fd) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return bytes;
        bytes.append(buffer, static_cast<size_t>(n));
    }
}

// The child's records, and how it ended: by a signal, or without saying it was done.
Result<render::UserCodeRun> Gather(const std::string& bytes, int status,
                                   std::map<std::string, int>* unanswered) {
    TakenRun taken;
    if (Result<void> read = TakeAll(bytes, &taken, unanswered); !read) return read.error();
    if (taken.failure) return *taken.failure;
    render::UserCodeRun& run = taken.run;
    if (!run.ended.empty()) {
        // Said by the run itself.
    } else if (WIFSIGNALED(status)) {
        run.ended = "crashed with " + SignalName(WTERMSIG(status));
    } else if (!taken.done) {
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.ended = "ended the process (exit code " + std::to_string(code) + ")";
    }
    return std::move(run);
}
#endif

}  // namespace

#if defined(_WIN32)
bool ServingRuns() {
    HANDLE requests = nullptr;
    HANDLE records = nullptr;
    return ServerPipes(&requests, &records);
}

Result<int> ServeRuns(const RunBody& body) {
    HANDLE requests = nullptr;
    HANDLE records = nullptr;
    if (!ServerPipes(&requests, &records)) return Failed("no runs to serve");
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(EndWithCode);
    auto write = [records](const std::string& bytes) {
        if (!WriteAll(records, bytes)) TerminateProcess(GetCurrentProcess(), kExitFailed);
    };
    for (std::string bytes; ReadBlock(requests, &bytes);) {
        // A request that cannot be read fails its run, in the process that sent it.
        Result<RunRequest> request = RequestOf(bytes);
        Result<void> ran = request ? body(*request, ReportTo(write)) : Result<void>(request.error());
        write(Closing(ran));
    }
    return 0;
}

Result<render::UserCodeRun> RunApart(const RunBody&, const RunRequest& request,
                                     std::map<std::string, int>* unanswered) {
    if (!gServer.running()) {
        if (Result<void> started = gServer.Start(); !started) return started.error();
    }
    TakenRun taken;
    if (WriteAll(gServer.requests(), Block(RequestBytes(request)))) {
        Record record{};
        std::string payload;
        while (!taken.Closed() && ReadRecord(gServer.records(), &record, &payload)) {
            if (Result<void> took = Take(record, payload, &taken, unanswered); !took) {
                // Nothing more that process sends can be trusted; the next run starts another.
                gServer.Stop();
                return took.error();
            }
        }
    }
    if (taken.failure) return *taken.failure;
    render::UserCodeRun& run = taken.run;
    if (taken.done) return std::move(run);
    // The records stopped short: the plug-in ended the process, by an exception or on its own.
    DWORD code = gServer.Ended();
    if (!run.ended.empty()) {
        // Said by the run itself.
    } else if (code >= 0xC0000000u) {
        run.ended = "crashed with " + NameOfException(code);
    } else {
        run.ended = "ended the process (exit code " + std::to_string(code) + ")";
    }
    return std::move(run);
}
#else
bool ServingRuns() {
    return false;
}

Result<int> ServeRuns(const RunBody&) {
    return Failed("no runs to serve");
}

Result<render::UserCodeRun> RunApart(const RunBody& body, const RunRequest& request,
                                     std::map<std::string, int>* unanswered) {
    int pipes[2];
    if (pipe(pipes) != 0)
        return Failed("cannot open a pipe to the run: " + std::string(std::strerror(errno)));
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return Failed("cannot start the run: " + std::string(std::strerror(errno)));
    if (child == 0) {
        close(pipes[0]);
        RunChild(pipes[1], body, request);
    }
    close(pipes[1]);
    std::string bytes = ReadAll(pipes[0]);
    close(pipes[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return Gather(bytes, status, unanswered);
}
#endif

}  // namespace zrkhost::cli
