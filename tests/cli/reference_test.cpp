// The reference page held against a second observation made the other way round: every value the
// page states (observed with the debug log off) is observed again with the log on, every debug line
// it names (observed with the log on) is looked for again, and must be absent with the log off.
// A row whose words depend on how the member was observed, without saying so, fails here.
// Beyond the rows, each kind of statement the page makes is held to `zrkhost call`: the porting
// lists, whether user code can hold an instance of each class, what the members naming a type of
// another part give, the events, the debug log chapter, and the committed page itself.
#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "simhost/render/reference.h"
#include "tests/cli/run_zrkhost.h"

namespace zrk::testing {
namespace {

using Args = std::vector<std::string>;

// One statement's outcome, read from `zrkhost call --json`.
struct Seen {
    std::string outcome;  // "value", "done", "assigned", "raised", "no instance", ...
    std::string value;    // as the host model names it; empty for null
    std::vector<std::string> lines;
    std::vector<std::string> raised;  // "Class \"message\""
    std::vector<std::string> calls;   // the entry points of Xojo the plug-in called
};

std::string Unquote(const std::string& json) {
    std::string out;
    for (size_t i = 1; i + 1 < json.size(); ++i) {
        if (json[i] == '\\' && i + 2 < json.size()) ++i;
        out += json[i];
    }
    return out;
}

std::vector<Seen> Observe(const Args& statements, bool debug) {
    // The page observes the private constructors too, as the class's own code could.
    Args args{"call", "--json", "--calls", "--ignore-scope"};
    if (debug) args.push_back("--debug");
    args.insert(args.end(), statements.begin(), statements.end());
    Outcome run = RunZrkhost(WithPlugin(args));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<Seen> out;
    std::string section;
    for (size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = run.out.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m, std::regex(R"re(      "statement": (.*),)re"))) {
            if (m[1] == "null") break;  // the instances destroyed at the end
            out.emplace_back();
        } else if (out.empty()) {
            continue;
        } else if (std::regex_match(line, m, std::regex(R"re(      "outcome": "(.*)",)re"))) {
            out.back().outcome = m[1];
        } else if (std::regex_search(line, m, std::regex(R"re(^        \{"entry": "(\w+)")re"))) {
            out.back().calls.push_back(m[1]);
        } else if (std::regex_match(line, m, std::regex(R"re(      "value": (.*),)re"))) {
            out.back().value = m[1] == "null" ? "" : Unquote(m[1]);
        } else if (std::regex_match(line, m, std::regex(R"re(      "(\w+)": \[)re"))) {
            section = m[1];
        } else if (section == "debugLines" &&
                   std::regex_match(line, m, std::regex(R"re(        (".*"),?)re"))) {
            out.back().lines.push_back(Unquote(m[1]));
        } else if (std::regex_match(line, m, std::regex(R"re(          "class": (".*"),)re"))) {
            out.back().raised.push_back(Unquote(m[1]));
        } else if (std::regex_match(line, m, std::regex(R"re(          "message": (".*"),)re"))) {
            out.back().raised.back() += " \"" + Unquote(m[1]) + "\"";
        }
    }
    EXPECT_EQ(out.size(), statements.size()) << run.out;
    return out;
}

// The model's value in the words the page uses for user code.
std::string Words(const std::string& value, const std::string& type) {
    bool text = std::regex_match(type, std::regex("string", std::regex::icase));
    if (value == "nil") return text ? "\"\"" : "Nil";
    if (value == "true") return "True";
    if (value == "false") return "False";
    std::smatch m;
    if (std::regex_match(value, m, std::regex(R"re(string#\d+ (".*") \S+)re"))) return m[1];
    if (std::regex_match(value, m, std::regex(R"re(array#\d+ .*\(0 elements\))re"))) return "an empty array";
    return value;
}

constexpr const char* kAdded = "Added to Xojo's application classes";

struct Row {
    std::string chapter;  // the class, or kAdded
    std::string group;    // "Properties", "Shared methods", ...
    std::string declaration;
    std::string behaviour;
};

std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::string cell;
    for (size_t i = 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
            cell += '|';
            ++i;
        } else if (line[i] == '|') {
            cells.push_back(cell.substr(cell.find_first_not_of(' ')));
            cells.back().erase(cells.back().find_last_not_of(' ') + 1);
            cell.clear();
        } else {
            cell += line[i];
        }
    }
    return cells;
}

// The member rows of the class chapters, with the words a table says once above its rows.
std::vector<Row> MemberRows(const std::string& page) {
    std::vector<Row> rows;
    std::string chapter, group, above;
    std::vector<std::string> header;
    for (size_t start = 0, end; (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = page.substr(start, end - start);
        std::smatch m;
        if (std::regex_match(line, m,
                             std::regex(R"re(### (\w+ZRK|Added to Xojo's application classes): (.+))re"))) {
            chapter = m[1];
            group = m[2];
            above.clear();
            header.clear();
        } else if (line.rfind("## ", 0) == 0) {
            chapter.clear();
        } else if (std::regex_search(line, m, std::regex(R"re(^Every row: .*On Windows: (.*)\.$)re"))) {
            above = m[1];
        } else if (!chapter.empty() && line.rfind("| ", 0) == 0) {
            std::vector<std::string> cells = Cells(line);
            if (header.empty()) {
                header = cells;
                continue;
            }
            if (cells.front() == "---") continue;
            std::string behaviour = header.back() == "On Windows" ? cells.back() : above;
            if (group == "Constants") behaviour = cells.back();
            std::smatch code;
            std::regex_search(cells.front(), code, std::regex("`([^`]*)`"));
            rows.push_back({chapter, group, code[1], behaviour});
        }
    }
    return rows;
}

// The statements that reach a member as user code, and the declared type of what it gives.
struct Reach {
    Args prefix;  // "new NSDockTileZRK", when the member needs an instance
    std::string target;
    std::string name;
    std::string call;  // the statement that calls it
    std::string type;
};

Reach ReachOf(const Row& row) {
    Reach reach;
    bool added = row.chapter == kAdded;
    bool shared = added || row.group.rfind("Shared", 0) == 0;
    if (!shared) reach.prefix.push_back("new " + row.chapter);
    reach.target = shared ? row.chapter : "";
    std::smatch m;
    std::string declaration = row.declaration;
    if (added) {
        // "Application.NSApplicationZRK As NSApplicationZRK": the class or module, then the member.
        reach.target = declaration.substr(0, declaration.find('.'));
        declaration = declaration.substr(declaration.find('.') + 1);
    }
    std::regex_match(declaration, m,
                     std::regex(R"re((\w+)(\((.*)\))?(\s+as\s+(\S+))?)re", std::regex::icase));
    reach.name = m[1];
    reach.type = m[5];
    if (!m[2].matched) {
        reach.call = reach.target + "." + reach.name;
        return reach;
    }
    std::string arguments;
    std::string parameters = m[3];
    std::regex parameter(R"re((\w+)\s+as\s+(\w+)(\(\))?)re", std::regex::icase);
    for (auto it = std::sregex_iterator(parameters.begin(), parameters.end(), parameter);
         it != std::sregex_iterator(); ++it) {
        std::string type = (*it)[3].matched ? "array" : std::string((*it)[2]);
        for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        arguments += std::string(arguments.empty() ? "" : ", ") + (type == "integer"   ? "0"
                                                                   : type == "boolean" ? "false"
                                                                   : type == "string"  ? "\"\""
                                                                                       : "nil");
    }
    reach.call = reach.target + ".\"" + declaration + "\"(" + arguments + ")";
    return reach;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

Args Plus(Args a, const Args& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A value other than `read` to assign, in the page's words and as a statement literal.
std::string OtherThan(const std::string& read, const std::string& type) {
    std::string lower = type;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "boolean") return read == "True" ? "False" : "True";
    if (lower == "integer") return read == "42" ? "43" : "42";
    if (lower == "string") return "\"abc\"";
    return "nil";
}

TEST(ReferenceObservationTest, EveryRowHoldsWhenObservedTheOtherWayRound) {
    Outcome page = RunZrkhost(WithPlugin({"doc"}));
    ASSERT_EQ(page.exitCode, 0) << page.err;
    std::vector<Row> rows = MemberRows(page.out);
    ASSERT_FALSE(rows.empty());
    std::regex value(R"re(^(returns) ("[^"]*"|[^;(, ]+( [^;(, ]+)*)( \((.+) with the debug log on\))?)re");
    std::regex lines(R"re((?:writes|reading writes|each call writes) ((?:"[^"]*"(?:, )?)+))re");
    // The members that are only called, in one run per class and way of reaching it, with the log
    // on and off: their stubs keep no state, so calls in a row observe what calls apart would.
    auto plain = [](const Row& row, const Reach& reach) {
        return row.group != "Events" && row.group != "Constants" && reach.name != "Constructor" &&
               row.behaviour.rfind("not reachable: ", 0) != 0;
    };
    std::map<Args, Args> batches;
    for (const Row& row : rows) {
        Reach reach = ReachOf(row);
        if (plain(row, reach)) batches[reach.prefix].push_back(reach.call);
    }
    std::map<std::pair<Args, std::string>, std::pair<Seen, Seen>> seen;  // on, off
    std::set<std::string> calledInto;
    for (const auto& [prefix, calls] : batches) {
        std::vector<Seen> on = Observe(Plus(prefix, calls), true);
        std::vector<Seen> off = Observe(Plus(prefix, calls), false);
        if (on.size() != prefix.size() + calls.size() || off.size() != on.size()) continue;
        for (size_t i = 0; i < calls.size(); ++i)
            seen[{prefix, calls[i]}] = {on[prefix.size() + i], off[prefix.size() + i]};
        for (const Seen& one : on) calledInto.insert(one.calls.begin(), one.calls.end());
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.chapter + " " + row.group + ": " + row.declaration + " | " + row.behaviour);
        if (row.group == "Constants") continue;
        if (row.group == "Events") {
            // "never raised": nothing the plug-in called into Xojo raises an event.
            ASSERT_EQ(row.behaviour.rfind("never raised: ", 0), 0u);
            for (const std::string& entry : calledInto)
                EXPECT_EQ(Lower(entry).find("event"), std::string::npos) << entry;
            continue;
        }
        Reach reach = ReachOf(row);
        std::smatch m;
        if (row.behaviour.rfind("not reachable: New " + row.chapter + " raises ", 0) == 0) {
            Seen created = Observe({"new " + row.chapter}, true).front();
            EXPECT_EQ(created.outcome, "no instance");
            ASSERT_FALSE(created.raised.empty());
            EXPECT_NE(row.behaviour.find(created.raised.front()), std::string::npos)
                << created.raised.front();
            continue;
        }
        if (reach.name == "Constructor" && row.behaviour.rfind("raises ", 0) == 0) {
            // The creation runs it: user code gets no instance.
            Seen created = Observe({"new " + row.chapter}, true).front();
            Seen quiet = Observe({"new " + row.chapter}, false).front();
            EXPECT_EQ(created.outcome, "no instance");
            ASSERT_EQ(created.raised.size(), 1u);
            EXPECT_EQ(row.behaviour.rfind("raises " + created.raised.front() + ":", 0), 0u)
                << created.raised.front();
            std::smatch named;
            ASSERT_TRUE(std::regex_search(row.behaviour, named, std::regex(R"re(it writes "([^"]*)"$)re")));
            EXPECT_NE(std::find(created.lines.begin(), created.lines.end(), std::string(named[1])),
                      created.lines.end());
            EXPECT_TRUE(quiet.lines.empty());
            continue;
        }
        if (reach.name == "Constructor") {
            // Each condition the row names: "called again when Handle is not 0, raises ...".
            Seen again = Observe(Plus(reach.prefix, {".Constructor"}), true).back();
            EXPECT_NE(row.behaviour.find("called again, " +
                                         std::string(again.outcome == "done" ? "does nothing" : "raises")),
                      std::string::npos);
            // The lines the row names are the method's own: those of calling it again.
            std::vector<std::string> named;
            std::smatch lines;
            if (std::regex_search(row.behaviour, lines, std::regex(R"re(each call writes "([^"]*)"$)re"))) {
                named.push_back(lines[1]);
            }
            EXPECT_EQ(again.lines, named);
            std::regex condition(R"re(called again when (\w+) is not 0, raises ([^;]+))re");
            for (auto it = std::sregex_iterator(row.behaviour.begin(), row.behaviour.end(), condition);
                 it != std::sregex_iterator(); ++it) {
                Seen set =
                    Observe(Plus(reach.prefix, {"." + std::string((*it)[1]) + " = 1", ".Constructor"}), true)
                        .back();
                ASSERT_EQ(set.raised.size(), 1u);
                EXPECT_EQ("raises " + set.raised.front(), "raises " + std::string((*it)[2]));
            }
            continue;
        }
        auto observed = seen.find({reach.prefix, reach.call});
        ASSERT_NE(observed, seen.end());
        const Seen& on = observed->second.first;
        const Seen& off = observed->second.second;
        if (std::regex_search(row.behaviour, m, value)) {
            std::string expected = m[5].matched ? std::string(m[5]) : std::string(m[2]);
            EXPECT_EQ(Words(on.value, reach.type), expected);
            EXPECT_EQ(Words(off.value, reach.type), std::string(m[2]));
            std::string other = OtherThan(Words(on.value, reach.type), reach.type);
            Args assign = Plus(reach.prefix, {reach.target + "." + reach.name + " = " + other, reach.call});
            if (row.behaviour.find("keeps the value assigned") != std::string::npos) {
                EXPECT_EQ(Words(Observe(assign, true).back().value, reach.type), other);
            }
            if (row.behaviour.find("also after assigning Nil") != std::string::npos) {
                Args nil = Plus(reach.prefix, {reach.target + "." + reach.name + " = nil", reach.call});
                EXPECT_EQ(Words(Observe(nil, true).back().value, reach.type), "Nil");
            }
            if (row.behaviour.find("assignment is ignored: it returns " + std::string(m[2]) + " again") !=
                std::string::npos) {
                EXPECT_EQ(Words(Observe(assign, true).back().value, reach.type), expected);
            }
        } else if (row.behaviour.rfind("does nothing", 0) == 0) {
            EXPECT_EQ(on.outcome, "done");
        } else if (row.behaviour.rfind("raises ", 0) == 0) {
            ASSERT_EQ(on.raised.size(), 1u);
            EXPECT_EQ(row.behaviour.rfind("raises " + on.raised.front(), 0), 0u) << on.raised.front();
        } else {
            ADD_FAILURE() << "a row this test cannot hold against the plug-in";
        }
        // The debug lines the row names are the member's own, and only with the log on.
        std::vector<std::string> named;
        if (std::regex_search(row.behaviour, m, lines)) {
            std::string list = m[1];
            std::regex quoted(R"re("([^"]*)")re");
            for (auto it = std::sregex_iterator(list.begin(), list.end(), quoted);
                 it != std::sregex_iterator(); ++it)
                named.push_back((*it)[1]);
        }
        if (row.behaviour.find("assigning writes") == std::string::npos) {
            EXPECT_EQ(on.lines, named);
        }
        EXPECT_TRUE(off.lines.empty());
    }
}

// The paragraphs of one chapter (## title) that begin with `lead`.
std::vector<std::string> Paragraphs(const std::string& page, const std::string& chapter,
                                    const std::string& lead) {
    std::vector<std::string> out;
    bool inside = false;
    for (size_t start = 0, end; (end = page.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = page.substr(start, end - start);
        if (line.rfind("## ", 0) == 0) inside = line == "## " + chapter;
        if (inside && line.rfind(lead, 0) == 0) out.push_back(line);
    }
    return out;
}

// The `names` of a list in a paragraph, up to `stop`.
std::vector<std::string> Named(const std::string& text, const std::string& stop = ";") {
    std::vector<std::string> out;
    std::string list = text.substr(0, text.find(stop));
    std::regex name("`([^`]*)`");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), name); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

const Row* RowNamed(const std::vector<Row>& rows, const std::string& chapter, const std::string& shown) {
    for (const Row& row : rows) {
        if (row.chapter != chapter || row.group == "Events" || row.group == "Constants") continue;
        Reach reach = ReachOf(row);
        std::string name = reach.target.empty() ? reach.name : reach.target + "." + reach.name;
        if (name == shown) return &row;
    }
    return nullptr;
}

class ReferencePageTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        Outcome run = RunZrkhost(WithPlugin({"doc"}));
        ASSERT_EQ(run.exitCode, 0) << run.err;
        page_ = new std::string(run.out);
    }
    static void TearDownTestSuite() {
        delete page_;
        page_ = nullptr;
    }
    static std::string* page_;
};
std::string* ReferencePageTest::page_ = nullptr;

// The committed page is the one today's plug-in gives, so that a member added without rewriting it
// fails here and not only in CI's docs step.
TEST_F(ReferencePageTest, TheCommittedPageIsTodays) {
    std::ifstream file(std::string(ZRK_SOURCE_DIR) + "/docs/reference.md", std::ios::binary);
    ASSERT_TRUE(file) << "no docs/reference.md";
    std::stringstream committed;
    committed << file.rdbuf();
    EXPECT_TRUE(committed.str() == *page_) << "docs/reference.md is out of date: cmake --build build/default "
                                              "--target reference-docs rewrites it "
                                              "(and a change users see goes in CHANGELOG.md too)";
}

// Each list of a porting section names members the plug-in treats so, and the Nil and empty lists
// name every member that gives Nil or "".
TEST_F(ReferencePageTest, EveryPortingListHoldsWhenCalled) {
    std::vector<Row> rows = MemberRows(*page_);
    std::set<std::string> chapters;
    for (const Row& row : rows) {
        if (row.chapter != kAdded) chapters.insert(row.chapter);
    }
    ASSERT_FALSE(chapters.empty());
    for (const std::string& chapter : chapters) {
        SCOPED_TRACE(chapter);
        std::map<std::string, std::vector<std::string>> lists;  // by lead
        for (const char* lead : {"Nil on Windows: ", "Empty on Windows ", "Assignments Windows ignores ",
                                 "Raising on Windows: "}) {
            for (const std::string& line : Paragraphs(*page_, chapter, lead)) {
                std::string rest = line.substr(line.find(':') + 2);
                lists[lead] = Named(rest, std::string(lead) == "Raising on Windows: " ? "\n" : ". ");
            }
        }
        std::set<std::string> nil, empty;
        for (const Row& row : rows) {
            if (row.chapter != chapter || row.group == "Events" || row.group == "Constants" ||
                row.behaviour.rfind("not reachable", 0) == 0 || row.declaration.find("Debugging") == 0)
                continue;
            Reach reach = ReachOf(row);
            if (reach.name == "Constructor" || reach.type.empty()) continue;
            std::string shown = reach.target.empty() ? reach.name : reach.target + "." + reach.name;
            std::string got =
                Words(Observe(Plus(reach.prefix, {reach.call}), false).back().value, reach.type);
            bool object = std::regex_search(reach.type, std::regex("ZRK$|^variant$", std::regex::icase));
            if (got == "Nil" && object) nil.insert(shown);
            if (got == "\"\"" || got == "an empty array") empty.insert(shown);
        }
        const std::vector<std::string>& listedNil = lists["Nil on Windows: "];
        EXPECT_EQ(std::set<std::string>(listedNil.begin(), listedNil.end()), nil);
        const std::vector<std::string>& listedEmpty = lists["Empty on Windows "];
        EXPECT_EQ(std::set<std::string>(listedEmpty.begin(), listedEmpty.end()), empty);
        for (const std::string& name : lists["Assignments Windows ignores "]) {
            SCOPED_TRACE("ignores " + name);
            const Row* row = RowNamed(rows, chapter, name);
            ASSERT_NE(row, nullptr);
            Reach reach = ReachOf(*row);
            std::string before =
                Words(Observe(Plus(reach.prefix, {reach.call}), false).back().value, reach.type);
            std::string other = OtherThan(before, reach.type);
            std::string after = Words(
                Observe(Plus(reach.prefix, {reach.target + "." + reach.name + " = " + other, reach.call}),
                        false)
                    .back()
                    .value,
                reach.type);
            EXPECT_EQ(after, before);
        }
        for (const std::string& name : lists["Raising on Windows: "]) {
            SCOPED_TRACE("raises " + name);
            if (name == "Constructor") continue;  // held by the Constructor row's own case
            const Row* row = RowNamed(rows, chapter, name);
            ASSERT_NE(row, nullptr);
            Reach reach = ReachOf(*row);
            EXPECT_FALSE(Observe(Plus(reach.prefix, {reach.call}), false).back().raised.empty());
        }
    }
}

// What the page says of how user code gets an instance: New gives one, raises, or is refused and
// every other way gives Nil.
TEST_F(ReferencePageTest, EachClassIsAsReachableAsThePageSays) {
    std::set<std::string> chapters;
    for (const Row& row : MemberRows(*page_)) {
        if (row.chapter != kAdded) chapters.insert(row.chapter);
    }
    for (const std::string& chapter : chapters) {
        SCOPED_TRACE(chapter);
        std::vector<std::string> cannot =
            Paragraphs(*page_, chapter, "User code cannot hold an instance on Windows: ");
        Outcome created = RunZrkhost(WithPlugin({"call", "--json", "new " + chapter}));
        if (cannot.empty()) {
            EXPECT_EQ(created.exitCode, 0) << created.err;
            EXPECT_NE(created.out.find("\"outcome\": \"value\""), std::string::npos) << created.out;
            continue;
        }
        const std::string& why = cannot.front();
        if (why.find("New " + chapter + " raises ") != std::string::npos) {
            EXPECT_NE(created.out.find("\"outcome\": \"no instance\""), std::string::npos) << created.out;
            continue;
        }
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(why, m, std::regex(R"re(New \w+ is refused \(its Constructor is (\w+)\))re")))
            << why;
        EXPECT_EQ(created.exitCode, 2);
        EXPECT_NE(created.err.find(chapter + ".Constructor is " + std::string(m[1])), std::string::npos)
            << created.err;
        std::string rest = why.substr(why.find(") and ") + 1);
        std::vector<std::string> ways = Named(rest, ". ");
        ASSERT_FALSE(ways.empty()) << why;
        std::vector<Row> rows = MemberRows(*page_);
        for (const std::string& way : ways) {
            // "NSApplicationZRK.dockTile": a member of an instance of that class, or a shared one.
            std::string owner = way.substr(0, way.find('.'));
            const Row* row = RowNamed(rows, owner, way);
            if (row == nullptr) row = RowNamed(rows, owner, way.substr(way.find('.') + 1));
            ASSERT_NE(row, nullptr) << way;
            Reach reach = ReachOf(*row);
            EXPECT_EQ(Observe(Plus(reach.prefix, {reach.call}), false).back().value, "nil") << way;
        }
    }
}

// "every member above that gives one returns Nil, except `windows`, which returns an empty array".
TEST_F(ReferencePageTest, TypesFromOtherPartsAreGivenAsThePageSays) {
    std::vector<std::string> said = Paragraphs(*page_, "Types from other parts", "The declarations above");
    ASSERT_EQ(said.size(), 1u);
    std::set<std::string> types;
    std::regex type(R"re(^\| `(\w+ZRK)` \|)re");
    for (size_t start = page_->find("## Types from other parts"), end;
         (end = page_->find('\n', start)) != std::string::npos && start != std::string::npos;
         start = end + 1) {
        std::string line = page_->substr(start, end - start);
        std::smatch m;
        if (std::regex_search(line, m, type)) types.insert(m[1]);
        if (line.rfind("## ", 0) == 0 && line != "## Types from other parts") break;
    }
    ASSERT_FALSE(types.empty());
    std::string except = said.front().find(", except ") == std::string::npos
                             ? std::string()
                             : said.front().substr(said.front().find(", except ") + 9);
    std::vector<std::string> excepted = Named(except, ".");
    int checked = 0;
    for (const Row& row : MemberRows(*page_)) {
        if (row.chapter == kAdded || row.group == "Events" || row.group == "Constants" ||
            row.behaviour.rfind("not reachable", 0) == 0)
            continue;
        Reach reach = ReachOf(row);
        std::string base = std::regex_replace(reach.type, std::regex(R"(\(\)$)"), "");
        if (!types.contains(base)) continue;
        SCOPED_TRACE(row.declaration);
        std::string shown = reach.target.empty() ? reach.name : reach.target + "." + reach.name;
        std::string got = Words(Observe(Plus(reach.prefix, {reach.call}), false).back().value, reach.type);
        ++checked;
        if (std::find(excepted.begin(), excepted.end(), shown) != excepted.end()) {
            std::smatch m;
            ASSERT_TRUE(std::regex_search(except, m, std::regex("`" + shown + "`, which returns ([^;.]+)")));
            EXPECT_EQ(got, std::string(m[1]));
        } else {
            EXPECT_EQ(got, "Nil");
        }
    }
    EXPECT_GT(checked, 0);
}

// The debug log chapter: the loading line is the plug-in's, and the switch it names works.
TEST_F(ReferencePageTest, TheDebugLogChapterHoldsWhenCalled) {
    std::vector<std::string> loading = Paragraphs(*page_, "The debug log", "A line ");
    ASSERT_EQ(loading.size(), 1u);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(loading.front(), m, std::regex(R"re(observed here as "([^"]+)")re")));
    Outcome listed = RunZrkhost(WithPlugin({"list", "--debug", "--json"}));
    EXPECT_TRUE(std::regex_search(
        listed.out,
        std::regex("\"debugLines\": \\[\\s*\"" +
                   std::regex_replace(std::string(m[1]), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)") +
                   "\"")))
        << listed.out.substr(listed.out.find("\"debugLines\""), 200);
    std::vector<std::string> code = Paragraphs(*page_, "The debug log", "In code, ");
    ASSERT_EQ(code.size(), 1u);
    std::vector<std::string> named = Named(code.front(), "\n");
    ASSERT_GE(named.size(), 3u);
    // "X.Debugging = True" switches it on from the next member call, "... = False" off again.
    std::string on = named[0], off = named[1], read = named[2];
    std::vector<Seen> seen = Observe(
        {read, on, "NSApplicationZRK.sharedApplication", read, off, "NSApplicationZRK.sharedApplication"},
        false);
    ASSERT_EQ(seen.size(), 6u);
    EXPECT_EQ(seen[0].value, "false");
    EXPECT_EQ(seen[2].lines, std::vector<std::string>{"ZRK Debug: sharedApplication"});
    EXPECT_EQ(seen[3].value, "true");
    EXPECT_TRUE(seen[5].lines.empty());
}

// Host versions as Xojo developers name the releases; the rules' placeholders name none.
// Another plug-in's page is about that plug-in: its name as the title, a chapter for each class and
// module it registers, every member's row, and none of this part's texts, which are not true of it.
TEST(ReferencePluginPageTest, EachFixtureGetsAPageOfItsOwn) {
    const std::vector<std::string> thisPart = {
        "NSApplication",
        "for Windows",
        "On Windows",
        "Porting Mac code",
        "What changed in",
        "Types from other parts",
        "The debug log",
        "Added to Xojo's application classes",
        "has no extension method",
    };
    for (const char* fixture : {"Members", "Module13", "DirectProperties", "sdk_control", "sdk_interface",
                                "sdk_enum_structure", "sdk_data_sizes", "sdk_instance_data",
                                "sdk_crashing_member", "RecordV9", "RecordV13", "RecordV15"}) {
        SCOPED_TRACE(fixture);
        std::string plugin = std::string(ZRK_FIXTURE_PLUGIN_DIR) + "/" + fixture + ".so";
        Outcome page = RunZrkhost({"doc", "--plugin", plugin});
        ASSERT_EQ(page.exitCode, 0) << page.err;
        EXPECT_EQ(page.out.rfind("# " + std::string(fixture) + " plug-in reference\n", 0), 0u);
        for (const std::string& text : thisPart) EXPECT_EQ(page.out.find(text), std::string::npos) << text;
        // The listing's registrations and members, each on the page: a chapter, a row.
        Outcome listing = RunZrkhost({"list", "--plugin", plugin});
        std::regex head(R"re(^(?:Class|Module) (\S+) .*)re");
        std::regex member(R"re(^    (\S.*?)(?:  .*)?$)re");
        std::istringstream lines(listing.out);
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_match(line, m, head)) {
                EXPECT_NE(page.out.find("\n## " + std::string(m[1]) + "\n"), std::string::npos) << line;
            } else if (std::regex_match(line, m, member)) {
                // Declared as the listing shows it, in Xojo's case: `ByRef`, `Extends` and all.
                std::string declared = Lower(m[1]);
                declared = declared.substr(0, declared.find(" = "));
                EXPECT_NE(Lower(page.out).find("| `" + declared), std::string::npos) << line;
            }
        }
    }
}

// Another plug-in's class ProbeZRK with these members, on Xojo 2023.03, for a page built from runs
// the test makes up.
zrkhost::render::ReferenceInput ProbeInput(
    const std::vector<std::pair<zrkhost::render::Section, const char*>>& members) {
    zrkhost::render::Listing listing;
    listing.plugin = "Probe.so";
    listing.settings.hostVersion = 2023.03;
    zrkhost::render::ListedRegistration& probe = listing.registrations.emplace_back();
    probe.name = "ProbeZRK";
    probe.flags = 0x200;
    for (const auto& [section, declaration] : members) {
        zrkhost::render::ListedMember member;
        member.declaration = declaration;
        member.flags = 0x20;
        probe.sections[static_cast<int>(section)].push_back(member);
    }
    zrkhost::render::ReferenceInput input;
    input.chosen = listing;
    input.hosts = {listing};
    input.target = "Windows";
    return input;
}

// The page is written from what the runs reported alone: a run the plug-in ended early costs only
// the rows observed in it, and each says where it ended, from how far the run came.
TEST(ReferencePluginPageTest, ARunEndedEarlySaysWhereInItsRow) {
    zrkhost::render::ReferenceInput input =
        ProbeInput({{zrkhost::render::Section::kMethods, "Touch()"},
                    {zrkhost::render::Section::kSharedMethods, "Ping() as Integer"},
                    {zrkhost::render::Section::kSharedMethods, "Leave()"},
                    {zrkhost::render::Section::kSharedMethods, "Stop() as Integer"}});
    // New crashes; Ping gives 42; Leave is done and the plug-in crashes as the run ends; Stop ends
    // the process in its own statement.
    input.run = [](const std::vector<zrkhost::render::Statement>& statements, bool) {
        zrkhost::render::UserCodeRun run;
        for (const zrkhost::render::Statement& statement : statements) {
            zrkhost::render::Outcome outcome;
            outcome.statement = statement.text;
            if (statement.kind == zrkhost::render::Statement::Kind::kNew) {
                run.ended = "crashed with SIGSEGV";
                return run;
            }
            if (statement.member.rfind("Stop", 0) == 0) {
                run.ended = "ended the process (exit code 3)";
                return run;
            }
            outcome.kind = statement.member.rfind("Ping", 0) == 0 ? zrkhost::render::Outcome::Kind::kValue
                                                                  : zrkhost::render::Outcome::Kind::kDone;
            outcome.value = "42";
            run.outcomes.push_back(outcome);
            if (statement.member.rfind("Leave", 0) == 0) run.ended = "crashed with SIGABRT";
        }
        return run;
    };
    zrkhost::text::Result<std::string> page =
        zrkhost::render::RenderReference(input, zrkhost::render::ReferenceFormat::kMarkdown);
    ASSERT_TRUE(page) << page.error().sentence;
    for (const char* row : {
             "| `Touch()` | the plug-in crashed with SIGSEGV in new ProbeZRK |",
             "| `Ping() As Integer` | returns 42 |",
             "| `Leave()` | the plug-in crashed with SIGABRT as the run ended (its instances destroyed, the "
             "plug-in unloaded) |",
             "| `Stop() As Integer` | the plug-in ended the process (exit code 3) |",
         }) {
        EXPECT_NE(page->find(row), std::string::npos) << row << "\n" << *page;
    }
    EXPECT_EQ(page->rfind("# Probe plug-in reference\n", 0), 0u);
}

// A fault the host finds in a run of another plug-in is said in the row of the member that ran,
// or beside the class when creating an instance found it; a run without one adds nothing.
TEST(ReferencePluginPageTest, AFaultInARunIsSaidInItsRow) {
    zrkhost::render::ReferenceInput input =
        ProbeInput({{zrkhost::render::Section::kSharedMethods, "Ping() as Integer"},
                    {zrkhost::render::Section::kSharedMethods, "Leak() as Integer"},
                    {zrkhost::render::Section::kSharedMethods, "Twice() as Integer"}});
    // Leak's runs find a fault with the debug log on only; Twice's two, one of them in both runs;
    // creating an instance finds one.
    input.run = [](const std::vector<zrkhost::render::Statement>& statements, bool debug) {
        zrkhost::render::UserCodeRun run;
        for (const zrkhost::render::Statement& statement : statements) {
            zrkhost::render::Outcome outcome;
            outcome.statement = statement.text;
            outcome.kind = zrkhost::render::Outcome::Kind::kValue;
            outcome.value = "42";
            run.outcomes.push_back(outcome);
        }
        const zrkhost::render::Statement& last = statements.back();
        if (last.kind == zrkhost::render::Statement::Kind::kNew) run.faults.push_back("a string was leaked");
        if (last.member.rfind("Leak", 0) == 0 && debug) run.faults.push_back("a string was released twice");
        if (last.member.rfind("Twice", 0) == 0) {
            run.faults.push_back("the record changed after it was registered");
            if (!debug) run.faults.push_back("an object was leaked");
        }
        return run;
    };
    zrkhost::text::Result<std::string> page =
        zrkhost::render::RenderReference(input, zrkhost::render::ReferenceFormat::kMarkdown);
    ASSERT_TRUE(page) << page.error().sentence;
    for (const char* line : {
             "| `Ping() As Integer` | returns 42 |",
             "| `Leak() As Integer` | returns 42; the host found: a string was released twice |",
             "| `Twice() As Integer` | returns 42; the host found: the record changed after it was "
             "registered; "
             "an object was leaked |",
             "Creating one, the host found: a string was leaked.",
         }) {
        EXPECT_NE(page->find(line), std::string::npos) << line << "\n" << *page;
    }
}

// A run that could not be made fails the page with its own failure, exit code and sentence as they
// came, and no run is started after it; this part's page as another plug-in's.
TEST(ReferencePluginPageTest, ARunThatFailsFailsThePage) {
    const struct {
        const char* label;
        bool thisPart;
        int failing;  // the run that fails, counted from 1
        zrkhost::text::Failure failure;
    } cases[] = {
        {"the first run", false, 1, zrkhost::text::Failed("a run's report ended short")},
        {"a later run", false, 4, zrkhost::text::Refused("unexpected argument \"Ping\"")},
        {"a later run of this part's page", true, 3,
         zrkhost::text::Failed("cannot start the run: no memory")},
    };
    for (const auto& c : cases) {
        zrkhost::render::ReferenceInput input =
            ProbeInput({{zrkhost::render::Section::kMethods, "Touch()"},
                        {zrkhost::render::Section::kSharedMethods, "Ping() as Integer"},
                        {zrkhost::render::Section::kSharedMethods, "Leave()"}});
        if (c.thisPart) input.chosen.partChecks = std::vector<std::string>{};
        int started = 0;
        int failing = 0;  // none until the page was made once without
        input.run = [&](const std::vector<zrkhost::render::Statement>& statements,
                        bool) -> zrkhost::text::Result<zrkhost::render::UserCodeRun> {
            if (++started == failing) return c.failure;
            zrkhost::render::UserCodeRun run;
            for (const zrkhost::render::Statement& statement : statements) {
                zrkhost::render::Outcome outcome;
                outcome.statement = statement.text;
                outcome.value = "42";
                run.outcomes.push_back(outcome);
            }
            return run;
        };
        ASSERT_TRUE(zrkhost::render::RenderReference(input, zrkhost::render::ReferenceFormat::kMarkdown))
            << c.label;
        ASSERT_GT(started, c.failing) << c.label << ": the page makes fewer runs than the case needs";
        started = 0;
        failing = c.failing;
        zrkhost::text::Result<std::string> page =
            zrkhost::render::RenderReference(input, zrkhost::render::ReferenceFormat::kMarkdown);
        ASSERT_FALSE(page) << c.label;
        EXPECT_EQ(page.error().exitCode, c.failure.exitCode) << c.label;
        EXPECT_EQ(page.error().sentence, c.failure.sentence) << c.label;
        EXPECT_EQ(started, c.failing) << c.label << ": a run was started after the one that failed";
    }
}

TEST(ReferenceWordsTest, ReleaseNames) {
    struct Case {
        double version;
        const char* name;
    };
    const Case cases[] = {
        {2019.02, "2019r2"}, {2023.03, "2023r3"},    {2021.03, "2021r3"},  {2019.10, "2019r10"},
        {2013.0, "2013r1"},  {2010.029, "2010r2.9"}, {2999.99, "2999r99"}, {3000.0, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(zrkhost::render::ReleaseName(c.version), c.name) << c.version;
}

TEST(ReferenceWordsTest, TheNewestHistoryEntryIsTheFirst) {
    struct Case {
        const char* changelog;
        const char* heading;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"# Changelog\n\nAbout.\n\n## 2.0 (2024)\n\n- new\n- more\n\n## 1.0 (2023)\n\n- old\n",
         "2.0 (2024)",
         {"- new", "- more"}},
        {"## 1.0\n- only", "1.0", {"- only"}},
        {"# Changelog\n\nNothing released yet.\n", "", {}},
    };
    for (const Case& c : cases) {
        zrkhost::render::HistoryEntry entry = zrkhost::render::NewestHistoryEntry(c.changelog);
        EXPECT_EQ(entry.heading, c.heading) << c.changelog;
        EXPECT_EQ(entry.lines, c.lines) << c.changelog;
    }
}

}  // namespace
}  // namespace zrk::testing
