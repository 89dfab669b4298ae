// Declarations rewritten into the "extends" form: getters, setters of pairs, the three places the
// parameter list can open, empty parameter lists, and texts too long for the 1000-byte buffer.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/memory.h"
#include "host/platform.h"
#include "registration/rewrite_declaration.h"
#include "tests/support/in_process_host.h"

namespace {

using zrk::testing::InProcessHost;
using Lines = std::vector<std::string>;

struct Released {
    void operator()(char* text) const { zrk::ReleaseText(text); }
};
using HeapText = std::unique_ptr<char, Released>;

std::optional<std::string> Text(const HeapText& text) {
    if (!text) return std::nullopt;
    return std::string(text.get());
}

// The getter form, or for a setter the setter form made from the getter form.
std::optional<std::string> Rewrite(const char* declaration, const char* className, bool setter) {
    HeapText getter(zrk::RewriteAsExtensionMethod(declaration, className));
    if (!setter || !getter) return Text(getter);
    return Text(HeapText(zrk::FormSetterDeclaration(getter.get(), className)));
}

struct RewriteCase {
    const char* declaration;
    const char* className;
    bool setter;
    std::optional<std::string> expected;
};

const RewriteCase kRewriteCases[] = {
    // Blank first: the name ends at the blank.
    {"NSApplicationZRK as NSApplicationZRK", "Application", false,
     "NSApplicationZRK(extends ref as Application) as NSApplicationZRK"},
    {"count as Integer", "Window", false, "count(extends ref as Window) as Integer"},
    {"badgeLabel as string", "Application", false, "badgeLabel(extends ref as Application) as string"},
    {"badgeLabel as string", "Application", true,
     "badgeLabel(extends ref as Application, assigns value as string)"},
    {"count as Integer", "Window", true, "count(extends ref as Window, assigns value as Integer)"},
    {" count", "Window", false, "(extends ref as Window) count"},
    // "(" first: the receiver becomes the first parameter.
    {"postEvent(e as NSEventZRK, atStart as boolean)", "Application", false,
     "postEvent(extends ref as Application, e as NSEventZRK, atStart as boolean)"},
    {"Resize(w as Integer, h as Integer)", "Window", false,
     "Resize(extends ref as Window, w as Integer, h as Integer)"},
    {"item(index as Integer) as String", "Window", true,
     "item(extends ref as Window, index as Integer, assigns value as String)"},
    {"f(a as Integer", "Window", false, "f(extends ref as Window, a as Integer"},
    // An empty parameter list takes no comma: "Refresh(extends ref as Window, )" does not compile.
    {"Refresh()", "Window", false, "Refresh(extends ref as Window)"},
    {"Refresh(  )", "Window", false, "Refresh(extends ref as Window)"},
    {"count() as Integer", "Window", false, "count(extends ref as Window) as Integer"},
    {"count() as Integer", "Window", true, "count(extends ref as Window, assigns value as Integer)"},
    {"Refresh()", "Window", true, "Refresh(extends ref as Window, assigns value)"},
    // Neither: the parameter list is appended.
    {"showHelp", "Application", false, "showHelp(extends ref as Application)"},
    {"Refresh", "Window", false, "Refresh(extends ref as Window)"},
    {"Refresh", "Window", true, "Refresh(extends ref as Window, assigns value)"},
    // Texts are arguments, never formats.
    {"percent%s%n as String", "Window", false, "percent%s%n(extends ref as Window) as String"},
    // A missing text.
    {nullptr, "Window", false, std::nullopt},
    {"go", nullptr, false, "go(extends ref as (null))"},
};

TEST(RewriteDeclarationTest, DeclarationsAndTheirRewrites) {
    for (const RewriteCase& c : kRewriteCases) {
        SCOPED_TRACE(std::string(c.declaration ? c.declaration : "(null)") + (c.setter ? " (setter)" : ""));
        InProcessHost host;
        const int64_t texts = zrk::TestSeam().liveTexts;
        EXPECT_EQ(Rewrite(c.declaration, c.className, c.setter), c.expected);
        EXPECT_EQ(host->debugLines(), Lines{});
        EXPECT_EQ(zrk::TestSeam().liveTexts, texts);
    }
}

TEST(RewriteDeclarationTest, SetterFormsFromTheRewrittenDeclaration) {
    const struct {
        const char* rewritten;
        std::optional<std::string> expected;
        Lines lines;
    } cases[] = {
        {"count(extends ref as Window) as Integer",
         "count(extends ref as Window, assigns value as Integer)",
         {}},
        {"count as Integer", "count(assigns value as Integer)", {}},  // no ")": opened at the blank
        {"a)b)c", "a, assigns valueb)c)", {}},                        // the first ")" only
        {"count", std::nullopt, {"ZRK Debug: Error: Keine Klammer in der Deklaration count"}},
        {"", std::nullopt, {"ZRK Debug: Error: Keine Klammer in der Deklaration "}},
        {nullptr, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rewritten ? c.rewritten : "(null)");
        InProcessHost host;
        EXPECT_EQ(Text(HeapText(zrk::FormSetterDeclaration(c.rewritten, "Window"))), c.expected);
        EXPECT_EQ(host->debugLines(), c.lines);
    }
}

// What is formatted at the opening gets the capacity left of 999 bytes; written at the start (no
// opening at all) the whole 1000. A result that does not fit is refused with one line, never cut.
TEST(RewriteDeclarationTest, ResultsLongerThanTheBufferAreRefused) {
    const std::string extends = "(extends ref as Window)";  // 23 characters, as ", extends ref as Window"
    const std::string assigns = ", assigns value";          // the setter adds 15 more
    struct LengthCase {
        std::string declaration;
        bool setter;
        bool fits;
        std::string named = "";  // the start of the text the refusal names, if not the declaration's
    };
    auto bare = [](size_t n) { return std::string(n, 'a'); };
    auto call = [](size_t n) { return "f(" + std::string(n - 3, 'a') + ")"; };
    auto typed = [](size_t n) { return "f as " + std::string(n - 5, 'T'); };
    const LengthCase cases[] = {
        // Neither: the result has the declaration and 23 characters, at most 999.
        {bare(976), false, true},
        {bare(977), false, false},
        // "(" or blank: at most 998.
        {call(975), false, true},
        {call(976), false, false},
        {typed(975), false, true},
        {typed(976), false, false},
        // Setter: the getter form and 15 characters, at most 998.
        {typed(960), true, true},
        {typed(961), true, false, "f(extends ref as Window) as TTT"},
        {bare(960), true, true},
        {bare(961), true, false},
        // Declarations that alone fill or overflow the buffer, opening early, late, or never.
        {bare(998), false, false},
        {bare(999), false, false},
        {bare(1000), false, false},
        {bare(5000), false, false},
        {call(998), false, false},
        {call(999), false, false},
        {call(1000), false, false},
        {call(5000), false, false},
        {bare(997) + "(x)", false, false},
        {bare(998) + " as T", false, false},
        {bare(999) + "()", false, false},
        {bare(3000) + "(x)", false, false},
        {typed(5000), true, false},
    };
    for (const LengthCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.declaration.size()) + " bytes: " + c.declaration.substr(0, 12) +
                     (c.setter ? " (setter)" : ""));
        InProcessHost host;
        const int64_t texts = zrk::TestSeam().liveTexts;
        std::optional<std::string> result = Rewrite(c.declaration.c_str(), "Window", c.setter);
        if (c.fits) {
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->size(),
                      c.declaration.size() + extends.size() + (c.setter ? assigns.size() : 0));
            EXPECT_EQ(host->debugLines(), Lines{});
        } else {
            EXPECT_EQ(result, std::nullopt);
            ASSERT_EQ(host->debugLines().size(), 1u);
            const std::string& line = host->debugLines()[0];
            const std::string prefix =
                "ZRK Debug: Error: Declaration too long for extension method: Window, ";
            EXPECT_EQ(line.substr(0, prefix.size()), prefix);
            // The text named is the one that failed: the source, or for a setter its getter form.
            const std::string named = c.named.empty() ? c.declaration.substr(0, 5) : c.named;
            EXPECT_EQ(line.substr(prefix.size(), named.size()), named);
            EXPECT_LE(line.size(), 4095u);
        }
        EXPECT_EQ(zrk::TestSeam().liveTexts, texts);
    }
}

TEST(RewriteDeclarationTest, ACopyThatCannotBeMadeGivesNullAndALine) {
    InProcessHost host;
    const int64_t texts = zrk::TestSeam().liveTexts;
    zrk::TestSeam().failAllocationAt = zrk::TestSeam().allocations + 1;
    EXPECT_EQ(zrk::RewriteAsExtensionMethod("count as Integer", "Window"), nullptr);
    zrk::TestSeam().failAllocationAt = zrk::TestSeam().allocations + 1;
    EXPECT_EQ(zrk::FormSetterDeclaration("count(extends ref as Window) as Integer", "Window"), nullptr);
    const std::string line = "ZRK Debug: Warning: Failed to allocate memory for method declaration.";
    EXPECT_EQ(host->debugLines(), (Lines{line, line}));
    EXPECT_EQ(zrk::TestSeam().liveTexts, texts);
}

}  // namespace
