// The reference page written out: Markdown for the repository, one HTML page for the IDE's help
// viewer.
#include <algorithm>
#include <cctype>

#include "simhost/render/reference_page.h"

namespace zrkhost::render {

using namespace zrkhost::text;

namespace {

// --- Columns -------------------------------------------------------------------------------------

// A column that says the same on every row of a table is said once above it instead.
struct Columns {
    // True means that the column is drawn. A group without rows keeps all three, so its table
    // still has a full head.
    bool compatibility = true;
    bool versions = true;
    bool behaviour = true;
    // The sentence that stands in for the dropped columns; empty when there is nothing to add to
    // what the chapter says.
    std::string above;
};

// A title set on the group wins over the ones derived here. The comparison with "Types" is on the
// group's visible title, so renaming that group also changes its column headings, here and in
// LastColumn.
std::string FirstColumn(const PageGroup& group) {
    if (!group.nameColumn.empty()) return group.nameColumn;
    return group.constants ? "Constant" : group.title == "Types" ? "Type" : "Declaration";
}

std::string LastColumn(const PageGroup& group, const std::string& target) {
    if (!group.valueColumn.empty()) return group.valueColumn;
    return group.constants ? "Value" : group.title == "Types" ? "Named by" : "On " + target;
}

// Decides once per table which columns vary, for both renderings. A group for "Desktop" whose rows
// all say "Desktop" loses the column silently; if all its rows say "Console" instead, the column
// goes too, but the text above reads "Every row: Compatibility: Console."
Columns ColumnsOf(const PageGroup& group, const std::string& target) {
    Columns columns;
    // The comparisons below read rows.front(), which is undefined on an empty vector.
    if (group.rows.empty()) return columns;
    // Takes a pointer to a PageRow member, so that one comparison serves all three columns. With a
    // single row it is true of any field.
    auto same = [&](auto field) {
        return std::all_of(group.rows.begin(), group.rows.end(),
                           [&](const PageRow& row) { return row.*field == group.rows.front().*field; });
    };
    std::vector<std::string> said;
    if (same(&PageRow::compatibility)) {
        columns.compatibility = false;
        if (!group.rows.front().compatibility.empty() &&
            group.rows.front().compatibility != group.compatibility)
            said.push_back("Compatibility: " + group.rows.front().compatibility);
    }
    if (same(&PageRow::versions)) {
        columns.versions = false;
        if (!group.rows.front().versions.empty() && group.rows.front().versions != group.versions)
            said.push_back("Xojo versions: " + group.rows.front().versions);
    }
    // A single row keeps its behaviour, as there is no repetition to save, and constants keep
    // their values even when these are all equal, since the value is what such a table is for.
    if (group.rows.size() > 1 && !group.constants && same(&PageRow::behaviour)) {
        columns.behaviour = false;
        said.push_back(LastColumn(group, target) + ": " + group.rows.front().behaviour);
    }
    if (!said.empty()) columns.above = "Every row: " + Join(said, "; ", "; ") + ".";
    return columns;
}

// One Compatibility column for both: the project types where they vary, and the releases where a
// row's differ from the chapter's ("Desktop; Xojo from 2019r2").
bool HasCompatibility(const Columns& columns) {
    return columns.compatibility || columns.versions;
}

// Named for what it holds: a column of releases alone is not the project types of Compatibility.
std::string CompatibilityTitle(const Columns& columns) {
    return columns.compatibility ? "Compatibility" : "Xojo versions";
}

// The versions are added only where they differ from the group's, so a row that follows its
// chapter shows project types alone, or an empty cell when the column holds releases only. "Xojo"
// is put before the releases only when they share the cell with project types, because the heading
// then does not announce them.
std::string CompatibilityCell(const PageRow& row, const PageGroup& group, const Columns& columns) {
    std::vector<std::string> parts;
    if (columns.compatibility) parts.push_back(row.compatibility);
    if (columns.versions && row.versions != group.versions)
        parts.push_back(columns.compatibility ? "Xojo " + row.versions : row.versions);
    return Join(parts, "; ", "; ");
}

// --- Markdown -------------------------------------------------------------------------------------

std::string Anchor(const std::string& title) {
    // Lowercases, turns blanks into hyphens and drops other punctuation: "Push Button (Mac)"
    // becomes "push-button-mac". In Markdown this has to agree with the id a viewer derives from
    // the heading, or the links in the contents lead nowhere. In HTML the same function writes
    // both the link and the id.
    std::string out;
    for (char c : Lower(title)) {
        // isalnum is undefined for negative values, hence the cast; bytes above 127 can be
        // negative in a plain char.
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '-';
        }
    }
    return out;
}

// A bare vertical bar would end the table cell and shift the rest of the row, so each gets a
// backslash. Code needs this too, because Markdown tables are split into cells before code spans
// are recognised.
std::string Cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string Code(const std::string& text) {
    return "`" + Cell(text) + "`";
}

// The contents entry, its anchor and the heading are all built from this one text, so they cannot
// drift apart. Callers test the heading for empty first, which is how a page without history is
// marked.
std::string HistoryTitle(const Page& page) {
    return "What changed in " + page.history.heading;
}

}  // namespace

// Walks the page in order: title, intro, contents, chapters, history. Each block ends in a blank
// line, which Markdown needs between paragraphs and before a table; the surplus at the end of the
// page is trimmed to one newline.
std::string MarkdownPage(const Page& page, const std::string& target) {
    std::string out = "# " + page.title + "\n\n";
    for (const std::string& line : page.intro) out += line + "\n\n";
    out += "## Contents\n\n";
    for (const PageChapter& chapter : page.chapters) {
        out += "- [" + chapter.title + "](#" + Anchor(chapter.title) + ")\n";
    }
    if (!page.history.heading.empty())
        out += "- [" + HistoryTitle(page) + "](#" + Anchor(HistoryTitle(page)) + ")\n";
    out += "\n";
    for (const PageChapter& chapter : page.chapters) {
        out += "## " + chapter.title + "\n\n";
        for (const std::string& fact : chapter.facts) out += fact + "\n\n";
        for (const PageGroup& group : chapter.groups) {
            // The head, the rule under it and every row consult these same flags. A row that
            // tested anything else could end up with a different number of cells than the head.
            Columns columns = ColumnsOf(group, target);
            // The chapter's title is repeated because viewers derive an id from each heading, and
            // many chapters have groups of the same name. The HTML page gives its group headings
            // no id and uses the group's title alone.
            out += "### " + chapter.title + ": " + group.title + "\n\n";
            if (!columns.above.empty()) out += columns.above + "\n\n";
            std::string head = "| " + FirstColumn(group) + " |";
            std::string rule = "|---|";
            // The comma operator puts both appends under the one condition, so head and rule grow
            // together.
            if (HasCompatibility(columns)) head += " " + CompatibilityTitle(columns) + " |", rule += "---|";
            if (columns.behaviour) head += " " + LastColumn(group, target) + " |", rule += "---|";
            out += head + "\n" + rule + "\n";
            for (const PageRow& row : group.rows) {
                out +=
                    "| " + Code(row.declaration) + (row.notes.empty() ? "" : " (" + row.notes + ")") + " |";
                if (HasCompatibility(columns))
                    out += " " + Cell(CompatibilityCell(row, group, columns)) + " |";
                // A constant's value is set as code. Other behaviour is prose that may hold code
                // spans of its own, so its backticks are passed through.
                if (columns.behaviour)
                    out += " " + (group.constants ? Code(row.behaviour) : Cell(row.behaviour)) + " |";
                out += "\n";
            }
            out += "\n";
        }
        // The examples belong to the porting section and are written only when it has lines.
        if (!chapter.porting.empty()) {
            out += "### " + chapter.title + ": Porting Mac code\n\n";
            for (const std::string& line : chapter.porting) out += line + "\n\n";
            for (const PageExample& example : chapter.examples) {
                out += example.lead + "\n\n```xojo\n" + example.code + "\n```\n\n";
            }
        }
    }
    if (!page.history.heading.empty()) {
        out += "## " + HistoryTitle(page) + "\n\n";
        // The lines are copied as they stand with a single newline each, so that consecutive items
        // beginning with "- " form one list.
        for (const std::string& line : page.history.lines) out += line + "\n";
        out += "\nEarlier versions: CHANGELOG.md in the repository.\n";
    }
    while (out.size() > 1 && out[out.size() - 1] == '\n' && out[out.size() - 2] == '\n') out.pop_back();
    return out;
}

namespace {

// --- HTML -----------------------------------------------------------------------------------------

std::string Escape(const std::string& text) {
    // Works in one pass over the source characters, so the ampersands of the entities it writes
    // are not escaped again. Quotes are included so that the result can also stand inside a quoted
    // attribute.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// A declaration may break after an opening parenthesis or a dot, as well as at its blanks; never
// inside a name.
std::string Breakable(const std::string& declaration) {
    // Each character is escaped by itself and the break tag is added afterwards, as escaping the
    // finished string would turn the tag into visible text. "Foo.Bar(x As Integer)" gets a break
    // point after the dot and one after the parenthesis.
    std::string out;
    for (char c : declaration) {
        out += Escape(std::string(1, c));
        if (c == '(' || c == '.') out += "<wbr>";
    }
    return out;
}

// Text with `code` spans.
std::string Inline(const std::string& text) {
    // Backticks switch between prose and code, and each piece is escaped on its own before its tag
    // is added. In "see `A.B` now" the first backtick closes the prose piece "see " and opens
    // code, the second closes "A.B", and " now" is left for the code after the loop.
    std::string out;
    bool code = false;
    size_t start = 0;
    for (size_t at; (at = text.find('`', start)) != std::string::npos; start = at + 1) {
        std::string piece = text.substr(start, at - start);
        out += code ? Breakable(piece) + "</code>" : Escape(piece) + "<code>";
        code = !code;
    }
    // The rest after the last backtick. If an unpaired backtick left code open, it is closed here,
    // so the page's tags stay balanced.
    out += code ? Breakable(text.substr(start)) + "</code>" : Escape(text.substr(start));
    return out;
}

// Written into the style element as it is, without escaping. The wrapping rules for cells forbid
// breaks inside words, so long declarations depend on the break points that Breakable adds.
constexpr const char* kStyle =
    R"(body{font-family:-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:2em;max-width:72em;color:#1d1d1f;background:#fff;line-height:1.4}
h1{font-size:1.8em;border-bottom:2px solid #0a5bd6;padding-bottom:.2em}
h2{font-size:1.4em;margin-top:1.6em;border-bottom:1px solid #ccc}
h3{font-size:1.1em}
nav{background:#eef3fb;border:1px solid #c4d4ee;padding:.5em 1.5em;display:inline-block}
table{border-collapse:collapse;width:100%;margin:.5em 0 1em}
@media (max-width:60em){body{margin:.75em}}
th,td{border:1px solid #ccc;padding:.25em .5em;text-align:left;vertical-align:top;overflow-wrap:normal;word-break:normal;hyphens:manual}
th{background:#0a5bd6;color:#fff}
tr:nth-child(even) td{background:#f5f7fa}
code{font-family:Consolas,Menlo,monospace;font-size:.88em}
pre{background:#f5f7fa;border:1px solid #ccc;padding:.5em 1em;overflow-x:auto}
.note{color:#555}
)";

}  // namespace

// Follows the same order as MarkdownPage and shares its column decisions, so the two pages agree
// in content. Intro, facts and porting lines go through Inline, which turns backticks into code;
// titles and table cells go through Escape, which leaves backticks visible.
std::string HtmlPage(const Page& page, const std::string& target) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      Escape(page.title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<h1>" + Escape(page.title) + "</h1>\n";
    for (const std::string& line : page.intro) out += "<p>" + Inline(line) + "</p>\n";
    out += "<nav>\n<h2>Contents</h2>\n<ul>\n";
    for (const PageChapter& chapter : page.chapters) {
        out += "<li><a href=\"#" + Anchor(chapter.title) + "\">" + Escape(chapter.title) + "</a></li>\n";
    }
    if (!page.history.heading.empty()) {
        out += "<li><a href=\"#" + Anchor(HistoryTitle(page)) + "\">" + Escape(HistoryTitle(page)) +
               "</a></li>\n";
    }
    out += "</ul>\n</nav>\n";
    for (const PageChapter& chapter : page.chapters) {
        // The id must come from the same call as the link in the contents above, or the link finds
        // no target.
        out += "<h2 id=\"" + Anchor(chapter.title) + "\">" + Escape(chapter.title) + "</h2>\n";
        for (const std::string& fact : chapter.facts) out += "<p>" + Inline(fact) + "</p>\n";
        for (const PageGroup& group : chapter.groups) {
            Columns columns = ColumnsOf(group, target);
            out += "<h3>" + Escape(group.title) + "</h3>\n";
            if (!columns.above.empty()) out += "<p>" + Escape(columns.above) + "</p>\n";
            out += "<table>\n<tr><th>" + FirstColumn(group) + "</th>";
            if (HasCompatibility(columns)) out += "<th>" + CompatibilityTitle(columns) + "</th>";
            if (columns.behaviour) out += "<th>" + Escape(LastColumn(group, target)) + "</th>";
            out += "</tr>\n";
            for (const PageRow& row : group.rows) {
                out += "<tr><td><code>" + Breakable(row.declaration) + "</code>" +
                       (row.notes.empty() ? "" : " <span class=\"note\">(" + Escape(row.notes) + ")</span>") +
                       "</td>";
                if (HasCompatibility(columns))
                    out += "<td>" + Escape(CompatibilityCell(row, group, columns)) + "</td>";
                // Must test the same flag as the heading cell above, or the row's cells no longer
                // line up with the head.
                if (columns.behaviour) {
                    out += group.constants ? "<td><code>" + Escape(row.behaviour) + "</code></td>"
                                           : "<td>" + Escape(row.behaviour) + "</td>";
                }
                out += "</tr>\n";
            }
            out += "</table>\n";
        }
        if (!chapter.porting.empty()) {
            out += "<h3>Porting Mac code</h3>\n";
            for (const std::string& line : chapter.porting) out += "<p>" + Inline(line) + "</p>\n";
            for (const PageExample& example : chapter.examples) {
                out += "<p>" + Inline(example.lead) + "</p>\n<pre class=\"example\"><code>" +
                       Escape(example.code) + "</code></pre>\n";
            }
        }
    }
    if (!page.history.heading.empty()) {
        out +=
            "<h2 id=\"" + Anchor(HistoryTitle(page)) + "\">" + Escape(HistoryTitle(page)) + "</h2>\n<ul>\n";
        for (const std::string& line : page.history.lines) {
            // rfind from position 0 is a test for the prefix. Only lines beginning with "- "
            // become list items, with the two characters cut off, since the surrounding list
            // element may hold nothing but items.
            if (line.rfind("- ", 0) == 0) out += "<li>" + Inline(line.substr(2)) + "</li>\n";
        }
        out += "</ul>\n<p>Earlier versions: CHANGELOG.md in the repository.</p>\n";
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace zrkhost::render
