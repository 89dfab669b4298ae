// zrkhost as its users meet it: the outputs of list, diff and call against goldens, bad
// invocations with their one-line messages and exit codes, 80 columns, colour only on request.
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "entry/plugin_version.h"
#include "tests/cli/run_zrkhost.h"
#include "tests/cli/transcript_table.h"
#include "tests/support/case_table.h"
#include "tests/support/golden.h"

namespace zrk::testing {
namespace {

using Args = std::vector<std::string>;

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

std::string StripColour(const std::string& text) {
    return std::regex_replace(text, std::regex("\x1b\\[[0-9;]*m"), "");
}

struct GoldenCase {
    std::string label;  // the golden file, or the table's line that was refused
    Args args;
    int exitCode;
    std::string fault;  // why the table refused the row; empty for a row that runs
};

// The rows of the golden transcripts' table, which the Windows runs check too. A row the table
// refuses becomes a case that fails, named after its line, so it cannot drop out unseen.
std::vector<GoldenCase> GoldenCases() {
    const std::filesystem::path path = GoldenPath("transcripts.txt");
    std::ifstream file(path, std::ios::binary);
    if (!file) return {{"transcripts.txt", {}, 0, "cannot read " + path.string()}};
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    TranscriptTable table = ParseTranscriptTable(text);
    std::vector<GoldenCase> cases;
    for (TranscriptRow& row : table.rows)
        cases.push_back({row.golden, std::move(row.args), row.exitCode, ""});
    for (const TranscriptFault& fault : table.faults) {
        cases.push_back({"transcripts.txt line " + std::to_string(fault.line),
                         {},
                         0,
                         path.string() + " line " + std::to_string(fault.line) + ": " + fault.reason});
    }
    if (cases.empty()) cases.push_back({"transcripts.txt", {}, 0, path.string() + " has no rows"});
    return cases;
}

void PrintTo(const GoldenCase& c, std::ostream* os) {
    *os << (c.fault.empty() ? ShellLine(c.args) : c.fault);
}

class GoldenTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenTest, OutputMatchesGolden) {
    const GoldenCase& c = GetParam();
    ASSERT_EQ(c.fault, "");
    Outcome outcome = RunZrkhost(WithPlugin(c.args));
    EXPECT_EQ(outcome.exitCode, c.exitCode) << ShellLine(c.args) << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesGolden(c.label, outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Zrkhost, GoldenTest, ::testing::ValuesIn(GoldenCases()), LabelName<GoldenCase>);

// Rows the table must refuse, each refused by the C++ reader and by the script the Windows runs
// use, in the same words: a row either reader took differently would check another command line
// on one side than on the other.
TEST(TranscriptTable, MalformedRowsRefusedByBothReaders) {
    struct Case {
        const char* label;
        const char* text;
        int line;
        const char* reason;
        size_t taken;  // the rows before the refused one
    };
    const Case cases[] = {
        {"spaces for tabs", "# a comment\nzrkhost_list_2023.03.txt 0 list\n", 2,
         "no tab-separated exit code after the golden file", 0},
        {"golden file alone", "\nzrkhost_list_2023.03.txt\n", 2,
         "no tab-separated exit code after the golden file", 0},
        {"two tabs", "a.txt\t0\t\tlist\n", 1, "field 3 is empty (two tabs, or one at an end)", 0},
        {"tab at the end, CRLF", "a.txt\t0\tlist\t\r\n", 1, "field 4 is empty (two tabs, or one at an end)",
         0},
        {"tab at the start", "\ta.txt\t0\tlist", 1, "field 1 is empty (two tabs, or one at an end)", 0},
        {"exit code a word", "a.txt\tzero\tlist\n", 1, "the exit code \"zero\" is not a number from 0 to 255",
         0},
        {"exit code negative", "a.txt\t-1\tlist\n", 1, "the exit code \"-1\" is not a number from 0 to 255",
         0},
        {"exit code too large", "a.txt\t256\tlist\n", 1,
         "the exit code \"256\" is not a number from 0 to 255", 0},
        {"golden in another folder", "../a.txt\t0\tlist\n", 1,
         "the golden file \"../a.txt\" is not a plain file name", 0},
        {"golden named twice", "a.txt\t0\tlist\r\na.txt\t1\tdiff\r\n", 2,
         "the golden file \"a.txt\" is named twice", 1},
    };
    TempFolder folder;
    const std::string tablePath = folder.path() + "/transcripts.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TranscriptTable table = ParseTranscriptTable(c.text);
        EXPECT_EQ(table.faults, (std::vector<TranscriptFault>{{c.line, c.reason}}));
        EXPECT_EQ(table.rows.size(), c.taken);

        std::ofstream(tablePath, std::ios::binary) << c.text;
        RunOptions options;
        options.setEnv = {"ZRK_TRANSCRIPT_TABLE=" + tablePath};
        Outcome outcome =
            RunProgram({"/usr/bin/env", "bash", ZRK_TRANSCRIPTS_SCRIPT, "/bin/false", "no-plugin"}, options);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.err, "golden-transcripts: " + tablePath + " line " + std::to_string(c.line) + ": " +
                                   c.reason + "\n");
        EXPECT_EQ(outcome.out, "");
    }
}

// The rows as the script prints them with --rows: line, golden file, exit code, arguments.
std::string RowsAsPrinted(const std::vector<TranscriptRow>& rows) {
    std::string text;
    for (const TranscriptRow& row : rows) {
        text += std::to_string(row.line) + "\t" + row.golden + "\t" + std::to_string(row.exitCode);
        for (const std::string& arg : row.args) text += "\t" + arg;
        text += "\n";
    }
    return text;
}

// What both readers take from the rows: CRLF line ends, comments and blank lines are no part of
// them, and an argument is the whole field, spaces and quotes included.
TEST(TranscriptTable, BothReadersTakeTheSameRows) {
    const char* text =
        "# golden\texit\targs\r\n\r\nb.txt\t1\tcall\tnew X\t.y = \"a b\"\r\nc.json\t0\r\nd.txt\t007\tlist";
    TranscriptTable table = ParseTranscriptTable(text);
    EXPECT_EQ(table.faults, std::vector<TranscriptFault>{});
    EXPECT_EQ(table.rows, (std::vector<TranscriptRow>{{3, "b.txt", 1, {"call", "new X", ".y = \"a b\""}},
                                                      {4, "c.json", 0, {}},
                                                      {5, "d.txt", 7, {"list"}}}));
    TempFolder folder;
    const std::string written = folder.path() + "/transcripts.txt";
    std::ofstream(written, std::ios::binary) << text;

    // The golden transcripts' own table too, as the script finds it without being told.
    std::ifstream file(GoldenPath("transcripts.txt"), std::ios::binary);
    const std::string golden{std::istreambuf_iterator<char>(file), {}};
    TranscriptTable goldenTable = ParseTranscriptTable(golden);
    EXPECT_EQ(goldenTable.faults, std::vector<TranscriptFault>{});

    struct Case {
        const char* label;
        std::vector<std::string> env;
        const TranscriptTable* table;
    };
    std::ifstream fixtureFile(GoldenPath("fixture_transcripts.txt"), std::ios::binary);
    TranscriptTable fixtureTable =
        ParseTranscriptTable(std::string{std::istreambuf_iterator<char>(fixtureFile), {}});
    EXPECT_EQ(fixtureTable.faults, std::vector<TranscriptFault>{});
    const Case cases[] = {
        {"the table above", {"ZRK_TRANSCRIPT_TABLE=" + written}, &table},
        {"the golden transcripts", {}, &goldenTable},
        {"the fixtures' transcripts",
         {"ZRK_TRANSCRIPT_TABLE=" + GoldenPath("fixture_transcripts.txt").string()},
         &fixtureTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RunOptions options;
        options.setEnv = c.env;
        Outcome outcome = RunProgram({"/usr/bin/env", "bash", ZRK_TRANSCRIPTS_SCRIPT, "--rows"}, options);
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.out, RowsAsPrinted(c.table->rows));
    }
}

// Plug-ins written in the style of others' builds (tests/plugins/): what zrkhost lists for each,
// text and JSON, none of them a host fault but the one made of faults; the reference page of three
// (one with a member that crashes and one that lets a C++ exception escape: the page still comes
// out, each named in its row; one whose member leaks a string, named in its row); and the one line
// for a plug-in that calls an entry point this host lacks, which the vendor's glue does without a
// check.
struct FixtureCase {
    const char* label;
    const char* fixture;  // the file in tests/plugins, without its suffix
    Args args;
    int exitCode;
    const char* golden;  // null: nothing on standard output
    const char* err;
};

const FixtureCase kFixtureCases[] = {
    {"data_sizes", "sdk_data_sizes", {"list"}, 0, "zrkhost_fixture_data_sizes.txt", ""},
    {"data_sizes_json", "sdk_data_sizes", {"list", "--json"}, 0, "zrkhost_fixture_data_sizes.json", ""},
    {"control", "sdk_control", {"list"}, 0, "zrkhost_fixture_control.txt", ""},
    {"control_json", "sdk_control", {"list", "--json"}, 0, "zrkhost_fixture_control.json", ""},
    {"interface", "sdk_interface", {"list"}, 0, "zrkhost_fixture_interface.txt", ""},
    {"interface_json", "sdk_interface", {"list", "--json"}, 0, "zrkhost_fixture_interface.json", ""},
    {"enum_structure", "sdk_enum_structure", {"list"}, 0, "zrkhost_fixture_enum_structure.txt", ""},
    {"enum_structure_json",
     "sdk_enum_structure",
     {"list", "--json"},
     0,
     "zrkhost_fixture_enum_structure.json",
     ""},
    {"enum_structure_doc", "sdk_enum_structure", {"doc"}, 0, "zrkhost_fixture_enum_structure_doc.md", ""},
    {"crashing_member_doc", "sdk_crashing_member", {"doc"}, 0, "zrkhost_fixture_crashing_member_doc.md", ""},
    {"crashing_member_doc_html",
     "sdk_crashing_member",
     {"doc", "--format", "html"},
     0,
     "zrkhost_fixture_crashing_member_doc.html",
     ""},
    // What a host accepts though one plug-in's conventions would not: nil unlocked, a pointer beside
    // a count of 0, a UInt8 field in the last byte of the data.
    {"sound_records", "sdk_sound_records", {"list"}, 0, "zrkhost_fixture_sound_records.txt", ""},
    {"sound_records_call",
     "sdk_sound_records",
     {"call", "new FixtureGauge", ".Level = 200", ".Level", ".Count = 5", ".Count"},
     0,
     "zrkhost_fixture_sound_records_call.txt",
     ""},
    // Each fault the host finds at registration, one line each.
    {"host_faults", "sdk_host_faults", {"list"}, 1, "zrkhost_fixture_host_faults.txt", ""},
    {"host_faults_json", "sdk_host_faults", {"list", "--json"}, 1, "zrkhost_fixture_host_faults.json", ""},
    // A fault the host finds in a member's run of another plug-in: the page all the same, the fault
    // in that member's row, and the run still fails.
    {"leaking_member_doc",
     "sdk_leaking_member",
     {"doc"},
     1,
     "zrkhost_fixture_leaking_member_doc.md",
     "zrkhost doc: the host found faults (2), the first: LeakyZRK.Leak() as Integer: leaked: string#1 "
     "\"kept\" 0x08000100 (1 reference)\n"},
    // The host reads and writes the properties at their offsets in 24 and 8 bytes of data.
    {"data_sizes_call",
     "sdk_data_sizes",
     {"call", "new FixtureWide", ".Left = 5", ".Top = -7", ".Left", ".Top", ".Bottom", "new FixtureSmall",
      ".Count = 3", ".Count"},
     0,
     "zrkhost_fixture_data_sizes_call.txt",
     ""},
    // The constructor writes its fields at the instance plus the forSystemUse the host wrote, and
    // the host reads them back at its data area: the same transcript wherever the host keeps it.
    {"instance_data_call",
     "sdk_instance_data",
     {"call", "new FixtureData", ".Name", ".Count", ".Level"},
     0,
     "zrkhost_fixture_instance_data_call.txt",
     ""},
    {"instance_data_call_64",
     "sdk_instance_data",
     {"call", "--data-offset", "64", "new FixtureData", ".Name", ".Count", ".Level"},
     0,
     "zrkhost_fixture_instance_data_call.txt",
     ""},
    {"instance_data_call_32",
     "sdk_instance_data",
     {"call", "--data-offset", "32", "new FixtureData", ".Name", ".Count", ".Level"},
     0,
     "zrkhost_fixture_instance_data_call.txt",
     ""},
    // The host writes into the records it accepts; one in read-only memory ends the run.
    {"const_record",
     "sdk_const_record",
     {"list"},
     1,
     nullptr,
     "zrkhost list: sdk_const_record.so: the plug-in crashed with SIGSEGV in REALPluginMain\n"},
    // The fixtures' call transcripts are rows of fixture_transcripts.txt (below); here what ends
    // on standard error: an integer beyond its type, the hint naming the first class user code
    // can create, a crash through an entry point the host lacks, named with the statement.
    {"types_out_of_range",
     "sdk_types",
     {"call", "new FixtureTypes", ".NextUInt8(256)"},
     2,
     "zrkhost_fixture_types_out_of_range.txt",
     "zrkhost call: statement 2 (.NextUInt8(256)): FixtureTypes.NextUInt8 parameter v takes a UInt8, and 256 "
     "is out of its range\n"},
    {"module_hint",
     "sdk_module",
     {"call", ".Add"},
     2,
     "zrkhost_fixture_module_hint.txt",
     "zrkhost call: statement 1 (.Add): there is no instance yet; create one first, as in: new "
     "FixtureWidget\n"},
    {"unoffered_crash",
     "sdk_unoffered",
     {"call", "new FixtureLegacy", ".Crash"},
     1,
     "zrkhost_fixture_unoffered_crash.txt",
     "zrkhost call: sdk_unoffered.so: the plug-in crashed with SIGSEGV in statement 2 (.Crash), calling "
     "REALSetPropValueCurrency, which this host lacks (the resolver answered null)\n"},
    {"missing_entry",
     "sdk_missing_entry",
     {"list"},
     1,
     nullptr,
     "zrkhost list: sdk_missing_entry.so: the plug-in crashed with SIGSEGV in REALPluginMain, calling "
     "REALGetPropValueCurrency, which this host lacks (the resolver answered null)\n"},
    {"control_withheld",
     "sdk_control",
     {"list", "--without", "PluginRegisterControl"},
     1,
     nullptr,
     "zrkhost list: sdk_control.so: the plug-in crashed with SIGSEGV in REALPluginMain, calling "
     "PluginRegisterControl, which this host lacks (the resolver answered null)\n"},
    // The name the resolver refused is given only for a call through null: a plug-in that checks
    // the answer and then crashes on a null pointer of its own is not blamed on the entry point.
    {"checked_entry",
     "sdk_checked_entry",
     {"list"},
     1,
     nullptr,
     "zrkhost list: sdk_checked_entry.so: the plug-in crashed with SIGSEGV in REALPluginMain\n"},
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.fixture << " " << ShellLine(c.args);
}

class FixturePluginTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixturePluginTest, ListedAsTheHostReceivedIt) {
    const FixtureCase& c = GetParam();
    Args args = c.args;
    args.push_back("--plugin");
    args.push_back(std::string(ZRK_FIXTURE_PLUGIN_DIR) + "/" + c.fixture + ".so");
    Outcome outcome = RunZrkhost(args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << ShellLine(args) << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, c.err);
    if (c.golden != nullptr) {
        ExpectMatchesGolden(c.golden, outcome.out);
    } else {
        EXPECT_EQ(outcome.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Zrkhost, FixturePluginTest, ::testing::ValuesIn(kFixtureCases),
                         LabelName<FixtureCase>);

// The fixtures' call transcripts, one table for the native suite and the Windows runs: each row's
// first argument names the fixture.
std::vector<GoldenCase> FixtureTranscriptCases() {
    const std::filesystem::path path = GoldenPath("fixture_transcripts.txt");
    std::ifstream file(path, std::ios::binary);
    if (!file) return {{"fixture_transcripts.txt", {}, 0, "cannot read " + path.string()}};
    TranscriptTable table = ParseTranscriptTable(std::string{std::istreambuf_iterator<char>(file), {}});
    std::vector<GoldenCase> cases;
    for (TranscriptRow& row : table.rows) {
        if (row.args.empty()) {
            cases.push_back({row.golden, {}, 0, path.string() + ": " + row.golden + " names no fixture"});
            continue;
        }
        Args args(row.args.begin() + 1, row.args.end());
        args.push_back("--plugin");
        args.push_back(std::string(ZRK_FIXTURE_PLUGIN_DIR) + "/" + row.args.front() + ".so");
        cases.push_back({row.golden, std::move(args), row.exitCode, ""});
    }
    for (const TranscriptFault& fault : table.faults) {
        cases.push_back({"fixture_transcripts.txt line " + std::to_string(fault.line),
                         {},
                         0,
                         path.string() + " line " + std::to_string(fault.line) + ": " + fault.reason});
    }
    if (cases.empty()) cases.push_back({"fixture_transcripts.txt", {}, 0, path.string() + " has no rows"});
    return cases;
}

class FixtureTranscriptTest : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(FixtureTranscriptTest, CallPrintsTheGolden) {
    const GoldenCase& c = GetParam();
    ASSERT_EQ(c.fault, "");
    Outcome outcome = RunZrkhost(c.args);
    EXPECT_EQ(outcome.exitCode, c.exitCode) << ShellLine(c.args) << "\n" << outcome.err;
    EXPECT_EQ(outcome.err, "");
    ExpectMatchesGolden(c.label, outcome.out);
}

INSTANTIATE_TEST_SUITE_P(Zrkhost, FixtureTranscriptTest, ::testing::ValuesIn(FixtureTranscriptCases()),
                         LabelName<GoldenCase>);

// Each row is run in a folder holding a text file, a library without REALPluginMain, two plug-ins
// that fail where ZRK_FIXTURE_FAULT says, the plug-in cut short, two made-up Windows images, a
// FIFO and a folder, and
// without --plugin, so the rows that get as far as loading find the plug-in beside zrkhost.
// Bad input exits 2; a run that fails on good input (a crash, an escaping exception, output that
// cannot be written) exits 1; a closed pipe with SIGPIPE at its default ends zrkhost by it.
enum class Output { kFile, kFull, kClosedPipe, kClosedPipeSigpipeIgnored };

struct BadInvocation {
    Args args;
    int exitCode = 2;
    Output output = Output::kFile;
    const char* fault = nullptr;  // ZRK_FIXTURE_FAULT
};

const BadInvocation kBadInvocations[] = {
    {{"frob"}},
    {{"list", "--frob"}},
    {{"list", "extra"}},
    {{"--host-version", "2023.3"}},
    {{"--host-version", "2013.00.1"}},
    {{"--host-version", "abc"}},
    {{"--host-version", "-1"}},
    {{"--host-version", "20230.03"}},
    {{"--host-version", "2023.0301"}},
    {{"--host-version", "2023."}},
    {{"--host-version"}},
    {{"--host-version", "2019r1.1"}},
    {{"--host-version", "2023r"}},
    {{"--host-version", "2023r100"}},
    {{"--host-version", "19.02"}},
    {{"--host-version", "2019.100"}},
    {{"--without", "REALFrob"}},
    {{"--without", "realinruntime"}},
    {{"--color", "maybe"}},
    {{"--json=yes"}},
    {{"help", "frob"}},
    {{"--plugin", "missing.so"}},
    // A name that carries a line end and an escape sequence is printed escaped, on its one line.
    {{"--plugin", "miss\ning\x1b[2J.so"}},
    {{"--plugin", "notaplugin.txt"}},
    {{"--plugin", "noentry.so"}},
    {{"--plugin", "folder"}},
    {{"--plugin", "fifo"}},
    {{"--plugin", "/dev/null"}},
    {{"--plugin", "x64.dll"}},
    {{"--plugin", "arm64.dll"}},
    {{"--plugin", "Build Resources/arm64.dll"}},  // the hint's command quotes the path
    {{"--plugin", "truncated.so"}},
    {{"call", "--plugin", "truncated.so", "new NSDockTileZRK"}},
    {{"--plugin", "faulty.so"}, 1, Output::kFile, "main-crash"},
    {{"--plugin", "faulty.so"}, 1, Output::kFile, "main-throw"},
    {{"call", "--plugin", "faulty.so", "FaultyZRK.crash"}, 1, Output::kFile, "member-crash"},
    {{"--plugin", "faulty.so"}, 1, Output::kFile, "main-bus"},
    // The plug-in ends the process itself: an exit, with 0 too, is not zrkhost's own end.
    {{"--plugin", "early_end.so"}, 1, Output::kFile, "main-exit-0"},
    {{"--plugin", "early_end.so"}, 1, Output::kFile, "main-exit-3"},
    {{"call", "--plugin", "early_end.so", "new EarlyEndZRK"}, 1, Output::kFile, "constructor-exit-0"},
    {{"call", "--plugin", "early_end.so", "new EarlyEndZRK"}, 1, Output::kFile, "constructor-exit-3"},
    {{"--plugin", "early_end.so"}, 1, Output::kFile, "main-abort"},
    // An option before the command must not run list with the command's words as its arguments.
    {{"--plugin", "faulty.so", "call", "new NSDockTileZRK"}},
    {{"--json", "diff", "2019.01", "2023.03"}},
    {{"--version", "--plugin", "missing.so"}},
    {{"--version", "--plugin", "folder"}},
    {{"doc", "--output", "missing/reference.md"}, 1},
    {{"list"}, 1, Output::kFull},
    {{"list"}, 1, Output::kClosedPipeSigpipeIgnored},
    {{"list"}, -1, Output::kClosedPipe},
    {{"diff", "2019.01"}},
    {{"diff", "2019.01", "2023.03", "2024.01"}},
    {{"diff", "2019.01", "banana"}},
    {{"diff", "--calls", "2019.01", "2023.03"}},
    {{"diff", "--host-version", "2019.01", "2023.03"}},
    {{"doc", "--format", "pdf"}},
    {{"call", "--data-offset", "12", "new NSApplicationZRK"}},
    {{"call", "--data-offset", "0", "new NSApplicationZRK"}},
    {{"call", "--data-offset", "-8", "new NSApplicationZRK"}},
    {{"list", "--data-offset", "1032"}},
    {{"list", "--data-offset", "0x40"}},
    {{"list", "--data-offset"}},
    {{"doc", "--host-version", "none"}},
    {{"call"}},
    {{"call", "new"}},
    {{"call", "new NSDockTileZRK extra"}},
    {{"call", ".badgeLabel ="}},
    {{"call", ".f(1"}},
    {{"call", ".f(1,)"}},
    {{"call", ".f(yes)"}},
    {{"call", ".f(\"open)"}},
    {{"call", "NSDockTileZRK"}},
    {{"call", "new Foo"}},
    {{"call", ".display"}},
    {{"call", "new NSApplicationZRK", ".nope"}},
    {{"call", "--ignore-scope", "new NSDockTileZRK", ".size = 1"}},
    // The host language's rules: a private Constructor, a constant the class lacks.
    {{"call", "new NSDockTileZRK"}},
    {{"call", "new NSApplicationZRK", ".requestUserAttention(NSApplicationZRK.NSNope)"}},
    {{"call", "new NSApplicationZRK", ".activationPolicy = Foo.Bar"}},
    {{"call", "new NSApplicationZRK", ".postEvent(1)"}},
    {{"call", "new NSApplicationZRK", ".postEvent(1, true)"}},
    {{"call", "new NSApplicationZRK", ".runModalForWindow(1, 2)"}},
    {{"call", "new NSApplicationZRK", ".requestUserAttention(\"x\")"}},
    // App is the desktop project's application object: the class the message names.
    {{"call", "App.frob"}},
    {{"call", "--host-version", "2019.01", "app.frob"}},
    {{"call", "--project", "console", "App.frob"}},
    {{"call", "--project", "web", "App.NSApplicationZRK"}},
    {{"call", "--project", "tablet", "App.NSApplicationZRK"}},
    {{"call", "new NSApplicationZRK", ".postEvent(nil, 3)"}},
    {{"call", "new NSApplicationZRK", ".isActive = true"}},
    {{"call", "new NSApplicationZRK", ".nextEventMatchingMask(1, nil, \"\", false)"}},
    {{"call", "Foo.Bar = 1"}},
    {{"call", "Application.nope"}},
    {{"call", "NSApplicationZRK.nope"}},
};

// A file that starts as a Windows image for `machine` does: MZ, the offset of the PE header, and
// the header's machine field.
void WriteWindowsImage(const std::string& path, uint16_t machine) {
    std::string image(0x80, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    image[0x3C] = 0x40;
    image.replace(0x40, 4, std::string("PE\0\0", 4));
    image[0x44] = static_cast<char>(machine & 0xFF);
    image[0x45] = static_cast<char>(machine >> 8);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
}

// A shared object cut short as an interrupted copy leaves it: 20000 bytes, its one segment 32768
// (the same bytes in every build, where the plug-in's own layout would vary).
void WriteTruncatedElf(const std::string& path) {
    std::string image(20000, '\0');
    auto put = [&](size_t at, uint64_t value, int size) {
        for (int i = 0; i < size; ++i) image[at + i] = static_cast<char>(value >> (8 * i));
    };
    image.replace(0, 4,
                  "\x7f"
                  "ELF");
    put(4, 2, 1);            // 64-bit
    put(5, 1, 1);            // little-endian
    put(6, 1, 1);            // version
    put(16, 3, 2);           // a shared object
    put(18, 62, 2);          // x86-64
    put(0x20, 64, 8);        // program headers right after the header
    put(0x34, 64, 2);        // header size
    put(0x36, 56, 2);        // program header size
    put(0x38, 1, 2);         // one of them
    put(64, 1, 4);           // PT_LOAD
    put(64 + 32, 32768, 8);  // its size in the file
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(image.data(), 1, image.size(), file);
    std::fclose(file);
}

TEST(ZrkhostBadInputTest, EachGetsOneLineAndItsExitCode) {
    TempFolder folder;
    std::filesystem::copy_file(ZRK_NOT_A_PLUGIN_PATH, folder.path() + "/noentry.so");
    std::filesystem::copy_file(ZRK_FAULTY_PLUGIN_PATH, folder.path() + "/faulty.so");
    std::filesystem::copy_file(ZRK_FIXTURE_PLUGIN_DIR "/sdk_early_end.so", folder.path() + "/early_end.so");
    std::filesystem::create_directory(folder.path() + "/folder");
    ASSERT_EQ(mkfifo((folder.path() + "/fifo").c_str(), 0600), 0);
    WriteWindowsImage(folder.path() + "/x64.dll", 0x8664);
    WriteWindowsImage(folder.path() + "/arm64.dll", 0xAA64);
    std::filesystem::create_directory(folder.path() + "/Build Resources");
    WriteWindowsImage(folder.path() + "/Build Resources/arm64.dll", 0xAA64);
    WriteTruncatedElf(folder.path() + "/truncated.so");
    {
        std::FILE* text = std::fopen((folder.path() + "/notaplugin.txt").c_str(), "w");
        ASSERT_NE(text, nullptr);
        std::fputs("not a library\n", text);
        std::fclose(text);
    }
    std::string table;
    for (const BadInvocation& row : kBadInvocations) {
        RunOptions options;
        options.folder = folder.path();
        std::string shell = ShellLine(row.args);
        if (row.fault != nullptr) {
            options.setEnv.push_back(std::string("ZRK_FIXTURE_FAULT=") + row.fault);
            shell = "ZRK_FIXTURE_FAULT=" + std::string(row.fault) + " " + shell;
        }
        switch (row.output) {
            case Output::kFile:
                break;
            case Output::kFull:
                options.outputPath = "/dev/full";
                shell += " > /dev/full";
                break;
            case Output::kClosedPipe:
                options.closedPipe = true;
                shell += " | (reader gone)";
                break;
            case Output::kClosedPipeSigpipeIgnored:
                options.closedPipe = true;
                options.ignoreSigpipe = true;
                shell = "(trap '' PIPE; " + shell + " | (reader gone))";
                break;
        }
        Outcome outcome = RunZrkhost(row.args, options);
        SCOPED_TRACE(shell);
        if (row.exitCode < 0) {
            // Death by SIGPIPE is how a command in a pipe ends when its reader goes: no line.
            EXPECT_EQ(outcome.signal, SIGPIPE);
            EXPECT_EQ(outcome.err, "");
            table += "$ " + shell + "\nkilled by SIGPIPE\n\n";
            continue;
        }
        EXPECT_EQ(outcome.signal, 0) << "crashed";
        EXPECT_EQ(outcome.exitCode, row.exitCode);
        ASSERT_FALSE(outcome.err.empty());
        EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1) << "not exactly one line: " << outcome.err;
        EXPECT_EQ(outcome.err.rfind("zrkhost", 0), 0u) << outcome.err;
        table += "$ " + shell + "\n" + outcome.err + "exit " + std::to_string(outcome.exitCode) + "\n\n";
    }
    ExpectMatchesGolden("zrkhost_bad_invocations.txt", table);
}

// A host version is shown as the user wrote it; a release name is the version it stands for.
TEST(ZrkhostCommandTest, HostVersionIsShownAsGiven) {
    struct Row {
        const char* given;
        const char* sameAs;
    };
    for (const Row& row : {Row{"2019.10", "2019.10"}, Row{"2023r3", "2023.03"}, Row{"2019r1", "2019.01"},
                           Row{"2020r10", "2020.10"}}) {
        SCOPED_TRACE(row.given);
        Outcome given = RunZrkhost(WithPlugin({"--host-version", row.given}));
        Outcome number = RunZrkhost(WithPlugin({"--host-version", row.sameAs}));
        EXPECT_EQ(given.exitCode, 0) << given.err;
        std::vector<std::string> a = Lines(given.out);
        std::vector<std::string> b = Lines(number.out);
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a.front(),
                  "NSApplication.so on Xojo " + std::string(row.given) + ", in the development environment");
        EXPECT_EQ(std::vector<std::string>(a.begin() + 1, a.end()),
                  std::vector<std::string>(b.begin() + 1, b.end()));
        std::string json = RunZrkhost(WithPlugin({"--json", "--host-version", row.given})).out;
        EXPECT_NE(json.find("\"versionText\": \"" + std::string(row.given) + "\""), std::string::npos);
    }
}

// The reference is observed, not written: the rows below come from loading the plug-in on each
// host version and calling the members, each on a freshly loaded plug-in.
TEST(ZrkhostDocTest, TheReferenceShowsWhatHostsReceiveAndWhatMembersDo) {
    Outcome markdown = RunZrkhost(WithPlugin({"doc"}));
    ASSERT_EQ(markdown.exitCode, 0) << markdown.err;
    const std::string& md = markdown.out;
    const char* expected[] = {
        // Values as user code first meets them, with the debug log off.
        "| `Debugging As Boolean` (hidden) | returns False (True with the debug log on); keeps the value "
        "assigned |",
        "| `NSApplicationDidHideNotification As String` | returns \"\" |",
        // Assigned another value and read back.
        "| `Handle As Integer` | Desktop, Console, Web | returns 0; keeps the value assigned |",
        "| `presentationOptions As Integer` | Desktop, Console, Web | returns 0; assignment is ignored: "
        "it returns 0 again |",
        "| `showsApplicationBadge As Boolean` | returns False; assignment is ignored: it returns False "
        "again |",
        "| `badgeLabel As String` | returns \"\"; assignment is ignored: it returns \"\" again |",
        "| `servicesProvider As NSServiceProviderZRK` | Desktop | returns Nil, also after assigning Nil |",
        // Every raise path with its condition.
        "called again when Handle is not 0, raises UnsupportedOperationException \"Constructor called too "
        "often. "
        "Object is already initialized.\"",
        "| `terminate` | Desktop, Console, Web | raises UnsupportedOperationException "
        "\"terminate "
        "is only supported on Mac Cocoa target. Call Quit to end the application.\"; with the debug log on "
        "writes \"ZRK Debug: terminate\" |",
        // Lines attributed to the entry point that wrote them.
        "each new instance writes \"ZRK Debug: NSServiceProviderConstructor\" as Xojo creates it (before its "
        "Constructor method runs), and \"ZRK Debug: NSServiceProviderDestructor\" as Xojo destroys it.",
        // Release names; a rule up to the placeholder holds for every release.
        "Xojo 2023r3",
        "Every row: On Windows: returns Nil; with the debug log on writes \"ZRK Debug: "
        "sharedApplication\".\n\n"
        "| Declaration | Compatibility |\n|---|---|\n"
        "| `Application.NSApplicationZRK As NSApplicationZRK` | Desktop |\n",
        "| `DesktopApplication.NSApplicationZRK As NSApplicationZRK` | Desktop; Xojo from 2021r3 |",
        "As DateTime, mode As String, dequeueFlag As Boolean) As NSEventZRK` | Desktop; Xojo from 2019r2 |",
        // A column of releases alone is named so.
        "| Declaration | Xojo versions |\n|---|---|\n"
        "| `ApplicationNSApplicationExtensionZRK.Debugging As Boolean` (hidden) | from 2013r1 |",
        "| `NSInformationalRequest` | `10` |",
        // Porting advice.
        "Mac code gets its NSApplicationZRK from `NSApplicationZRK.sharedApplication` and "
        "`App.NSApplicationZRK`, "
        "which give Nil on Windows: a call on it raises NilObjectException (`App.NSApplicationZRK` is there "
        "in "
        "Desktop and Console projects only).",
        "User code cannot hold an instance on Windows: New NSDockTileZRK is refused (its Constructor is "
        "private) and `NSApplicationZRK.dockTile` gives Nil.",
        "Nil on Windows: `contentView`, `size` and `owner`;",
        "```xojo\n#If TargetMacOS Then\n  Var application As NSApplicationZRK = "
        "NSApplicationZRK.sharedApplication\n",
        "Catch error As UnsupportedOperationException",
        "| `NSWindowZRK` | NSApplicationZRK.addWindowsItem,",
        "| `Constructor` | raises UnsupportedOperationException \"This class is only supported on Mac Cocoa "
        "target.\": New NSServiceProviderZRK gives user code no instance; with the debug log on it writes "
        "\"ZRK "
        "Debug: Constructor\" |",
        "- [Types from other parts](#types-from-other-parts)",
        "- [The debug log](#the-debug-log)",
        "set the environment variable `ZRKDEBUG` to `1`, `true` or `yes`",
        "## What changed in 23.5 (2023)\n\n- First build",
    };
    for (const char* row : expected) EXPECT_NE(md.find(row), std::string::npos) << row;
    // What the page must not say: versions as numbers, a placeholder, a column the same on every row,
    // nil for a String, the class destructor's line given to the method.
    const char* wrong[] = {
        R"re(\b20\d\d\.\d(?!\d* and plugin SDK version))re",  // but the plug-in's own loading line
        R"re(\bas (integer|boolean|string)\b|\b(true|false)\b[^"`]*\|)re",
        R"re(\bhost\b)re",
        R"re(\b3000\b)re",
        R"re(\| Scope \|)re",
        R"re(\bnil\b)re",
        R"re(targets all)re",
        R"re(as string` \|[^\n]*Nil)re",
        R"re(`Destructor`[^\n]*NSServiceProviderDestructor)re",
    };
    for (const char* pattern : wrong) EXPECT_FALSE(std::regex_search(md, std::regex(pattern))) << pattern;

    // On an older host the class table is that host's: the dateTime overload is not there.
    Outcome older = RunZrkhost(WithPlugin({"doc", "--host-version", "2019.01"}));
    EXPECT_EQ(older.exitCode, 0) << older.err;
    EXPECT_EQ(older.out.find("untilDate As DateTime"), std::string::npos);
    EXPECT_NE(older.out.find("as Xojo 2019r1 "), std::string::npos);

    // One self-contained page: nothing to run, nothing to fetch, every chapter reachable from the top.
    Outcome html = RunZrkhost(WithPlugin({"doc", "--format", "html"}));
    ASSERT_EQ(html.exitCode, 0) << html.err;
    for (const char* absent : {"<script", " src=", "http:", "https:", "url(", "<link", "@import"}) {
        EXPECT_EQ(html.out.find(absent), std::string::npos) << absent;
    }
    for (const char* id :
         {"nsapplicationzrk", "nsserviceproviderzrk", "nsdocktilezrk", "added-to-xojos-application-classes",
          "types-from-other-parts", "the-debug-log", "what-changed-in-235-2023"}) {
        EXPECT_NE(html.out.find("<a href=\"#" + std::string(id) + "\">"), std::string::npos) << id;
        EXPECT_NE(html.out.find("<h2 id=\"" + std::string(id) + "\">"), std::string::npos) << id;
    }
    EXPECT_NE(html.out.find("<code>Application.<wbr>NSApplicationZRK As NSApplicationZRK</code>"),
              std::string::npos);
}

// --output writes the page as standard output shows it, or says why the system refused.
TEST(ZrkhostDocTest, OutputIsThePageOrTheSystemsReason) {
    TempFolder folder;
    struct Case {
        std::string path;
        const char* reason;  // null: written
    };
    const Case cases[] = {
        {folder.path() + "/page.md", nullptr},
        {folder.path() + "/missing/page.md", "No such file or directory"},
        {folder.path(), "Is a directory"},
    };
    std::string page = RunZrkhost(WithPlugin({"doc"})).out;
    for (const Case& c : cases) {
        Outcome outcome = RunZrkhost(WithPlugin({"doc", "--output", c.path}));
        if (c.reason == nullptr) {
            EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
            std::ifstream written(c.path, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), page);
        } else {
            EXPECT_EQ(outcome.exitCode, 1) << c.path;
            EXPECT_EQ(outcome.err, "zrkhost doc: cannot write " + c.path + ": " + c.reason + "\n");
        }
    }
}

TEST(ZrkhostCommandTest, VersionNamesZrkhostAndTheMarkerInThePlugin) {
    Outcome outcome = RunZrkhost(WithPlugin({"--version"}));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "zrkhost " ZRK_PROJECT_VERSION "\nplug-in NSApplication.so: " ZRK_VERSION_MARKER "\n");
    Outcome foreign = RunZrkhost({"--version", "--plugin", ZRK_NOT_A_PLUGIN_PATH});
    EXPECT_NE(foreign.out.find(": no version marker\n"), std::string::npos) << foreign.out;
    // With no plug-in beside it (nor in the folder above), zrkhost still answers for itself.
    TempFolder folder;
    const std::filesystem::path alone = std::filesystem::path(folder.path()) / "bin";
    std::filesystem::create_directory(alone);
    const std::filesystem::path copy = alone / std::filesystem::path(ZRKHOST_FILE).filename();
    std::filesystem::copy_file(ZRKHOST_FILE, copy);
    std::vector<std::string> argv{ZRK_EMULATOR_ARGS};
    argv.push_back(copy.string());
    argv.push_back("--version");
    Outcome none = RunProgram(argv);
    EXPECT_EQ(none.exitCode, 0) << none.err;
    EXPECT_EQ(none.out, "zrkhost " ZRK_PROJECT_VERSION "\nplug-in: none found beside zrkhost\n");
}

TEST(ZrkhostBadInputTest, ErrorInAStatementKeepsTheTranscriptSoFar) {
    Outcome outcome =
        RunZrkhost(WithPlugin({"call", "--ignore-scope", "new NSDockTileZRK", ".nope", ".display"}));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.out, "> new NSDockTileZRK\n  = NSDockTileZRK#1\n> .nope\n");
    EXPECT_EQ(outcome.err, "zrkhost call: statement 2 (.nope): NSDockTileZRK has no method \"nope\"\n");
}

// Everything a user can print fits 80 columns, on every path the plug-in takes.
TEST(ZrkhostLayoutTest, EveryLineFitsEightyColumns) {
    std::vector<Args> runs;
    for (const char* version :
         {"none", "2012.99", "2013.0", "2019.01", "2020.01", "2021.03", "2023.03", "3000.0"}) {
        runs.push_back({"list", "--debug", "--host-version", version});
    }
    runs.push_back({"diff", "none", "2023.03", "--debug"});
    runs.push_back({"diff", "2023.03", "2012.99"});
    runs.push_back({"diff", "2019.01", "2020.02"});
    runs.push_back(
        {"call", "--calls", "--debug", "new NSServiceProviderZRK", "new NSApplicationZRK", ".terminate"});
    runs.push_back({"call", "new NSApplicationZRK",
                    ".\"nextEventMatchingMask(mask as Integer, untilDate as date, mode as String, "
                    "dequeueFlag as boolean) as NSEventZRK\"(1, nil, \"\", false)"});
    runs.push_back({"call", "--without", "REALUnlockString", "--without", "REALUnlockObject",
                    "new NSServiceProviderZRK"});
    for (const char* command : {"list", "diff", "call", "doc", "help"}) runs.push_back({command, "--help"});
    runs.push_back({"--help"});
    for (const Args& args : runs) {
        Outcome outcome = RunZrkhost(WithPlugin(args));
        SCOPED_TRACE(ShellLine(args));
        EXPECT_FALSE(outcome.out.empty());
        for (const std::string& line : Lines(outcome.out)) {
            EXPECT_LE(line.size(), 80u) << line;
            EXPECT_TRUE(line.empty() || line.back() != ' ') << "trailing blank: " << line;
        }
    }
}

TEST(ZrkhostLayoutTest, ColourOnlyWhenAskedOrOnATerminal) {
    for (const Args& args : {Args{"list", "--debug"}, Args{"diff", "2012.99", "2023.03"},
                             Args{"call", "--debug", "new NSServiceProviderZRK"}}) {
        SCOPED_TRACE(ShellLine(args));
        Outcome plain = RunZrkhost(WithPlugin(args));  // standard output is a file: no colour
        Args always = args;
        always.push_back("--color=always");
        Outcome coloured = RunZrkhost(WithPlugin(always));
        Args never = args;
        never.push_back("--color=never");
        EXPECT_EQ(plain.out.find('\x1b'), std::string::npos);
        EXPECT_NE(coloured.out.find('\x1b'), std::string::npos);
        // Colour never moves a character.
        EXPECT_EQ(StripColour(coloured.out), plain.out);
        EXPECT_EQ(RunZrkhost(WithPlugin(never)).out, plain.out);
    }
}

TEST(ZrkhostLayoutTest, AutomaticColourFollowsTheTerminal) {
    Args args = WithPlugin({"list", "--debug", "--host-version", "2012.99"});
    Outcome file = RunZrkhost(args);
    auto onTerminal = [](std::vector<std::string> env) {
        RunOptions options;
        options.terminal = true;
        options.setEnv = std::move(env);
        return options;
    };
    Outcome terminal = RunZrkhost(args, onTerminal({}));
    Outcome refused = RunZrkhost(args, onTerminal({"NO_COLOR=1"}));
    Outcome dumb = RunZrkhost(args, onTerminal({"TERM=dumb"}));
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    // The terminal turns each line end into CR LF.
    auto plain = [](const std::string& text) {
        return std::regex_replace(StripColour(text), std::regex("\r\n"), "\n");
    };
    EXPECT_NE(terminal.out.find('\x1b'), std::string::npos);
    EXPECT_EQ(plain(terminal.out), file.out);
    for (const Outcome* uncoloured : {&refused, &dumb}) {
        EXPECT_EQ(uncoloured->out.find('\x1b'), std::string::npos);
        EXPECT_EQ(plain(uncoloured->out), file.out);
    }
}

// Registration adapts the plug-in's tables in place, so a diff that reused one image would show
// the second run on tables the first had already changed (45 methods lowered to 44 on 2019.01).
TEST(ZrkhostDiffTest, AHostAgainstItselfShowsNoDifference) {
    for (const char* version : {"none", "2012.99", "2019.01", "2023.03"}) {
        Outcome outcome = RunZrkhost(WithPlugin({"diff", version, version}));
        SCOPED_TRACE(version);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.out << outcome.err;
        EXPECT_EQ(outcome.out.rfind("no difference between ", 0), 0u) << outcome.out;
    }
}

TEST(ZrkhostDiffTest, DirectionOfTheDiffSwapsTheMarks) {
    Outcome forward = RunZrkhost(WithPlugin({"diff", "2019.01", "2019.02"}));
    Outcome backward = RunZrkhost(WithPlugin({"diff", "2019.02", "2019.01"}));
    const std::string method = " nextEventMatchingMask(mask as Integer, untilDate as dateTime,\n";
    EXPECT_NE(forward.out.find("    Methods: 45 -> 46\n    +" + method), std::string::npos) << forward.out;
    EXPECT_NE(backward.out.find("    Methods: 46 -> 45\n    -" + method), std::string::npos) << backward.out;
    EXPECT_EQ(forward.exitCode, 1);
    EXPECT_EQ(backward.exitCode, 1);
}

TEST(ZrkhostCommandTest, DefaultsToListingThePluginBesideIt) {
    Outcome bare = RunZrkhost({});
    Outcome explicitList = RunZrkhost(WithPlugin({"list", "--host-version", "2023.03"}));
    EXPECT_EQ(bare.exitCode, 0) << bare.err;
    EXPECT_EQ(bare.out, explicitList.out);
}

TEST(ZrkhostCommandTest, HelpForEachCommand) {
    struct Row {
        Args args;
        const char* firstLine;
    };
    const Row rows[] = {
        {{"--help"}, "usage: zrkhost [list] [options]"},
        {{"help"}, "usage: zrkhost [list] [options]"},
        {{"-h"}, "usage: zrkhost [list] [options]"},
        {{"list", "--help"}, "usage: zrkhost [list] [options]"},
        {{"help", "diff"}, "usage: zrkhost diff VERSION VERSION [options]"},
        {{"diff", "-h"}, "usage: zrkhost diff VERSION VERSION [options]"},
        {{"call", "--help"}, "usage: zrkhost call [options] STATEMENT..."},
        {{"call", "new Foo", "--help"}, "usage: zrkhost call [options] STATEMENT..."},
        {{"doc", "--help"}, "usage: zrkhost doc [options]"},
        {{"help", "doc"}, "usage: zrkhost doc [options]"},
    };
    for (const Row& row : rows) {
        Outcome outcome = RunZrkhost(row.args);
        SCOPED_TRACE(ShellLine(row.args));
        EXPECT_EQ(outcome.exitCode, 0);
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(Lines(outcome.out).front(), row.firstLine);
    }
    // The general help names the commands; each command's help names its own options.
    EXPECT_NE(RunZrkhost({"--help"}).out.find("  diff   "), std::string::npos);
    EXPECT_NE(RunZrkhost({"list", "--help"}).out.find("--json"), std::string::npos);
    EXPECT_NE(RunZrkhost({"call", "--help"}).out.find("--calls"), std::string::npos);
    EXPECT_NE(RunZrkhost({"call", "--help"}).out.find("--ignore-scope"), std::string::npos);
    EXPECT_EQ(RunZrkhost({"diff", "--help"}).out.find("--host-version"), std::string::npos);
    // Every exit code the command gives: a package it cannot read is 2.
    EXPECT_NE(RunZrkhost({"help", "check-package"}).out.find("; 2: the\npackage cannot be read"),
              std::string::npos);
}

}  // namespace
}  // namespace zrk::testing
