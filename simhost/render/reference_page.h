// The reference page as data, between the facts it is written from (reference_facts.h, turned into
// a page by reference.cpp) and the two renderings that write it out (reference_render.cpp).
#pragma once

#include <cctype>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simhost/render/reference.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

struct Observation;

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
    // The first and last columns' titles where they are not "Declaration" and "On <target>".
    std::string nameColumn{};
    std::string valueColumn{};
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

inline std::string Join(const std::vector<std::string>& parts, const std::string& between = ", ",
                        const std::string& last = ", ") {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        out += (i == 0 ? "" : i + 1 == parts.size() ? last : between) + parts[i];
    }
    return out;
}

// Versions from the year 3000 on are where a rule ends for hosts not yet made: no release.
inline constexpr double kFirstPlaceholderVersion = 3000.0;

// --- Words shared by the pages (reference_words.cpp) ----------------------------------------------

bool Hidden(const ListedMember& member);
// "hidden", "private", "protected": what limits who may call the member.
std::string Notes(const ListedMember& member);
// The project types a flag word allows, as Xojo's Compatibility names them; empty when the word
// names no target, so that the owner's apply.
std::vector<std::string> ProjectTypes(uint32_t flags);
// A member can be used only where its class can.
std::vector<std::string> Within(const std::vector<std::string>& member,
                                const std::vector<std::string>& owner);
std::string TypesText(const std::vector<std::string>& types);
// "every release", "from 2019r2", "before 2013r1": runs of presence over the ascending versions.
std::string ReleaseRange(const std::vector<bool>& present, const std::vector<double>& versions);
// A declaration as Xojo code writes it: `As Integer`, `ByRef`, `Extends`, whatever case the table used.
std::string XojoCase(const std::string& declaration);
// The user-code form of a method added to a host class: the extends parameter is the receiver.
std::string ExtensionForm(const std::string& subject, const std::string& declaration);
bool IsArray(const std::string& type);
bool IsText(const std::string& type);
// An object user code can call members on: not a value type, text, variant or array.
bool IsObject(const std::string& type);
std::string LiteralText(const Literal& literal);
// "Name As Type": a property as user code declares it.
std::string PropertyForm(const ListedMember& member);
// How a row names a member of `section`: as user code declares it, with `ByRef` and `Extends` as
// written.
std::string DeclaredForm(Section section, const ListedMember& member);
// The key under which Releases knows a member in every listing that has it: its registration's
// subject, the group it is listed in (its section's title in a class, "added" for what a module or
// extension adds to another class) and the form user code writes it in (a method so added as the
// extended class's own), in any case.
std::string ReleaseKey(const ListedRegistration& registration, Section section, const ListedMember& member);
// The quoted lines of `effects` written by the member (or, with `classEntry`, by the class's own
// constructor or destructor).
std::vector<std::string> LinesOf(const Effects& effects, bool classEntry);
std::string WithLines(std::string words, const std::vector<std::string>& lines, const std::string& what);

// Statements as user code writes them (reference_observe.cpp).
Statement Make(Statement::Kind kind, std::string target, std::string member, std::vector<Literal> arguments,
               std::string text);
Statement NewStatement(const std::string& className);
Statement ReadStatement(const std::string& target, const std::string& name);
Statement AssignStatement(const std::string& target, const std::string& name, Literal value);

// Members of one registration found in every listing, by their key, for the release ranges.
using Presence = std::map<std::string, std::vector<bool>>;

// Which host versions receive each registration and member, and with which project types.
class Releases {
  public:
    explicit Releases(const std::vector<Listing>& hosts);
    std::string Of(const Presence& presence, const std::string& key) const;
    std::string Member(const std::string& key) const { return Of(members_, key); }
    std::string Subject(const std::string& subject) const { return Of(subjects_, text::Lower(subject)); }
    // Project types, with the releases where they differ: "Desktop; before 2020r2: Desktop, Console".
    std::string Compatibility(const std::string& key, const std::string& chosen) const;

    std::vector<double> versions;

  private:
    Presence members_;
    Presence subjects_;
    std::map<std::string, std::map<std::string, std::vector<bool>>> typesByHost_;
};

// This part's page, and the page of any other plug-in, from the listings and the observation.
Page BuildPage(const ReferenceInput& input, const Observation& observation);
Page BuildPluginPage(const ReferenceInput& input, const Observation& observation);

std::string MarkdownPage(const Page& page, const std::string& target);
// One self-contained page: no script, no external resource.
std::string HtmlPage(const Page& page, const std::string& target);

}  // namespace zrkhost::render
