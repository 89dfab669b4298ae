// The child writes records to a pipe as the run goes: an outcome, a fault, how the plug-in ended the
// run, or the line of a bad input or a failure. The parent reads them until the pipe closes, then how the
// child ended.
#include "simhost/cli/run_apart.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>

#include "simhost/cli/command.h"

#if !defined(_WIN32)
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#endif

namespace zrkhost {
namespace {

// The child and its records: there is no fork on Windows.
#if !defined(_WIN32)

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
    void Effects(const simhost::Effects& effects) {
        Number(static_cast<int64_t>(effects.calls.size()));
        for (const simhost::Call& call : effects.calls) Text(call.entry), Text(call.args);
        Texts(effects.debugLines);
        Texts(effects.debugSources);
        Number(static_cast<int64_t>(effects.raised.size()));
        for (const simhost::RaisedException& raised : effects.raised) {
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
    simhost::Effects Effects() {
        simhost::Effects effects;
        effects.calls.resize(static_cast<size_t>(Number()));
        for (simhost::Call& call : effects.calls) call.entry = Text(), call.args = Text();
        effects.debugLines = Texts();
        effects.debugSources = Texts();
        effects.raised.resize(static_cast<size_t>(Number()));
        for (simhost::RaisedException& raised : effects.raised) {
            raised.className = Text();
            if (Number() != 0) {
                raised.message = simhost::StringValue{Text(), std::nullopt};
                if (int64_t encoding = Number(); encoding >= 0)
                    raised.message->encoding = static_cast<simhost::Encoding>(encoding);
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

std::string OutcomeBytes(const simhost::Outcome& outcome) {
    Writer writer;
    writer.Number(static_cast<int64_t>(outcome.kind));
    writer.Text(outcome.statement);
    writer.Text(outcome.value);
    writer.Effects(outcome.effects);
    writer.Effects(outcome.cleanup);
    return writer.bytes();
}

simhost::Outcome OutcomeOf(const std::string& bytes) {
    Reader reader(bytes);
    simhost::Outcome outcome;
    outcome.kind = static_cast<simhost::Outcome::Kind>(reader.Number());
    outcome.statement = reader.Text();
    outcome.value = reader.Text();
    outcome.effects = reader.Effects();
    outcome.cleanup = reader.Effects();
    return outcome;
}

void WriteAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) _exit(kExitFailed);
        done += static_cast<size_t>(n);
    }
}

// A number and a text, as the failure and the unanswered ask travel.
std::string NumberAndText(int64_t number, const std::string& text) {
    Writer writer;
    writer.Number(number);
    writer.Text(text);
    return writer.bytes();
}

[[noreturn]] void RunChild(int fd, const std::function<Result<void>(const RunReport&)>& body) {
    // The crash is this run's to report, not the null-call watch of the process that runs the command.
    std::signal(SIGSEGV, SIG_DFL);
    RunReport report{
        [&](const simhost::Outcome& outcome) {
            WriteAll(fd, Framed(Record::kOutcome, OutcomeBytes(outcome)));
        },
        [&](const std::string& fault) { WriteAll(fd, Framed(Record::kFault, fault)); },
        [&](const std::string& ended) { WriteAll(fd, Framed(Record::kEnded, ended)); },
        [&](const std::string& name, int asks) {
            WriteAll(fd, Framed(Record::kUnanswered, NumberAndText(asks, name)));
        },
    };
    Result<void> ran = body(report);
    if (ran) {
        WriteAll(fd, Framed(Record::kDone, ""));
    } else {
        WriteAll(fd, Framed(Record::kFailure, NumberAndText(ran.error().exitCode, ran.error().sentence)));
    }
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
Result<void> Gather(const std::string& bytes, int status, simhost::UserCodeRun* out,
                    std::vector<std::string>* faults, std::map<std::string, int>* unanswered) {
    simhost::UserCodeRun& run = *out;
    Reader reader(bytes);
    bool done = false;
    while (!reader.AtEnd()) {
        Record record = static_cast<Record>(reader.Char());
        std::string payload = reader.Text();
        switch (record) {
            case Record::kOutcome:
                run.outcomes.push_back(OutcomeOf(payload));
                break;
            case Record::kFault:
                faults->push_back(payload);
                break;
            case Record::kFailure: {
                Reader failure(payload);
                int code = static_cast<int>(failure.Number());
                return Failure{code, failure.Text()};
            }
            case Record::kEnded:
                run.ended = payload;
                break;
            case Record::kUnanswered: {
                Reader ask(payload);
                int asks = static_cast<int>(ask.Number());
                (*unanswered)[ask.Text()] += asks;
                break;
            }
            case Record::kDone:
                done = true;
                break;
        }
    }
    if (!run.ended.empty()) {
        // Said by the run itself.
    } else if (WIFSIGNALED(status)) {
        run.ended = "crashed with " + SignalName(WTERMSIG(status));
    } else if (!done) {
        int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        run.ended = "ended the process (exit code " + std::to_string(code) + ")";
    }
    return {};
}
#endif

}  // namespace

Result<simhost::UserCodeRun> RunApart(const std::function<Result<void>(const RunReport&)>& body,
                                      std::vector<std::string>* faults,
                                      std::map<std::string, int>* unanswered) {
    simhost::UserCodeRun run;
#if defined(_WIN32)
    Result<void> ran =
        body(RunReport{[&](const simhost::Outcome& o) { run.outcomes.push_back(o); },
                       [&](const std::string& fault) { faults->push_back(fault); },
                       [&](const std::string& ended) { run.ended = ended; },
                       [&](const std::string& name, int asks) { (*unanswered)[name] += asks; }});
    if (!ran) return ran.error();
    return run;
#else
    int pipes[2];
    if (pipe(pipes) != 0)
        return Failed("cannot open a pipe to the run: " + std::string(std::strerror(errno)));
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t child = fork();
    if (child < 0) return Failed("cannot start the run: " + std::string(std::strerror(errno)));
    if (child == 0) {
        close(pipes[0]);
        RunChild(pipes[1], body);
    }
    close(pipes[1]);
    std::string bytes = ReadAll(pipes[0]);
    close(pipes[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    try {
        if (Result<void> gathered = Gather(bytes, status, &run, faults, unanswered); !gathered)
            return gathered.error();
    } catch (const Failure& cut) {
        return cut;  // a report that ended short
    }
    return run;
#endif
}

}  // namespace zrkhost
