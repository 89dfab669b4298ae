// The reference page: one model of the page built from the listings and the observed calls, then
// written as Markdown or as HTML.
#include "simhost/cli/reference.h"

#include <algorithm>
#include <map>
#include <set>

#include "host/host_versions.h"
#include "simhost/declaration.h"
#include "simhost/text_format.h"

namespace simhost {
namespace {

// --- The page as data ---------------------------------------------------------------------------

struct Row {
    // The strings are kept unescaped, because Markdown and Html each escape them in their own way
    // when they write the cells.
    std::string declaration;  // as user code writes it
    std::string scope;
    std::string targets;
    std::string hosts;      // which host versions receive it
    std::string behaviour;  // observed, or the value of a constant
    // A hidden member still gets its row; the renderers only add "(hidden)" after the declaration.
    bool hidden = false;
};

struct Group {
    // The title also decides the layout: both renderers give a group titled "Constants" three
    // columns and every other group five.
    std::string title;
    std::vector<Row> rows;
};

struct Chapter {
    std::string id;  // anchor
    std::string title;
    std::vector<std::string> facts;  // lines under the title
    std::vector<Group> groups;
};

struct Page {
    std::string title;
    std::vector<std::string> intro;
    std::vector<Chapter> chapters;
};

std::string Lower(std::string text) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and a plain char above 0x7f may be negative.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Hidden(const ListedMember& member) {
    return std::any_of(member.attributes.begin(), member.attributes.end(),
                       [](const ListedAttribute& a) { return a.name == "Hidden"; });
}

// The host's words for the flag bits, split into scope and targets.
void SplitFlags(std::optional<uint32_t> flags, std::string* scope, std::string* targets) {
    // Without flags both strings stay as they were, which is empty for the callers in this page.
    if (!flags) return;
    for (const std::string& name : NamedFlags(*flags)) {
        // A name such as "public scope" has 12 characters; its last 6 are " scope", so "public"
        // goes to the scope. Any other name goes whole to the targets.
        bool isScope = name.size() > 6 && name.compare(name.size() - 6, 6, " scope") == 0;
        std::string& into = isScope ? *scope : *targets;
        into += (into.empty() ? "" : ", ") + (isScope ? name.substr(0, name.size() - 6) : name);
    }
    *targets += (targets->empty() ? "" : " ") + std::string("(") + HexFlags(*flags) + ")";
    if (scope->empty()) *scope = "-";
}

// "from 2019.02", "before 2013.0 and from 3000.0", "every host": runs of presence over the
// ascending versions.
std::string HostRange(const std::vector<bool>& present, const std::vector<std::string>& versions) {
    // present and versions must have the same length and order, as one index is used for both.
    // Each pass of the loop skips an absent version or takes in a whole run of present ones.
    std::string out;
    size_t n = present.size();
    for (size_t i = 0; i < n;) {
        if (!present[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < n && present[j + 1]) ++j;
        // i is the first and j the last version of the run. For 2013.0, 2019.02 and 2020.02 with
        // only the middle one present, i and j are both 1 and the text is "from 2019.02, before
        // 2020.02". A run that touches either end of the list drops the bound on that side.
        std::string run = i == 0 && j + 1 == n ? "every host"
                          : i == 0             ? "before " + versions[j + 1]
                          : j + 1 == n         ? "from " + versions[i]
                                               : "from " + versions[i] + ", before " + versions[j + 1];
        out += (out.empty() ? "" : " and ") + run;
        i = j + 1;
    }
    return out.empty() ? "none" : out;
}

// The user-code form of a method added to a host class: the extends parameter is the receiver.
std::string ExtensionForm(const std::string& subject, const std::string& declaration) {
    // For the subject Application, "f(extends a as Application, n as Integer) as Integer" becomes
    // "Application.f(n As Integer) As Integer". A method whose one parameter is the receiver is
    // written without parentheses.
    Declaration parsed = ParseDeclaration(declaration);
    std::string parameters;
    for (const Parameter& parameter : parsed.parameters) {
        if (parameter.extends) continue;
        parameters += (parameters.empty() ? "" : ", ") + parameter.name + " As " + parameter.type;
    }
    std::string out = subject + "." + parsed.name;
    if (!parameters.empty()) out += "(" + parameters + ")";
    if (!parsed.resultType.empty()) out += " As " + parsed.resultType;
    return out;
}

// A value user code would pass for a parameter of that type, so that every member can be called.
Literal DefaultArgument(const std::string& type) {
    // The array suffix is tested before the element type is looked at, so "Integer()" gets nil and
    // not 0.
    if (type.size() > 2 && type.compare(type.size() - 2, 2, "()") == 0) return Nil{};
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
    // String types are recognised by name, after the switch has dealt with the numeric and Boolean
    // ones. Whatever is left, such as a class or a type name not known here, gets nil.
    if (EqualsIgnoringCase(type, "String") || EqualsIgnoringCase(type, "Text")) return std::string();
    return Nil{};
}

std::string LiteralText(const Literal& literal) {
    // std::visit needs an overload for every alternative of Literal, so a new alternative does not
    // compile until it is given its text here.
    struct Visitor {
        std::string operator()(Nil) const { return "nil"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const { return FormatDouble(d); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(const ConstantName& c) const { return c.className + "." + c.name; }
    };
    return std::visit(Visitor{}, literal);
}

// The extends parameter is left out because the statement's target supplies the receiver. The
// other values keep the order of the declaration.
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

// The model's names for values, in words: `string#3 "" 0x08000100` is "", `array#1 kind 4 bound
// -1 (0 elements)` an empty array, `NSDockTileZRK#2` a new NSDockTileZRK.
std::string ValueWords(const std::string& value) {
    size_t hash = value.find('#');
    // Plain values such as numbers have no '#' and pass through as they are.
    if (hash == std::string::npos || hash == 0) return value;
    std::string kind = value.substr(0, hash);
    size_t blank = value.find(' ', hash);
    if (kind == "string" && blank != std::string::npos) {
        // The text between the first blank after the '#' and the last blank is the quoted string.
        // In `string#3 "" 0x08000100` these blanks are at 8 and 11, which leaves the two quotes.
        // Blanks inside the string are kept, as only the outer two count.
        size_t last = value.rfind(' ');
        if (last > blank) return value.substr(blank + 1, last - blank - 1);
    }
    if (kind == "array") {
        size_t open = value.rfind('(');
        if (open != std::string::npos) {
            // Takes the number between the last opening parenthesis and the blank after it: "(0
            // elements)" gives "0".
            std::string count = value.substr(open + 1, value.find(' ', open) - open - 1);
            return count == "0" ? "an empty array" : "an array of " + count + " elements";
        }
    }
    // Only a name followed by '#' and nothing but digits is reworded as a new instance. A value
    // with anything more behind the number is shown unchanged, so that no detail is lost.
    bool plain = blank == std::string::npos &&
                 value.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
                 hash + 1 < value.size();
    return plain ? "a new " + kind : value;
}

// Joins the exceptions in the order they were raised, each with its message if it has one and its
// number if that is not 0. Without exceptions the text is empty.
std::string Raised(const Effects& effects) {
    std::string out;
    for (const RaisedException& exception : effects.raised) {
        out += (out.empty() ? "" : "; ") + std::string("raises ") + exception.className;
        if (exception.message) out += " \"" + exception.message->bytes + "\"";
        if (exception.errorNumber != 0) out += " (ErrorNumber " + std::to_string(exception.errorNumber) + ")";
    }
    return out;
}

std::string DebugLines(const Effects& effects) {
    std::string out;
    for (const std::string& line : effects.debugLines)
        out += (out.empty() ? "" : ", ") + ("\"" + line + "\"");
    // The text begins with its own separator, so callers can append it to a sentence without a
    // test; with no debug lines it adds nothing.
    return out.empty() ? "" : "; debug line " + out;
}

// What one call did, in words; `creation` tells whether the outcome is the `new` itself.
std::string Words(const Outcome& outcome) {
    std::string out;
    switch (outcome.kind) {
        case Outcome::Kind::kValue:
            out = "returns " + ValueWords(outcome.value);
            break;
        case Outcome::Kind::kDone:
            out = "does nothing";
            break;
        case Outcome::Kind::kAssigned:
            out = "takes the value";
            break;
        case Outcome::Kind::kRaised:
        case Outcome::Kind::kNoInstance:
            out = Raised(outcome.effects);
            if (outcome.kind == Outcome::Kind::kNoInstance) out += "; user code gets no instance";
            break;
        // A refused statement never reached the plug-in, so it returns at once with the reason and
        // without debug lines.
        case Outcome::Kind::kRefused:
            return "not called: " + outcome.value;
        case Outcome::Kind::kDestroyed:
            break;
    }
    return out + DebugLines(outcome.effects);
}

// The statements for one member, and the words for what they did.
class Observer {
  public:
    // The observer keeps a reference, so the input has to outlive it. BuildPage meets this by
    // making the observer a local of its own call.
    explicit Observer(const ReferenceInput& input) : input_(input) {}

    // `creation`: the class has to be instantiated first; the last statement is the member's.
    std::string Observe(const std::string& className, bool needsInstance, std::vector<Statement> member) {
        std::vector<Statement> statements;
        if (needsInstance) {
            // The instance is created in the same run as the member's statements, because these
            // have an empty target and so act on the instance made before them.
            statements.push_back(Make(Statement::Kind::kNew, className, "", {}, "new " + className));
        }
        for (Statement& statement : member) statements.push_back(std::move(statement));
        std::vector<Outcome> outcomes = input_.run(statements);
        std::vector<const Outcome*> ran;
        for (const Outcome& outcome : outcomes) {
            // The destruction of instances at the end of a run says nothing about the member, so
            // it is left out here. The destructor case below searches the full list for it.
            if (outcome.kind != Outcome::Kind::kDestroyed) ran.push_back(&outcome);
        }
        if (ran.empty()) return "not observed";
        if (destructor_) {
            // The request holds for one observation, so the member after the destructor is
            // described normally again.
            destructor_ = false;
            // When the constructor fails, user code never holds an instance, but the host still
            // destroys the one it made. What was logged then is in the cleanup effects of the
            // failed new.
            if (ran.front()->kind == Outcome::Kind::kNoInstance) {
                return "runs when the host destroys the instance that new " + className +
                       " could not hand over" + DebugLines(ran.front()->cleanup);
            }
            for (const Outcome& outcome : outcomes) {
                if (outcome.kind == Outcome::Kind::kDestroyed) {
                    return "runs when the instance goes" + Raised(outcome.effects) +
                           DebugLines(outcome.effects);
                }
            }
        }
        // Without an instance the member's own statements could not tell anything about it, so the
        // row names the exception that prevented the new.
        if (needsInstance && ran.front()->kind == Outcome::Kind::kNoInstance) {
            return "not reachable: new " + className + " " + Raised(ran.front()->effects);
        }
        std::string out;
        // The first outcome is skipped when it belongs to the new that was put in front above.
        for (size_t i = needsInstance ? 1 : 0; i < ran.size(); ++i) {
            std::string words = Words(*ran[i]);
            // Two or more outcomes for one member come from reading and assigning it, and only
            // then does each need a word to tell it apart. A statement with " = " in it is the
            // assignment, so the callers must write assignments with that separator.
            if (ran.size() - (needsInstance ? 1 : 0) > 1) {
                words =
                    (ran[i]->statement.find(" = ") != std::string::npos ? "assigning " : "reading ") + words;
            }
            out += (out.empty() ? "" : "; ") + words;
        }
        return out;
    }

    // The next observation is of the destructor: what happens when the instance goes.
    void ExpectDestructor() { destructor_ = true; }

  private:
    const ReferenceInput& input_;
    bool destructor_ = false;
};

// Members of one registration found in every listing, by their key, for the host ranges.
using Presence = std::map<std::string, std::vector<bool>>;

// Subject and form are folded to lower case, so a difference in case alone between two hosts does
// not make two members. The group keeps members of the same form in different sections apart. Line
// breaks separate the fields so that two different triples do not run together into one key.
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
            // Added methods are keyed by the form user code writes, without the receiver, so a
            // class extension on one host and a module of extends methods on another can meet
            // under one key.
            if (added && section == Section::kMethods) form = ExtensionForm(subject, member.declaration);
            // All sections of an added registration share the group "added". BuildPage has to use
            // the same word and the same forms when it looks a row up, or the host range comes out
            // as "none".
            out.push_back({added ? "added" : SectionTitle(section), form, member.flags});
        }
    }
    return out;
}

// Works in two passes. The first walks the listings of all hosts and notes which host has which
// subject, member and flag word; the second walks the chosen listing, calls its members through
// the observer and writes the rows. The first must be complete before the second starts, since
// each row looks its host range up there.
Page BuildPage(const ReferenceInput& input) {
    std::vector<std::string> versions;
    for (const Listing& host : input.hosts) versions.push_back(HostVersionText(host));
    size_t n = input.hosts.size();
    Presence members;
    Presence subjects;
    // For each member key and each flag word seen, the hosts that gave the member that word.
    std::map<std::string, std::map<uint32_t, std::vector<bool>>> flagsByHost;
    for (size_t h = 0; h < n; ++h) {
        for (const ListedRegistration& registration : input.hosts[h].registrations) {
            std::string subject = registration.Subject();
            // resize makes every host absent at first and changes nothing when the subject turns
            // up again on a later host. The vectors thus have one element per host, as HostRange
            // expects.
            subjects[Lower(subject)].resize(n);
            subjects[Lower(subject)][h] = true;
            for (const Form& form : Forms(registration)) {
                std::string key = MemberKey(subject, form.group, form.text);
                std::vector<bool>& present = members[key];
                present.resize(n);
                present[h] = true;
                if (form.flags) {
                    // The same member may carry different flag words on different hosts, so
                    // presence is kept per word as well as per member.
                    std::vector<bool>& with = flagsByHost[key][*form.flags];
                    with.resize(n);
                    with[h] = true;
                }
            }
        }
    }
    auto hostsOf = [&](const Presence& presence, const std::string& key) {
        auto found = presence.find(key);
        return found == presence.end() ? std::string("none") : HostRange(found->second, versions);
    };
    // The targets on the hosts that adapt the member's flags otherwise: "; before 2020.02: all
    // targets (console-safe) (0x4)".
    auto otherTargets = [&](const std::string& key, std::optional<uint32_t> flags) {
        std::string out;
        auto found = flagsByHost.find(key);
        if (found == flagsByHost.end() || !flags) return out;
        for (const auto& [value, present] : found->second) {
            // The chosen host's own flag word is already in the row, so only the differing ones
            // are added, in ascending order of the word and not of the version.
            if (value == *flags) continue;
            std::string scope;
            std::string targets;
            SplitFlags(value, &scope, &targets);
            out += "; " + HostRange(present, versions) + ": " + targets;
        }
        return out;
    };

    Page page;
    const Listing& chosen = input.chosen;
    page.title = "NSApplication plug-in reference";
    // A missing marker and an empty one both show as "unknown".
    std::string marker = chosen.marker && !chosen.marker->empty() ? *chosen.marker : "unknown";
    page.intro.push_back(
        "Plug-in version " + marker + ". Generated by zrkhost doc: the plug-in loaded in the " +
        "reference host as Xojo " + HostVersionText(chosen) + " and every member called once " +
        "as user code would call it, with neutral arguments (0, false, \"\", nil).");
    page.intro.push_back("What each member does on " + input.target +
                         " is what it did when called in the reference host, which runs the plug-in built " +
                         "from the same sources: the value it returned, \"does nothing\", or the exception " +
                         "it raised, and the debug line it wrote with the debug log on.");
    page.intro.push_back("Hosts: the host versions that receive the member, from loading the plug-in on " +
                         [&] {
                             std::string list;
                             for (const std::string& v : versions) list += (list.empty() ? "" : ", ") + v;
                             return list;
                         }() +
                         " (each version where a rule changes; a version between two of them receives what "
                         "the lower one does).");
    page.intro.push_back(
        "Scope and targets are the host's words for the member's flag word, in hex beside them.");

    Observer observer(input);
    std::set<std::string> registered;
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind == RegistrationKind::kClass) registered.insert(Lower(registration.name));
    }

    // The classes.
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind != RegistrationKind::kClass) continue;
        Chapter chapter;
        chapter.id = registration.name;
        chapter.title = registration.name;
        std::string scope;
        std::string targets;
        SplitFlags(registration.flags, &scope, &targets);
        chapter.facts.push_back("Class" +
                                (registration.superName ? " inheriting from " + *registration.superName
                                                        : std::string(" without a superclass")) +
                                "; targets " + targets + "; hosts " +
                                hostsOf(subjects, Lower(registration.Subject())) + ".");
        for (int s = 0; s < kSectionCount; ++s) {
            Section section = static_cast<Section>(s);
            if (registration.members(section).empty()) continue;
            Group group;
            group.title = SectionTitle(section);
            bool shared = section == Section::kSharedProperties || section == Section::kSharedMethods;
            bool property = section == Section::kProperties || section == Section::kSharedProperties;
            for (const ListedMember& member : registration.members(section)) {
                Row row;
                row.declaration = property ? PropertyForm(member) : member.declaration;
                row.hidden = Hidden(member);
                SplitFlags(member.flags, &row.scope, &row.targets);
                // The key must be built before the constant branch below cuts the value off the
                // declaration: Forms stored constants with their value. A constant whose value
                // changes between hosts therefore counts as a different member on each side of the
                // change.
                std::string key = MemberKey(registration.Subject(), group.title, row.declaration);
                row.hosts = hostsOf(members, key);
                row.targets += otherTargets(key, member.flags);
                // An empty target makes the statement act on the instance; a shared member is
                // reached through its class.
                std::string target = shared ? registration.name : "";
                if (section == Section::kConstants) {
                    size_t equals = member.declaration.find(" = ");
                    row.declaration = member.declaration.substr(0, equals);
                    row.behaviour =
                        equals == std::string::npos ? "" : "= " + member.declaration.substr(equals + 3);
                } else if (section == Section::kEvents) {
                    // Events run in the other direction, from the plug-in into user code, so there
                    // is nothing to call here.
                    row.behaviour = "an event user code handles";
                } else if (property) {
                    // The read comes before the assignment, so the value shown is the one a new
                    // instance or the class starts with and not the neutral one assigned next.
                    std::vector<Statement> statements{
                        Make(Statement::Kind::kRead, target, member.name, {}, "." + member.name)};
                    // A read-only property gets no assignment.
                    if (member.setter != Access::kNone) {
                        Literal value = DefaultArgument(member.type);
                        statements.push_back(Make(Statement::Kind::kAssign, target, member.name, {value},
                                                  "." + member.name + " = " + LiteralText(value)));
                    }
                    row.behaviour = observer.Observe(registration.name, !shared, std::move(statements));
                } else if (!shared &&
                           EqualsIgnoringCase(ParseDeclaration(member.declaration).name, "Constructor")) {
                    // No instance is asked for first, because the new is itself the statement
                    // under observation. Asking for one would run the constructor twice.
                    row.behaviour = observer.Observe(
                        registration.name, false,
                        {Make(Statement::Kind::kNew, registration.name, "", {}, "new " + registration.name)});
                    // A successful new is worded as returning a value, which would read oddly for
                    // a constructor. The text up to the first ';' is replaced and the rest kept:
                    // `returns a new NSDockTileZRK; debug line "a"` becomes `creates the instance;
                    // debug line "a"`. A constructor that raises keeps its wording.
                    if (row.behaviour.rfind("returns ", 0) == 0) {
                        row.behaviour = "creates the instance" +
                                        row.behaviour.substr(row.behaviour.find(';') == std::string::npos
                                                                 ? row.behaviour.size()
                                                                 : row.behaviour.find(';'));
                    }
                } else if (!shared &&
                           EqualsIgnoringCase(ParseDeclaration(member.declaration).name, "Destructor")) {
                    // This has to come right before the Observe call. The statement is the same
                    // new as for the constructor, and only this request makes Observe describe the
                    // end of the instance instead of its creation.
                    observer.ExpectDestructor();
                    row.behaviour = observer.Observe(
                        registration.name, false,
                        {Make(Statement::Kind::kNew, registration.name, "", {}, "new " + registration.name)});
                } else if (section == Section::kMethods || section == Section::kSharedMethods) {
                    // The whole declaration serves as the member name, which picks the right one
                    // among overloads with the same name.
                    std::vector<Statement> statements{Make(Statement::Kind::kCall, target, member.declaration,
                                                           DefaultArguments(member.declaration),
                                                           member.declaration)};
                    // A getter/setter pair reads and assigns like a property.
                    Declaration parsed = ParseDeclaration(member.declaration);
                    // Only a member without parameters that has both a result and a setter is
                    // treated this way. The single call prepared above is then replaced by a read
                    // and an assignment, named by the bare name.
                    if (member.setter != Access::kNone && parsed.parameters.empty() &&
                        !parsed.resultType.empty()) {
                        Literal value = DefaultArgument(parsed.resultType);
                        statements = {
                            Make(Statement::Kind::kRead, target, parsed.name, {}, "." + parsed.name),
                            Make(Statement::Kind::kAssign, target, parsed.name, {value},
                                 "." + parsed.name + " = " + LiteralText(value))};
                    }
                    row.behaviour = observer.Observe(registration.name, !shared, std::move(statements));
                } else {
                    row.behaviour = "-";
                }
                group.rows.push_back(std::move(row));
            }
            chapter.groups.push_back(std::move(group));
        }
        page.chapters.push_back(std::move(chapter));
    }

    // What the plug-in adds to the host's own classes, as user code reaches it.
    Chapter added;
    added.id = "added-to-host-classes";
    added.title = "Added to the host's application classes";
    added.facts.push_back(
        "Members user code calls on the host's own classes. On hosts that take class "
        "extensions they are extensions; on the others the plug-in registers a module of "
        "extends methods in their place, which user code calls the same way.");
    Group accessors;
    accessors.title = "Methods";
    Group extras;
    extras.title = "Module members";
    for (const ListedRegistration& registration : chosen.registrations) {
        if (registration.kind == RegistrationKind::kClass) continue;
        std::string subject = registration.Subject();
        for (int s = 0; s < kSectionCount; ++s) {
            Section section = static_cast<Section>(s);
            for (const ListedMember& member : registration.members(section)) {
                Row row;
                row.hidden = Hidden(member);
                SplitFlags(member.flags, &row.scope, &row.targets);
                if (section == Section::kMethods) {
                    row.declaration = ExtensionForm(subject, member.declaration);
                    // The key uses the form from ExtensionForm, exactly as Forms stored it for the
                    // other hosts.
                    std::string key = MemberKey(subject, "added", row.declaration);
                    row.hosts = hostsOf(members, key);
                    row.targets += otherTargets(key, member.flags);
                    // The class or module may be present on more hosts than this one method. Its
                    // own range is added in parentheses only when the two differ, so the common
                    // case stays short.
                    std::string first = hostsOf(subjects, Lower(subject));
                    if (first != row.hosts) row.hosts += " (" + subject + ": " + first + ")";
                    Declaration parsed = ParseDeclaration(member.declaration);
                    // No new is needed, as the statement names the host class as its target.
                    row.behaviour = observer.Observe(
                        subject, false,
                        {Make(Statement::Kind::kCall, subject, parsed.name,
                              DefaultArguments(member.declaration), subject + "." + parsed.name)});
                    accessors.rows.push_back(std::move(row));
                } else {
                    bool property = section == Section::kProperties || section == Section::kSharedProperties;
                    std::string form = property ? PropertyForm(member) : member.declaration;
                    // The row shows the module's name, as that is how user code reaches the
                    // member, but the lookup goes by the subject that Forms used for the key.
                    row.declaration = registration.name + "." + form;
                    row.hosts = hostsOf(members, MemberKey(subject, "added", form));
                    row.behaviour = "a member of the module " + registration.name +
                                    ", which the plug-in registers " +
                                    "on the hosts that get the extension as a module";
                    extras.rows.push_back(std::move(row));
                }
            }
        }
    }
    // Empty groups are left out, so no heading stands over an empty table.
    if (!accessors.rows.empty()) added.groups.push_back(std::move(accessors));
    if (!extras.rows.empty()) added.groups.push_back(std::move(extras));
    page.chapters.push_back(std::move(added));

    // Types the declarations name that this part does not register.
    std::set<std::string> foreign;
    auto note = [&](std::string type) {
        while (type.size() > 2 && type.compare(type.size() - 2, 2, "()") == 0) type.resize(type.size() - 2);
        // Array brackets have been removed by now, so "NSDockTileZRK()" is judged as
        // "NSDockTileZRK". Only names that end in ZRK count, which leaves out built-in types such
        // as Integer. The registered names are in lower case, hence the folding for the lookup.
        if (type.size() > 3 && type.compare(type.size() - 3, 3, "ZRK") == 0 &&
            !registered.contains(Lower(type)))
            foreign.insert(type);
    };
    // Goes through all hosts and not just the chosen one, so a type named only in another
    // version's declarations is found too.
    for (const Listing& host : input.hosts) {
        for (const ListedRegistration& registration : host.registrations) {
            for (int s = 0; s < kSectionCount; ++s) {
                for (const ListedMember& member : registration.members(static_cast<Section>(s))) {
                    if (!member.type.empty()) note(member.type);
                    Declaration parsed = ParseDeclaration(member.declaration);
                    note(parsed.resultType);
                    for (const Parameter& parameter : parsed.parameters) note(parameter.type);
                }
            }
        }
    }
    Chapter others;
    others.id = "types-from-other-parts";
    others.title = "Types from other parts";
    std::string list;
    // The set has already removed repeats and sorted the names, so the list comes out the same on
    // every run.
    for (const std::string& type : foreign) list += (list.empty() ? "" : ", ") + type;
    others.facts.push_back(
        "The declarations above name these types, which this part does not register; they "
        "come from other parts of the plug-in family: " +
        list + ".");
    page.chapters.push_back(std::move(others));
    return page;
}

// --- Markdown -------------------------------------------------------------------------------------

std::string Anchor(const std::string& title) {
    // Letters, digits, '-' and '_' stay, a space becomes '-', and everything else is dropped:
    // "Added to the host's application classes" gives "added-to-the-hosts-application-classes".
    // The Markdown output sets no anchors itself, so its links work only where the viewer forms
    // heading ids by the same rule.
    std::string out;
    for (char c : Lower(title)) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') {
            out += c;
        } else if (c == ' ') {
            out += '-';
        }
    }
    return out;
}

std::string Cell(const std::string& text) {
    std::string out;
    for (char c : text) {
        // An unescaped '|' would end the table cell and shift the columns behind it.
        if (c == '|') out += '\\';
        out += c;
    }
    return out;
}

std::string Code(const std::string& text) {
    return "`" + Cell(text) + "`";
}

// Writes intro, contents and chapters in page order. Each table row must stay on one line, since a
// line break ends a Markdown table row.
std::string Markdown(const Page& page) {
    std::string out = "# " + page.title + "\n\n";
    for (const std::string& line : page.intro) out += line + "\n\n";
    out += "## Contents\n\n";
    for (const Chapter& chapter : page.chapters) {
        out += "- [" + chapter.title + "](#" + Anchor(chapter.title) + ")\n";
    }
    for (const Chapter& chapter : page.chapters) {
        out += "\n## " + chapter.title + "\n\n";
        for (const std::string& fact : chapter.facts) out += fact + "\n";
        for (const Group& group : chapter.groups) {
            // The chapter title is repeated in the group heading because groups of different
            // classes share titles such as "Constants", and the headings would otherwise be alike.
            out += "\n### " + chapter.title + ": " + group.title + "\n\n";
            bool constants = group.title == "Constants";
            if (constants) {
                out += "| Constant | Value | Hosts |\n|---|---|---|\n";
            } else {
                out += "| Declaration | Scope | Targets | Hosts | On this target |\n|---|---|---|---|---|\n";
            }
            for (const Row& row : group.rows) {
                // The mark stands outside the backticks, so it does not look like part of the
                // declaration.
                std::string declaration = Code(row.declaration) + (row.hidden ? " (hidden)" : "");
                if (constants) {
                    out += "| " + declaration + " | " + Code(row.behaviour.substr(2)) + " | " + row.hosts +
                           " |\n";
                } else {
                    out += "| " + declaration + " | " + Cell(row.scope.empty() ? "-" : row.scope) + " | " +
                           Cell(row.targets.empty() ? "-" : row.targets) + " | " + Cell(row.hosts) + " | " +
                           Cell(row.behaviour) + " |\n";
                }
            }
        }
    }
    return out;
}

// --- HTML -----------------------------------------------------------------------------------------

std::string Escape(const std::string& text) {
    std::string out;
    // Each character is looked at once, so the '&' of an entity just written is never escaped
    // again. Quotes are replaced too, which makes the result usable inside an attribute value.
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

// Goes into the page as it stands, without Escape, so it must not contain a closing style tag. The
// page links to no other style sheet and can be read as a single file.
constexpr const char* kStyle =
    R"(body{font-family:-apple-system,"Segoe UI",Helvetica,Arial,sans-serif;margin:2em;max-width:72em;color:#1d1d1f;background:#fff;line-height:1.4}
h1{font-size:1.8em;border-bottom:2px solid #0a5bd6;padding-bottom:.2em}
h2{font-size:1.4em;margin-top:1.6em;border-bottom:1px solid #ccc}
h3{font-size:1.1em}
nav{background:#eef3fb;border:1px solid #c4d4ee;padding:.5em 1.5em;display:inline-block}
table{border-collapse:collapse;width:100%;margin:.5em 0 1em}
th,td{border:1px solid #ccc;padding:.25em .5em;text-align:left;vertical-align:top;overflow-wrap:anywhere}
th{background:#0a5bd6;color:#fff}
tr:nth-child(even) td{background:#f5f7fa}
code{font-family:Consolas,Menlo,monospace;font-size:.92em}
.hidden{color:#777}
)";

// Mirrors Markdown chapter by chapter, so a change to the columns or the order belongs in both.
// Text from the page goes through Escape; the tags and the style are written directly.
std::string Html(const Page& page) {
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" +
                      Escape(page.title) + "</title>\n<style>\n" + kStyle + "</style>\n</head>\n<body>\n";
    out += "<h1>" + Escape(page.title) + "</h1>\n";
    for (const std::string& line : page.intro) out += "<p>" + Escape(line) + "</p>\n";
    out += "<nav>\n<h2>Contents</h2>\n<ul>\n";
    for (const Chapter& chapter : page.chapters) {
        // The link and the heading's id below both come from Anchor on the same title, so they
        // match whatever that function does.
        out += "<li><a href=\"#" + Anchor(chapter.title) + "\">" + Escape(chapter.title) + "</a></li>\n";
    }
    out += "</ul>\n</nav>\n";
    for (const Chapter& chapter : page.chapters) {
        out += "<h2 id=\"" + Anchor(chapter.title) + "\">" + Escape(chapter.title) + "</h2>\n";
        for (const std::string& fact : chapter.facts) out += "<p>" + Escape(fact) + "</p>\n";
        for (const Group& group : chapter.groups) {
            out += "<h3>" + Escape(group.title) + "</h3>\n<table>\n";
            bool constants = group.title == "Constants";
            out += constants
                       ? "<tr><th>Constant</th><th>Value</th><th>Hosts</th></tr>\n"
                       : "<tr><th>Declaration</th><th>Scope</th><th>Targets</th><th>Hosts</th><th>On this "
                         "target</th></tr>\n";
            for (const Row& row : group.rows) {
                // The declaration is escaped here, before the tags are put round it, and must not
                // be escaped again when the row is written.
                std::string declaration = "<code>" + Escape(row.declaration) + "</code>" +
                                          (row.hidden ? " <span class=\"hidden\">(hidden)</span>" : "");
                if (constants) {
                    out += "<tr><td>" + declaration + "</td><td><code>" + Escape(row.behaviour.substr(2)) +
                           "</code></td><td>" + Escape(row.hosts) + "</td></tr>\n";
                } else {
                    out += "<tr><td>" + declaration + "</td><td>" + Escape(row.scope) + "</td><td>" +
                           Escape(row.targets.empty() ? "-" : row.targets) + "</td><td>" + Escape(row.hosts) +
                           "</td><td>" + Escape(row.behaviour) + "</td></tr>\n";
                }
            }
            out += "</table>\n";
        }
    }
    out += "</body>\n</html>\n";
    return out;
}

}  // namespace

std::vector<double> ReferenceHostVersions() {
    // 2010.01 stands for every host below the first rule.
    std::vector<double> versions{2010.01};
    versions.insert(versions.end(), std::begin(zrk::kHostVersionsWithRules),
                    std::end(zrk::kHostVersionsWithRules));
    // Sorting must come first, as std::unique removes only neighbours that are equal. The
    // ascending order is also what the words "from" and "before" in HostRange depend on.
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

std::string RenderReference(const ReferenceInput& input, ReferenceFormat format) {
    // The page is built in full before the format matters, so both formats show the same rows and
    // the plug-in's members are called the same way for either.
    Page page = BuildPage(input);
    return format == ReferenceFormat::kHtml ? Html(page) : Markdown(page);
}

}  // namespace simhost
