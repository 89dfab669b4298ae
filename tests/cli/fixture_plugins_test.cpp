// zrkhost on plug-ins written as others build them with the vendor's SDK (tests/plugins/): each is
// listed as text and as JSON, and the lines that show what the host read are checked. The record
// version fixtures carry, right after each record, what a host reading too far would list ("Stray",
// flags 0x192A8520); no listing may show it.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/cli/run_zrkhost.h"
#include "tests/support/case_table.h"

namespace zrk::testing {
namespace {

// Drives zrkhost from a table: FixtureCases builds the rows, GoogleTest turns each into one test,
// and the test body runs the program with the row's arguments plus the plug-in's path. A run must
// exit with 0 and write nothing to the error stream. Its output is then judged two ways: expected
// lines are compared whole, after Lines has split the text, while forbidden parts are searched for
// anywhere in the raw text. A new check is therefore normally just a new row.
struct FixtureCase {
    // Must differ between rows, since the suite's test names are made through LabelName and
    // GoogleTest refuses duplicates.
    std::string label;
    std::string plugin;  // file name in the fixture folder
    // Command and options only; the test body appends --plugin and the path.
    std::vector<std::string> args;
    std::vector<std::string> lines;  // each must be a whole line of the output
    std::vector<std::string> never;  // no line may contain these
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FixtureCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FixtureCase& c, std::ostream* out) {
    *out << c.label;
}

// A registration's first line: its name, and its entry point at the right edge of 80 columns.
std::string Headed(const std::string& head, const std::string& entry) {
    // Pads the gap to fill 80 columns: "Class RecordV9ZRK" (17) and "PluginRegisterClass" (19) get
    // 44 spaces. The two together must not exceed 80 characters, because the sizes are unsigned
    // and the subtraction would wrap to a huge count.
    return head + std::string(80 - head.size() - entry.size(), ' ') + entry;
}

// The last entry is 0x192A8520 in decimal, needed because the JSON listing gives flags as a
// decimal value beside the hex text.
const std::vector<std::string> kStray = {"Stray", "0x192A8520", "422216992"};

std::vector<FixtureCase> FixtureCases() {
    std::vector<FixtureCase> cases;
    struct Version {
        int version;
        std::vector<std::string> classLines;   // below the class's flags line
        std::vector<std::string> moduleLines;  // below the module's version line
        // These two hold the JSON array exactly as printed, so the spacing inside the brackets
        // counts in the comparison.
        const char* classAbsent;
        const char* moduleAbsent;
    };
    const std::string classDelegates = "  delegates absent (from record version 11)";
    const std::string classEnums = "  enums absent (from record version 11)";
    const std::string flagsAbsent = "  flags absent (from record version 14)";
    const std::string delegatesListed = "    Tick(n as Integer)  0x20 public scope";
    // The rows straddle two thresholds: delegates and enums appear from version 11, module flags
    // from 14. Versions 10 and 11, and 13 and 14, are the pairs on either side, so a host that is
    // off by one fails on one of them.
    const Version versions[] = {
        {9,
         {classDelegates, classEnums},
         {classDelegates, flagsAbsent},
         R"(["delegates", "enums"])",
         R"(["delegates", "flags"])"},
        {10,
         {classDelegates, classEnums},
         {classDelegates, flagsAbsent},
         R"(["delegates", "enums"])",
         R"(["delegates", "flags"])"},
        {11, {delegatesListed}, {flagsAbsent, delegatesListed}, "[]", R"(["flags"])"},
        {12, {delegatesListed}, {flagsAbsent, delegatesListed}, "[]", R"(["flags"])"},
        {13, {delegatesListed}, {flagsAbsent, delegatesListed}, "[]", R"(["flags"])"},
        {14, {delegatesListed}, {"  flags 0x200 desktop", delegatesListed}, "[]", "[]"},
        {15, {delegatesListed}, {"  flags 0x200 desktop", delegatesListed}, "[]", "[]"},
    };
    // Each version gives two rows for the same plug-in, one for the text listing and one for JSON.
    for (const Version& v : versions) {
        std::string n = std::to_string(v.version);
        FixtureCase text{
            "RecordV" + n,
            "RecordV" + n + ".so",
            {"list"},
            {"  SDK version reported: " + n, Headed("Class RecordV" + n + "ZRK", "PluginRegisterClass"),
             "  no superclass; data size 16; version " + n + "; constructor", "  flags 0x200 desktop",
             "    Ping(n as Integer) as Integer  0x200 desktop", "  version " + n, "Host checks: passed"},
            kStray};
        // Order and repeats don't matter here, as each line is looked up on its own. For version 9
        // the delegates line is added twice, once for the class and once for the module, and one
        // match in the output satisfies both.
        text.lines.insert(text.lines.end(), v.classLines.begin(), v.classLines.end());
        text.lines.insert(text.lines.end(), v.moduleLines.begin(), v.moduleLines.end());
        cases.push_back(text);
        // Chooses the JSON form of the module's flags: version 13 expects null, version 14 an
        // object with value 512, which is 0x200.
        bool moduleFlags = v.version >= 14;
        cases.push_back({"RecordV" + n + "_json",
                         "RecordV" + n + ".so",
                         {"list", "--json"},
                         {"      \"absentFields\": " + std::string(v.classAbsent) + ",",
                          "      \"absentFields\": " + std::string(v.moduleAbsent) + ",",
                          moduleFlags ? "      \"flags\": {\"value\": 512, \"hex\": \"0x200\", \"names\": "
                                        "[\"desktop\"], \"constants\": [\"REALTargetDesktop\"]},"
                                      : "      \"flags\": null,",
                          "  \"faults\": [],", "  \"partChecks\": null"},
                         kStray});
    }
    // Version 13 is the last one without module flags, so the text listing has to say they are
    // absent while still showing the members.
    cases.push_back({"Module13",
                     "Module13.so",
                     {"list"},
                     {Headed("Module GreetingsModule", "PluginRegisterModule"), "  version 13",
                      "  flags absent (from record version 14)", "  Properties (1)",
                      "    Level as Double  0x20 public scope", "    Greet(name as String) as String  0x0",
                      "    Volume as Integer                get/set  0x20 public scope",
                      "    kAnswer = 42  0x0", "Host checks: passed"},
                     kStray});
    // A null alone would not say why there are no flags; the absentFields line beside it shows
    // that the record's version lacks the field.
    cases.push_back({"Module13_json",
                     "Module13.so",
                     {"list", "--json"},
                     {"      \"flags\": null,", "      \"absentFields\": [\"flags\"],",
                      "          \"declaration\": \"Greet(name as String) as String\",", "  \"faults\": [],",
                      "  \"partChecks\": null"},
                     kStray});
    // The offsets fit the data size of 16: Limit is a four-byte Int32 at offset 12 and ends
    // exactly there. As whole lines are compared, the first one also requires that no constructor
    // or destructor is listed after the version.
    cases.push_back(
        {"DirectProperties",
         "DirectProperties.so",
         {"list"},
         {"  no superclass; data size 16; version 13", "  Properties (3)",
          "    Count as Integer    at offset 0  0x20 public scope",
          "    Enabled as Boolean  at offset 8  0x20 public scope",
          "    Limit as Int32      read-only, at offset 12  0x20 public scope", "Host checks: passed"},
         {"no getter"}});
    // Offset 12 is that of Limit, whose read-only state in the text listing becomes a setter of
    // "none" here.
    cases.push_back({"DirectProperties_json",
                     "DirectProperties.so",
                     {"list", "--json"},
                     {"          \"getter\": \"standard accessor\",", "          \"offset\": 12,",
                      "          \"setter\": \"none\",", "  \"faults\": [],", "  \"partChecks\": null"},
                     {}});
    // Statements run in order on one new object, so each value is written before it is read back.
    // Limit is read without being assigned and must give 0. The expected "> .Count" is a whole
    // line, so the echo of the assignment ".Count = 7" can't stand in for it.
    cases.push_back(
        {"DirectProperties_call",
         "DirectProperties.so",
         {"call", "new DirectZRK", ".Count = 7", ".Count", ".Enabled = true", ".Enabled", ".Limit"},
         {"> .Count", "  = 7", "> .Enabled", "  = true", "> .Limit", "  = 0", "Host checks: passed"},
         {}});
    // Overloads count and are listed separately: two Add and one Sum make three methods. Flags
    // line up two columns after the longest declaration of their own group, so renaming one member
    // shifts the spacing of its neighbours.
    cases.push_back(
        {"Members",
         "Members.so",
         {"list"},
         {"  no superclass; data size 16; version 13; constructor, destructor", "  Methods (3)",
          "    Add(a as Integer, b as Integer) as Integer    0x20 public scope",
          "    Add(a as Double, b as Double) as Double       0x20 public scope",
          "    Sum(ParamArray values as Integer) as Integer  0x20 public scope", "  Events (2)",
          "    Changed(value as Integer)", "    Closing() as Boolean", "  Constants (2)",
          "    kName = \"members\"  0x0", "  Shared properties (1)",
          "    Instances as Integer  read-only  0x20 public scope", "  Shared methods (3)",
          "    Parse(s as String) as Integer                   0x20 public scope",
          "    Parse(s as String, base as Integer) as Integer  0x20 public scope",
          "    Make() as MembersZRK                            0x20 public scope", "Host checks: passed"},
         {}});
    // The constant's own quotes are escaped in the JSON text, and the backslashes once more in the
    // C++ literal.
    cases.push_back({"Members_json",
                     "Members.so",
                     {"list", "--json"},
                     {"      \"counts\": {", "        \"events\": 2,", "        \"sharedMethods\": 3,",
                      "          \"declaration\": \"Sum(ParamArray values as Integer) as Integer\",",
                      "          \"declaration\": \"kName = \\\"members\\\"\",", "  \"faults\": [],",
                      "  \"partChecks\": null"},
                     {}});
    return cases;
}

// Only text ended by a newline becomes a line: "a\n\nb" gives "a" and an empty line, and the
// unfinished "b" is dropped. An expected last line thus also requires its newline.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

class RecordFixturePluginTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(RecordFixturePluginTest, ListsWhatTheHostReads) {
    const FixtureCase& c = GetParam();
    // A copy, because the parameter is const and the plug-in option still has to be added.
    std::vector<std::string> args = c.args;
    args.push_back("--plugin");
    args.push_back(std::string(ZRK_FIXTURE_PLUGIN_DIR) + "/" + c.plugin);
    Outcome outcome = RunZrkhost(args);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    // Checked apart from the exit code, so a warning on an otherwise successful run fails too.
    EXPECT_EQ(outcome.err, "");
    std::vector<std::string> lines = Lines(outcome.out);
    for (const std::string& line : c.lines) {
        // Equality with a whole line makes indentation, column padding and trailing JSON commas
        // part of the check.
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << "missing: " << line << "\n"
                                                                            << outcome.out;
    }
    for (const std::string& part : c.never) {
        // A substring search over the entire output, so a forbidden part is caught even in the
        // middle of a longer line.
        EXPECT_EQ(outcome.out.find(part), std::string::npos) << "shown: " << part << "\n" << outcome.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordFixturePluginTest, ::testing::ValuesIn(FixtureCases()),
                         LabelName<FixtureCase>);

}  // namespace
}  // namespace zrk::testing
