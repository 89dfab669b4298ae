// The reference page observed: the listings of every host version and each member called on a
// freshly loaded plug-in, turned into the page's model (reference_page.h).
#include "simhost/render/reference.h"

#include "simhost/render/reference_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "host/host_versions.h"
#include "registration/definitions.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace simhost {
namespace {

bool Hidden(const ListedMember& member) {
    return std::any_of(member.attributes.begin(), member.attributes.end(),
                       [](const ListedAttribute& a) { return a.name == "Hidden"; });
}

// Scope only where it limits who may call the member; public and global are what user code expects.
std::string Notes(const ListedMember& member) {
    std::vector<std::string> notes;
    if (Hidden(member)) notes.push_back("hidden");
    if (member.flags && (*member.flags & zrk::kScopePrivate) != 0) notes.push_back("private");
    if (member.flags && (*member.flags & zrk::kScopeProtected) != 0) notes.push_back("protected");
    return Join(notes);
}

// The project types a flag word allows, as Xojo's Compatibility names them; empty when the word
// names no target, so that the owner's apply.
std::vector<std::string> ProjectTypes(uint32_t flags) {
    bool all = (flags & (zrk::kConsoleSafe | zrk::kDeferredConsoleSafe)) != 0;
    std::vector<std::string> out;
    if (all || (flags & zrk::kTargetDesktop) != 0) out.push_back("Desktop");
    if (all || (flags & zrk::kTargetConsole) != 0) out.push_back("Console");
    if (all || (flags & zrk::kTargetWeb) != 0) out.push_back("Web");
    if ((flags & zrk::kTargetIOS) != 0) out.push_back("iOS");
    return out;
}

// A member can be used only where its class can.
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

std::string TypesText(const std::vector<std::string>& types) {
    return types.empty() ? "no project type" : Join(types);
}

// Versions from the year 3000 on are where a rule ends for hosts not yet made: no release.
constexpr double kFirstPlaceholderVersion = 3000.0;

// "every release", "from 2019r2", "before 2013r1": runs of presence over the ascending versions.
// A run that ends at a placeholder is open; one that starts there is no release at all.
std::string ReleaseRange(const std::vector<bool>& present, const std::vector<double>& versions) {
    std::vector<std::string> runs;
    size_t n = present.size();
    for (size_t i = 0; i < n;) {
        if (!present[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < n && present[j + 1]) ++j;
        bool open = j + 1 == n || versions[j + 1] >= kFirstPlaceholderVersion;
        if (versions[i] < kFirstPlaceholderVersion) {
            runs.push_back(i == 0 && open ? "every release"
                           : i == 0       ? "before " + ReleaseName(versions[j + 1])
                           : open         ? "from " + ReleaseName(versions[i])
                                          : "from " + ReleaseName(versions[i]) + ", before " +
                                        ReleaseName(versions[j + 1]));
        }
        i = j + 1;
    }
    return runs.empty() ? "no release" : Join(runs, "; ", " and ");
}

// A declaration as Xojo code writes it: `As Integer`, `ByRef`, whatever case the table used.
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
        if (!std::isalnum(static_cast<unsigned char>(declaration[i])) && declaration[i] != '_') {
            out += declaration[i++];
            continue;
        }
        size_t end = i;
        while (end < declaration.size() &&
               (std::isalnum(static_cast<unsigned char>(declaration[end])) || declaration[end] == '_'))
            ++end;
        std::string word = declaration.substr(i, end - i);
        std::string lower = Lower(word);
        if (lower == "as") {
            word = "As";
        } else if (lower == "byref") {
            word = "ByRef";
        } else if (afterAs) {
            for (const auto& [from, to] : kWords) {
                if (lower == from) word = to;
            }
        }
        afterAs = lower == "as";
        out += word;
        i = end;
    }
    return out;
}

// The user-code form of a method added to a host class: the extends parameter is the receiver.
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

bool IsArray(const std::string& type) {
    return type.size() > 2 && type.compare(type.size() - 2, 2, "()") == 0;
}

bool IsText(const std::string& type) {
    return EqualsIgnoringCase(type, "String") || EqualsIgnoringCase(type, "Text");
}

// An object user code can call members on: not a value type, text, variant or array.
bool IsObject(const std::string& type) {
    return !type.empty() && TypeOf(type) == ValueType::kReference && !IsText(type) && !IsArray(type) &&
           !EqualsIgnoringCase(type, "Variant");
}

// A value user code would pass for a parameter of that type, so that every member can be called.
Literal DefaultArgument(const std::string& type) {
    if (IsArray(type)) return Nil{};
    switch (TypeOf(type)) {
        case ValueType::kBoolean:
            return false;
        case ValueType::kInteger:
        case ValueType::kInt32:
            return int64_t{0};
        case ValueType::kDouble:
        case ValueType::kSingle:
            return 0.0;
        default:
            break;
    }
    if (IsText(type)) return std::string();
    return Nil{};
}

std::string LiteralText(const Literal& literal) {
    struct Visitor {
        std::string operator()(Nil) const { return "Nil"; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return FormatDouble(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const ConstantName& c) const { return c.className + "." + c.name; }
    };
    return std::visit(Visitor{}, literal);
}

// A value to assign that differs from what a fresh instance reads, so that reading it back tells
// whether the member keeps it. Objects: only nil can be written as user code here.
Literal OtherValue(const std::string& type, const std::string& read) {
    if (IsArray(type)) return Nil{};
    switch (TypeOf(type)) {
        case ValueType::kBoolean:
            return read != "True";
        case ValueType::kInteger:
        case ValueType::kInt32:
            return int64_t{read == "7" ? 8 : 7};
        case ValueType::kDouble:
        case ValueType::kSingle:
            return read == "1.5" ? 2.5 : 1.5;
        default:
            break;
    }
    if (IsText(type)) return std::string(read == "\"zrk\"" ? "xojo" : "zrk");
    return Nil{};
}

std::vector<Literal> DefaultArguments(const std::string& declaration) {
    std::vector<Literal> out;
    for (const Parameter& parameter : ParseDeclaration(declaration).parameters) {
        if (!parameter.extends) out.push_back(DefaultArgument(parameter.type));
    }
    return out;
}

Statement Make(Statement::Kind kind, std::string target, std::string member, std::vector<Literal> arguments,
               std::string text) {
    Statement statement;
    statement.kind = kind;
    statement.target = std::move(target);
    statement.member = std::move(member);
    statement.arguments = std::move(arguments);
    statement.text = std::move(text);
    return statement;
}

Statement New(const std::string& className) {
    return Make(Statement::Kind::kNew, className, "", {}, "new " + className);
}

Statement Read(const std::string& target, const std::string& name) {
    return Make(Statement::Kind::kRead, target, name, {}, target + "." + name);
}

Statement Assign(const std::string& target, const std::string& name, Literal value) {
    std::string text = target + "." + name + " = " + LiteralText(value);
    return Make(Statement::Kind::kAssign, target, name, {std::move(value)}, text);
}

// A value as user code sees it: `string#3 "" 0x08000100` is "", a nil String too (Xojo has no nil
// String), nil is Nil, true is True, `array#1 kind 4 bound -1 (0 elements)` an empty array, `NSDockTileZRK#2`
// a new NSDockTileZRK.
std::string ValueWords(const std::string& value, const std::string& type) {
    if (value == "nil") return IsText(type) ? "\"\"" : "Nil";
    if (value == "true") return "True";
    if (value == "false") return "False";
    size_t hash = value.find('#');
    if (hash == std::string::npos || hash == 0) return value;
    std::string kind = value.substr(0, hash);
    size_t blank = value.find(' ', hash);
    if (kind == "string" && blank != std::string::npos) {
        size_t last = value.rfind(' ');
        if (last > blank) return value.substr(blank + 1, last - blank - 1);
    }
    if (kind == "array") {
        size_t open = value.rfind('(');
        if (open != std::string::npos) {
            std::string count = value.substr(open + 1, value.find(' ', open) - open - 1);
            return count == "0" ? "an empty array" : "an array of " + count + " elements";
        }
    }
    bool plain = blank == std::string::npos &&
                 value.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                 hash + 1 < value.size();
    return plain ? "a new " + kind : value;
}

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

// Whether a line was written by the class's own constructor or destructor entry point rather than
// by the member user code called.
bool ByClassEntry(const std::string& source) {
    auto ends = [&](const char* tail) {
        size_t n = std::strlen(tail);
        return source.size() >= n && source.compare(source.size() - n, n, tail) == 0;
    };
    return ends(" constructor") || ends(" destructor");
}

// The quoted lines of `effects` written by the member (or, with `classEntry`, by the class's own
// constructor or destructor).
std::vector<std::string> LinesOf(const Effects& effects, bool classEntry) {
    std::vector<std::string> out;
    for (size_t i = 0; i < effects.debugLines.size(); ++i) {
        std::string source = i < effects.debugSources.size() ? effects.debugSources[i] : "";
        if (ByClassEntry(source) == classEntry) out.push_back("\"" + effects.debugLines[i] + "\"");
    }
    return out;
}

// What one statement did, in words, apart from its debug lines.
std::string Words(const Outcome& outcome, const std::string& type) {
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

std::string WithLines(std::string words, const std::vector<std::string>& lines, const std::string& what) {
    if (lines.empty()) return words;
    return words + "; with the debug log on " + what + " " + Join(lines);
}

// Where two descriptions of one member differ with the debug log on, the part that differs says so:
// "returns False (True with the debug log on)".
std::string Merge(const std::string& off, const std::string& on) {
    if (off == on) return off;
    auto split = [](const std::string& text) {
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            size_t end = text.find("; ", start);
            parts.push_back(text.substr(start, end - start));
            if (end == std::string::npos) return parts;
            start = end + 2;
        }
    };
    std::vector<std::string> a = split(off);
    std::vector<std::string> b = split(on);
    if (a.size() != b.size()) return off + " (with the debug log on: " + on + ")";
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        size_t same = 0;
        for (size_t k = 0; k < std::min(a[i].size(), b[i].size()) && a[i][k] == b[i][k]; ++k) {
            if (a[i][k] == ' ') same = k + 1;
        }
        a[i] += " (" + b[i].substr(same) + " with the debug log on)";
    }
    return Join(a, "; ", "; ");
}

// Runs members on freshly loaded plug-ins and says what they did.
class Observer {
  public:
    explicit Observer(const ReferenceInput& input) : input_(input) {}

    struct Run {
        std::vector<Outcome> ran;        // one per statement
        std::vector<Outcome> destroyed;  // the instances user code still held at its end
    };

    Run Go(const std::vector<Statement>& statements, bool debug) const {
        Run run;
        for (Outcome& outcome : input_.run(statements, debug)) {
            for (const Effects* effects : {&outcome.effects, &outcome.cleanup}) {
                for (const Call& call : effects->calls) calledInto_.insert(call.entry);
            }
            (outcome.kind == Outcome::Kind::kDestroyed ? run.destroyed : run.ran)
                .push_back(std::move(outcome));
        }
        return run;
    }

    // Why user code cannot hold an instance of the class, or nothing when it can.
    std::optional<std::string> NoInstance(const std::string& className) const {
        Run run = Go({New(className)}, false);
        if (run.ran.empty() || run.ran.front().kind != Outcome::Kind::kNoInstance) return std::nullopt;
        return "New " + className + " " + Raised(run.ran.front().effects);
    }

    // One statement after `prefix`, with the debug log off and on.
    std::string Member(const std::vector<Statement>& prefix, const Statement& member, const std::string& type,
                       std::vector<std::string>* lines = nullptr) const {
        std::vector<Statement> statements = prefix;
        statements.push_back(member);
        Run off = Go(statements, false);
        Run on = Go(statements, true);
        if (off.ran.size() != statements.size() || on.ran.size() != statements.size()) return "not observed";
        std::vector<std::string> written = LinesOf(on.ran.back().effects, false);
        std::string words = Merge(Words(off.ran.back(), type), Words(on.ran.back(), type));
        if (lines != nullptr) {
            *lines = written;
            return words;
        }
        return WithLines(words, written, "writes");
    }

    // A member read like a property; where it can be assigned, another value is assigned and read
    // back, so that the page says whether it keeps it.
    std::string Property(const std::vector<Statement>& prefix, const std::string& target,
                         const std::string& name, const std::string& type, bool assignable) const {
        if (!assignable) return Member(prefix, Read(target, name), type);
        std::vector<std::string> reading;
        std::vector<std::string> assigning;
        std::string off = Assignable(prefix, target, name, type, false, nullptr, nullptr);
        std::string on = Assignable(prefix, target, name, type, true, &reading, &assigning);
        std::string out = WithLines(Merge(off, on), reading, "reading writes");
        return WithLines(out, assigning, reading.empty() ? "assigning writes" : "and assigning");
    }

    // The class's own constructor and destructor lines, with the debug log on.
    std::string ClassEntries(const std::string& className) const {
        Run run = Go({New(className)}, true);
        if (run.ran.empty()) return "";
        std::vector<std::string> made = LinesOf(run.ran.front().effects, true);
        std::vector<std::string> gone = LinesOf(run.ran.front().cleanup, true);
        for (const Outcome& outcome : run.destroyed) {
            for (const std::string& line : LinesOf(outcome.effects, true)) gone.push_back(line);
        }
        std::vector<std::string> parts;
        // Not "constructor": that is the Constructor method, which runs after these lines.
        if (!made.empty())
            parts.push_back("each new instance writes " + Join(made) +
                            " as Xojo creates it (before its Constructor method runs)");
        if (!gone.empty()) parts.push_back(Join(gone) + " as Xojo destroys it");
        if (parts.empty()) return "";
        std::string out = "With the debug log on, " + Join(parts, ", ", ", and ") + ".";
        return out;
    }

    // A "Constructor" method: what the creation does, and what calling it again does, also when a
    // field the instance holds is no longer 0.
    std::string Constructor(const std::string& className, const std::vector<std::string>& fields,
                            bool inside) const {
        Run off = Go({New(className)}, false);
        Run on = Go({New(className)}, true);
        if (off.ran.empty() || on.ran.empty()) return "not observed";
        std::vector<std::string> lines = LinesOf(on.ran.front().effects, false);
        if (off.ran.front().kind == Outcome::Kind::kNoInstance) {
            return WithLines(
                Raised(off.ran.front().effects) + ": New " + className + " gives user code no instance",
                lines, "it writes");
        }
        std::string out = "runs as New creates an instance" + std::string(inside ? " inside the class" : "");
        Statement again = Make(Statement::Kind::kCall, "", "Constructor", {}, ".Constructor");
        std::vector<std::string> againLines;
        std::string plain = Member({New(className)}, again, "", &againLines);
        out += "; called again, " + plain;
        for (const std::string& field : fields) {
            std::vector<std::string> fieldLines;
            std::string set = Member({New(className), Assign("", field, int64_t{1})}, again, "", &fieldLines);
            if (set != plain) out += "; called again when " + field + " is not 0, " + set;
        }
        if (againLines != lines && !againLines.empty())
            lines.insert(lines.end(), againLines.begin(), againLines.end());
        return WithLines(out, lines, "each call writes");
    }

    // The entry points of Xojo the plug-in called while observed, from every run so far.
    const std::set<std::string>& CalledInto() const { return calledInto_; }

  private:
    mutable std::set<std::string> calledInto_;

    std::string Assignable(const std::vector<Statement>& prefix, const std::string& target,
                           const std::string& name, const std::string& type, bool debug,
                           std::vector<std::string>* reading, std::vector<std::string>* assigning) const {
        std::vector<Statement> first = prefix;
        first.push_back(Read(target, name));
        Run fresh = Go(first, debug);
        if (fresh.ran.size() != first.size()) return "not observed";
        const Outcome& read = fresh.ran.back();
        if (reading != nullptr) *reading = LinesOf(read.effects, false);
        if (read.kind != Outcome::Kind::kValue) return Words(read, type);
        std::string initial = ValueWords(read.value, type);
        Literal value = OtherValue(type, initial);
        std::vector<Statement> second = prefix;
        second.push_back(Assign(target, name, value));
        second.push_back(Read(target, name));
        Run back = Go(second, debug);
        if (back.ran.size() != second.size()) return "not observed";
        const Outcome& assigned = back.ran[back.ran.size() - 2];
        if (assigning != nullptr) *assigning = LinesOf(assigned.effects, false);
        std::string out = "returns " + initial + "; ";
        if (assigned.kind != Outcome::Kind::kAssigned) return out + "assigning " + Words(assigned, type);
        // Of an object type user code here has only Nil to assign.
        std::string after = back.ran.back().kind == Outcome::Kind::kValue
                                ? ValueWords(back.ran.back().value, type)
                                : Words(back.ran.back(), type);
        if (std::holds_alternative<Nil>(value)) {
            if (after == initial) return "returns " + initial + ", also after assigning Nil";
            return out + "after assigning Nil, returns " + after;
        }
        if (after == LiteralText(value)) return out + "keeps the value assigned";
        if (after == initial) return out + "assignment is ignored: it returns " + initial + " again";
        return out + "after assigning " + LiteralText(value) + ", returns " + after;
    }

    const ReferenceInput& input_;
};

// Members of one registration found in every listing, by their key, for the release ranges.
using Presence = std::map<std::string, std::vector<bool>>;

std::string MemberKey(const std::string& subject, const std::string& group, const std::string& form) {
    return Lower(subject) + "\n" + group + "\n" + Lower(form);
}

std::string PropertyForm(const ListedMember& member) {
    return member.name + " As " + member.type;
}

struct Form {
    std::string group;
    std::string text;
    std::optional<uint32_t> flags;
};

// The user-code forms of one registration's members, with the group they appear in.
std::vector<Form> Forms(const ListedRegistration& registration) {
    std::vector<Form> out;
    std::string subject = registration.Subject();
    bool added = registration.kind != RegistrationKind::kClass;
    for (int s = 0; s < kSectionCount; ++s) {
        Section section = static_cast<Section>(s);
        for (const ListedMember& member : registration.members(section)) {
            bool property = section == Section::kProperties || section == Section::kSharedProperties;
            std::string form = property ? PropertyForm(member) : member.declaration;
            if (added && section == Section::kMethods) form = ExtensionForm(subject, member.declaration);
            out.push_back({added ? "added" : SectionTitle(section), form, member.flags});
        }
    }
    return out;
}

// What the porting section of a class is made from: members by what they give on this target.
struct Porting {
    std::vector<std::string> nil;         // object results that are nil here
    std::vector<std::string> empty;       // "" and empty arrays
    std::vector<std::string> raising;     // "terminate raises ..."
    std::vector<std::string> ignored;     // assignments that do not stick
    std::vector<std::string> ignoredNil;  // object members that give Nil also after assigning Nil
    std::vector<std::string> silent;      // parameterless methods that do nothing
    std::vector<std::string> text;        // assignable text members, for an example
    std::string noInstance;               // why `new` gives user code nothing
    std::string unreachable;              // why user code never holds one although code inside can make one
};

// The name a variable of the class gets in the examples: NSDockTileZRK is dockTile.
std::string VariableName(std::string className) {
    if (className.rfind("NS", 0) == 0 && className.size() > 2) className = className.substr(2);
    if (className.size() > 3 && className.compare(className.size() - 3, 3, "ZRK") == 0)
        className.resize(className.size() - 3);
    if (!className.empty())
        className[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(className[0])));
    return className;
}

std::string Backticked(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) out.push_back("`" + name + "`");
    return Join(out, ", ", " and ");
}

// Sorts one observed row into what the porting section says about the class.
void Classify(Porting* porting, const std::string& name, const std::string& type, bool parameterless,
              bool assignable, const std::string& behaviour) {
    auto starts = [&](const char* words) { return behaviour.rfind(words, 0) == 0; };
    if (starts("not reachable")) return;
    auto add = [](std::vector<std::string>* list, const std::string& item) {
        if (std::find(list->begin(), list->end(), item) == list->end()) list->push_back(item);
    };
    // A Nil Variant raises NilObjectException as a Nil object does when code uses it as one.
    if (starts("returns Nil") && (IsObject(type) || EqualsIgnoringCase(type, "Variant")))
        add(&porting->nil, name);
    if (starts("returns \"\"") || starts("returns an empty array")) add(&porting->empty, name);
    // The clause that raises, with its condition: "called again when Handle is not 0, raises ...".
    for (size_t start = 0; start < behaviour.size();) {
        size_t end = behaviour.find("; ", start);
        std::string clause =
            behaviour.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (clause.find("raises ") != std::string::npos) add(&porting->raising, "`" + name + "` " + clause);
        start = end == std::string::npos ? behaviour.size() : end + 2;
    }
    if (behaviour.find("assignment is ignored") != std::string::npos) add(&porting->ignored, name);
    // User code here has only Nil to assign to an object member: it is ignored as far as a read shows.
    if (behaviour.find("also after assigning Nil") != std::string::npos) add(&porting->ignoredNil, name);
    if (parameterless && type.empty() && starts("does nothing")) add(&porting->silent, name);
    if (assignable && IsText(type) && parameterless) add(&porting->text, name);
}

// How Mac code gets a class's object: straight from a member that gives it, or from a property of
// an object got so ("NSApplicationZRK.dockTile").
struct Reach {
    std::string
        expression;    // as Mac code writes it: "NSApplicationZRK.sharedApplication", "App.NSApplicationZRK"
    bool nil = false;  // observed to give Nil here
    std::vector<std::string> projects{};  // App's: the project types whose application class has it
};
struct Reaches {
    std::vector<Reach> direct;
    std::string ownerClass;  // or through this class's property
    std::string property;
};

// The way to the object that every project type of the class has: App has it only in some.
const Reach& Everywhere(const Reaches& reaches) {
    for (const Reach& reach : reaches.direct) {
        if (reach.projects.empty()) return reach;
    }
    return reaches.direct.front();
}

std::string NilTests(const std::string& className, const std::string& action, const Reaches& reaches,
                     const std::map<std::string, Reaches>& all) {
    std::string variable = VariableName(className);
    if (!reaches.direct.empty()) {
        return "Var " + variable + " As " + className + " = " + Everywhere(reaches).expression + "\nIf " +
               variable + " <> Nil Then\n  " + action + "\nEnd If";
    }
    const Reaches& owner = all.at(Lower(reaches.ownerClass));
    std::string outer = VariableName(reaches.ownerClass);
    return "Var " + outer + " As " + reaches.ownerClass + " = " + Everywhere(owner).expression + "\nIf " +
           outer + " <> Nil Then\n  Var " + variable + " As " + className + " = " + outer + "." +
           reaches.property + "\n  If " + variable + " <> Nil Then\n    " + action + "\n  End If\nEnd If";
}

void Examples(PageChapter* chapter, const std::string& className, const Porting& porting,
              const Reaches& reaches, const std::map<std::string, Reaches>& all, const std::string& target) {
    std::string variable = VariableName(className);
    if (!porting.noInstance.empty()) {
        chapter->examples.push_back(
            {"Create it only in code for macOS (Var is Xojo 2019r2 and later; before it, write Dim):",
             "#If TargetMacOS Then\n  Var " + variable + " As New " + className + "\n#EndIf"});
        chapter->examples.push_back({"Or, in code that runs on every platform, catch the exception:",
                                     "Try\n  Var " + variable + " As New " + className +
                                         "\nCatch error As UnsupportedOperationException\n"
                                         "  // Not on this platform: go on without it.\nEnd Try"});
        return;
    }
    std::string action;
    if (!porting.silent.empty()) {
        action = variable + "." + porting.silent.front();
    } else if (!porting.text.empty()) {
        action = variable + "." + porting.text.front() + " = \"3\"";
    }
    std::string expression;
    if (!reaches.direct.empty()) {
        expression = reaches.direct.front().expression;
    } else if (!reaches.ownerClass.empty()) {
        expression = all.at(Lower(reaches.ownerClass)).direct.front().expression + "." + reaches.property;
    }
    if (expression.empty() || action.empty()) return;
    chapter->examples.push_back(
        {"Keep the calls Mac code makes inside #If TargetMacOS, so that other builds never run them (Var is "
         "Xojo 2019r2 and later; before it, write Dim):",
         "#If TargetMacOS Then\n  Var " + variable + " As " + className + " = " + expression + "\n  " +
             action + "\n#EndIf"});
    chapter->examples.push_back(
        {"Or, in code that runs on every platform, test for Nil first, as " + target + " gives Nil:",
         NilTests(className, action, reaches, all)});
}

constexpr const char* kDebugPrefix = "ZRK Debug: ";

// How a developer switches the log on and reads it. The switch and the lines are observed; where
// the lines go on Windows is how the plug-in writes them, which the reference host stands in for.
PageChapter DebugLogChapter(const ReferenceInput& input, const Listing& chosen, const PageChapter& added) {
    PageChapter chapter;
    chapter.id = "debug-log";
    chapter.title = "The debug log";
    const std::string& where = input.target;
    std::vector<std::string> switches;
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass) continue;
        for (const ListedMember& member : registration.members(Section::kSharedProperties)) {
            if (EqualsIgnoringCase(member.name, "Debugging"))
                switches.push_back(registration.name + ".Debugging");
        }
    }
    chapter.facts.push_back(
        "The plug-in writes lines of text that say what it does: the rows above name the lines each member "
        "writes. They are written only while the debug log is on, and it is off when the plug-in loads.");
    chapter.facts.push_back(
        "To switch it on for a whole run, set the environment variable `ZRKDEBUG` to `1`, `true` or `yes` "
        "(in any case; observed here with `1`) before the built application starts: the plug-in reads it "
        "once, as it loads, and any other value leaves the log off.");
    if (!switches.empty()) {
        std::string modules;
        for (const PageGroup& group : added.groups) {
            for (const PageRow& row : group.rows) {
                if (row.declaration.find(".Debugging") != std::string::npos)
                    modules += (modules.empty() ? "" : ", ") +
                               ("`" + row.declaration.substr(0, row.declaration.find(' ')) + "`");
            }
        }
        chapter.facts.push_back(
            "In code, `" + switches.front() + " = True` switches it on from the next member call, `" +
            switches.front() + " = False` off again, and reading `" + switches.front() +
            "` gives whether it is on. The property is hidden, as are the same switch's other names" +
            (modules.empty() ? std::string() : " (" + modules + ")") + ".");
    }
    std::string loading;
    for (const std::string& line : input.loadLines) {
        if (line.rfind(kDebugPrefix, 0) != 0) loading = line;
    }
    chapter.facts.push_back(
        "A line \"" + std::string(kDebugPrefix) +
        "NAME\" says that NAME was called: a member, or as Xojo creates or destroys an instance, the "
        "class's set-up and clean-up that each chapter names." +
        (loading.empty()
             ? std::string()
             : " With `ZRKDEBUG` set, the plug-in writes one line as it loads, observed here as \"" +
                   loading + "\": the Xojo version it was told and the SDK version it reported."));
    chapter.facts.push_back(
        "Lines about a fault in what the plug-in registers are written also with the log off; " +
        std::string(chosen.debugLines.empty() ? "this build writes none" : "this build writes some") +
        " (observed as Xojo " +
        (chosen.settings.hostVersion ? ReleaseName(*chosen.settings.hostVersion) : "") + ").");
    chapter.facts.push_back(
        "On " + where +
        " each line goes to the debugger output of the built application (the Windows function "
        "OutputDebugStringA), one line per call and without a line end; Windows keeps none of it. A "
        "debugger attached to the application shows the lines as they come, for instance the Xojo IDE's "
        "debugger in its Messages pane when the project runs from the IDE, or Sysinternals DebugView "
        "running beside the built application. Neither was observed here: zrkhost read this page's lines "
        "itself, not on " +
        where + ".");
    return chapter;
}

}  // namespace

Page BuildPage(const ReferenceInput& input) {
    std::vector<double> versions;
    for (const Listing& host : input.hosts) versions.push_back(host.settings.hostVersion.value_or(0.0));
    size_t n = input.hosts.size();
    Presence members;
    Presence subjects;
    std::map<std::string, std::map<std::string, std::vector<bool>>> typesByHost;
    for (size_t h = 0; h < n; ++h) {
        for (const ListedRegistration& registration : input.hosts[h].registrations) {
            std::string subject = registration.Subject();
            subjects[Lower(subject)].resize(n);
            subjects[Lower(subject)][h] = true;
            std::vector<std::string> owner = registration.kind == RegistrationKind::kClass
                                                 ? ProjectTypes(registration.flags.value_or(0))
                                                 : std::vector<std::string>{};
            for (const Form& form : Forms(registration)) {
                std::string key = MemberKey(subject, form.group, form.text);
                std::vector<bool>& present = members[key];
                present.resize(n);
                present[h] = true;
                std::string types = TypesText(Within(form.flags ? ProjectTypes(*form.flags) : owner, owner));
                std::vector<bool>& with = typesByHost[key][types];
                with.resize(n);
                with[h] = true;
            }
        }
    }
    auto releasesOf = [&](const Presence& presence, const std::string& key) {
        auto found = presence.find(key);
        return found == presence.end() ? std::string("no release") : ReleaseRange(found->second, versions);
    };
    // Project types, with the releases where they differ: "Desktop; before 2020r2: Desktop, Console".
    auto compatibility = [&](const std::string& key, const std::string& chosen) {
        std::string out = chosen;
        auto found = typesByHost.find(key);
        if (found == typesByHost.end()) return out;
        for (const auto& [types, present] : found->second) {
            if (types == chosen) continue;
            std::string range = ReleaseRange(present, versions);
            if (range != "no release") out += "; " + range + ": " + types;
        }
        return out;
    };

    Page page;
    const Listing& chosen = input.chosen;
    page.title = "NSApplication plug-in reference";
    page.history = NewestHistoryEntry(input.changelog);
    std::string marker = chosen.marker && !chosen.marker->empty() ? *chosen.marker : "unknown";
    std::string release = chosen.settings.hostVersion ? ReleaseName(*chosen.settings.hostVersion) : "";
    page.intro.push_back("Plug-in version " + marker + ", for " + input.target +
                         ". Mac code that uses these classes compiles for " + input.target +
                         " and runs there, but no member reaches a Mac application: members return empty "
                         "values (0, False, \"\", Nil), do nothing, or raise an exception. Each class ends "
                         "with what that means for code ported from the Mac.");
    page.intro.push_back(
        "What the tables say a member does on " + input.target +
        " was observed, not written by hand: zrkhost doc, a stand-in for Xojo, loaded the plug-in as "
        "Xojo " +
        (release.empty() ? HostVersionText(chosen) : release) +
        " and called each member as user code would, each time on a freshly loaded plug-in: "
        "with the debug log off for what it returns, and with the log on for the lines it "
        "writes. Assignable members were given another value and read back. The porting advice "
        "follows from those observations and Xojo's own rules (a call on Nil raises NilObjectException); "
        "no Xojo compiler ran its examples.");
    page.intro.push_back(
        "Compatibility names the project types that can use a member on " + input.target +
        " and, where they are not those of its class, the Xojo releases that receive it; a table without "
        "the column holds members with the Compatibility of their class. The plug-in was loaded as each "
        "Xojo release where what it registers changes.");
    page.intro.push_back("How to switch the debug log on, and where its lines go on " + input.target +
                         ": see The debug log, at the end.");

    Observer observer(input);
    std::set<std::string> registered;
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind == RegistrationKind::kClass) registered.insert(Lower(registration.name));
    }

    // How Mac code reaches each class's object: a shared method or a method added to the host's
    // application classes that gives it, or a property of a class reached so.
    std::map<std::string, Reaches> reaches;
    for (const ListedRegistration& registration : chosen.registrations) {
        bool isClass = registration.kind == RegistrationKind::kClass;
        for (const ListedMember& member :
             registration.members(isClass ? Section::kSharedMethods : Section::kMethods)) {
            Declaration parsed = ParseDeclaration(member.declaration);
            bool receiverOnly = std::all_of(parsed.parameters.begin(), parsed.parameters.end(),
                                            [](const Parameter& p) { return p.extends; });
            if (!receiverOnly || !registered.contains(Lower(parsed.resultType))) continue;
            // The host's application object is App in user code, whichever class it is.
            Reach reach{(isClass ? registration.name : std::string("App")) + "." + parsed.name};
            std::vector<Reach>& list = reaches[Lower(parsed.resultType)].direct;
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const Reach& r) { return r.expression == reach.expression; });
            if (!isClass) {
                for (const std::string& type : ProjectTypes(member.flags.value_or(0))) {
                    std::vector<std::string>& projects = same != list.end() ? same->projects : reach.projects;
                    if (std::find(projects.begin(), projects.end(), type) == projects.end())
                        projects.push_back(type);
                }
            }
            if (same != list.end()) continue;
            Statement statement = isClass ? Read(registration.name, parsed.name)
                                          : Make(Statement::Kind::kCall, registration.Subject(), parsed.name,
                                                 {}, registration.Subject() + "." + parsed.name);
            reach.nil = observer.Member({}, statement, parsed.resultType).rfind("returns Nil", 0) == 0;
            list.push_back(reach);
        }
    }
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass || reaches[Lower(registration.name)].direct.empty())
            continue;
        for (const ListedMember& member : registration.members(Section::kProperties)) {
            Reaches& to = reaches[Lower(member.type)];
            if (registered.contains(Lower(member.type)) && to.direct.empty() && to.ownerClass.empty()) {
                to.ownerClass = registration.name;
                to.property = member.name;
            }
        }
    }
    std::map<std::string, Porting> portings;
    // What each member that gives a value gives, by the name the page shows: its type and its row.
    std::map<std::string, std::pair<std::string, std::string>> gives;
    constexpr const char* kEventPending = "";

    // The classes.
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass) continue;
        PageChapter chapter;
        chapter.id = registration.name;
        chapter.title = registration.name;
        std::vector<std::string> owner = ProjectTypes(registration.flags.value_or(0));
        Porting porting;
        std::string classVersions = releasesOf(subjects, Lower(registration.Subject()));
        chapter.facts.push_back(
            (registration.superName ? "Inherits from " + *registration.superName + ". " : std::string()) +
            "Compatibility: " + Join(owner, ", ", " and ") + " projects on " + input.target +
            ", as below; on macOS the part's Mac build serves them, which this page does not describe. Xojo "
            "versions: " +
            classVersions + ".");
        std::optional<std::string> noInstance = observer.NoInstance(registration.name);
        std::string scope;
        for (const ListedMember& member : registration.members(Section::kMethods)) {
            Declaration parsed = ParseDeclaration(member.declaration);
            if (EqualsIgnoringCase(parsed.name, "Constructor") && parsed.parameters.empty())
                scope = Notes(member);
        }
        if (noInstance) {
            porting.noInstance = *noInstance;
            chapter.facts.push_back("User code cannot hold an instance on " + input.target + ": " +
                                    *noInstance + ".");
        } else if (scope == "private" || scope == "protected") {
            // Refused to user code; what else gives one gives Nil here, or the class would be reachable.
            const Reaches& ways = reaches[Lower(registration.name)];
            std::vector<std::string> nil;
            bool reachable = false;
            for (const Reach& reach : ways.direct) {
                (reach.nil ? nil.push_back(reach.expression) : void(reachable = true));
            }
            if (!ways.ownerClass.empty()) {
                std::string got =
                    observer.Member({New(ways.ownerClass)}, Read("", ways.property), registration.name);
                (got.rfind("returns Nil", 0) == 0 ? nil.push_back(ways.ownerClass + "." + ways.property)
                                                  : void(reachable = true));
            }
            if (!reachable) {
                porting.unreachable =
                    "New " + registration.name + " is refused (its Constructor is " + scope + ")" +
                    (nil.empty()
                         ? std::string()
                         : " and " + Backticked(nil) + (nil.size() == 1 ? " gives" : " give") + " Nil");
                chapter.facts.push_back("User code cannot hold an instance on " + input.target + ": " +
                                        porting.unreachable +
                                        ". Each row says what the member does on an instance made by code "
                                        "inside the class.");
            }
        }
        std::string entries = observer.ClassEntries(registration.name);
        if (!entries.empty()) chapter.facts.push_back(entries);
        std::vector<std::string> fields;
        for (const ListedMember& member : registration.members(Section::kProperties)) {
            if (member.getter == Access::kStandardAccessor && member.setter == Access::kStandardAccessor &&
                (TypeOf(member.type) == ValueType::kInteger || TypeOf(member.type) == ValueType::kInt32))
                fields.push_back(member.name);
        }
        for (int s = 0; s < kSectionCount; ++s) {
            Section section = static_cast<Section>(s);
            if (registration.members(section).empty()) continue;
            PageGroup group;
            group.title = SectionTitle(section);
            group.constants = section == Section::kConstants;
            group.compatibility = TypesText(owner);
            group.versions = classVersions;
            bool shared = section == Section::kSharedProperties || section == Section::kSharedMethods;
            bool property = section == Section::kProperties || section == Section::kSharedProperties;
            std::string target = shared ? registration.name : "";
            std::vector<Statement> prefix;
            if (!shared) prefix.push_back(New(registration.name));
            for (const ListedMember& member : registration.members(section)) {
                PageRow row;
                row.declaration = XojoCase(property ? PropertyForm(member) : member.declaration);
                row.notes = Notes(member);
                std::string key = MemberKey(registration.Subject(), group.title, row.declaration);
                row.versions = releasesOf(members, key);
                row.compatibility = compatibility(
                    key, TypesText(Within(member.flags ? ProjectTypes(*member.flags) : owner, owner)));
                Declaration parsed = ParseDeclaration(member.declaration);
                std::string name = property ? member.name : parsed.name;
                std::string type = property ? member.type : parsed.resultType;
                bool assignable = member.setter != Access::kNone;
                if (section == Section::kConstants) {
                    size_t equals = member.declaration.find(" = ");
                    row.declaration = member.declaration.substr(0, equals);
                    row.behaviour = equals == std::string::npos ? "" : member.declaration.substr(equals + 3);
                } else if (section == Section::kEvents) {
                    row.behaviour = kEventPending;  // once every member is observed
                } else if (!shared && EqualsIgnoringCase(parsed.name, "Constructor") &&
                           parsed.parameters.empty()) {
                    row.behaviour = observer.Constructor(registration.name, fields, !scope.empty());
                } else if (!shared && noInstance) {
                    row.behaviour =
                        "not reachable: " + *noInstance + ", so user code never holds an instance";
                } else if (property ||
                           (assignable && parsed.parameters.empty() && !parsed.resultType.empty())) {
                    row.behaviour = observer.Property(prefix, target, name, type, assignable);
                } else {
                    std::string text =
                        (shared ? registration.name : std::string()) + "." + member.declaration;
                    row.behaviour = observer.Member(prefix,
                                                    Make(Statement::Kind::kCall, target, member.declaration,
                                                         DefaultArguments(member.declaration), text),
                                                    type);
                }
                if (!type.empty() && section != Section::kConstants && section != Section::kEvents)
                    gives[shared ? registration.name + "." + name : name] = {type, row.behaviour};
                if (section != Section::kConstants && section != Section::kEvents && !Hidden(member)) {
                    std::string shown = shared ? registration.name + "." + name : name;
                    Classify(&porting, shown, type, parsed.parameters.empty(), assignable, row.behaviour);
                }
                group.rows.push_back(std::move(row));
            }
            chapter.groups.push_back(std::move(group));
        }
        portings[Lower(registration.name)] = porting;
        page.chapters.push_back(std::move(chapter));
    }

    // The porting advice, once every class is observed: a class reached through another's property
    // is Nil where that property is.
    for (PageChapter& chapter : page.chapters) {
        const Porting& porting = portings[Lower(chapter.title)];
        const Reaches& ways = reaches[Lower(chapter.title)];
        const std::string& where = input.target;
        chapter.porting.push_back("Mac code that uses " + chapter.title + " compiles for " + where +
                                  " and runs, but nothing there reaches a Mac application.");
        std::vector<std::string> nil;
        std::vector<std::string> projects;
        for (const Reach& reach : ways.direct) {
            if (reach.nil) nil.push_back(reach.expression);
            if (!reach.projects.empty())
                projects.push_back("`" + reach.expression + "` is there in " +
                                   Join(reach.projects, ", ", " and ") + " projects only");
        }
        if (!ways.ownerClass.empty()) {
            const std::vector<std::string>& owner = portings[Lower(ways.ownerClass)].nil;
            if (std::find(owner.begin(), owner.end(), ways.property) != owner.end())
                nil.push_back(ways.ownerClass + "." + ways.property);
        }
        if (!porting.noInstance.empty()) {
            chapter.porting.push_back("On " + where + " " + porting.noInstance +
                                      ", so user code reaches none of its instance members.");
        } else if (!porting.unreachable.empty()) {
            chapter.porting.push_back("On " + where + " " + porting.unreachable +
                                      ", so user code reaches none of its instance members; a call on "
                                      "what gives Nil raises NilObjectException.");
        } else if (!nil.empty()) {
            chapter.porting.push_back(
                "Mac code gets its " + chapter.title + " from " + Backticked(nil) + ", which " +
                (nil.size() == 1 ? "gives" : "give") + " Nil on " + where +
                ": a call on it raises NilObjectException" +
                (projects.empty() ? std::string() : " (" + Join(projects, "; ", "; ") + ")") + ".");
        }
        if (!porting.nil.empty()) {
            chapter.porting.push_back("Nil on " + where + ": " + Backticked(porting.nil) +
                                      "; a call on what they give raises NilObjectException.");
        }
        if (!porting.empty.empty()) {
            chapter.porting.push_back("Empty on " + where + " (\"\" or an empty array, never Nil): " +
                                      Backticked(porting.empty) + ".");
        }
        if (!porting.raising.empty()) {
            chapter.porting.push_back("Raising on " + where + ": " + Join(porting.raising, "; ", "; ") + ".");
        }
        if (!porting.ignored.empty() || !porting.ignoredNil.empty()) {
            std::vector<std::string> parts;
            if (!porting.ignored.empty()) parts.push_back(Backticked(porting.ignored));
            if (!porting.ignoredNil.empty())
                parts.push_back(Backticked(porting.ignoredNil) +
                                " (they return Nil, also after assigning Nil)");
            chapter.porting.push_back(
                "Assignments " + where +
                " ignores (a read gives the old value again): " + Join(parts, "; ", "; ") + ".");
        }
        Examples(&chapter, chapter.title, porting, ways, reaches, where);
    }

    // Events: whether anything raised one is known only once every member ran.
    bool raisesEvents =
        std::any_of(observer.CalledInto().begin(), observer.CalledInto().end(),
                    [](const std::string& entry) { return Lower(entry).find("event") != std::string::npos; });
    for (PageChapter& chapter : page.chapters) {
        for (PageGroup& group : chapter.groups) {
            if (group.title != SectionTitle(Section::kEvents)) continue;
            for (PageRow& row : group.rows) {
                row.behaviour = raisesEvents ? "an event the plug-in raises"
                                             : "never raised: no member called into Xojo to raise an event "
                                               "while every member was observed";
            }
        }
    }

    // What the plug-in adds to the host's own classes, as user code reaches it.
    PageChapter added;
    added.id = "added-to-host-classes";
    added.title = "Added to Xojo's application classes";

    PageGroup accessors;
    accessors.title = "Methods";
    accessors.versions = "every release";
    PageGroup extras;
    extras.title = "Module members";
    extras.versions = "every release";
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind == RegistrationKind::kClass) continue;
        std::string subject = registration.Subject();
        for (int s = 0; s < kSectionCount; ++s) {
            Section section = static_cast<Section>(s);
            for (const ListedMember& member : registration.members(section)) {
                PageRow row;
                row.notes = Notes(member);
                if (section == Section::kMethods) {
                    row.declaration = ExtensionForm(subject, member.declaration);
                    std::string key = MemberKey(subject, "added", row.declaration);
                    row.versions = releasesOf(members, key);
                    row.compatibility = compatibility(key, TypesText(ProjectTypes(member.flags.value_or(0))));
                    std::string first = releasesOf(subjects, Lower(subject));
                    if (first != row.versions) row.versions += " (" + subject + ": " + first + ")";
                    Declaration parsed = ParseDeclaration(member.declaration);
                    row.behaviour = observer.Member(
                        {},
                        Make(Statement::Kind::kCall, subject, parsed.name,
                             DefaultArguments(member.declaration), subject + "." + parsed.name),
                        parsed.resultType);
                    accessors.rows.push_back(std::move(row));
                } else {
                    bool property = section == Section::kProperties || section == Section::kSharedProperties;
                    std::string form = property ? PropertyForm(member) : member.declaration;
                    row.declaration = XojoCase(registration.name + "." + form);
                    row.versions = releasesOf(members, MemberKey(subject, "added", form));
                    row.compatibility = TypesText(ProjectTypes(member.flags.value_or(0)));
                    std::string name = property ? member.name : ParseDeclaration(member.declaration).name;
                    std::string type =
                        property ? member.type : ParseDeclaration(member.declaration).resultType;
                    row.behaviour = property ? observer.Property({}, registration.name, name, type,
                                                                 member.setter != Access::kNone)
                                             : observer.Member({}, Read(registration.name, name), type);
                    extras.rows.push_back(std::move(row));
                }
            }
        }
    }
    std::string example;
    if (!accessors.rows.empty()) {
        const std::string& first = accessors.rows.front().declaration;
        size_t dot = first.find('.');
        example = ", as `App." + first.substr(dot + 1, first.find_first_of(" (", dot) - dot - 1) +
                  "` where App is of that class";
    }
    added.facts.push_back("Members user code calls on Xojo's own application classes" + example + ".");
    if (!extras.rows.empty()) {
        added.facts.back() += " Xojo " + extras.rows.front().versions +
                              " receives them as a module of Extends methods, which user code calls the same "
                              "way, with the module's members below; other releases receive them as class "
                              "extensions.";
    }
    if (!accessors.rows.empty()) added.groups.push_back(std::move(accessors));
    if (!extras.rows.empty()) added.groups.push_back(std::move(extras));
    size_t addedAt = page.chapters.size();
    page.chapters.push_back(std::move(added));

    // Types the declarations name that this part does not register, with the members that name them.
    std::map<std::string, std::set<std::string>> foreign;
    auto note = [&](std::string type, const std::string& owner, const std::string& name) {
        while (IsArray(type)) type.resize(type.size() - 2);
        if (type.size() > 3 && type.compare(type.size() - 3, 3, "ZRK") == 0 &&
            !registered.contains(Lower(type)))
            foreign[type].insert(owner + "." + name);
    };
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass) continue;
        for (int s = 0; s < kSectionCount; ++s) {
            for (const ListedMember& member : registration.members(static_cast<Section>(s))) {
                Declaration parsed = ParseDeclaration(member.declaration);
                std::string name = member.name.empty() ? parsed.name : member.name;
                if (!member.type.empty()) note(member.type, registration.name, name);
                note(parsed.resultType, registration.name, name);
                for (const Parameter& parameter : parsed.parameters)
                    note(parameter.type, registration.name, name);
            }
        }
    }
    PageChapter others;
    others.id = "types-from-other-parts";
    others.title = "Types from other parts";
    // What the members that give one of these types give, in the words of their rows.
    std::vector<std::string> nil;
    std::map<std::string, std::vector<std::string>> otherwise;  // by what they give instead
    for (const auto& [name, given] : gives) {
        std::string type = given.first;
        bool array = IsArray(type);
        while (IsArray(type)) type.resize(type.size() - 2);
        if (!foreign.contains(type)) continue;
        const std::string& behaviour = given.second;
        size_t end = behaviour.find_first_of(";,(");
        std::string words = behaviour.substr(0, end == std::string::npos ? std::string::npos : end);
        while (!words.empty() && words.back() == ' ') words.pop_back();
        if (!array && words == "returns Nil") {
            nil.push_back(name);
        } else {
            otherwise[words].push_back(name);
        }
    }
    std::string given;
    if (!nil.empty() && otherwise.empty()) {
        given = " On " + input.target + " every member above that gives one returns Nil.";
    } else if (!otherwise.empty()) {
        std::vector<std::string> parts;
        for (const auto& [words, names] : otherwise) parts.push_back(Backticked(names) + ", which " + words);
        given = " On " + input.target + " " +
                (nil.empty() ? "of the members above that give one, " + Join(parts, "; ", " and ")
                             : "every member above that gives one returns Nil, except " +
                                   Join(parts, "; ", " and ")) +
                ".";
    }
    others.facts.push_back(
        "The declarations above name these types, which this part (NSApplication) does not register. Xojo "
        "knows them when the project also uses the part of the plug-in family that registers them; this part "
        "does not record which one that is." +
        given);
    PageGroup types;
    types.title = "Types";
    for (const auto& [type, users] : foreign) {
        PageRow row;
        row.declaration = type;
        row.behaviour = Join(std::vector<std::string>(users.begin(), users.end()));
        types.rows.push_back(std::move(row));
    }
    others.groups.push_back(std::move(types));
    page.chapters.push_back(std::move(others));
    page.chapters.push_back(DebugLogChapter(input, chosen, page.chapters[addedAt]));
    return page;
}

std::vector<double> ReferenceHostVersions() {
    // 2010.01 stands for every host below the first rule.
    std::vector<double> versions{2010.01};
    versions.insert(versions.end(), std::begin(zrk::kHostVersionsWithRules),
                    std::end(zrk::kHostVersionsWithRules));
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

std::string ReleaseName(double version) {
    if (version >= kFirstPlaceholderVersion) return "";
    // year.release, the release in hundredths (2010.029 is release 2.9).
    long hundredths = std::lround(version * 1000.0);
    long year = hundredths / 1000;
    long release = hundredths % 1000;
    std::string out = std::to_string(year) + "r" + std::to_string(release == 0 ? 1 : release / 10);
    if (release % 10 != 0) out += "." + std::to_string(release % 10);
    return out;
}

HistoryEntry NewestHistoryEntry(const std::string& changelog) {
    HistoryEntry entry;
    bool inside = false;
    for (size_t start = 0; start < changelog.size();) {
        size_t end = changelog.find('\n', start);
        std::string line =
            changelog.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? changelog.size() : end + 1;
        if (line.rfind("## ", 0) == 0) {
            if (inside) break;
            inside = true;
            entry.heading = line.substr(3);
            continue;
        }
        if (inside && !line.empty()) entry.lines.push_back(line);
    }
    return entry;
}

std::string RenderReference(const ReferenceInput& input, ReferenceFormat format) {
    Page page = BuildPage(input);
    return format == ReferenceFormat::kHtml ? HtmlPage(page, input.target) : MarkdownPage(page, input.target);
}

}  // namespace simhost
