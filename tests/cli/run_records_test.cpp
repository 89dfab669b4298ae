// The records a run apart sends back, and the request it is sent, read as the waiting process reads
// them: what was written comes back whole, and bytes cut short or damaged fail with the report's
// sentence, never with a read past their end or an allocation the bytes could not fill.
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/cli/run_records.h"

namespace zrk::testing {
namespace {

using zrkhost::cli::Record;
using zrkhost::cli::TakenRun;
using zrkhost::render::Outcome;
using zrkhost::render::Statement;

// A number as the records carry it.
std::string Number(int64_t value) {
    // Copies the eight bytes of the value in the machine's own byte order, so these hand-built
    // bytes match the records only when both sides use the same layout.
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

// The length goes first and no terminator follows: Text("Ping") is eight bytes holding 4 and then
// four characters, twelve in all, and an empty text is the eight length bytes alone.
std::string Text(const std::string& text) {
    return Number(static_cast<int64_t>(text.size())) + text;
}

// One byte for the kind, then the payload in a block. A case that needs a wrong block length
// cannot use this, since the length comes from the real payload; such cases spell the kind byte
// and the length by hand.
std::string Framed(Record record, const std::string& payload) {
    return std::string(1, static_cast<char>(record)) + zrkhost::cli::Block(payload);
}

// An outcome with its fields filled unevenly: a call with an empty second half, one exception with
// a message and a negative number, one with a class name alone, and cleanup lines apart from the
// main effects. A field dropped or swapped on the way then shows in the comparison.
Outcome Raising() {
    Outcome outcome;
    outcome.kind = Outcome::Kind::kRaised;
    outcome.statement = "NSApplicationZRK.sharedApplication";
    outcome.value = "nil";
    outcome.effects.calls = {{"REALnewInstanceOfClass", "NSApplicationZRK"}, {"REALRaiseException", ""}};
    outcome.effects.debugLines = {"ZRK sharedApplication"};
    outcome.effects.debugSources = {"REALConsoleDebugLog"};
    zrkhost::model::RaisedException& raised = outcome.effects.raised.emplace_back();
    raised.className = "UnsupportedOperationException";
    raised.message = zrkhost::model::StringValue{"not on this target", 0x08000100};
    raised.errorNumber = -7;
    // Adding a second exception can move the first one in memory, so everything written through
    // `raised` has to come before this line.
    zrkhost::model::RaisedException& bare = outcome.effects.raised.emplace_back();
    // No message is set here, and the reading test expects it to come back absent rather than as
    // an empty text.
    bare.className = "NilObjectException";
    outcome.cleanup.debugLines = {"ZRK destroyed"};
    return outcome;
}

// A run's report as its child writes it, one string per record.
std::vector<std::string> Reported(const zrkhost::text::Result<void>& closing) {
    // The strings are kept apart because the cutting test needs the size of each record to know
    // where the boundaries fall. The callback holds this vector by reference, so the report must
    // not be used after the function returns.
    std::vector<std::string> records;
    zrkhost::cli::RunReport report =
        zrkhost::cli::ReportTo([&records](const std::string& bytes) { records.push_back(bytes); });
    report.outcome(Raising());
    report.fault("a string was leaked");
    // The same name is reported twice, as 2 and then 1, so a reader has to add the counts: keeping
    // the last one would give 1 instead of 3.
    report.unanswered("REALGetPropValueCurrency", 2);
    report.unanswered("REALGetPropValueCurrency", 1);
    report.ended("crashed with SIGSEGV");
    // The closing record does not pass through the callback; its bytes are returned and appended
    // here. It has to be last, since reading stops at it.
    records.push_back(zrkhost::cli::Closing(closing));
    return records;
}

std::string Joined(const std::vector<std::string>& records) {
    std::string bytes;
    for (const std::string& record : records) bytes += record;
    return bytes;
}

TEST(RunRecordsTest, AReportComesBackAsTheRunWroteIt) {
    TakenRun taken;
    // The map starts with 4 so the test can tell adding from overwriting: 4 + 2 + 1 gives the 7
    // expected at the end.
    std::map<std::string, int> unanswered{{"REALGetPropValueCurrency", 4}};
    ASSERT_TRUE(zrkhost::cli::TakeAll(Joined(Reported({})), &taken, &unanswered));
    EXPECT_TRUE(taken.done);
    EXPECT_FALSE(taken.failure);
    // Fatal on purpose, as front() on an empty list would be undefined; the size check on the
    // exceptions below guards the indexing in the same way.
    ASSERT_EQ(taken.run.outcomes.size(), 1u);
    const Outcome& got = taken.run.outcomes.front();
    const Outcome sent = Raising();
    EXPECT_EQ(got.kind, sent.kind);
    EXPECT_EQ(got.statement, sent.statement);
    EXPECT_EQ(got.value, sent.value);
    EXPECT_EQ(got.effects.calls, sent.effects.calls);
    EXPECT_EQ(got.effects.debugLines, sent.effects.debugLines);
    EXPECT_EQ(got.effects.debugSources, sent.effects.debugSources);
    ASSERT_EQ(got.effects.raised.size(), 2u);
    EXPECT_EQ(got.effects.raised[0].className, "UnsupportedOperationException");
    EXPECT_EQ(got.effects.raised[0].message, sent.effects.raised[0].message);
    EXPECT_EQ(got.effects.raised[0].errorNumber, -7);
    EXPECT_EQ(got.effects.raised[1].className, "NilObjectException");
    EXPECT_FALSE(got.effects.raised[1].message);
    EXPECT_EQ(got.cleanup.debugLines, sent.cleanup.debugLines);
    EXPECT_EQ(taken.run.faults, std::vector<std::string>{"a string was leaked"});
    EXPECT_EQ(taken.run.ended, "crashed with SIGSEGV");
    EXPECT_EQ(unanswered, (std::map<std::string, int>{{"REALGetPropValueCurrency", 7}}));
}

// The failure that stopped the run in the child comes back as it was there, and is not the report's.
// Asks summed over many runs stop at the largest count rather than wrapping to a negative one.
TEST(RunRecordsTest, UnansweredAsksStopAtTheLargestCount) {
    TakenRun taken;
    // One below the largest count, so the first ask of 2 already passes the limit, and the
    // following ask of 1 must leave the count where it stopped.
    std::map<std::string, int> unanswered{{"REALGetPropValueCurrency", std::numeric_limits<int>::max() - 1}};
    ASSERT_TRUE(zrkhost::cli::TakeAll(Joined(Reported({})), &taken, &unanswered));
    EXPECT_EQ(unanswered.at("REALGetPropValueCurrency"), std::numeric_limits<int>::max());
}

TEST(RunRecordsTest, TheChildsFailureComesBackAsItWas) {
    for (const zrkhost::text::Failure& failure :
         {zrkhost::text::Refused("unknown member \"Ping\""), zrkhost::text::Failed("cannot load it")}) {
        // The extra record is well formed, so it would be taken if the reader went on. Its absence
        // from the faults below shows that reading ended at the closing record.
        std::string bytes = Joined(Reported(failure)) + Framed(Record::kFault, "after the end");
        TakenRun taken;
        std::map<std::string, int> unanswered;
        // Success here means that the bytes could be read. The run's own failure travels inside
        // them and lands in `taken.failure`, leaving `done` false.
        ASSERT_TRUE(zrkhost::cli::TakeAll(bytes, &taken, &unanswered)) << failure.sentence;
        ASSERT_TRUE(taken.failure) << failure.sentence;
        EXPECT_EQ(taken.failure->exitCode, failure.exitCode);
        EXPECT_EQ(taken.failure->sentence, failure.sentence);
        EXPECT_FALSE(taken.done);
        // Nothing after the closing record is taken.
        EXPECT_EQ(taken.run.faults, std::vector<std::string>{"a string was leaked"});
    }
}

// A child that died while it wrote: every length short of a record's end, wherever it falls (in
// the kind, the block's length, a number or a text of the payload), is a report that ended short.
TEST(RunRecordsTest, AReportCutAnywhereInARecordEndedShort) {
    for (const zrkhost::text::Result<void>& closing :
         {zrkhost::text::Result<void>(), zrkhost::text::Result<void>(zrkhost::text::Failed("cannot"))}) {
        std::vector<std::string> records = Reported(closing);
        std::string bytes = Joined(records);
        // `boundary` is the next length at which a record ends, and `record` the one that starts
        // there. With records of 10 and 20 bytes, lengths 0 and 10 must read well, while 1 to 9
        // and 11 to 29 must fail.
        for (size_t length = 0, boundary = 0, record = 0; length < bytes.size(); ++length) {
            TakenRun taken;
            std::map<std::string, int> unanswered;
            zrkhost::text::Result<void> read =
                zrkhost::cli::TakeAll(bytes.substr(0, length), &taken, &unanswered);
            // Cut between two records, the report is whole as far as it goes.
            if (length == boundary) {
                // At the start of the last record the boundary moves to the full size, which the
                // loop never reaches, so `record` is not used as an index past the end.
                boundary += records[record++].size();
                EXPECT_TRUE(read) << "cut at " << length;
                continue;
            }
            ASSERT_FALSE(read) << "cut at " << length << " of " << bytes.size();
            EXPECT_EQ(read.error().exitCode, zrkhost::text::kExitFailed);
            EXPECT_EQ(read.error().sentence, "a run's report ended short") << "cut at " << length;
        }
    }
}

// Damaged bytes, as a plug-in gone wrong might leave them: a length or a count the bytes cannot
// hold is read as the report ending short, before anything is allocated for it.
TEST(RunRecordsTest, ADamagedReportFailsWithoutAllocatingForIt) {
    // 2 to the 40th fits the eight bytes of a number but not an int, so it serves both as an
    // impossible length and as an ask count out of range. With the largest value, a check that
    // multiplied the count by an entry's size would overflow.
    constexpr int64_t kHuge = int64_t{1} << 40;
    constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
    // An outcome up to its effects, then the effects as given.
    auto outcome = [](const std::string& effects) {
        // The payload is the kind, the statement and the value, then the effects of the run and
        // those of its cleanup, which the caller passes joined.
        return Framed(Record::kOutcome, Number(0) + Text("Ping") + Text("42") + effects);
    };
    // Effects without calls, lines or exceptions.
    const std::string none = Number(0) + Number(0) + Number(0) + Number(0);
    // In the effects, the count of calls comes first, that of debug lines second and that of
    // exceptions fourth. The cases put `none` after a bad count so that some bytes do follow it,
    // and the count itself is what cannot be met. In the cut failure, the sentence claims 9
    // characters and has 4.
    const struct {
        const char* label;
        std::string bytes;
        const char* sentence;
    } cases[] = {
        {"a record's block longer than the bytes", "F" + Number(kHuge) + "leak",
         "a run's report ended short"},
        {"a record's block of a negative length", "F" + Number(-1) + "leak", "a run's report ended short"},
        {"a call count beyond the bytes", outcome(Number(kHuge) + none + none), "a run's report ended short"},
        {"the largest call count", outcome(Number(kMost) + none + none), "a run's report ended short"},
        {"a negative call count", outcome(Number(-1) + none + none), "a run's report ended short"},
        {"a count of debug lines beyond the bytes", outcome(Number(0) + Number(kHuge) + none + none),
         "a run's report ended short"},
        {"a count of exceptions beyond the bytes",
         outcome(Number(0) + Number(0) + Number(0) + Number(kHuge) + none), "a run's report ended short"},
        {"a text longer than its record", outcome(Number(1) + Number(kHuge) + "REAL" + none + none),
         "a run's report ended short"},
        {"a failure's sentence cut", Framed(Record::kFailure, Number(1) + Number(9) + "cann"),
         "a run's report ended short"},
        {"an unanswered ask without its name", Framed(Record::kUnanswered, Number(2)),
         "a run's report ended short"},
        {"an unanswered ask counted negative", Framed(Record::kUnanswered, Number(-1) + Text("REALFoo")),
         "a run's report ended short"},
        {"an unanswered ask counted beyond an int",
         Framed(Record::kUnanswered, Number(kHuge) + Text("REALFoo")), "a run's report ended short"},
        {"an unknown record", Framed(Record::kFault, "leak") + Framed(static_cast<Record>('Z'), ""),
         "a run's report holds an unknown record"},
        {"a record of no kind", std::string(1, '\0') + zrkhost::cli::Block(""),
         "a run's report holds an unknown record"},
    };
    for (const auto& c : cases) {
        TakenRun taken;
        std::map<std::string, int> unanswered;
        zrkhost::text::Result<void> read = zrkhost::cli::TakeAll(c.bytes, &taken, &unanswered);
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.error().exitCode, zrkhost::text::kExitFailed) << c.label;
        EXPECT_EQ(read.error().sentence, c.sentence) << c.label;
        // The map belongs to the caller and gathers counts across reports, so a refused ask must
        // not leave even a zero entry under its name.
        EXPECT_TRUE(unanswered.empty()) << c.label;
    }
}

// The text is passed separately and is not built from the other parts, so a caller has to keep the
// two in step.
Statement Made(Statement::Kind kind, const std::string& target, const std::string& member,
               std::vector<zrkhost::render::Literal> arguments, const std::string& text) {
    Statement statement;
    statement.kind = kind;
    statement.target = target;
    statement.member = member;
    statement.arguments = std::move(arguments);
    statement.text = text;
    return statement;
}

// The literals cover nil, a boolean, signed and unsigned integers, a double, a string, a constant,
// a currency and an array of structures. The unsigned values lie above the signed maximum and
// would turn negative if read as signed. The currency counts ten-thousandths: 12500 is the 1.25 in
// the text. The middle structure has no fields, which must not end the array early.
zrkhost::cli::RunRequest Request() {
    zrkhost::cli::RunRequest request;
    request.debug = true;
    request.statements = {
        Made(Statement::Kind::kNew, "NSDockTileZRK", "", {}, "new NSDockTileZRK"),
        Made(Statement::Kind::kCall, "", "display",
             {zrkhost::render::Nil{}, true, int64_t{-3}, 1.5, std::string("Hello"),
              zrkhost::render::ConstantName{"NSApplicationZRK", "kOne"}},
             ".display(nil, True, -3, 1.5, \"Hello\", NSApplicationZRK.kOne)"),
        Made(Statement::Kind::kCall, "", "Heaviest",
             {uint64_t{18446744073709551615u}, zrkhost::model::Currency{12500},
              zrkhost::render::StructureArray{
                  "FixtureSample", {{int64_t{1}, 2.5, std::string("Sand"), false}, {}, {uint64_t{1} << 63}}}},
             ".Heaviest(18446744073709551615, CType(1.25, Currency), FixtureSample[...])"),
        // Last, a count the bytes hold exactly: three literals of eight bytes each.
        Made(Statement::Kind::kCall, "NSApplicationZRK", "hide",
             {zrkhost::render::Nil{}, zrkhost::render::Nil{}, zrkhost::render::Nil{}},
             "NSApplicationZRK.hide(nil, nil, nil)"),
    };
    return request;
}

TEST(RunRecordsTest, ARequestCrossesWhole) {
    // Writing and reading are tested as a pair, so a mistake made alike in both would pass here;
    // the hand-built bytes in the next test pin the layout itself.
    zrkhost::text::Result<zrkhost::cli::RunRequest> read =
        zrkhost::cli::RequestOf(zrkhost::cli::RequestBytes(Request()));
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->debug);
    EXPECT_EQ(read->statements, Request().statements);
}

TEST(RunRecordsTest, ARequestCutOrDamagedFails) {
    const std::string bytes = zrkhost::cli::RequestBytes(Request());
    // Unlike a report, a request has no length at which a cut is acceptable, not even zero,
    // because the statement count is given ahead of the statements. One byte off the end leaves 23
    // bytes for the last three literals, which need 24.
    for (size_t length = 0; length < bytes.size(); ++length) {
        zrkhost::text::Result<zrkhost::cli::RunRequest> read =
            zrkhost::cli::RequestOf(bytes.substr(0, length));
        ASSERT_FALSE(read) << "cut at " << length << " of " << bytes.size();
        EXPECT_EQ(read.error().sentence, "a run's report ended short") << "cut at " << length;
    }
    // After a leading number and the statement count, a statement is its kind, target, member,
    // text, argument count and literals, and a literal opens with the number of its alternative.
    // 99 matches none. 8 is an array of structures: the last case has one structure with one
    // field, itself an empty array, so the nesting alone is what gets refused.
    const struct {
        const char* label;
        std::string bytes;
        const char* sentence;
    } cases[] = {
        {"a statement count beyond the bytes", Number(0) + Number(int64_t{1} << 40),
         "a run's report ended short"},
        {"a negative statement count", Number(0) + Number(-2), "a run's report ended short"},
        {"an argument count beyond the bytes",
         Number(0) + Number(1) + Number(3) + Text("") + Text("x") + Text("x") + Number(int64_t{1} << 40),
         "a run's report ended short"},
        {"a literal of no alternative",
         Number(0) + Number(1) + Number(3) + Text("") + Text("x") + Text("x") + Number(1) + Number(99),
         "a run's request holds an unknown value"},
        {"an array of structures inside a field",
         Number(0) + Number(1) + Number(3) + Text("") + Text("x") + Text("x") + Number(1) + Number(8) +
             Text("P") + Number(1) + Number(1) + Number(8) + Text("P") + Number(0),
         "a run's request holds an unknown value"},
    };
    for (const auto& c : cases) {
        zrkhost::text::Result<zrkhost::cli::RunRequest> read = zrkhost::cli::RequestOf(c.bytes);
        // Fatal because error() is read next; it also ends the test, so the cases after a failing
        // one are not run.
        ASSERT_FALSE(read) << c.label;
        EXPECT_EQ(read.error().exitCode, zrkhost::text::kExitFailed) << c.label;
        EXPECT_EQ(read.error().sentence, c.sentence) << c.label;
    }
}

}  // namespace
}  // namespace zrk::testing
