// The words a reference page says things in: of declarations, flags and releases, and of what the
// observation saw a member do.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "registration/definitions.h"
#include "simhost/render/reference_facts.h"
#include "simhost/render/reference_page.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// Whether a line was written by the class's own constructor or destructor entry point rather than
// by the member user code called.
bool ByClassEntry(const std::string& source) {
    // The length test comes first because size() - n would wrap for a source shorter than the
    // tail. The match is case-sensitive and includes the leading blank, so a source ending in "
    // Constructor", with a capital, is not taken for the class entry.
    auto ends = [&](const char* tail) {
        size_t n = std::strlen(tail);
        return source.size() >= n && source.compare(source.size() - n, n, tail) == 0;
    };
    return ends(" constructor") || ends(" destructor");
}

// What one statement did, in words, apart from its debug lines.
std::string Words(const Outcome& outcome, const std::string& type) {
    // A destroyed outcome has no words of its own and leaves the switch for the empty string. The
    // other kinds return here, and the two that carry an exception take their text from Raised,
    // which WithDebugDifference can later split at "; ".
    switch (outcome.kind) {
        case Outcome::Kind::kValue:
            return "returns " + ValueWords(outcome.value, type);
        case Outcome::Kind::kDone:
            return "does nothing";
        case Outcome::Kind::kAssigned:
            return "accepts the value";
        case Outcome::Kind::kRaised:
            return Raised(outcome.effects);
        case Outcome::Kind::kNoInstance:
            return Raised(outcome.effects) + "; user code gets no instance";
        case Outcome::Kind::kRefused:
            return "not called: " + outcome.value;
        case Outcome::Kind::kDestroyed:
            break;
    }
    return "";
}

// A run that is not whole: how the plug-in ended it, and where, unless in the member's own statement.
std::string Short(const ObservedRun& run) {
    // A run can lack outcomes without the plug-in having ended it; then there is no cause to name.
    if (run.ended.empty()) return "not observed";
    std::string out = "the plug-in " + run.ended;
    // The number of outcomes is also the index of the first statement that has none, the one the
    // run ended in. With three statements, one outcome points at statements[1], which is named;
    // two point at the last, the member's own, which is not; three mean the run ended after its
    // statements.
    size_t at = run.ran.size();
    if (at + 1 == run.statements.size()) return out;
    if (at < run.statements.size()) return out + " in " + run.statements[at].text;
    return out + " as the run ended (its instances destroyed, the plug-in unloaded)";
}

// Where two descriptions of one member differ with the debug log on, the part that differs says so:
// "returns False (True with the debug log on)".
std::string WithDebugDifference(const std::string& off, const std::string& on) {
    // Both descriptions are cut at "; " and compared part by part, so a remark lands beside the
    // part it belongs to and equal parts stay as they are.
    if (off == on) return off;
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            size_t end = text.find("; ", start);
            // In the last round end is npos, and substr clamps the huge length to the rest of the
            // text.
            parts.push_back(text.substr(start, end - start));
            if (end == std::string::npos) return parts;
            start = end + 2;
        }
    };
    std::vector<std::string> a = split(off);
    std::vector<std::string> b = split(on);
    // With unequal counts the parts can't be paired by index, so the whole second description is
    // appended.
    if (a.size() != b.size()) return off + " (with the debug log on: " + on + ")";
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        // Index just after the last blank in the common beginning, so that whole words are dropped
        // and not single letters. "returns 12" and "returns 15" agree up to the 1, but same stays
        // at 8, which gives "returns 12 (15 with the debug log on)". With no blank in common the
        // whole part is quoted.
        size_t same = 0;
        for (size_t k = 0; k < std::min(a[i].size(), b[i].size()) && a[i][k] == b[i][k]; ++k) {
            if (a[i][k] == ' ') same = k + 1;
        }
        a[i] += " (" + b[i].substr(same) + " with the debug log on)";
    }
    // Joined with the separator that split cut at, so the text keeps its shape.
    return Join(a, "; ", "; ");
}

// One debug setting of an assignable member: what a fresh instance reads, and what it reads after
// another value was assigned.
std::string AssignmentWords(const ObservedAssignment& seen, const std::string& type,
                            std::vector<std::string>* reading, std::vector<std::string>* assigning) {
    // An incomplete read ends the description here, before the last outcome is used as the
    // member's own.
    if (!seen.read.Whole()) return Short(seen.read);
    const Outcome& read = seen.read.ran.back();
    // Taken before the kind is checked, so that a read which raised still hands over its debug
    // lines. Either list may be null when the caller doesn't want the lines.
    if (reading != nullptr) *reading = LinesOf(read.effects, false);
    if (read.kind != Outcome::Kind::kValue) return Words(read, type);
    std::string initial = ValueWords(read.value, type);
    // Dereferenced without a test: an observation whose read gave a value must also carry the
    // literal that was assigned.
    const Literal& value = *seen.assigned;
    if (!seen.back.Whole()) return Short(seen.back);
    // The second run ends with the assignment and then the read that follows it, so a whole run
    // must hold at least two outcomes.
    const Outcome& assigned = seen.back.ran[seen.back.ran.size() - 2];
    if (assigning != nullptr) *assigning = LinesOf(assigned.effects, false);
    std::string out = "returns " + initial + "; ";
    // When the assignment did not go through, what it did instead is told, as in "returns 0;
    // assigning raises ...", and the later read is left out.
    if (assigned.kind != Outcome::Kind::kAssigned) return out + "assigning " + Words(assigned, type);
    // Of an object type user code here has only Nil to assign.
    const Outcome& again = seen.back.ran.back();
    // The later read may raise or do something else than give a value, and then Words describes
    // it.
    std::string after =
        again.kind == Outcome::Kind::kValue ? ValueWords(again.value, type) : Words(again, type);
    // Nil gets its own wording: when the member read Nil to begin with, an equal result can't tell
    // a kept value from an ignored one, so the text claims neither.
    if (std::holds_alternative<Nil>(value)) {
        if (after == initial) return "returns " + initial + ", also after assigning Nil";
        return out + "after assigning Nil, returns " + after;
    }
    // Values are compared as text, so LiteralText and ValueWords must spell the same value alike.
    // The order counts as well: if the assigned value equals the initial one, both this test and
    // the next hold, and the member is said to keep the value.
    if (after == LiteralText(value)) return out + "keeps the value assigned";
    if (after == initial) return out + "assignment is ignored: it returns " + initial + " again";
    return out + "after assigning " + LiteralText(value) + ", returns " + after;
}

}  // namespace

// The presence of the attribute decides, not any value it carries, and its name is compared
// case-sensitively.
bool Hidden(const ListedMember& member) {
    return std::any_of(member.attributes.begin(), member.attributes.end(),
                       [](const ListedAttribute& a) { return a.name == "Hidden"; });
}

// Scope only where it limits who may call the member; public and global are what user code expects.
std::string Notes(const ListedMember& member) {
    // A member without flags gets no scope word. The order is fixed: hidden, then private, then
    // protected.
    std::vector<std::string> notes;
    if (Hidden(member)) notes.push_back("hidden");
    if (member.flags && (*member.flags & zrk::kScopePrivate) != 0) notes.push_back("private");
    if (member.flags && (*member.flags & zrk::kScopeProtected) != 0) notes.push_back("protected");
    return Join(notes);
}

// Either console-safe flag stands for Desktop, Console and Web together, while iOS needs its own
// flag. Flags that name no type give an empty list. The order is fixed because the joined names
// serve as a map key in Releases, where another order would look like another set.
std::vector<std::string> ProjectTypes(uint32_t flags) {
    bool all = (flags & (zrk::kConsoleSafe | zrk::kDeferredConsoleSafe)) != 0;
    std::vector<std::string> out;
    if (all || (flags & zrk::kTargetDesktop) != 0) out.push_back("Desktop");
    if (all || (flags & zrk::kTargetConsole) != 0) out.push_back("Console");
    if (all || (flags & zrk::kTargetWeb) != 0) out.push_back("Web");
    if ((flags & zrk::kTargetIOS) != 0) out.push_back("iOS");
    return out;
}

// An empty list means that no type was named, which sets no limit: the other side's list is then
// the answer. Otherwise the types in both remain, in the member's order: Desktop and Console
// within Desktop and Web leaves Desktop.
std::vector<std::string> Within(const std::vector<std::string>& member,
                                const std::vector<std::string>& owner) {
    if (member.empty()) return owner;
    if (owner.empty()) return member;
    std::vector<std::string> out;
    for (const std::string& type : member) {
        if (std::find(owner.begin(), owner.end(), type) != owner.end()) out.push_back(type);
    }
    return out;
}

// An empty list still needs words, since this text is both shown on the page and used as a key in
// typesByHost_.
std::string TypesText(const std::vector<std::string>& types) {
    return types.empty() ? "no project type named by its flags" : Join(types);
}

// A run that ends at a placeholder is open; one that starts there is no release at all.
std::string ReleaseRange(const std::vector<bool>& present, const std::vector<double>& versions) {
    // Both vectors are indexed by host, and neighbours are read as successive releases, so
    // versions must ascend and be at least as long as present. For three real releases, presence
    // in the first and third gives "before" the second and "from" the third, joined by " and ".
    std::vector<std::string> runs;
    size_t n = present.size();
    for (size_t i = 0; i < n;) {
        if (!present[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < n && present[j + 1]) ++j;
        // A run is open when nothing follows it or when the next version is a placeholder.
        // Whenever open is false, j + 1 is a valid index, which the "before" texts below rely on.
        bool open = j + 1 == n || versions[j + 1] >= kFirstPlaceholderVersion;
        // A run that starts at a placeholder adds no text. If no other run exists, the result is
        // "no release", a wording that Compatibility tests for.
        if (versions[i] < kFirstPlaceholderVersion) {
            runs.push_back(i == 0 && open ? "every release"
                           : i == 0       ? "before " + ReleaseName(versions[j + 1])
                           : open         ? "from " + ReleaseName(versions[i])
                                          : "from " + ReleaseName(versions[i]) + ", before " +
                                        ReleaseName(versions[j + 1]));
        }
        // present[j + 1] is false or past the end, so the scan goes on from there without missing
        // a run.
        i = j + 1;
    }
    return runs.empty() ? "no release" : Join(runs, "; ", " and ");
}

// Keywords get their usual case wherever they stand, but the type words change only directly after
// "as", so that a parameter's name keeps its spelling: "foo(date as date)" becomes "foo(date As
// Date)".
std::string XojoCase(const std::string& declaration) {
    static constexpr std::pair<const char*, const char*> kWords[] = {
        {"integer", "Integer"},   {"boolean", "Boolean"},
        {"string", "String"},     {"double", "Double"},
        {"single", "Single"},     {"date", "Date"},
        {"datetime", "DateTime"}, {"variant", "Variant"},
        {"color", "Color"},       {"int32", "Int32"},
        {"uint32", "UInt32"},     {"int64", "Int64"},
        {"text", "Text"},         {"ptr", "Ptr"},
        {"object", "Object"},     {"dictionary", "Dictionary"},
    };
    std::string out;
    bool afterAs = false;
    for (size_t i = 0; i < declaration.size();) {
        // Blanks, brackets, dots and commas are copied one by one and leave afterAs as it is, so
        // the blank between "as" and the type does no harm. The cast is needed because isalnum is
        // undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(declaration[i])) && declaration[i] != '_') {
            out += declaration[i++];
            continue;
        }
        size_t end = i;
        while (end < declaration.size() &&
               (std::isalnum(static_cast<unsigned char>(declaration[end])) || declaration[end] == '_'))
            ++end;
        std::string word = declaration.substr(i, end - i);
        // Used for the comparisons alone; a word found in neither table is written back in its own
        // spelling.
        std::string lower = Lower(word);
        static constexpr std::pair<const char*, const char*> kKeywords[] = {
            {"as", "As"},           {"byref", "ByRef"},           {"byval", "ByVal"},
            {"extends", "Extends"}, {"paramarray", "ParamArray"}, {"optional", "Optional"},
            {"assigns", "Assigns"},
        };
        auto keyword = std::find_if(std::begin(kKeywords), std::end(kKeywords),
                                    [&](const auto& pair) { return lower == pair.first; });
        if (keyword != std::end(kKeywords)) {
            word = keyword->second;
        } else if (afterAs) {
            for (const auto& [from, to] : kWords) {
                if (lower == from) word = to;
            }
        }
        // Set anew after each word, so the effect reaches one word far. In "as xojo.core.date"
        // that word is xojo, and date stays in lower case.
        afterAs = lower == "as";
        out += word;
        i = end;
    }
    return out;
}

// Writes an extension method the way it is called: the Extends parameter goes and the subject
// stands before the dot. For the subject Window, "Foo(extends w as Window, n as integer) as
// boolean" becomes "Window.Foo(n As Integer) As Boolean". The text is rebuilt from names and
// types, so ByRef and default values are not in it.
std::string ExtensionForm(const std::string& subject, const std::string& declaration) {
    Declaration parsed = ParseDeclaration(declaration);
    std::string parameters;
    for (const Parameter& parameter : parsed.parameters) {
        if (parameter.extends) continue;
        parameters += (parameters.empty() ? "" : ", ") + parameter.name + " As " + parameter.type;
    }
    std::string out = subject + "." + parsed.name;
    if (!parameters.empty()) out += "(" + parameters + ")";
    if (!parsed.resultType.empty()) out += " As " + parsed.resultType;
    return XojoCase(out);
}

// The brackets need a type before them: "()" alone is no array.
bool IsArray(const std::string& type) {
    return type.size() > 2 && type.compare(type.size() - 2, 2, "()") == 0;
}

bool IsText(const std::string& type) {
    return EqualsIgnoringCase(type, "String") || EqualsIgnoringCase(type, "Text");
}

// TypeOf gives kReference for each name outside its table of intrinsic types, which takes in
// strings, arrays and Variant. They have to be excluded here to leave the object types.
bool IsObject(const std::string& type) {
    return !type.empty() && TypeOf(type) == ValueType::kReference && !IsText(type) && !IsArray(type) &&
           !EqualsIgnoringCase(type, "Variant");
}

std::string LiteralText(const Literal& literal) {
    // One overload for each alternative of Literal, so std::visit picks by the stored type and a
    // Boolean is not printed as a number. AssignmentWords compares this text with that of
    // ValueWords, so a change of spelling here has to be made there too.
    struct Visitor {
        std::string operator()(Nil) const { return "Nil"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(uint64_t u) const { return std::to_string(u); }
        std::string operator()(Currency c) const {
            // A bare decimal number is a Double in Xojo, so the conversion is spelled out to keep
            // the type visible.
            return "CType(" + FormatCurrency(c.tenThousandths) + ", Currency)";
        }
        // Each element is a row of literals, which go through this same visitor. Two elements of
        // 1, 2 and 3, 4 in a structure Point give "Point[(1, 2), (3, 4)]".
        std::string operator()(const StructureArray& array) const {
            std::string text = array.structure + "[";
            for (size_t e = 0; e < array.elements.size(); ++e) {
                text += e == 0 ? "(" : ", (";
                for (size_t i = 0; i < array.elements[e].size(); ++i)
                    text += (i == 0 ? "" : ", ") + std::visit(*this, array.elements[e][i]);
                text += ")";
            }
            return text + "]";
        }
        std::string operator()(double d) const { return FormatDouble(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const ConstantName& c) const { return c.className + "." + c.name; }
    };
    return std::visit(Visitor{}, literal);
}

std::string PropertyForm(const ListedMember& member) {
    return member.name + " As " + member.type;
}

// For both property sections the text is built from name and type; members of the other sections
// use their declaration.
std::string DeclaredForm(Section section, const ListedMember& member) {
    bool property = section == Section::kProperties || section == Section::kSharedProperties;
    return XojoCase(property ? PropertyForm(member) : member.declaration);
}

// Identifies one member across releases. The constructor of Releases stores under this key and
// MemberRow looks up with it, so both must build it here. Lower case keeps a mere change of case
// from splitting a member in two.
std::string ReleaseKey(const ListedRegistration& registration, Section section, const ListedMember& member) {
    std::string subject = registration.Subject();
    bool added = registration.kind != RegistrationKind::kClass;
    bool property = section == Section::kProperties || section == Section::kSharedProperties;
    // For an added method the Extends parameter is not part of the form, so a new name for that
    // parameter leaves the key unchanged.
    std::string form = added && section == Section::kMethods ? ExtensionForm(subject, member.declaration)
                       : property                            ? PropertyForm(member)
                                                             : member.declaration;
    // Whatever is not a class shares the word "added" in place of a section title, so there a
    // member's section is not part of the key. The line breaks keep the three pieces apart.
    return Lower(subject) + "\n" + (added ? "added" : SectionTitle(section)) + "\n" + Lower(form);
}

Releases::Releases(const std::vector<Listing>& hosts) {
    // Hosts and versions share one index, and ReleaseRange reads them in this order, so the
    // listings have to come oldest first. A host without a version counts as 0.0.
    for (const Listing& host : hosts) versions.push_back(host.settings.hostVersion.value_or(0.0));
    size_t n = hosts.size();
    // The map's operator[] creates an empty vector on first use; resize then fills it with false
    // for all hosts. On later calls the size is already n and the marks stay.
    auto mark = [n](std::vector<bool>& present, size_t h) {
        present.resize(n);
        present[h] = true;
    };
    for (size_t h = 0; h < n; ++h) {
        for (const ListedRegistration& registration : hosts[h].registrations) {
            mark(subjects_[Lower(registration.Subject())], h);
            // A class limits its members by its own project types. Other kinds pass an empty list,
            // which Within takes as no limit.
            std::vector<std::string> owner = registration.kind == RegistrationKind::kClass
                                                 ? ProjectTypes(registration.flags.value_or(0))
                                                 : std::vector<std::string>{};
            for (int s = 0; s < kSectionCount; ++s) {
                Section section = static_cast<Section>(s);
                for (const ListedMember& member : registration.members(section)) {
                    std::string key = ReleaseKey(registration, section, member);
                    mark(members_[key], h);
                    // Kept by the text of the types, so a member whose flags changed between
                    // releases has one entry for each set. A member without flags of its own takes
                    // the owner's types.
                    mark(typesByHost_[key][TypesText(
                             Within(member.flags ? ProjectTypes(*member.flags) : owner, owner))],
                         h);
                }
            }
        }
    }
}

// An unknown key gives the same words as a member found in placeholder versions alone.
std::string Releases::Of(const Presence& presence, const std::string& key) const {
    auto found = presence.find(key);
    return found == presence.end() ? std::string("no release") : ReleaseRange(found->second, versions);
}

// The chosen types come first without a range, and each other set follows with the releases that
// had it. With "Desktop" chosen and "Web" in the oldest release alone, the result is "Desktop;
// before" the second release, then ": Web".
std::string Releases::Compatibility(const std::string& key, const std::string& chosen) const {
    std::string out = chosen;
    auto found = typesByHost_.find(key);
    if (found == typesByHost_.end()) return out;
    for (const auto& [types, present] : found->second) {
        if (types == chosen) continue;
        std::string range = ReleaseRange(present, versions);
        // This compares with ReleaseRange's own words, so the two must change together. It leaves
        // out sets seen in placeholder versions alone.
        if (range != "no release") out += "; " + range + ": " + types;
    }
    return out;
}

// A value as user code sees it: `string#3 "" 0x08000100` is "", a nil String too (Xojo has no nil
// String), nil is Nil, true is True, `array#1 kind 4 bound -1 (0 elements)` an empty array, `NSDockTileZRK#2`
// a new NSDockTileZRK.
std::string ValueWords(const std::string& value, const std::string& type) {
    // The type matters just for nil; the other forms are recognised by their text.
    if (value == "nil") return IsText(type) ? "\"\"" : "Nil";
    if (value == "true") return "True";
    if (value == "false") return "False";
    size_t hash = value.find('#');
    // Numbers and other plain values have no '#' after a name and pass through unchanged.
    if (hash == std::string::npos || hash == 0) return value;
    std::string kind = value.substr(0, hash);
    size_t blank = value.find(' ', hash);
    // The text lies between the first blank after the number and the last blank of all. Searching
    // from the end keeps blanks inside the string: string#3 "a b" 0x08000100 gives "a b" with its
    // quotes.
    if (kind == "string" && blank != std::string::npos) {
        size_t last = value.rfind(' ');
        if (last > blank) return value.substr(blank + 1, last - blank - 1);
    }
    if (kind == "array") {
        // The count is what stands between the last opening bracket and the next blank, so "(3
        // elements)" gives "an array of 3 elements".
        size_t open = value.rfind('(');
        if (open != std::string::npos) {
            std::string count = value.substr(open + 1, value.find(' ', open) - open - 1);
            return count == "0" ? "an empty array" : "an array of " + count + " elements";
        }
    }
    // Just a name, '#' and at least one digit up to the end count as a new object. Anything longer
    // is shown as it was recorded, so that no detail is lost.
    bool plain = blank == std::string::npos &&
                 value.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                 hash + 1 < value.size();
    return plain ? "a new " + kind : value;
}

// An ErrorNumber of 0 is left out, while a message that is present but empty still shows as "".
// Several exceptions are joined by "; ", the mark at which WithDebugDifference pairs up parts.
// Without exceptions the result is empty.
std::string Raised(const Effects& effects) {
    std::vector<std::string> out;
    for (const RaisedException& exception : effects.raised) {
        std::string words = "raises " + exception.className;
        if (exception.message) words += " \"" + exception.message->bytes + "\"";
        if (exception.errorNumber != 0)
            words += " (ErrorNumber " + std::to_string(exception.errorNumber) + ")";
        out.push_back(words);
    }
    return Join(out, "; ", "; ");
}

// Picks one half of the lines: those of the class's entry points when classEntry is true,
// otherwise the member's own. Asking once for each half covers every line exactly once.
std::vector<std::string> LinesOf(const Effects& effects, bool classEntry) {
    std::vector<std::string> out;
    for (size_t i = 0; i < effects.debugLines.size(); ++i) {
        // The two lists run in parallel, but the sources may be shorter. A line without a source
        // gets an empty one and so counts as the member's own.
        std::string source = i < effects.debugSources.size() ? effects.debugSources[i] : "";
        if (ByClassEntry(source) == classEntry) out.push_back("\"" + effects.debugLines[i] + "\"");
    }
    return out;
}

std::string WithLines(std::string words, const std::vector<std::string>& lines, const std::string& what) {
    if (lines.empty()) return words;
    return words + "; with the debug log on " + what + " " + Join(lines);
}

// Compares the same call with the debug log off and on. Given a list, it hands the lines over and
// keeps them out of the text, so that a caller can compare descriptions or place the lines itself;
// without one they are appended.
std::string CallWords(const ObservedCall& call, const std::string& type, std::vector<std::string>* lines) {
    // Both runs must be whole before their last outcomes are used. If neither is, the one with the
    // log off is reported, and lines stays untouched.
    if (!call.off.Whole()) return Short(call.off);
    if (!call.on.Whole()) return Short(call.on);
    std::vector<std::string> written = LinesOf(call.on.ran.back().effects, false);
    std::string words =
        WithDebugDifference(Words(call.off.ran.back(), type), Words(call.on.ran.back(), type));
    if (lines != nullptr) {
        *lines = written;
        return words;
    }
    return WithLines(words, written, "writes");
}

// Tests the beginning of the words, so the run with the log off decides, and a remark about the
// debug log may follow. A nil String reads as "" and does not count.
bool GivesNil(const ObservedCall& call, const std::string& type) {
    return CallWords(call, type).rfind("returns Nil", 0) == 0;
}

std::string AssignedWords(const MemberFacts& facts, const std::string& type) {
    std::vector<std::string> reading;
    std::vector<std::string> assigning;
    // The lines are collected from the logged run alone, so the first call passes no lists.
    std::string off = AssignmentWords(facts.off, type, nullptr, nullptr);
    std::string on = AssignmentWords(facts.on, type, &reading, &assigning);
    std::string out = WithLines(WithDebugDifference(off, on), reading, "reading writes");
    return WithLines(out, assigning, reading.empty() ? "assigning writes" : "and assigning");
}

// Looks at the first outcome, that of New. No value means either that an instance came out or that
// the creation has no outcome at all.
std::optional<std::string> NoInstance(const std::string& className, const ObservedRun& created) {
    if (created.ran.empty() || created.ran.front().kind != Outcome::Kind::kNoInstance) return std::nullopt;
    return "New " + className + " " + Raised(created.ran.front().effects);
}

// Tells the lines of the class's entry points; ConstructorWords takes the other half of the same
// outcome, so no line is told twice. A class that writes "a" and "b" gives: With the debug log on,
// each new instance writes "a" as Xojo creates it (before its Constructor method runs), and "b" as
// Xojo destroys it.
std::string ClassEntryWords(const ObservedRun& createdLogged) {
    if (createdLogged.ran.empty()) return "";
    std::vector<std::string> made = LinesOf(createdLogged.ran.front().effects, true);
    // Lines of a destruction can sit in two places: in the cleanup of the creating statement and
    // in the outcomes recorded under destroyed. Both are gathered, in that order.
    std::vector<std::string> gone = LinesOf(createdLogged.ran.front().cleanup, true);
    for (const Outcome& outcome : createdLogged.destroyed) {
        for (const std::string& line : LinesOf(outcome.effects, true)) gone.push_back(line);
    }
    std::vector<std::string> parts;
    // Not "constructor": that is the Constructor method, which runs after these lines.
    if (!made.empty())
        parts.push_back("each new instance writes " + Join(made) +
                        " as Xojo creates it (before its Constructor method runs)");
    if (!gone.empty()) parts.push_back(Join(gone) + " as Xojo destroys it");
    if (parts.empty()) return "";
    return "With the debug log on, " + Join(parts, ", ", ", and ") + ".";
}

// What the creation does, and what calling the Constructor again does, also when a field the
// instance holds is no longer 0.
std::string ConstructorWords(const RegistrationFacts& facts, const MemberFacts& constructor, bool inside) {
    const std::string& className = facts.registration->name;
    if (facts.created.ran.empty()) return Short(facts.created);
    if (facts.createdLogged.ran.empty()) return Short(facts.createdLogged);
    // New is the first statement, so its outcome is the front one in both creation runs. Both were
    // checked for being empty just above.
    std::vector<std::string> lines = LinesOf(facts.createdLogged.ran.front().effects, false);
    // Without an instance there is nothing to call the Constructor on again, so the description
    // ends here.
    if (facts.created.ran.front().kind == Outcome::Kind::kNoInstance) {
        return WithLines(
            Raised(facts.created.ran.front().effects) + ": New " + className + " gives user code no instance",
            lines, "it writes");
    }
    std::string out = "runs as New creates an instance" + std::string(inside ? " inside the class" : "");
    std::vector<std::string> againLines;
    // A Constructor has no result, hence the empty type. The lines go to a list of their own so
    // that plain stays free of them and can be compared with the calls below.
    std::string plain = CallWords(constructor.call, "", &againLines);
    out += "; called again, " + plain;
    for (const auto& [field, call] : constructor.againWhenSet) {
        std::vector<std::string> fieldLines;
        std::string set = CallWords(call, "", &fieldLines);
        // A field is mentioned just when its value changes what the call does. fieldLines is there
        // to keep the debug lines out of this comparison.
        if (set != plain) out += "; called again when " + field + " is not 0, " + set;
    }
    // Equal lines from New and from the second call are told once; different ones are added after
    // those of New.
    if (againLines != lines && !againLines.empty())
        lines.insert(lines.end(), againLines.begin(), againLines.end());
    return WithLines(out, lines, "each call writes");
}

// A property states its type directly. For other sections it is the result type of the
// declaration, which is empty for a method that returns nothing.
std::string MemberType(const MemberFacts& facts) {
    bool property = facts.section == Section::kProperties || facts.section == Section::kSharedProperties;
    return property ? facts.member->type : ParseDeclaration(facts.member->declaration).resultType;
}

std::string MemberWords(const RegistrationFacts& owner, const MemberFacts& facts, bool inside) {
    std::string type = MemberType(facts);
    const std::string& declaration = facts.member->declaration;
    switch (facts.how) {
        case MemberFacts::How::kConstant: {
            // The value follows the first " = ", three characters long: "kMax As Integer = 5"
            // gives "5". MemberRow cuts the declaration at the same mark, so the row shows each
            // half in its own place.
            size_t equals = declaration.find(" = ");
            return equals == std::string::npos ? "" : declaration.substr(equals + 3);
        }
        case MemberFacts::How::kEvent:
            return "";
        case MemberFacts::How::kConstructor:
            return ConstructorWords(owner, facts, inside);
        case MemberFacts::How::kNoInstance:
            return "not reachable: " + NoInstance(owner.registration->name, owner.created).value_or("") +
                   ", so user code never holds an instance";
        case MemberFacts::How::kRead:
        case MemberFacts::How::kCalled:
            return CallWords(facts.call, type);
        case MemberFacts::How::kAssigned:
            return AssignedWords(facts, type);
        case MemberFacts::How::kNotCalled:
            // Leaves the switch for the return below, which gives the recorded reason.
            break;
    }
    return "not called: " + facts.notCalled;
}

// Gives the notes of the constructor, empty when the class has none or when it carries no note. Of
// several constructors the last one listed decides.
std::string ConstructorScope(const ListedRegistration& registration) {
    std::string scope;
    for (const ListedMember& member : registration.members(Section::kMethods)) {
        if (IsConstructor(member)) scope = Notes(member);
    }
    return scope;
}

PageRow MemberRow(const Releases& releases, const RegistrationFacts& facts, const MemberFacts& member) {
    const ListedRegistration& registration = *facts.registration;
    const ListedMember& listed = *member.member;
    // A module's members carry their own flags; its record may have none.
    std::vector<std::string> owner = registration.kind == RegistrationKind::kClass
                                         ? ProjectTypes(registration.flags.value_or(0))
                                         : std::vector<std::string>{};
    PageRow row;
    row.declaration = DeclaredForm(member.section, listed);
    row.notes = Notes(listed);
    std::string key = ReleaseKey(registration, member.section, listed);
    row.versions = releases.Member(key);
    // The types must be worked out exactly as in the constructor of Releases. Otherwise the chosen
    // text would not match its stored entry, and the same set would be listed a second time with a
    // range.
    row.compatibility = releases.Compatibility(
        key, TypesText(Within(listed.flags ? ProjectTypes(*listed.flags) : owner, owner)));
    // Replaces the text set above by the part before the value, which MemberWords puts into the
    // behaviour. Without " = " the whole declaration stays.
    if (member.section == Section::kConstants)
        row.declaration = listed.declaration.substr(0, listed.declaration.find(" = "));
    row.behaviour = MemberWords(facts, member, !ConstructorScope(registration).empty());
    return row;
}

std::string EventWords(const std::set<std::string>& calledInto) {
    // The entries are searched for "event" in any case. The answer depends on the whole set passed
    // in, and an empty set gives "never raised".
    bool raisesEvents = std::any_of(calledInto.begin(), calledInto.end(), [](const std::string& entry) {
        return Lower(entry).find("event") != std::string::npos;
    });
    return raisesEvents ? "an event the plug-in raises"
                        : "never raised: no member called into Xojo to raise an event while every member was "
                          "observed";
}

}  // namespace zrkhost::render
