// The reference page of a plug-in that is not this part: its classes and modules with their
// members as user code declares them, what each did when called, and what the host read of its
// other records. Nothing of this part's own texts: they are not true of another plug-in.
#include <algorithm>
#include <cctype>

#include "simhost/model/registration_entries.h"
#include "simhost/render/reference_facts.h"
#include "simhost/render/reference_page.h"
#include "simhost/text/declaration.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// The title of the last column for members that were called. Constants tables leave valueColumn
// empty instead, and the renderers then title that column "Value".
constexpr const char* kObserved = "Observed";

// "Members" of "Members.so", "sdk_control" of "sdk_control.so".
std::string PluginName(const std::string& file) {
    // Cuts at the first dot, so "a.b.so" gives "a". A name that starts with a dot is kept whole,
    // since cutting it would leave the page title without a name.
    size_t dot = file.find('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

void PluginIntro(Page* page, const Listing& chosen) {
    page->title = PluginName(chosen.plugin) + " plug-in reference";
    // Stays empty when the listing carries no host version, and the sentence below then falls back
    // on HostVersionText.
    std::string release = chosen.settings.hostVersion ? ReleaseName(*chosen.settings.hostVersion) : "";
    std::string marker = chosen.marker && !chosen.marker->empty() ? ", version " + *chosen.marker : "";
    page->intro.push_back(
        "The plug-in " + chosen.plugin + marker +
        " as zrkhost doc, a stand-in for Xojo, observed it: loaded as Xojo " +
        (release.empty() ? HostVersionText(chosen) : release) +
        ", each member called as user code would call it, each time on a freshly loaded plug-in, with the "
        "debug log off (ZRKDEBUG unset) and on; a row says where the two differ. A parameter was given 0, "
        "False, \"\" or Nil as its type takes, an assignable member another value and read back. A member "
        "that crashed the plug-in says so in its row.");
    page->intro.push_back(
        "Compatibility names the project types a member's flags allow and, where they differ by release, "
        "the Xojo releases that receive it; the plug-in was loaded as each Xojo release where what a host "
        "receives changes.");
}

// What the host found wrong in the member's own runs, each once, in the order found.
std::vector<std::string> Faults(const MemberFacts& member) {
    // The order of this list is the order in which faults are reported: the plain call first, then
    // the read and the read back, with the log off before the log on. The pointers lead into
    // `member`, so nothing is copied and they hold only while it lives.
    std::vector<const ObservedRun*> runs = {&member.call.off, &member.call.on, &member.off.read,
                                            &member.off.back, &member.on.read, &member.on.back};
    // Bound by reference because the addresses of the two runs are kept past this loop; those of a
    // loop-local copy would dangle.
    for (const auto& [field, call] : member.againWhenSet) runs.insert(runs.end(), {&call.off, &call.on});
    std::vector<std::string> found;
    for (const ObservedRun* run : runs) {
        for (const std::string& fault : run->faults) {
            // A linear search rather than a set, which would sort the faults: runs that report A,
            // B and A again give A, B.
            if (std::find(found.begin(), found.end(), fault) == found.end()) found.push_back(fault);
        }
    }
    return found;
}

// MemberRow fills the whole row first and this function then replaces only the behaviour, where
// events and enumerations have something better to say. Faults must be appended last: added any
// earlier, they would be lost when the behaviour is overwritten.
PageRow PluginRow(const Observation& observation, const Releases& releases, const RegistrationFacts& facts,
                  const MemberFacts& member) {
    const ListedMember& listed = *member.member;
    PageRow row = MemberRow(releases, facts, member);
    if (member.how == MemberFacts::How::kEvent) row.behaviour = EventWords(observation.calledInto);
    // An enumeration is a type: what it holds says more than that it is not called.
    if (member.section == Section::kEnums && !listed.entries.empty())
        row.behaviour = "an enumeration: " + Join(listed.entries);
    std::vector<std::string> found = Faults(member);
    if (!found.empty()) row.behaviour += "; the host found: " + Join(found, "; ", "; ");
    return row;
}

// The lines under a class's or module's title.
std::vector<std::string> RegistrationLines(const RegistrationFacts& facts, const Releases& releases) {
    const ListedRegistration& registration = *facts.registration;
    std::vector<std::string> lines;
    std::string versions = "Xojo versions: " + releases.Subject(registration.Subject()) + ".";
    if (registration.kind == RegistrationKind::kClass) {
        // Absent flags count as 0. When the word names no target the list is empty, and TypesText
        // words that case alone, without "projects" after it. Otherwise the names are joined as
        // prose: Desktop, Console and Web give "Desktop, Console and Web projects".
        std::vector<std::string> owner = ProjectTypes(registration.flags.value_or(0));
        lines.push_back(
            (registration.superName ? "Inherits from " + *registration.superName + ". " : std::string()) +
            "Compatibility: " +
            (owner.empty() ? TypesText(owner) : Join(owner, ", ", " and ") + " projects") + ". " + versions);
        if (std::optional<std::string> none = NoInstance(registration.name, facts.created))
            lines.push_back("User code cannot hold an instance: " + *none + ".");
        // The same fault often turns up in both creations, with the log off and on, so it is
        // listed once, in the order found, as Faults does for members.
        std::vector<std::string> found;
        for (const ObservedRun* run : {&facts.created, &facts.createdLogged}) {
            for (const std::string& fault : run->faults) {
                if (std::find(found.begin(), found.end(), fault) == found.end()) found.push_back(fault);
            }
        }
        if (!found.empty()) lines.push_back("Creating one, the host found: " + Join(found, "; ", "; ") + ".");
        // Read from the logged creation alone; an empty text adds no line, so the chapter shows no
        // blank paragraph.
        std::string entries = ClassEntryWords(facts.createdLogged);
        if (!entries.empty()) lines.push_back(entries);
    } else if (registration.kind == RegistrationKind::kExtension) {
        lines.push_back("Extends the class " + registration.Subject() +
                        ": user code calls its methods on one. " + versions);
    } else {
        // A subject equal to the module's own name means that it extends nothing. Otherwise the
        // line names the class whose instances receive its Extends methods.
        std::string subject = registration.Subject();
        lines.push_back("A module" +
                        (subject == registration.name ? std::string()
                                                      : "; its Extends methods are called on a " + subject) +
                        ". " + versions);
    }
    return lines;
}

// A module's structures: each with its fields, as the host reads them.
PageGroup StructuresGroup(const std::vector<ListedMember>& structures) {
    // The rows leave compatibility and versions empty, as does the group. ColumnsOf finds them
    // equal on every row and drops both columns without a sentence above the table.
    PageGroup group;
    group.title = "Structures";
    group.valueColumn = "Fields";
    for (const ListedMember& structure : structures) {
        PageRow row;
        row.declaration = structure.declaration;
        row.behaviour = structure.entries.empty() ? "no fields" : XojoCase(Join(structure.entries));
        group.rows.push_back(std::move(row));
    }
    return group;
}

// A record's members as the host reads them, one row each; zrkhost creates no control and
// implements no interface, so it calls none of them.
PageGroup ReadMembers(const std::string& owner, const ListedOther& other, Section section) {
    PageGroup group;
    group.title = owner + ": " + SectionTitle(section);
    group.constants = section == Section::kConstants;
    // A constants group keeps valueColumn empty so that its heading stays "Value".
    if (!group.constants) group.valueColumn = "Read";
    for (const ListedMember& member : other.members.members(section)) {
        PageRow row;
        row.declaration = DeclaredForm(section, member);
        row.notes = Notes(member);
        if (group.constants) {
            // Splits at the first " = ", three characters long: "kMax As Integer = 5" becomes the
            // declaration "kMax As Integer" and the value "5". A later " = " inside a text value
            // stays in the value. Without a separator, substr up to npos keeps the whole
            // declaration and the value is empty.
            size_t equals = member.declaration.find(" = ");
            row.declaration = member.declaration.substr(0, equals);
            row.behaviour = equals == std::string::npos ? "" : member.declaration.substr(equals + 3);
        } else if (section == Section::kEnums) {
            row.behaviour = Join(member.entries);
        } else {
            row.behaviour =
                "not called: zrkhost places no " + std::string(other.kind) + " and implements none";
        }
        group.rows.push_back(std::move(row));
    }
    return group;
}

// The fields of a structure or the entries of an enum, one row each.
PageGroup ReadItems(const std::string& owner, const ListedOther& other, const char* title) {
    PageGroup group;
    group.title = owner + ": " + title;
    group.valueColumn = "Read";
    for (const std::string& item : other.items) {
        PageRow row;
        row.declaration = XojoCase(item);
        // One flag speaks for the record's whole item list, so every row of this table carries the
        // same words, and with two rows or more the renderers say them once above it.
        row.behaviour = other.itemsUnlisted ? "the host reads no further" : "as the record gives it";
        group.rows.push_back(std::move(row));
    }
    return group;
}

PageChapter RegistrationChapter(const Observation& observation, const Releases& releases,
                                const RegistrationFacts& facts) {
    const ListedRegistration& registration = *facts.registration;
    PageChapter chapter;
    chapter.id = registration.name;
    chapter.title = registration.name;
    chapter.facts = RegistrationLines(facts, releases);
    // The numeric order of Section is the order of the tables in the chapter. The cast relies on
    // its values running from 0 to kSectionCount - 1 without a gap.
    for (int s = 0; s < kSectionCount; ++s) {
        Section section = static_cast<Section>(s);
        if (registration.members(section).empty()) continue;
        PageGroup group;
        group.title = SectionTitle(section);
        group.constants = section == Section::kConstants;
        if (!group.constants) group.valueColumn = kObserved;
        // Set on the group so that the renderers can leave out what the chapter's lines say
        // already. For modules and extensions it stays empty, and project types shared by all rows
        // are then named above the table.
        if (registration.kind == RegistrationKind::kClass)
            group.compatibility = TypesText(ProjectTypes(registration.flags.value_or(0)));
        group.versions = releases.Subject(registration.Subject());
        // The rows come from the observed facts, not from the registration's own lists, and keep
        // the order of the facts within the section.
        for (const MemberFacts& member : facts.members) {
            if (member.section == section)
                group.rows.push_back(PluginRow(observation, releases, facts, member));
        }
        chapter.groups.push_back(std::move(group));
    }
    if (!registration.structures.empty()) chapter.groups.push_back(StructuresGroup(registration.structures));
    return chapter;
}

// The records of other kinds, one chapter per kind in the order first registered, with what the
// host reads of each.
std::vector<PageChapter> OtherChapters(const Listing& chosen) {
    std::vector<PageChapter> chapters;
    for (const ListedOther& other : chosen.others) {
        const OtherRegistrationEntry* entry = FindOtherRegistrationEntry(other.entry);
        // The plural from the entry table where the entry point is known there, else the record's
        // own kind. This text is also the key that gathers records into one chapter, so it must be
        // complete, capital included, before the search below.
        std::string title = entry != nullptr ? entry->plural : other.kind;
        // The cast to unsigned char is needed because toupper is undefined for negative values,
        // which a plain char can hold.
        if (!title.empty()) title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
        auto same = std::find_if(chapters.begin(), chapters.end(),
                                 [&](const PageChapter& chapter) { return chapter.title == title; });
        if (same == chapters.end()) {
            PageChapter& chapter = chapters.emplace_back();
            chapter.id = Lower(title);
            chapter.title = title;
            chapter.facts.push_back("Registered with " + other.entry +
                                    "; zrkhost reads of such a record what the listing shows, and calls none "
                                    "of its members.");
            PageGroup& group = chapter.groups.emplace_back();
            group.title = "Records";
            group.nameColumn = "Name";
            group.valueColumn = "Read";
            // emplace_back may have moved the vector's storage and invalidated `same`, so it is
            // set again to the chapter just added. The code after this block can then treat a
            // found and a new chapter alike.
            same = chapters.end() - 1;
        }
        PageRow row;
        row.declaration = other.name ? *other.name : "(not read)";
        std::string described = DescribeOther(other);
        // Drops the entry name and the two characters after it from the front of the description,
        // since the chapter's first line names the entry. The min keeps substr from throwing when
        // the description is shorter than that.
        row.behaviour = described.substr(std::min(described.size(), other.entry.size() + 2));
        // The front group is the "Records" table made together with the chapter. Tables of single
        // records are appended behind it, so it must stay first for later records to find it.
        same->groups.front().rows.push_back(std::move(row));
        const std::string owner = other.name ? *other.name : "(not read)";
        for (int s = 0; s < kSectionCount; ++s) {
            Section section = static_cast<Section>(s);
            if (!other.members.members(section).empty())
                same->groups.push_back(ReadMembers(owner, other, section));
        }
        if (const char* title = ItemsTitle(other); title != nullptr && !other.items.empty())
            same->groups.push_back(ReadItems(owner, other, title));
    }
    return chapters;
}

}  // namespace

// Releases compares all host listings, while the intro and the records of other kinds come from
// the chosen listing alone. Registrations come first, in the order observed, then one chapter per
// other kind. The history and the porting lines are left empty, which makes both renderers leave
// those sections out.
Page BuildPluginPage(const ReferenceInput& input, const Observation& observation) {
    Releases releases(input.hosts);
    Page page;
    PluginIntro(&page, input.chosen);
    for (const RegistrationFacts& facts : observation.registrations)
        page.chapters.push_back(RegistrationChapter(observation, releases, facts));
    for (PageChapter& chapter : OtherChapters(input.chosen)) page.chapters.push_back(std::move(chapter));
    return page;
}

}  // namespace zrkhost::render
