// Fields written one after another, a number as its eight bytes, a text as its length and its
// bytes; read back in the order written.
#include "simhost/cli/run_records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace zrkhost::cli {

using text::Failed;
using text::Failure;
using text::Result;

namespace {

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

// The bytes come from another process, which may have died halfway through a write: a read past
// their end, or a count of more elements than the bytes left could hold, marks them cut, and every
// read from then on gives zero or empty. The caller asks once, at the end, whether they were whole.
class Reader {
  public:
    explicit Reader(const std::string& bytes) : bytes_(bytes) {}
    bool AtEnd() const { return cut_ || at_ >= bytes_.size(); }
    bool Whole() const { return !cut_; }
    char Char() { return Has(1) ? bytes_[at_++] : '\0'; }
    int64_t Number() {
        int64_t value = 0;
        if (!Has(sizeof value)) return 0;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    std::string Text() {
        int64_t size = Number();
        if (!Has(size)) return {};
        std::string text = bytes_.substr(at_, static_cast<size_t>(size));
        at_ += static_cast<size_t>(size);
        return text;
    }
    // How many elements follow, each at least a number long, so that a damaged count cannot ask
    // for more memory than the bytes could fill.
    size_t Count() {
        int64_t count = Number();
        if (count < 0 || static_cast<uint64_t>(count) > (bytes_.size() - at_) / sizeof count) cut_ = true;
        return cut_ ? 0 : static_cast<size_t>(count);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts(Count());
        for (std::string& text : texts) text = Text();
        return texts;
    }
    render::Effects Effects() {
        render::Effects effects;
        effects.calls.resize(Count());
        for (model::Call& call : effects.calls) call.entry = Text(), call.args = Text();
        effects.debugLines = Texts();
        effects.debugSources = Texts();
        effects.raised.resize(Count());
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
    // Whether `size` more bytes are there; a negative size never is.
    bool Has(int64_t size) {
        if (size < 0 || static_cast<uint64_t>(size) > bytes_.size() - at_) cut_ = true;
        return !cut_;
    }

    const std::string& bytes_;
    size_t at_ = 0;
    bool cut_ = false;
};

Failure EndedShort() {
    return Failed("a run's report ended short");
}

std::string Framed(Record record, const std::string& payload) {
    return std::string(1, static_cast<char>(record)) + Block(payload);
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

Result<render::Outcome> OutcomeOf(const std::string& bytes) {
    Reader reader(bytes);
    render::Outcome outcome;
    outcome.kind = static_cast<render::Outcome::Kind>(reader.Number());
    outcome.statement = reader.Text();
    outcome.value = reader.Text();
    outcome.effects = reader.Effects();
    outcome.cleanup = reader.Effects();
    if (!reader.Whole()) return EndedShort();
    return outcome;
}

// A number and a text, as the failure and the unanswered ask travel.
std::string NumberAndText(int64_t number, const std::string& text) {
    Writer writer;
    writer.Number(number);
    writer.Text(text);
    return writer.bytes();
}

// Each literal by its alternative's index, then its value; an array of structures by its name and
// its elements' fields, which hold no array.
void WriteLiteral(Writer& writer, const render::Literal& literal) {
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
    if (const uint64_t* above = std::get_if<uint64_t>(&literal)) writer.Number(static_cast<int64_t>(*above));
    if (const model::Currency* currency = std::get_if<model::Currency>(&literal))
        writer.Number(currency->tenThousandths);
    if (const render::StructureArray* array = std::get_if<render::StructureArray>(&literal)) {
        writer.Text(array->structure);
        writer.Number(static_cast<int64_t>(array->elements.size()));
        for (const std::vector<render::Literal>& element : array->elements) {
            writer.Number(static_cast<int64_t>(element.size()));
            for (const render::Literal& field : element) WriteLiteral(writer, field);
        }
    }
}

Result<void> ReadLiteral(Reader& reader, render::Literal* literal, bool arrayAllowed) {
    switch (reader.Number()) {
        case 0:
            *literal = render::Nil{};
            break;
        case 1:
            *literal = reader.Number() != 0;
            break;
        case 2:
            *literal = reader.Number();
            break;
        case 3: {
            int64_t bits = reader.Number();
            double real = 0;
            std::memcpy(&real, &bits, sizeof real);
            *literal = real;
            break;
        }
        case 4:
            *literal = reader.Text();
            break;
        case 5: {
            render::ConstantName constant;
            constant.className = reader.Text();
            constant.name = reader.Text();
            *literal = constant;
            break;
        }
        case 6:
            *literal = static_cast<uint64_t>(reader.Number());
            break;
        case 7:
            *literal = model::Currency{reader.Number()};
            break;
        case 8: {
            if (!arrayAllowed) return Failed("a run's request holds an unknown value");
            render::StructureArray array;
            array.structure = reader.Text();
            array.elements.resize(reader.Count());
            for (std::vector<render::Literal>& element : array.elements) {
                element.resize(reader.Count());
                for (render::Literal& field : element) {
                    if (Result<void> read = ReadLiteral(reader, &field, false); !read) return read;
                }
            }
            *literal = std::move(array);
            break;
        }
        default:
            return Failed("a run's request holds an unknown value");
    }
    return {};
}

}  // namespace

std::string Block(const std::string& bytes) {
    Writer writer;
    writer.Text(bytes);
    return writer.bytes();
}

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

std::string Closing(const Result<void>& ran) {
    if (ran) return Framed(Record::kDone, "");
    return Framed(Record::kFailure, NumberAndText(ran.error().exitCode, ran.error().sentence));
}

Result<void> Take(Record record, const std::string& payload, TakenRun* taken,
                  std::map<std::string, int>* unanswered) {
    switch (record) {
        case Record::kOutcome: {
            Result<render::Outcome> outcome = OutcomeOf(payload);
            if (!outcome) return outcome.error();
            taken->run.outcomes.push_back(std::move(*outcome));
            break;
        }
        case Record::kFault:
            taken->run.faults.push_back(payload);
            break;
        case Record::kFailure: {
            Reader failure(payload);
            int code = static_cast<int>(failure.Number());
            std::string sentence = failure.Text();
            if (!failure.Whole()) return EndedShort();
            taken->failure = Failure{code, std::move(sentence)};
            break;
        }
        case Record::kEnded:
            taken->run.ended = payload;
            break;
        case Record::kUnanswered: {
            Reader ask(payload);
            int64_t asks = ask.Number();
            std::string name = ask.Text();
            // A count no run can reach is damage; the sum stops at the largest count it holds.
            if (!ask.Whole() || asks < 0 || asks > std::numeric_limits<int>::max()) return EndedShort();
            int& total = (*unanswered)[name];
            total =
                static_cast<int>(std::min<int64_t>(int64_t{total} + asks, std::numeric_limits<int>::max()));
            break;
        }
        case Record::kDone:
            taken->done = true;
            break;
        default:
            return Failed("a run's report holds an unknown record");
    }
    return {};
}

Result<void> TakeAll(const std::string& bytes, TakenRun* taken, std::map<std::string, int>* unanswered) {
    Reader reader(bytes);
    while (!reader.AtEnd() && !taken->failure) {
        Record record = static_cast<Record>(reader.Char());
        std::string payload = reader.Text();
        if (!reader.Whole()) return EndedShort();
        if (Result<void> took = Take(record, payload, taken, unanswered); !took) return took;
    }
    return {};
}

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
        for (const render::Literal& literal : statement.arguments) WriteLiteral(writer, literal);
    }
    return writer.bytes();
}

Result<RunRequest> RequestOf(const std::string& bytes) {
    Reader reader(bytes);
    RunRequest request;
    request.debug = reader.Number() != 0;
    request.statements.resize(reader.Count());
    for (render::Statement& statement : request.statements) {
        statement.kind = static_cast<render::Statement::Kind>(reader.Number());
        statement.target = reader.Text();
        statement.member = reader.Text();
        statement.text = reader.Text();
        statement.arguments.resize(reader.Count());
        for (render::Literal& literal : statement.arguments) {
            if (Result<void> read = ReadLiteral(reader, &literal, true); !read) return read.error();
        }
    }
    if (!reader.Whole()) return EndedShort();
    return request;
}

}  // namespace zrkhost::cli
