// The reference page as data, between the observation that builds it (reference.cpp) and the two
// renderings that write it (reference_render.cpp).
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "simhost/render/reference.h"

namespace simhost {

struct PageRow {
    std::string declaration;  // as user code writes it
    std::string notes;        // "hidden", "private"
    std::string compatibility;
    std::string versions;   // the Xojo releases that receive it
    std::string behaviour;  // observed, or the value of a constant
};

struct PageGroup {
    std::string title;
    bool constants = false;
    // What the chapter says of every member already, so that a table need not say it again.
    std::string compatibility;
    std::string versions;
    std::vector<PageRow> rows;
};

// A short piece of Xojo code with the sentence that introduces it.
struct PageExample {
    std::string lead;
    std::string code;
};

struct PageChapter {
    std::string id;  // anchor
    std::string title;
    std::vector<std::string> facts;  // lines under the title
    std::vector<PageGroup> groups;
    std::vector<std::string> porting;  // what Mac code gets on this target
    std::vector<PageExample> examples;
};

struct Page {
    std::string title;
    std::vector<std::string> intro;
    std::vector<PageChapter> chapters;
    HistoryEntry history;
};

inline std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

inline std::string Join(const std::vector<std::string>& parts, const std::string& between = ", ",
                        const std::string& last = ", ") {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == parts.size() ? last : between) + parts[i];
    }
    return out;
}

// The page from the listings and the observed calls.
Page BuildPage(const ReferenceInput& input);

std::string MarkdownPage(const Page& page, const std::string& target);
// One self-contained page: no script, no external resource.
std::string HtmlPage(const Page& page, const std::string& target);

}  // namespace simhost
