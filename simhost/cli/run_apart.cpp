// The child writes records as the run goes: an outcome, a fault, how the plug-in ended the run, or
// the line of a bad input or a failure; a run that ended as it should closes with a done-mark. The
// parent reads them, then (when they stop short) how the child ended. POSIX: a fork per run, its
// records through a pipe until it closes. Windows: a child that serves runs, each request and its
// records through a pipe of their own; a run that crashes or ends the process ends the child.
#include "simhost/cli/run_apart.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <variant>

#include "simhost/cli/command.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace zrkhost::cli {
namespace {

// kDone closes a run that ended as it should; without it the plug-in ended the process itself.
enum class Record : char {
    kOutcome = 'O',
    kFault = 'F',
    kFailure = 'X',
    kEnded = 'E',
    kUnanswered = 'U',
    kDone = 'D',
};

// Length-prefixed fields, read back in the order written.
class Writer {
  public:
    void Number(int64_t value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
    void Text(const std::string& text) {
        Number(static_cast<int64_t>(text.size()));
        bytes_ += text;
    }
    void Effects(const render::Effects& effects) {
        Number(static_cast<int64_t>(effects.calls.size()));
        for (const model::Call& call : effects.calls) Text(call.entry), Text(call.args);
        Texts(effects.debugLines);
        Texts(effects.debugSources);
        Number(static_cast<int64_t>(effects.raised.size()));
        for (const model::RaisedException& raised : effects.raised) {
            Text(raised.className);
            Number(raised.message ? 1 : 0);
            if (raised.message) {
                Text(raised.message->bytes);
                Number(raised.message->encoding ? static_cast<int64_t>(*raised.message->encoding) : -1);
            }
            Number(raised.errorNumber);
        }
    }
    void Texts(const std::vector<std::string>& texts) {
        Number(static_cast<int64_t>(texts.size()));
        for (const std::string& text : texts) Text(text);
    }
    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return at_ >= bytes_.size(); }
    char Char() { return bytes_[at_++]; }
    int64_t Number() {
        int64_t value = 0;
        if (at_ + sizeof value > bytes_.size()) throw Failed("a run's report ended short");
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::string Text() {
        size_t size = static_cast<size_t>(Number());
        if (size > bytes_.size() - at_) throw Failed("a run's report ended short");
        std::string text = bytes_.substr(at_, size);
        at_ += size;
        return text;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts(static_cast<size_t>(Number()));
        for (std::string& text : texts) text = Text();
        return texts;
    }
    render::Effects Effects() {
        render::Effects effects;
        effects.calls.resize(static_cast<size_t>(Number()));
        for (model::Call& call : effects.calls) call.entry = Text(), call.args = Text();
        effects.debugLines = Texts();
        effects.debugSources = Texts();
        effects.raised.resize(static_cast<size_t>(Number()));
        for (model::RaisedException& raised : effects.raised) {
            raised.className = Text();
            if (Number() != 0) {
                raised.message = model::StringValue{Text(), std::nullopt};
                if (int64_t encoding = Number(); encoding >= 0)
                    raised.message->encoding = static_cast<model::Encoding>(encoding);
            }
            raised.errorNumber = Number();
        }
        return effects;
    }

  private:
    const std::string& bytes_;
    size_t at_ = 0;
};

std::string Framed(Record record, const std::string& payload) {
    Writer writer;
    writer.Text(payload);
    return std::string(1, static_cast<char>(record)) + writer.bytes();
}

std::string OutcomeBytes(const render::Outcome& outcome) {
    Writer writer;
    writer.Number(static_cast<int64_t>(outcome.kind));
    writer.Text(outcome.statement);
    writer.Text(outcome.value);
    writer.Effects(outcome.effects);
    writer.Effects(outcome.cleanup);
    return writer.bytes();
}

render::Outcome OutcomeOf(const std::string& bytes) {
    Reader reader(bytes);
    render::Outcome outcome;
    outcome.kind = static_cast<render::Outcome::Kind>(reader.Number());
    outcome.statement = reader.Text();
    outcome.value = reader.Text();
    outcome.effects = reader.Effects();
    outcome.cleanup = reader.Effects();
    return outcome;
}

// A number and a text, as the failure and the unanswered ask travel.
std::string NumberAndText(int64_t number, const std::string& text) {
    Writer writer;
    writer.Number(number);
    writer.Text(text);
    return writer.bytes();
}

// The report of a run, each record handed to `write` as it comes.
RunReport ReportTo(const std::function<void(const std::string&)>& write) {
    return RunReport{
        [=](const render::Outcome& outcome) { write(Framed(Record::kOutcome, OutcomeBytes(outcome))); },
        [=](const std::string& fault) { write(Framed(Record::kFault, fault)); },
        [=](const std::string& ended) { write(Framed(Record::kEnded, ended)); },
        [=](const std::string& name, int asks) {
            write(Framed(Record::kUnanswered, NumberAndText(asks, name)));
        },
    };
}

// The record that closes a run: done, or the failure that stopped it.
std::string Closing(const Result<void>& ran) {
    if (ran) return Framed(Record::kDone, "");
    return Framed(Record::kFailure, NumberAndText(ran.error().exitCode, ran.error().sentence));
}

// One record into the run; a failure the child reported comes back as it was there.
Result<void> Take(Record record, const std::string& payload, render::UserCodeRun* run, bool* done,
                  std::map<std::string, int>* unanswered) {
    switch (record) {
        case Record::kOutcome:
            run->outcomes.push_back(OutcomeOf(payload));
            break;
        case Record::kFault:
            run->faults.push_back(payload);
            break;
        case Record::kFailure: {
            Reader failure(payload);
            int code = static_cast<int>(failure.Number());
            return Failure{code, failure.Text()};
        }
        case Record::kEnded:
            run->ended = payload;
            break;
        case Record::kUnanswered: {
            Reader ask(payload);
            int asks = static_cast<int>(ask.Number());
            (*unanswered)[ask.Text()] += asks;
            break;
        }
        case Record::kDone:
            *done = true;
            break;
        default:
            throw Failed("a run's report holds an unknown record");
    }
    return {};
}

#if defined(_WIN32)

// The request crosses to the serving process whole: each statement as parsed, each literal by its
// alternative.
std::string RequestBytes(const RunRequest& request) {
    Writer writer;
    writer.Number(request.debug ? 1 : 0);
    writer.Number(static_cast<int64_t>(request.statements.size()));
    for (const render::Statement& statement : request.statements) {
        writer.Number(static_cast<int64_t>(statement.kind));
        writer.Text(statement.target);
        writer.Text(statement.member);
        writer.Text(statement.text);
        writer.Number(static_cast<int64_t>(statement.arguments.size()));
        for (const render::Literal& literal : statement.arguments) {
            writer.Number(static_cast<int64_t>(literal.index()));
            if (const bool* flag = std::get_if<bool>(&literal)) writer.Number(*flag ? 1 : 0);
            if (const int64_t* integer = std::get_if<int64_t>(&literal)) writer.Number(*integer);
            if (const double* real = std::get_if<double>(&literal)) {
                int64_t bits = 0;
                std::memcpy(&bits, real, sizeof bits);
                writer.Number(bits);
            }
            if (const std::string* text = std::get_if<std::string>(&literal)) writer.Text(*text);
            if (const render::ConstantName* constant = std::get_if<render::ConstantName>(&literal))
                writer.Text(constant->className), writer.Text(constant->name);
        }
    }
    return writer.bytes();
}

RunRequest RequestOf(const std::string& bytes) {
    Reader reader(bytes);
    RunRequest request;
    request.debug = reader.Number() != 0;
    request.statements.resize(static_cast<size_t>(reader.Number()));
    for (render::Statement& statement : request.statements) {
        statement.kind = static_cast<render::Statement::Kind>(reader.Number());
        statement.target = reader.Text();
        statement.member = reader.Text();
        statement.text = reader.Text();
        statement.arguments.resize(static_cast<size_t>(reader.Number()));
        for (render::Literal& literal : statement.arguments) {
            switch (reader.Number()) {
                case 0:
                    literal = render::Nil{};
                    break;
                case 1:
                    literal = reader.Number() != 0;
                    break;
                case 2:
                    literal = reader.Number();
                    break;
                case 3: {
                    int64_t bits = reader.Number();
                    double real = 0;
                    std::memcpy(&real, &bits, sizeof real);
                    literal = real;
                    break;
                }
                case 4:
                    literal = reader.Text();
                    break;
                case 5: {
                    render::ConstantName constant;
                    constant.className = reader.Text();
                    constant.name = reader.Text();
                    literal = constant;
                    break;
                }
                default:
                    throw Failed("a run's request holds an unknown value");
            }
        }
    }
    return request;
}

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

// A length-prefixed block, as Writer::Text frames it.
bool ReadBlock(HANDLE pipe, std::string* bytes) {
    int64_t size = 0;
    if (!ReadExactly(pipe, reinterpret_cast<char*>(&size), sizeof size) || size < 0) return false;
    bytes->resize(static_cast<size_t>(size));
    return size == 0 || ReadExactly(pipe, bytes->data(), bytes->size());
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
Result<void> Gather(const std::string& bytes, int status, render::UserCodeRun* run,
                    std::map<std::string, int>* unanswered) {
    Reader reader(bytes);
    bool done = false;
    while (!reader.AtEnd()) {
        Record record = static_cast<Record>(reader.Char());
        std::string payload = reader.Text();
        if (Result<void> taken = Take(record, payload, run, &done, unanswered); !taken) return taken;
    }
    if (!run->ended.empty()) {
        // Said by the run itself.
    } else if (WIFSIGNALED(status)) {
        run->ended = "crashed with " + SignalName(WTERMSIG(status));
    } else if (!done) {
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run->ended = "ended the process (exit code " + std::to_string(code) + ")";
    }
    return {};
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
        Result<void> ran = body(RequestOf(bytes), ReportTo(write));
        write(Closing(ran));
    }
    return 0;
}

Result<render::UserCodeRun> RunApart(const RunBody&, const RunRequest& request,
                                     std::map<std::string, int>* unanswered) {
    if (!gServer.running()) {
        if (Result<void> started = gServer.Start(); !started) return started.error();
    }
    Writer framed;
    framed.Text(RequestBytes(request));
    render::UserCodeRun run;
    bool done = false;
    if (WriteAll(gServer.requests(), framed.bytes())) {
        Record record{};
        std::string payload;
        while (!done && ReadRecord(gServer.records(), &record, &payload)) {
            try {
                if (Result<void> taken = Take(record, payload, &run, &done, unanswered); !taken)
                    return taken.error();
            } catch (const Failure& cut) {
                gServer.Stop();
                return cut;  // a report that ended short
            }
        }
    }
    if (done) return run;
    // The records stopped short: the plug-in ended the process, by an exception or on its own.
    DWORD code = gServer.Ended();
    if (!run.ended.empty()) {
        // Said by the run itself.
    } else if (code >= 0xC0000000u) {
        run.ended = "crashed with " + NameOfException(code);
    } else {
        run.ended = "ended the process (exit code " + std::to_string(code) + ")";
    }
    return run;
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
    render::UserCodeRun run;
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
    try {
        if (Result<void> gathered = Gather(bytes, status, &run, unanswered); !gathered)
            return gathered.error();
    } catch (const Failure& cut) {
        return cut;  // a report that ended short
    }
    return run;
}
#endif

}  // namespace zrkhost::cli
