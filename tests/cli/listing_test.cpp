// The renderings behind zrkhost, in process: wrapping, flag names, JSON text, statements, the
// diff of hand-made listings, and listings of records a host cannot read in full.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/entry_points.h"
#include "registration/definitions.h"
#include "simhost/model/other_records.h"
#include "simhost/model/record_checks.h"
#include "simhost/render/listing.h"
#include "simhost/render/listing_call.h"
#include "tests/support/golden.h"

using namespace zrkhost::model;
using namespace zrkhost::render;
using namespace zrkhost::text;

namespace {

// --- WrapText ---------------------------------------------------------------------------------

std::vector<std::string> Words(const std::string& text) {
    // Splits on blanks alone. A run of blanks yields no empty word, because a word is stored only
    // when it holds something. Wrapped and unwrapped text therefore compare equal whatever their
    // indents.
    std::vector<std::string> words;
    std::string word;
    // The added blank ends the last word, so no separate flush is needed after the loop.
    for (char c : text + " ") {
        if (c == ' ') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

// Each row is checked against the rules that hold for any wrapping: right indent, width kept, no
// trailing blank, no word lost. Rows that give expected lines are compared exactly as well.
TEST(WrapTextTest, KeepsEveryWordWithinTheWidthAndBreaksAfterCommas) {
    struct Row {
        std::string text;
        size_t indent;
        size_t hang;
        size_t width;
        std::vector<std::string> expected;  // empty: only the invariants
    };
    // In the third row the first line takes 4 blanks plus 54 characters, 58 of the 60 allowed.
    // Adding " isFilename" would make it 69, so the break comes after the comma, and the next line
    // starts at 4 + 4 = 8 blanks.
    const Row rows[] = {
        {"short", 4, 4, 80, {"    short"}},
        {"", 2, 0, 80, {"  "}},
        {"changeWindowsItem(win as NSWindowZRK, title as string, isFilename as boolean)",
         4,
         4,
         60,
         {"    changeWindowsItem(win as NSWindowZRK, title as string,", "        isFilename as boolean)"}},
        // A comma that would leave the line less than half full loses to a blank.
        {"f(a, bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb cccc", 0, 2, 40, {}},
        // A word longer than the line stays whole on a line of its own.
        {"x averyveryveryverylongword y", 0, 2, 10, {"x", "  averyveryveryverylongword", "  y"}},
        {"Error: The class NSFooZRK has the wrong methodCount value: 1001 and more words to wrap here",
         2,
         4,
         40,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        std::vector<std::string> lines = WrapText(row.text, row.indent, row.hang, row.width);
        // An empty list means the row fixes no exact layout. The loop below still checks it.
        if (!row.expected.empty()) {
            EXPECT_EQ(lines, row.expected);
        }
        std::string joined;
        for (size_t i = 0; i < lines.size(); ++i) {
            const std::string& line = lines[i];
            // The hang is added to the indent and does not replace it: with indent 2 and hang 4,
            // the first line starts after 2 blanks and later ones after 6.
            size_t indent = i == 0 ? row.indent : row.indent + row.hang;
            EXPECT_EQ(line.substr(0, indent), std::string(indent, ' '));
            // A line may pass the width only when it holds a single word, since words are not
            // split. The 25-letter word in the width 10 row depends on this.
            EXPECT_TRUE(line.size() <= row.width || Words(line).size() == 1) << line;
            // The first condition lets through a line that is all indent, which is what the empty
            // text gives: two blanks and nothing after them.
            EXPECT_TRUE(line.size() == indent || line.back() != ' ') << "trailing blank: " << line;
            joined += line.substr(indent) + " ";
        }
        // Comparing words and not characters ignores where the breaks fell, but still catches a
        // word that was dropped, doubled, cut in two or moved.
        EXPECT_EQ(Words(joined), Words(row.text));
    }
}

// --- Flags ------------------------------------------------------------------------------------

TEST(DescribeFlagsTest, NamesTheBitsInTheHostsWordsAndKeepsTheWordInHex) {
    // Each text is the hex word followed by the names of the bits set. 0x26 is 0x2 + 0x4 + 0x20,
    // hence runtime only, all targets and public scope. A word with no named bit, such as 0x0 or
    // 0x80000000, is its hex alone.
    const std::pair<uint32_t, const char*> rows[] = {
        {0x0, "0x0"},
        {0x2, "0x2 runtime only"},
        {0x4, "0x4 all targets (console-safe)"},
        {0x6, "0x6 runtime only, all targets (console-safe)"},
        {0x18, "0x18 console, global scope"},
        {0x26, "0x26 runtime only, all targets (console-safe), public scope"},
        {0x240, "0x240 desktop, protected scope"},
        {0x280, "0x280 desktop, private scope"},
        // Targets read as the host's target list does, whatever the bit order.
        {0x308, "0x308 desktop, console, web"},
        {0x400, "0x400 iOS"},
        {0x40004, "0x40004 all targets (console-safe), deferred console-safe"},
        {0x80000000u, "0x80000000"},
    };
    for (const auto& [flags, text] : rows) EXPECT_EQ(DescribeFlags(flags), text);
}

// The constants come in a fixed order, not in bit order: 0x308 is 0x200 + 0x100 + 0x8, yet console
// (0x8) stands between desktop (0x200) and web (0x100).
TEST(DescribeFlagsTest, EveryNamedBitHasTheHostsConstantButTheFrameworksOwn) {
    EXPECT_EQ(HostFlagConstants(0x308),
              (std::vector<std::string>{"REALTargetDesktop", "REALTargetConsole", "REALTargetWeb"}));
    // 0xF6 is 0x80 + 0x40 + 0x20 + 0x10 + 0x4 + 0x2: the four scopes, all targets and runtime
    // only.
    EXPECT_EQ(HostFlagConstants(0xF6),
              (std::vector<std::string>{"REALTargetRuntimeOnly", "REALTargetAll", "REALScopeGlobal",
                                        "REALScopePublic", "REALScopeProtected", "REALScopePrivate"}));
    // 0x40000 is the deferred console-safe bit. It has a descriptive name but no host constant, so
    // only the iOS bit 0x400 gives an entry.
    EXPECT_EQ(HostFlagConstants(0x40400), std::vector<std::string>{"REALTargetIOS"});
}

// --- JSON -------------------------------------------------------------------------------------

TEST(JsonStringTest, EscapesWhatJsonRequiresAndKeepsValidUtf8) {
    const std::pair<std::string, std::string> rows[] = {
        {"plain", "\"plain\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"line\nnext\ttab\r", "\"line\\nnext\\ttab\\r\""},
        {std::string("nul\0x", 5), "\"nul\\u0000x\""},
        {"\x1b[1m", "\"\\u001B[1m\""},
        {"\x7f", "\"\\u007F\""},
        {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\""},
        {"\xff\xfe", "\"\\u00FF\\u00FE\""},             // not UTF-8 at all
        {"\xc3", "\"\\u00C3\""},                        // cut short
        {"\xc0\xaf", "\"\\u00C0\\u00AF\""},             // overlong
        {"\xed\xa0\x80", "\"\\u00ED\\u00A0\\u0080\""},  // a surrogate
        {"\xe2\x82"
         "A",
         "\"\\u00E2\\u0082A\""},  // continuation missing
    };
    for (const auto& [bytes, json] : rows) EXPECT_EQ(JsonString(bytes), json);
}

// A strict reader of JSON text, enough to tell whether a document is well formed.
class JsonReader {
  public:
    // Only a reference is kept, so the text must outlive the reader. A reader is good for one call
    // of Document, since the position is not reset.
    explicit JsonReader(const std::string& text) : text_(text) {}
    // Well formed means one value and then nothing but blanks up to the end. Without the position
    // check, "{} x" would pass. An empty text fails because Value finds nothing to read.
    bool Document() {
        bool ok = Value();
        Blanks();
        return ok && pos_ == text_.size();
    }

  private:
    // These four characters are the whole of JSON's white space. Others, such as a form feed, are
    // left in place and make the next step fail.
    void Blanks() {
        while (pos_ < text_.size() && std::string_view(" \n\r\t").find(text_[pos_]) != std::string_view::npos)
            ++pos_;
    }
    // Skips blanks before looking, so callers need not do so between tokens. The position moves
    // past the character only on a match, which lets Value try a closing bracket or comma and go
    // on when it is absent.
    bool Eat(char c) {
        Blanks();
        if (pos_ < text_.size() && text_[pos_] == c) return ++pos_, true;
        return false;
    }
    // Matches a prefix and does not look at what follows. "trueish" is read as true, and the rest
    // then fails in the caller, which expects a comma, a closing bracket or the end.
    bool Word(std::string_view word) {
        Blanks();
        // compare throws when the start lies past the end, so this relies on the position never
        // exceeding the text's size. Each step that advances checks the bound first.
        if (text_.compare(pos_, word.size(), word) != 0) return false;
        pos_ += word.size();
        return true;
    }
    // Reads one quoted string, including both quotes. Inside it nothing is skipped, so blanks
    // count as content, and the loop stops on the first quote that no backslash precedes as an
    // escape.
    bool String() {
        if (!Eat('"')) return false;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            auto c = static_cast<unsigned char>(text_[pos_]);
            // JSON forbids raw control characters in a string. This is the check that catches a
            // renderer which copies a plug-in's tab or escape byte through unescaped.
            if (c < 0x20) return false;
            if (c == '\\') {
                if (++pos_ >= text_.size()) return false;
                char e = text_[pos_];
                if (e == 'u') {
                    for (int i = 0; i < 4; ++i) {
                        if (++pos_ >= text_.size() ||
                            !std::isxdigit(static_cast<unsigned char>(text_[pos_]))) {
                            return false;
                        }
                    }
                } else if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
                    return false;
                }
            }
            ++pos_;
        }
        // The loop ended on a quote or at the end of the text, so Eat either takes the closing
        // quote or reports an unclosed string.
        return Eat('"');
    }
    // Takes an optional minus, digits and an optional fraction. No exponent is read: 1e5 would
    // stop after the 1 and the left-over "e5" would fail the document. A renderer that starts to
    // write exponents needs this extended.
    bool Number() {
        Blanks();
        size_t start = pos_;
        if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '.') {
            ++pos_;
            // Remembers where the fraction starts, so that a point with no digit after it, as in
            // "1.", is refused.
            size_t fraction = pos_;
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            if (pos_ == fraction) return false;
        }
        // The last character read must be a digit. This refuses a lone minus, and an unchanged
        // position means no number was there at all, which is also how unknown words end up
        // refused.
        return pos_ > start && std::isdigit(static_cast<unsigned char>(text_[pos_ - 1]));
    }
    // Reads a value of any kind, calling itself for the contents of objects and arrays. The first
    // character picks the branch, and anything that is not a bracket, a quote or one of the three
    // words must be a number.
    bool Value() {
        Blanks();
        if (pos_ >= text_.size()) return false;
        char c = text_[pos_];
        if (c == '{') {
            ++pos_;
            // The empty object is tried first, because the loop below demands a member. For the
            // same reason a trailing comma fails: after each comma another member has to follow.
            if (Eat('}')) return true;
            do {
                // Key, colon and value are read in that order, since || goes on only after each
                // part succeeds.
                if (!String() || !Eat(':') || !Value()) return false;
            } while (Eat(','));
            return Eat('}');
        }
        if (c == '[') {
            ++pos_;
            if (Eat(']')) return true;
            do {
                // In "[1,]" the comma starts another round, Value meets the bracket, and Number
                // finds no digit there, so the array is refused.
                if (!Value()) return false;
            } while (Eat(','));
            return Eat(']');
        }
        // The opening quote is left for String to take, unlike the brackets above, which are
        // stepped over here.
        if (c == '"') return String();
        // A Word that fails moves past blanks at most, and those are already gone, so the three
        // tries all start at the same character.
        if (Word("true") || Word("false") || Word("null")) return true;
        return Number();
    }
    const std::string& text_;
    size_t pos_ = 0;
};

// Texts from a plug-in are bytes: whatever they hold, the document stays well formed.
Listing NastyListing() {
    // Puts quotes, backslashes, control bytes, a nul and broken UTF-8 into the names, attributes,
    // declarations and debug lines, so that a renderer which forgets to escape one of these fields
    // yields a malformed document.
    Listing listing;
    listing.plugin = "odd \"name\".so";
    // Chosen with three decimals: the JSON test looks for 2010.029 exactly, which rounding to two
    // decimals would lose.
    listing.settings.hostVersion = 2010.029;
    listing.settings.withheld = {"REALinRuntime", "PluginRegisterModule"};
    listing.sdkVersion = 9;
    ListedRegistration registration;
    registration.kind = RegistrationKind::kExtension;
    registration.entry = "PluginRegisterClassExtension";
    registration.name = "Tab\there";
    registration.superName = "Bad\xff";
    registration.attributes = {{"Hidden", ""}, {"Quote\"", "\x01\x02"}};
    ListedMember method;
    method.declaration = "m(x as \"String\") \\ \xc3";
    // Sets every bit, so all the named flags must appear, and bits without a name must do no harm.
    method.flags = 0xFFFFFFFFu;
    method.getter = Access::kEntryPoint;
    method.setter = Access::kStandardAccessor;
    registration.sections[static_cast<int>(Section::kMethods)].push_back(method);
    registration.counts[static_cast<int>(Section::kMethods)] = 1;
    // A count of 7 with no members, marked as unlisted below, is how a section looks that could
    // not be read. Text output must say so, while JSON gives the count beside an empty list.
    registration.counts[static_cast<int>(Section::kEvents)] = 7;
    registration.unlisted[static_cast<int>(Section::kEvents)] = true;
    listing.registrations.push_back(registration);
    // The explicit length 10 covers "nul", the nul byte and "inside". Without it the string would
    // end after three characters.
    listing.debugLines = {"", "Error: \x1b[31m", std::string("nul\0inside", 10)};
    listing.calls = {{"PluginRegisterClassExtension", "Tab\there"}};
    listing.faults = {"leaked: string#1 \"\\xFF\" 0x0600 (1 reference)"};
    return listing;
}

TEST(ListingJsonTest, DocumentsAreWellFormedWhateverTheTextsHold) {
    // The empty listing matters as much as the nasty one: empty lists, empty names and absent
    // parts must also give a complete document.
    for (const Listing& listing : {Listing{}, NastyListing()}) {
        std::string json = RenderListingJson(listing);
        EXPECT_TRUE(JsonReader(json).Document()) << json;
        EXPECT_EQ(json.back(), '\n');
    }
    std::string json = RenderListingJson(NastyListing());
    // Checks that the version is written as a bare number with all its decimals, not as a string.
    EXPECT_NE(json.find("\"version\": 2010.029,"), std::string::npos);
    // Every bit set: each named once, in the host's order; the deferred bit has no host constant.
    EXPECT_NE(json.find("\"names\": [\"runtime only\", \"all targets (console-safe)\", \"desktop\", "
                        "\"console\", \"web\", \"iOS\", \"global scope\", \"public scope\", "
                        "\"protected scope\", \"private scope\", \"deferred console-safe\"], \"constants\": "
                        "[\"REALTargetRuntimeOnly\", \"REALTargetAll\", \"REALTargetDesktop\", "
                        "\"REALTargetConsole\", \"REALTargetWeb\", \"REALTargetIOS\", \"REALScopeGlobal\", "
                        "\"REALScopePublic\", \"REALScopeProtected\", \"REALScopePrivate\"]}"),
              std::string::npos);
    // Every section is present, listed or not.
    for (const char* key : {"\"properties\": []", "\"events\": []", "\"enums\": []"}) {
        EXPECT_NE(json.find(key), std::string::npos) << key;
    }
    // The count survives even though the list of events checked above is empty, so a reader of the
    // JSON can tell unreadable from none.
    EXPECT_NE(json.find("\"events\": 7"), std::string::npos);
}

TEST(ListingTextTest, TextsFromThePluginCannotBreakTheLayout) {
    std::string text = RenderListing(NastyListing());
    // The section still gets its line although it has no members to show, with the count the
    // record stated.
    EXPECT_NE(text.find("  Events (7), not readable\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Host checks: 1 fault\n"), std::string::npos);
}

// --- Statements -------------------------------------------------------------------------------

TEST(ParseStatementTest, ReadsTheStatementsOfUserCode) {
    using Kind = Statement::Kind;
    // Target and member are both empty strings when a statement has none. A leading point gives an
    // empty target, while new fills the target and leaves the member empty.
    struct Row {
        const char* text;
        Kind kind;
        const char* target;
        const char* member;
        std::vector<Literal> arguments;
    };
    // The type of each literal counts as well as its value: 7 is an integer, but -2e3 is the
    // double -2000.0. A Currency counts ten-thousandths, so 1.25 is 12500 and -2 is -20000. In the
    // row of structure arrays, "[ ]" has no elements, while "[()]" has one element without fields.
    const Row rows[] = {
        {"new NSDockTileZRK", Kind::kNew, "NSDockTileZRK", "", {}},
        {"  New   NSDockTileZRK ", Kind::kNew, "NSDockTileZRK", "", {}},
        {".badgeLabel", Kind::kRead, "", "badgeLabel", {}},
        {".badgeLabel = \"Hi \\\"you\\\"\\n\"",
         Kind::kAssign,
         "",
         "badgeLabel",
         {std::string("Hi \"you\"\n")}},
        {".Handle=-42", Kind::kAssign, "", "Handle", {int64_t{-42}}},
        {".display()", Kind::kCall, "", "display", {}},
        {".postEvent(nil, TRUE)", Kind::kCall, "", "postEvent", {Nil{}, true}},
        {".f(1.5, -2e3, 7, false)", Kind::kCall, "", "f", {1.5, -2000.0, int64_t{7}, false}},
        {".f(1., .5, -0.25E-2, 1e+2)", Kind::kCall, "", "f", {1.0, 0.5, -0.0025, 100.0}},
        // Above Int64's range a literal is a UInt64, up to its own end.
        {".f(9223372036854775807, 9223372036854775808, 18446744073709551615)",
         Kind::kCall,
         "",
         "f",
         {int64_t{9223372036854775807}, uint64_t{9223372036854775808u}, uint64_t{18446744073709551615u}}},
        {"NSServiceProviderZRK.Debugging = true", Kind::kAssign, "NSServiceProviderZRK", "Debugging", {true}},
        // A Currency no literal is, written as the language converts to one.
        {".f(CType(1.25, Currency), ctype( -2 , CURRENCY ))",
         Kind::kCall,
         "",
         "f",
         {Currency{12500}, Currency{-20000}}},
        {"Application.NSApplicationZRK", Kind::kRead, "Application", "NSApplicationZRK", {}},
        {".\"f(x as Integer) as Integer\"(1)", Kind::kCall, "", "f(x as Integer) as Integer", {int64_t{1}}},
        {".requestUserAttention(NSApplicationZRK.NSCriticalRequest, 1)",
         Kind::kCall,
         "",
         "requestUserAttention",
         {ConstantName{"NSApplicationZRK", "NSCriticalRequest"}, int64_t{1}}},
        {".Handle = A . B", Kind::kAssign, "", "Handle", {ConstantName{"A", "B"}}},
        {"handle Action returns \"x\"", Kind::kHandle, "", "Action", {std::string("x")}},
        {"Handle Closing", Kind::kHandle, "", "Closing", {}},
        // Arrays of a registered structure, alone or a module's; each element its fields' values.
        {".f(FixturePoint[(1, -2), (3, \"a\")], Geo.Box [ ], P[()])",
         Kind::kCall,
         "",
         "f",
         {StructureArray{"FixturePoint", {{int64_t{1}, int64_t{-2}}, {int64_t{3}, std::string("a")}}},
          StructureArray{"Geo.Box", {}}, StructureArray{"P", {{}}}}},
        {"property Visits as Integer", Kind::kProperty, "", "Visits as Integer", {}},
        {"  PROPERTY  Nickname As String ", Kind::kProperty, "", "Nickname As String", {}},
        {"Property.Member", Kind::kRead, "Property", "Member", {}},  // a class or module so named
        // A method pair's setter with arguments: the value comes last.
        {".Item(1, \"k\") = 2.5", Kind::kAssign, "", "Item", {int64_t{1}, std::string("k"), 2.5}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Result<Statement> statement = ParseStatement(row.text);
        // Stops the test here on a refusal, printing its sentence, because the checks below reach
        // into the result.
        ASSERT_TRUE(statement) << statement.error().sentence;
        EXPECT_EQ(statement->kind, row.kind);
        EXPECT_EQ(statement->target, row.target);
        EXPECT_EQ(statement->member, row.member);
        EXPECT_EQ(statement->arguments, row.arguments);
        // The statement keeps its text as typed, with leading and doubled blanks, although
        // keywords and names are read without them.
        EXPECT_EQ(statement->text, row.text);
    }
}

TEST(ParseStatementTest, RefusesWhatIsNotAStatement) {
    // The long numbers sit just past the limits: 18446744073709551616 is one above the largest
    // UInt64, and -9223372036854775809 is one below the smallest Int64. In A.B.C the constant ends
    // after A.B, so the complaint is about the list, where a comma or closing parenthesis was due.
    const std::pair<const char*, const char*> rows[] = {
        {"", "a statement starts with new, .member or Class.member"},
        {"new", "new takes one class name, as in: new NSApplicationZRK"},
        {"new A B", "new takes one class name, as in: new NSApplicationZRK"},
        {"NSDockTileZRK", "a member is missing: write NSDockTileZRK.member, or new NSDockTileZRK"},
        {".", "a member name is missing after \".\""},
        {".x =", "a value is missing"},
        {".x = 1 2", "unexpected text after the statement"},
        {".x(1", "the argument list lacks its closing \")\""},
        {".x(1,)", "a value is missing"},
        {".x(yes)", "\"yes\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(12abc)",
         "\"12abc\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(99999999999999999999)",
         "\"99999999999999999999\" is not a value (nil, true, false, a number, a \"string\" or "
         "Class.Constant)"},
        {".x(18446744073709551616)",
         "\"18446744073709551616\" is not a value (nil, true, false, a number, a \"string\" or "
         "Class.Constant)"},
        {".x(-9223372036854775809)",
         "\"-9223372036854775809\" is not a value (nil, true, false, a number, a \"string\" or "
         "Class.Constant)"},
        {".x(0x1p3)",
         "\"0x1p3\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(+1.5)", "\"+1.5\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(1e)", "\"1e\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(1.5.2)",
         "\"1.5.2\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(-.)", "\"-.\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(inf)", "\"inf\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(1e999)",
         "\"1e999\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(1e-999)",
         "\"1e-999\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(CType(1, Integer))", "CType takes a number and Currency, as in: CType(1.25, Currency)"},
        {".x(CType(\"1\", Currency))", "CType takes a number and Currency, as in: CType(1.25, Currency)"},
        {".x(CType(1.5))", "CType takes a number and Currency, as in: CType(1.25, Currency)"},
        {".x(CType(1e300, Currency))", "a Currency cannot hold 1e+300"},
        {".x(CType(CType(1, Currency), Currency))",
         "CType takes a number and Currency, as in: CType(1.25, Currency)"},
        {"property", "property takes a declaration, as in: property Visits as Integer"},
        {".x(P[1])", "each element of an array of P is its fields in parentheses, as in: P[(1, 2), (3, 4)]"},
        {".x(P[(1, Q[(2)])])", "a field of a structure holds a value, not an array"},
        {".x(P[(1, 2))", "the array of P lacks its closing \"]\""},
        {".x(P[(1, 2])", "an element of an array of P lacks its closing \")\""},
        {".x(\"open)", "a string without its closing quote"},
        {".x(\"\\q\")", "unknown escape \\q in a string"},
        {".x(1) = 2 3", "unexpected text after the statement"},
        {".x(1) =", "a value is missing"},
        {"handle", "handle takes an event name, as in: handle Action returns \"x\""},
        {"handle Action gives 1",
         "handle takes an event name and, for an event with a result, returns VALUE"},
        {"handle Action returns", "a value is missing"},
        {".x(A.)", "\"A\" is not a value (nil, true, false, a number, a \"string\" or Class.Constant)"},
        {".x(A.B.C)", "the argument list lacks its closing \")\""},
    };
    for (const auto& [text, message] : rows) {
        Result<Statement> refused = ParseStatement(text);
        // error() is used below, so a statement that was accepted by mistake must end the test
        // first.
        ASSERT_FALSE(refused) << text;
        // Every refusal here carries the exit code for bad input, whatever the sentence says.
        EXPECT_EQ(refused.error().exitCode, kExitBadInput) << text;
        EXPECT_EQ(refused.error().sentence, message) << text;
    }
}

// --- Diff -------------------------------------------------------------------------------------

ListedMember Method(const std::string& declaration, uint32_t flags) {
    // Builds a member by hand with an entry point as getter and the setter left at its default,
    // which is all the diff tests need of a method.
    ListedMember member;
    member.declaration = declaration;
    member.flags = flags;
    member.getter = Access::kEntryPoint;
    return member;
}

// Makes a registration through PluginRegisterClass with methods only. Tests that want another kind
// of registration overwrite kind and entry afterwards.
ListedRegistration Class(const std::string& name, std::vector<ListedMember> methods) {
    ListedRegistration registration;
    registration.entry = "PluginRegisterClass";
    registration.name = name;
    registration.version = 13;
    // The count must be taken before the list is moved on the next line, as the moved-from vector
    // no longer has to hold its elements. Count and list are separate fields, and the diff prints
    // the count, as in "Methods: 2 -> 3".
    registration.counts[static_cast<int>(Section::kMethods)] = methods.size();
    registration.sections[static_cast<int>(Section::kMethods)] = std::move(methods);
    return registration;
}

// The version and plug-in name set here form the "P.so on Xojo ..." header lines. Listings from
// this helper share one plug-in name and SDK version, so neither adds a difference.
Listing OnHost(double version, std::vector<ListedRegistration> registrations) {
    Listing listing;
    listing.plugin = "P.so";
    listing.settings.hostVersion = version;
    listing.sdkVersion = 13;
    listing.registrations = std::move(registrations);
    return listing;
}

TEST(RenderDiffTest, IdenticalListingsShowNothing) {
    // The same listing is given on both sides. The result is wholly empty, without even the two
    // header lines.
    Listing a = OnHost(2023.03, {Class("A", {Method("m", 0x4)})});
    EXPECT_EQ(RenderDiff(a, a), "");
}

TEST(RenderDiffTest, OverloadsAreMatchedInOrderAndRemovedClassesKeepTheirPlace) {
    Listing before =
        OnHost(2019.01, {Class("A", {Method("f(x as Integer)", 0x4), Method("f(x as Integer)", 0x4)}),
                         Class("Gone", {}), Class("B", {})});
    // Three methods share one declaration, so they pair by position: the first equals the first,
    // the second goes from 0x4 to 0x200, and the third has no partner and is added. Pairing by
    // flags would instead report only the 0x200 one as new.
    Listing after =
        OnHost(2023.03, {Class("A", {Method("f(x as Integer)", 0x4), Method("f(x as Integer)", 0x200),
                                     Method("f(x as Integer)", 0x4)}),
                         Class("B", {}), Class("New", {})});
    EXPECT_EQ(RenderDiff(before, after),
              "--- P.so on Xojo 2019.01\n"
              "+++ P.so on Xojo 2023.03\n"
              "~ A\n"
              "    Methods: 2 -> 3\n"
              "    ~ f(x as Integer): 0x4 all targets (console-safe) -> 0x200 desktop\n"
              "    + f(x as Integer)  0x4 all targets (console-safe)\n"
              "- Gone: class via PluginRegisterClass\n"
              "+ New: class via PluginRegisterClass\n"
              "  unchanged: B\n");
}

// What a host answered, the other registrations and the part's findings differ line by line; how
// often a name was asked follows the plug-in's caching and is no difference.
TEST(RenderDiffTest, AskedEntriesOtherRegistrationsAndPartFaultsDiffer) {
    // Both listings have no registrations, so the sections after the header come from the fields
    // set below.
    Listing before = OnHost(2019.01, {});
    Listing after = OnHost(2023.03, {});
    // The fields are name, number of asks, offered and withheld. The asks differ here, 1 against
    // 5, and yet RegisterPluginVersion must come out as an unmarked context line.
    before.asked = {{"RegisterPluginVersion", 1, true, false}, {"PluginRegisterControl", 1, true, true}};
    after.asked = {{"RegisterPluginVersion", 5, true, false}, {"PluginRegisterControl", 1, true, false}};
    after.others = {
        {.entry = "PluginRegisterControl", .kind = "control", .read = true, .version = 13, .name = "C"}};
    // One side has a finding and the other an empty list, so the finding shows as removed.
    before.partChecks = std::vector<std::string>{"the image carries 2 version markers"};
    after.partChecks = std::vector<std::string>{};
    EXPECT_EQ(RenderDiff(before, after),
              "--- P.so on Xojo 2019.01\n"
              "+++ P.so on Xojo 2023.03\n"
              "\n"
              "Other registrations:\n"
              "  + PluginRegisterControl: version 13, name \"C\"\n"
              "\n"
              "Entry points asked for:\n"
              "    RegisterPluginVersion offered\n"
              "  - PluginRegisterControl withheld\n"
              "  + PluginRegisterControl offered\n"
              "\n"
              "NSApplication part faults:\n"
              "  - the image carries 2 version markers\n");
    // Makes the answers, the other registrations and the findings alike again. What still differs
    // is the host version and the number of asks, and neither may produce a diff, so the result
    // must be empty.
    after.asked[1].withheld = true;
    after.others.clear();
    after.partChecks = before.partChecks;
    EXPECT_EQ(RenderDiff(before, after), "");
}

// A control's member whose flags differ is that member changed; its other members are context.
TEST(RenderDiffTest, MembersOfOtherRegistrationsDifferOneByOne) {
    Listing before = OnHost(2019.01, {});
    ListedOther control{
        .entry = "PluginRegisterControl", .kind = "control", .read = true, .version = 13, .name = "C"};
    // The members carry their owner's name separately from the control's own name field. Both are
    // "C" here.
    control.members.name = "C";
    for (const char* declaration : {"Blink()", "Stare()"}) {
        ListedMember method;
        method.declaration = declaration;
        method.flags = 0x4;
        control.members.sections[static_cast<int>(Section::kMethods)].push_back(method);
    }
    // The count is set by hand, since adding to the section does not change it. It supplies the "2
    // methods" in the expected line.
    control.members.counts[static_cast<int>(Section::kMethods)] = 2;
    before.others = {control};
    // The copy is taken once the control is complete, so the version and the single flag word
    // changed below are the only differences.
    Listing after = before;
    after.settings.hostVersion = 2023.03;
    // Only Blink() changes. It gives a removed and an added line, while the control's own line and
    // Stare() stay as context.
    after.others[0].members.sections[static_cast<int>(Section::kMethods)][0].flags = 0x200;
    EXPECT_EQ(RenderDiff(before, after),
              "--- P.so on Xojo 2019.01\n"
              "+++ P.so on Xojo 2023.03\n"
              "\n"
              "Other registrations:\n"
              "    PluginRegisterControl: version 13, name \"C\", 2 methods\n"
              "  -   PluginRegisterControl C Methods: Blink()  0x4 all targets (console-safe)\n"
              "  +   PluginRegisterControl C Methods: Blink()  0x200 desktop\n"
              "      PluginRegisterControl C Methods: Stare()  0x4 all targets (console-safe)\n");
}

TEST(RenderDiffTest, AnExtensionMeetsTheModuleThatEmulatesIt) {
    // Starts from a class and then changes kind and entry, so the extension differs from the
    // module below just in name, path and method.
    ListedRegistration extension = Class("Application", {Method("Name as String", 0x200)});
    extension.kind = RegistrationKind::kExtension;
    extension.entry = "PluginRegisterClassExtension";
    ListedRegistration module =
        Class("ApplicationPExtensionZRK", {Method("Name(extends ref as Application) as String", 0x210)});
    module.kind = RegistrationKind::kModule;
    module.entry = "PluginRegisterModule";
    // The module's longer name has to reduce to the subject the extension bears by its own name.
    // The diff shows the two as one changed entry, not as one removed and one added.
    EXPECT_EQ(module.Subject(), "Application");
    std::string diff = RenderDiff(OnHost(2012.99, {extension}), OnHost(2013.0, {module}));
    EXPECT_NE(diff.find("~ Application\n"
                        "    path: extension via PluginRegisterClassExtension -> module\n"
                        "        ApplicationPExtensionZRK via PluginRegisterModule\n"),
              std::string::npos)
        << diff;
    // The module's method has an extra "extends" parameter, so the declarations do not match and
    // the member is shown as removed and added. A removed member is listed by declaration alone,
    // an added one with its flags.
    EXPECT_NE(diff.find("    - Name as String\n"
                        "    + Name(extends ref as Application) as String  0x210 desktop, global scope\n"),
              std::string::npos)
        << diff;
}

TEST(RenderDiffTest, DebugLinesDifferLineByLine) {
    Listing before = OnHost(2023.03, {});
    // Copied before any debug lines exist, so the two listings differ in those lines alone, even
    // in having the same host version.
    Listing after = before;
    before.debugLines = {"one", "two", "three"};
    // "2" replaces "two" and "four" is new at the end. "three" must still be recognised as common,
    // so it is printed without a mark between the two changes.
    after.debugLines = {"one", "2", "three", "four"};
    EXPECT_EQ(RenderDiff(before, after),
              "--- P.so on Xojo 2023.03\n"
              "+++ P.so on Xojo 2023.03\n"
              "\n"
              "Debug output:\n"
              "    one\n"
              "  - two\n"
              "  + 2\n"
              "    three\n"
              "  + four\n");
}

// --- Capture ----------------------------------------------------------------------------------

// Records a host cannot read in full are listed as far as they go, never read beyond: a count past
// the one limit the host model reads to is not followed.
TEST(CaptureListingTest, CountsBeyondWhatAHostReadsAreNotFollowed) {
    // One element stands behind a count of 65537, so following the count would read outside this
    // array.
    static zrk::MethodDefinition few[1] = {{.declaration = "m"}};
    static zrk::ClassDefinition record{};
    record.name = "BrokenZRK";
    record.dataSize = 16;
    record.methods = few;  // far fewer than the count says: a host that followed it would read beyond
    record.methodCount = zrkhost::model::kMostElements + 1;
    // A second way to be unreadable: the count of 3 is within the limit, but there is no array
    // behind it.
    record.events = nullptr;
    record.eventCount = 3;
    record.constants = nullptr;
    record.constantCount = 0;

    zrkhost::model::Host host;
    host.ExpectSdkVersion(15);
    auto registerClass = reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"));
    // The pointer is called next, so the test must stop here if the host offers no such function.
    ASSERT_NE(registerClass, nullptr);
    registerClass(&record);
    // The listing is captured while the scenario is still open. EndScenario comes after it in each
    // test that captures.
    Listing listing = CaptureListing(host, "P.so");
    host.EndScenario();

    ASSERT_EQ(listing.registrations.size(), 1u);
    const ListedRegistration& r = listing.registrations.front();
    EXPECT_EQ(r.name, "BrokenZRK");
    // The stated count is kept as it was, although nothing was listed. The section is marked
    // unlisted so that its empty list is not taken for a class without methods.
    EXPECT_EQ(r.count(Section::kMethods), zrkhost::model::kMostElements + 1);
    EXPECT_TRUE(r.members(Section::kMethods).empty());
    EXPECT_TRUE(r.unlisted[static_cast<int>(Section::kMethods)]);
    EXPECT_EQ(r.count(Section::kEvents), 3u);
    EXPECT_TRUE(r.unlisted[static_cast<int>(Section::kEvents)]);
    std::string text = RenderListing(listing);
    // 65537 is kMostElements + 1, so this text has to change with the limit.
    EXPECT_NE(text.find("  Methods (65537), not readable\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Events (3), not readable\n"), std::string::npos) << text;
}

// A class with more constants than this part's own pair rule allows, well within what a host
// reads: the checks pass it and the listing shows every one.
TEST(CaptureListingTest, FifteenHundredConstantsAreListedInFull) {
    // Owns the characters that the constants' declarations point to, so it must live as long as
    // they do.
    static std::vector<std::string> texts;
    static std::vector<zrk::ConstantDefinition> constants;
    for (int i = 0; i < 1500; ++i) texts.push_back("k" + std::to_string(i) + " = " + std::to_string(i));
    // A second loop is needed because adding to texts can move its strings to new storage. A short
    // string may hold its characters inside itself, so pointers taken during the first loop could
    // be left dangling.
    for (const std::string& text : texts) constants.push_back({.declaration = text.c_str()});
    static zrk::ClassDefinition record{};
    record.name = "ManyConstantsZRK";
    record.dataSize = 16;
    record.constants = constants.data();
    record.constantCount = constants.size();

    zrkhost::model::Host host;
    host.ExpectSdkVersion(15);
    reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"))(&record);
    Listing listing = CaptureListing(host, "P.so");
    // EndScenario returns the faults found. None may be reported for 1500 constants.
    EXPECT_TRUE(host.EndScenario().empty());
    ASSERT_EQ(listing.registrations.size(), 1u);
    EXPECT_EQ(listing.registrations.front().members(Section::kConstants).size(), 1500u);
    zrk::testing::ExpectMatchesGolden("zrkhost_listing_1500_constants.txt", RenderListing(listing));
}

// Every name asked for appears once, in the order first asked, with what this host answered; the
// other registrations get one line each, after the classes, and count in the summary.
TEST(CaptureListingTest, AskedEntryPointsAndOtherRegistrationsAreListedInOrder) {
    static zrkhost::model::ControlRecord control{.version = 14, .name = "Gauge\x01", .dataSize = 24};
    // Passed as a database engine record. The host lists it as "record not read" and reports
    // nothing of its contents.
    static uint64_t unread[4] = {};
    zrkhost::model::Settings settings;
    // Withheld is distinct from not offered: the host knows this name but holds it back, and the
    // expected entry has both offered and withheld set.
    settings.withheld = {"REALinRuntime"};
    zrkhost::model::Host host(settings);
    // The names are repeated and interleaved to show that the list follows the first request for
    // each and adds up later ones. These calls give one ask for the control, two for the currency
    // getter, three for REALinRuntime and one for the engine.
    for (const char* name :
         {"PluginRegisterControl", "REALGetPropValueCurrency", "REALinRuntime", "REALGetPropValueCurrency",
          "PluginRegisterDBEngine", "REALinRuntime", "REALinRuntime"}) {
        Host::Resolve(name);
    }
    // Each of these three calls resolves its name again and so adds an ask: the control reaches 1
    // + 2 = 3 and the engine 1 + 1 = 2, as expected below.
    reinterpret_cast<void (*)(const void*)>(Host::Resolve("PluginRegisterControl"))(&control);
    reinterpret_cast<void (*)(const void*)>(Host::Resolve("PluginRegisterDBEngine"))(unread);
    // A null record is still a registration: it gets its own line and makes the summary say 2
    // controls.
    reinterpret_cast<void (*)(const void*)>(Host::Resolve("PluginRegisterControl"))(nullptr);
    Listing listing = CaptureListing(host, "P.so");
    host.EndScenario();

    EXPECT_EQ(listing.asked, (std::vector<AskedEntry>{{"PluginRegisterControl", 3, true, false},
                                                      {"REALGetPropValueCurrency", 2, false, false},
                                                      {"REALinRuntime", 3, true, true},
                                                      {"PluginRegisterDBEngine", 2, true, false}}));
    std::string text = RenderListing(listing);
    EXPECT_NE(text.find("  registrations: 2 controls, 1 database engine\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("Other registrations\n"
                  "\n"
                  "Control Gauge\x01                                             PluginRegisterControl\n"
                  "  data size 24; version 14; default size 0 x 0; toolbar pictures 0, 0\n"
                  "  flags 0x0\n"
                  "\n"
                  "  PluginRegisterDBEngine: record not read\n"
                  "  PluginRegisterControl: null record\n"),
        std::string::npos)
        << text;
    // The answers line up in a column two blanks past the longest name, REALGetPropValueCurrency.
    EXPECT_NE(text.find("Entry points asked for (4)\n"
                        "  PluginRegisterControl     offered, asked 3 times\n"
                        "  REALGetPropValueCurrency  not offered, asked 2 times\n"
                        "  REALinRuntime             withheld, asked 3 times\n"
                        "  PluginRegisterDBEngine    offered, asked 2 times\n"),
              std::string::npos)
        << text;
    std::string json = RenderListingJson(listing);
    EXPECT_NE(json.find("{\"entry\": \"REALGetPropValueCurrency\", \"asks\": 2, \"offered\": false, "
                        "\"withheld\": false}"),
              std::string::npos)
        << json;
    // A record that was not read has a null version in JSON, so it cannot be confused with a
    // version of 0.
    EXPECT_NE(json.find("\"entry\": \"PluginRegisterDBEngine\",\n      \"kind\": \"database engine\",\n"
                        "      \"read\": false,\n"
                        "      \"version\": null,"),
              std::string::npos)
        << json;
    // Matches up to the closing brace, so this also fixes partChecks as the last key. It is null
    // here, as this capture has no part checks to show.
    EXPECT_NE(json.find("\"partChecks\": null\n}"), std::string::npos) << json;
}

// --- User code ---------------------------------------------------------------------------------

// Whether the plug-in's Constructor ran.
int gConstructed = 0;
// The instance is ignored. Tests learn from the counter alone whether, and how often, the host
// called the constructor.
void Construct(zrk::HostObject) {
    ++gConstructed;
}

// A class registered with a host as a plug-in would, its Constructor of the scope given, an
// Integer property the host reads and writes in the instance's data, and two constants.
struct ScopedClass {
    // The record below points into these arrays, which are members of the same object. A copy
    // would still point at the original's arrays, so an instance must stay where it was built and
    // outlive the host's use of it.
    zrk::MethodDefinition methods[1];
    zrk::PropertyDefinition properties[1];
    zrk::ConstantDefinition constants[2];
    zrk::ClassDefinition record{};
    explicit ScopedClass(uint32_t scope) {
        // 0x4 makes the constructor available on all targets, and the scope bits are added to it.
        // A scope of 0 leaves it without any scope bit.
        methods[0] =
            zrk::MethodDefinition{.function = Construct, .declaration = "Constructor", .flags = 0x4 | scope};
        // With standard accessors on both sides there is no plug-in function to call: the host
        // reads and writes the value itself at offset 0 of the instance's 16 bytes.
        properties[0] = zrk::PropertyDefinition{.name = "value",
                                                .type = "Integer",
                                                .flags = 0x4,
                                                .getter = zrk::kStandardAccessor,
                                                .setter = zrk::kStandardAccessor,
                                                .offset = 0};
        constants[0] = zrk::ConstantDefinition{.declaration = "kAnswer = 42"};
        constants[1] = zrk::ConstantDefinition{.declaration = "kName as String = \"x\""};
        record.name = "ScopedZRK";
        record.dataSize = 16;
        record.flags = 0x4;
        record.properties = properties;
        record.propertyCount = 1;
        record.methods = methods;
        record.methodCount = 1;
        record.constants = constants;
        record.constantCount = 2;
    }
};

// Registers a ScopedClass, runs the texts as user code and returns an outcome for what was run.
// The refusal is written only when the run fails, so a caller's earlier text stays in place after
// a success.
std::vector<Outcome> RunOnHost(uint32_t scope, const std::vector<std::string>& texts, bool ignoreScope,
                               std::string* refusal) {
    // Declared before the host and so destroyed after it, which keeps the record and its arrays
    // valid for the host's whole life.
    ScopedClass definition(scope);
    Host host;
    auto registerClass = reinterpret_cast<zrk::PluginRegisterClassFn>(Host::Resolve("PluginRegisterClass"));
    registerClass(&definition.record);
    Listing listing = CaptureListing(host, "P.so");
    std::vector<Statement> statements;
    // The result is used without a check, so the texts given must parse. Refusals tested through
    // this helper are those of running a statement, not of reading it.
    for (const std::string& text : texts) statements.push_back(*ParseStatement(text));
    std::vector<Outcome> outcomes;
    // Outcomes are passed by pointer and are filled even when the run is refused, so the caller
    // can still look at the statement that failed.
    if (Result<void> ran = RunUserCode(host, listing, statements, &outcomes, {}, ignoreScope); !ran) {
        EXPECT_EQ(ran.error().exitCode, kExitBadInput);
        *refusal = ran.error().sentence;
    }
    host.EndScenario();
    return outcomes;
}

// As the host language does: code outside the class cannot New it through a private or protected
// Constructor; ignoring scope calls it, to test the constructor itself.
TEST(RunUserCodeTest, NewFollowsTheConstructorsScope) {
    // Only protected (0x40) and private (0x80) bar the constructor. No scope bit, public and
    // global let it run, and ignoreScope lifts the bar for the other two.
    const struct {
        uint32_t scope;
        bool ignoreScope;
        const char* refusal;  // empty: the instance is made
    } rows[] = {
        {0, false, ""},
        {0x20, false, ""},  // public
        {0x10, false, ""},  // global
        {0x40, false,
         "statement 1 (new ScopedZRK): ScopedZRK.Constructor is protected: only code inside the class can "
         "create one with New (--ignore-scope calls it anyway)"},
        {0x80, false,
         "statement 1 (new ScopedZRK): ScopedZRK.Constructor is private: only code inside the class can "
         "create one with New (--ignore-scope calls it anyway)"},
        {0x40, true, ""},
        {0x80, true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message()
                     << "scope 0x" << std::hex << row.scope << " ignore " << row.ignoreScope);
        // The counter is global and would carry over from the row before.
        gConstructed = 0;
        std::string refusal;
        std::vector<Outcome> outcomes = RunOnHost(row.scope, {"new ScopedZRK"}, row.ignoreScope, &refusal);
        EXPECT_EQ(refusal, row.refusal);
        // Exactly one call when the instance is made, and none when it is refused: the scope has
        // to be checked before the constructor runs, not after.
        EXPECT_EQ(gConstructed, refusal.empty() ? 1 : 0);
        // A refused statement leaves an outcome too, and front() below needs one to exist.
        ASSERT_FALSE(outcomes.empty());
        EXPECT_EQ(outcomes.front().kind, refusal.empty() ? Outcome::Kind::kValue : Outcome::Kind::kRefused);
    }
}

// A class constant is the value the class registered, read or passed where a value goes.
TEST(RunUserCodeTest, ConstantsAreValues) {
    std::string refusal;
    // The outcomes follow the statements by index. KNAME is written in capitals to show that
    // constants are found whatever the case, and ".value" works on the instance made by the new
    // before it.
    std::vector<Outcome> outcomes = RunOnHost(
        0, {"ScopedZRK.kAnswer", "ScopedZRK.KNAME", "new ScopedZRK", ".value = ScopedZRK.kAnswer", ".value"},
        false, &refusal);
    EXPECT_EQ(refusal, "");
    ASSERT_GE(outcomes.size(), 5u);
    EXPECT_EQ(outcomes[0].value, "42");
    EXPECT_NE(outcomes[1].value.find("\"x\""), std::string::npos) << outcomes[1].value;
    EXPECT_EQ(outcomes[3].kind, Outcome::Kind::kAssigned);
    // The 42 has gone from the constant through the assignment into the instance's data and back
    // out through the property.
    EXPECT_EQ(outcomes[4].value, "42");

    // The refusals count statements from 1, so the failing assignment is statement 2. The same
    // string is reused for both runs, as each of them fails and overwrites it.
    RunOnHost(0, {"new ScopedZRK", ".value = ScopedZRK.kNone"}, false, &refusal);
    EXPECT_EQ(refusal, "statement 2 (.value = ScopedZRK.kNone): ScopedZRK has no constant \"kNone\"");
    // Differs from the run above in the class, not the constant: an unknown class is reported as
    // such, before its constant is looked at.
    RunOnHost(0, {"new ScopedZRK", ".value = Other.kAnswer"}, false, &refusal);
    EXPECT_EQ(refusal, "statement 2 (.value = Other.kAnswer): no registered class \"Other\"");
}

}  // namespace
