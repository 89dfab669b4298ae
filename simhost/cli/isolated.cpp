// The plug-in runs in a child process, so that a crash in it is reported as one line naming the
// signal (or the Windows exception) and what the run was doing, instead of taking zrkhost down. The
// child writes the output itself; the parent only waits and passes on the child's exit code, or
// names an end the plug-in caused. The phase lives in memory both share, so that the parent still
// reads it after the child died.
//
// POSIX: the child is a fork. Windows has none: zrkhost.exe starts itself again with the same
// command line and the shared block's handle in ZRKHOST_ISOLATED; the child runs the command in
// process, and its unhandled-exception filter stores the exception code there before it ends; a
// vectored handler notes a jump to address 0 first, as the POSIX child's signal handler does.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "simhost/cli/command.h"
#include "simhost/cli/run_apart.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/ucontext.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace zrkhost::cli {
namespace {

constexpr size_t kPhaseSize = 256;

// The block the parent and the child share: what the child is doing, the last name the resolver
// answered null for, whether the crash was a jump to address 0, (Windows) the code of the
// exception that ended it, and whether the child came to its own end: an exit without that mark
// was the plug-in's (exit, abort, the loader giving up), whatever its code.
struct Shared {
    char phase[kPhaseSize];
    char unanswered[kPhaseSize];
    volatile char jumpedToNull;
    uint32_t exception;
    volatile char finished;
};

Shared* gShared = nullptr;

// Where no block can be shared, the run keeps its phase in this one, so that what the plug-in did
// is still named in the lines of a run in process.
Shared gLocal;

Result<int> InProcess(const std::function<Result<int>()>& body) {
    gShared = &gLocal;
    return body();
}

// The child's own end: the line for bad input or a failure, and the code.
int RunInChild(const std::function<Result<int>()>& body) {
    int code = Report(body);
    std::fflush(stdout);
    std::fflush(stderr);
    return code;
}

// ", calling PluginRegisterDBEngine, which this host lacks" when the crash was a call through the
// null pointer the resolver gave for a name: the vendor's glue calls what it got without a check.
std::string CrashCause() {
    if (gShared == nullptr || gShared->jumpedToNull == 0) return "";
    if (gShared->unanswered[0] == '\0') return ", calling a null function pointer";
    return ", calling " + std::string(gShared->unanswered) +
           ", which this host lacks (the resolver answered null)";
}

Failure Crashed(const std::string& plugin, const std::string& how) {
    return Failed(FileName(plugin) + ": the plug-in crashed with " + how + " in " + Phase() + CrashCause());
}

Failure EndedEarly(const std::string& plugin, unsigned long code) {
    return Failed(FileName(plugin) + ": the plug-in ended the process with exit code " +
                  std::to_string(code) + " in " + Phase());
}

// Tells the parent that the child came to its own end, and passes `code` on.
int MarkOwnEnd(int code) {
    if (gShared != nullptr) gShared->finished = 1;
    return code;
}

#if defined(_WIN32)
struct ExceptionName {
    DWORD code;
    const char* name;
};
constexpr ExceptionName kExceptionNames[] = {
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW"},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003, "EXCEPTION_BREAKPOINT"},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC0000409, "STATUS_STACK_BUFFER_OVERRUN"},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
};

constexpr const char* kChildVariable = "ZRKHOST_ISOLATED";

// An access violation on fetching the instruction at address 0 is a call through a null pointer.
bool JumpedToNull(const EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return false;
#if defined(_M_X64) || defined(__x86_64__)
    uintptr_t pc = static_cast<uintptr_t>(pointers->ContextRecord->Rip);
#elif defined(_M_ARM64) || defined(__aarch64__)
    uintptr_t pc = static_cast<uintptr_t>(pointers->ContextRecord->Pc);
#else
    uintptr_t pc = 1;
#endif
    return pc == 0 || pointers->ExceptionRecord->ExceptionAddress == nullptr;
}

// Noted as the fault is raised, before any unwinding from address 0 that could keep the exception
// from reaching the filter below; the search goes on, so the handling stays the same.
LONG WINAPI NoteNullCall(EXCEPTION_POINTERS* pointers) {
    if (gShared != nullptr && JumpedToNull(pointers)) gShared->jumpedToNull = 1;
    return EXCEPTION_CONTINUE_SEARCH;
}

// Ends the child at once with the code stored, before Wine's debugger or Windows' error report.
LONG WINAPI EndOnCrash(EXCEPTION_POINTERS* pointers) {
    if (gShared != nullptr) gShared->exception = pointers->ExceptionRecord->ExceptionCode;
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), kExitFailed);
    return EXCEPTION_EXECUTE_HANDLER;
}

HANDLE ChildBlock() {
    char value[32] = {};
    DWORD length = GetEnvironmentVariableA(kChildVariable, value, sizeof value);
    if (length == 0 || length >= sizeof value) return nullptr;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(value, nullptr, 10)));
}
#else
struct SignalName {
    int number;
    const char* name;
};
constexpr SignalName kSignalNames[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGILL, "SIGILL"},   {SIGFPE, "SIGFPE"},
    {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"}, {SIGSYS, "SIGSYS"},   {SIGKILL, "SIGKILL"},
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGXCPU, "SIGXCPU"},
    {SIGXFSZ, "SIGXFSZ"}, {SIGALRM, "SIGALRM"}, {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
};

std::string NameOfSignal(int number) {
    for (const SignalName& known : kSignalNames) {
        if (known.number == number) return known.name;
    }
    return "signal " + std::to_string(number);
}

// A fault whose program counter is 0 is a call through a null pointer. The handler only notes it
// and steps aside: the fault recurs with the default action, so the child still dies by the signal.
void NoteNullCall(int, siginfo_t*, void* context) {
    auto* machine = static_cast<ucontext_t*>(context);
#if defined(__linux__) && defined(__x86_64__)
    uintptr_t pc = static_cast<uintptr_t>(machine->uc_mcontext.gregs[REG_RIP]);
#elif defined(__linux__) && defined(__aarch64__)
    uintptr_t pc = static_cast<uintptr_t>(machine->uc_mcontext.pc);
#else
    uintptr_t pc = 1;
    (void)machine;
#endif
    if (pc == 0 && gShared != nullptr) gShared->jumpedToNull = 1;
}

void WatchForNullCalls() {
    struct sigaction action {};
    action.sa_sigaction = NoteNullCall;
    action.sa_flags = SA_SIGINFO | SA_RESETHAND | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGSEGV, &action, nullptr);
}
#endif

}  // namespace

void SetPhase(const std::string& phase) {
    if (gShared == nullptr) return;
    std::memset(gShared->phase, 0, kPhaseSize);
    std::memcpy(gShared->phase, phase.data(), std::min(phase.size(), kPhaseSize - 1));
}

void NoteAsk(const char* name, bool answered) {
    if (gShared == nullptr || answered) return;
    std::memset(gShared->unanswered, 0, kPhaseSize);
    std::memcpy(gShared->unanswered, name, std::min(std::strlen(name), kPhaseSize - 1));
}

std::string Phase() {
    return gShared != nullptr && gShared->phase[0] != '\0' ? std::string(gShared->phase) : "the plug-in";
}

#if defined(_WIN32)
std::string NameOfException(unsigned long code) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%08lX", static_cast<unsigned long>(code));
    for (const ExceptionName& known : kExceptionNames) {
        if (known.code == code) return std::string(known.name) + " (" + hex + ")";
    }
    return std::string("exception ") + hex;
}

Result<int> Isolated(const std::string& plugin, const std::function<Result<int>()>& body) {
    // A process started to serve a command's runs: it ends a crashed run with the exception's code.
    if (ServingRuns()) return InProcess(body);
    if (HANDLE block = ChildBlock()) {
        gShared = static_cast<Shared*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
        if (gShared == nullptr) gShared = &gLocal;
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        AddVectoredExceptionHandler(1, NoteNullCall);
        SetUnhandledExceptionFilter(EndOnCrash);
        return MarkOwnEnd(RunInChild(body));
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE block =
        CreateFileMappingA(INVALID_HANDLE_VALUE, &inherit, PAGE_READWRITE, 0, sizeof(Shared), nullptr);
    if (block == nullptr) return InProcess(body);
    gShared = static_cast<Shared*>(MapViewOfFile(block, FILE_MAP_WRITE, 0, 0, sizeof(Shared)));
    if (gShared == nullptr) return InProcess(body);
    std::memset(gShared, 0, sizeof(Shared));
    SetEnvironmentVariableA(
        kChildVariable,
        std::to_string(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(block))).c_str());
    wchar_t self[MAX_PATH];
    DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    // The child writes to the same standard handles.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE standard : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (standard != nullptr && standard != INVALID_HANDLE_VALUE)
            SetHandleInformation(standard, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    std::wstring commandLine = GetCommandLineW();
    PROCESS_INFORMATION child{};
    std::fflush(stdout);
    std::fflush(stderr);
    if (length == 0 || length >= MAX_PATH ||
        !CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &child)) {
        return Failed("cannot start the process that runs the plug-in (error " +
                      std::to_string(GetLastError()) + ")");
    }
    SetEnvironmentVariableA(kChildVariable, nullptr);
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD code = kExitFailed;
    GetExitCodeProcess(child.hProcess, &code);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    if (gShared->exception != 0) return Crashed(plugin, NameOfException(gShared->exception));
    // An exception code as the exit code: the child ended before its filter could run.
    if (code >= 0xC0000000u) return Crashed(plugin, NameOfException(code));
    if (gShared->finished == 0) return EndedEarly(plugin, code);
    return static_cast<int>(code);
}
#else
// A child ended by SIGPIPE ends the parent the same way: the reader went away, the normal end of a
// command in a pipe.
Result<int> Isolated(const std::string& plugin, const std::function<Result<int>()>& body) {
    void* shared = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) return InProcess(body);
    gShared = static_cast<Shared*>(shared);
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return body();
    if (child == 0) {
        WatchForNullCalls();
        _exit(MarkOwnEnd(RunInChild(body)));
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        if (gShared->finished == 0)
            return EndedEarly(plugin, static_cast<unsigned long>(WEXITSTATUS(status)));
        return WEXITSTATUS(status);
    }
    int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (signal == SIGPIPE) {
        std::signal(SIGPIPE, SIG_DFL);
        std::raise(SIGPIPE);
    }
    return Crashed(plugin, NameOfSignal(signal));
}
#endif

}  // namespace zrkhost::cli
