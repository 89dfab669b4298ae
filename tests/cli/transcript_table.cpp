// The golden transcripts' table read strictly: a row that says something else than it seems to
// would otherwise check the wrong command line without a word.
#include "tests/cli/transcript_table.h"

#include <set>

namespace zrk::testing {
namespace {

// Turns the table's text into accepted rows and faults, one line at a time. ParseTranscriptTable
// cuts out the lines, SplitTabs cuts a line into fields, and RowFault judges the fields before any
// is converted for a row. The golden names of accepted rows collect in a set against which later
// rows are checked. A fault doesn't stop the reading, so one pass reports every refused row in
// line order.
std::vector<std::string> SplitTabs(std::string_view line) {
    std::vector<std::string> fields;
    for (size_t start = 0;;) {
        size_t tab = line.find('\t', start);
        // For the last field tab is npos, and substr clamps the huge count to the line's end. A
        // line ending in a tab yields a last empty field, which RowFault refuses.
        fields.emplace_back(line.substr(start, tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

// The fault of a row, or empty.
std::string RowFault(const std::vector<std::string>& fields, const std::set<std::string>& named) {
    if (fields.size() < 2) return "no tab-separated exit code after the golden file";
    // This must come first: golden[0] and std::stoi below rely on fields that aren't empty.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty())
            return "field " + std::to_string(i + 1) + " is empty (two tabs, or one at an end)";
    }
    const std::string& golden = fields[0];
    if (golden.find_first_of("/\\") != std::string::npos || golden[0] == '.') {
        return "the golden file \"" + golden + "\" is not a plain file name";
    }
    if (named.count(golden) != 0) return "the golden file \"" + golden + "\" is named twice";
    const std::string& code = fields[1];
    // The length and digit tests shield std::stoi from overflow and from text it can't convert.
    // "007" passes as 7, "256" is refused.
    if (code.size() > 3 || code.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(code) > 255) {
        return "the exit code \"" + code + "\" is not a number from 0 to 255";
    }
    return "";
}

}  // namespace

TranscriptTable ParseTranscriptTable(std::string_view text) {
    TranscriptTable table;
    std::set<std::string> named;
    int number = 0;
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Skipped lines count too, so the number matches the line in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields = SplitTabs(line);
        if (std::string fault = RowFault(fields, named); !fault.empty()) {
            table.faults.push_back({number, fault});
            continue;
        }
        // Only an accepted row claims its name; a refused one doesn't make a later row with the
        // same golden a duplicate.
        named.insert(fields[0]);
        table.rows.push_back({number, fields[0], std::stoi(fields[1]), {fields.begin() + 2, fields.end()}});
    }
    return table;
}

}  // namespace zrk::testing
