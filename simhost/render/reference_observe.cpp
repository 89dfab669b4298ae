// The reference's observation: every member of the chosen host's registrations run as user code
// would run it, each run on a freshly loaded plug-in, kept as facts (reference_facts.h).
#include <algorithm>
#include <optional>

#include "simhost/render/reference_facts.h"
#include "simhost/render/reference_page.h"
#include "simhost/text/declaration.h"
#include "simhost/text/text_format.h"

namespace zrkhost::render {

using namespace zrkhost::model;
using namespace zrkhost::text;

namespace {

// A value user code would pass for a parameter of that type, so that every member can be called.
Literal DefaultArgument(const std::string& type) {
    // Arrays are settled before the type switch, so an array parameter gets Nil whatever its
    // element type is.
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
    // Objects and types that none of the cases above recognises get Nil, so a member taking an
    // object is observed with a Nil argument.
    return Nil{};
}

// The list holds one literal per parameter the caller writes, in declaration order. An Extends
// parameter is skipped because the statement's target already supplies the receiver: a method
// declared with an Extends parameter and one Integer gives a list of one, holding 0.
std::vector<Literal> DefaultArguments(const std::string& declaration) {
    std::vector<Literal> out;
    for (const Parameter& parameter : ParseDeclaration(declaration).parameters) {
        if (!parameter.extends) out.push_back(DefaultArgument(parameter.type));
    }
    return out;
}

// A value to assign that differs from what a fresh instance reads, so that reading it back tells
// whether the member keeps it. Objects: only nil can be written as user code here.
Literal OtherValue(const std::string& type, const std::string& read) {
    // `read` is the value as ValueWords words it, not a raw value, so the comparisons below are
    // against words. Changing that wording changes which value is picked here.
    if (IsArray(type)) return Nil{};
    switch (TypeOf(type)) {
        case ValueType::kBoolean:
            return read != "True";
        case ValueType::kInteger:
        case ValueType::kInt32:
            // Two candidates are enough, since the second is used only when the first was read: a
            // field reading 0 is assigned 7, and a field reading 7 is assigned 8.
            return int64_t{read == "7" ? 8 : 7};
        case ValueType::kDouble:
        case ValueType::kSingle:
            return read == "1.5" ? 2.5 : 1.5;
        default:
            break;
    }
    // The words for a text value carry their quotes, so the comparison includes them while the
    // assigned literal does not.
    if (IsText(type)) return std::string(read == "\"zrk\"" ? "xojo" : "zrk");
    return Nil{};
}

// Delegates and enumerations are types the record declares, nothing user code calls.
bool IsType(Section section, MemberFacts* facts) {
    // `facts` is left untouched when this returns false, so a caller can go on to classify the
    // member in its remaining branches.
    if (section != Section::kDelegates && section != Section::kEnums) return false;
    facts->how = MemberFacts::How::kNotCalled;
    facts->notCalled = section == Section::kDelegates ? "a delegate is a type, not a member to call"
                                                      : "an enumeration is a type, not a member to call";
    return true;
}

// Takes the prefix by value, so the caller's vector is unchanged and can start another run, as
// Assignment does twice with the same one.
std::vector<Statement> Plus(std::vector<Statement> prefix, Statement last) {
    prefix.push_back(std::move(last));
    return prefix;
}

// Runs statements through the input's runner and keeps what the host was called for. The first run
// that fails stops the observation: no run is started after it, and Observe returns its failure.
class Runner {
  public:
    // Keeps references to the input and to the caller's set, so both must outlive the Runner.
    explicit Runner(const ReferenceInput& input, std::set<std::string>* calledInto)
        : input_(input), calledInto_(*calledInto) {}

    const std::optional<Failure>& failure() const { return failure_; }

    ObservedRun Go(const std::vector<Statement>& statements, bool debug) const {
        ObservedRun out;
        // The statements are stored before the failure check. A run that was skipped or failed
        // then has statements but no outcomes, so Whole() is false and it cannot pass for a
        // completed one.
        out.statements = statements;
        if (failure_) return out;
        Result<UserCodeRun> ran = input_.run(statements, debug);
        if (!ran) {
            // Remembered for the rest of the observation: later calls to Go return at the check
            // above without starting a run, so callers need no failure handling of their own.
            failure_ = ran.error();
            return out;
        }
        UserCodeRun& run = *ran;
        out.ended = std::move(run.ended);
        out.faults = std::move(run.faults);
        for (Outcome& outcome : run.outcomes) {
            // Entry points are gathered from the statement's own effects and from its cleanup, and
            // before the outcome is moved away below. EventWords later reads this set to say
            // whether anything called into the host to raise an event.
            for (const Effects* effects : {&outcome.effects, &outcome.cleanup}) {
                for (const Call& call : effects->calls) calledInto_.insert(call.entry);
            }
            (outcome.kind == Outcome::Kind::kDestroyed ? out.destroyed : out.ran)
                .push_back(std::move(outcome));
        }
        return out;
    }

    ObservedCall Both(std::vector<Statement> statements) const {
        ObservedCall call;
        // The two settings are separate runs of the same statements, so nothing from the first can
        // show in the second. The vector is moved into the result last, after both runs have used
        // it.
        call.off = Go(statements, false);
        call.on = Go(statements, true);
        call.statements = std::move(statements);
        return call;
    }

    ObservedAssignment Assignment(const std::vector<Statement>& prefix, const std::string& target,
                                  const std::string& name, const std::string& type, bool debug) const {
        ObservedAssignment out;
        std::vector<Statement> first = Plus(prefix, ReadStatement(target, name));
        out.read = Go(first, debug);
        // Without a complete run that ended in a value there is nothing to differ from, so
        // `assigned` stays empty and the second run is not made. Whole() is tested first: it
        // guarantees one outcome per statement, and with the read just added that is at least one,
        // so `back()` is valid.
        if (!out.read.Whole() || out.read.ran.back().kind != Outcome::Kind::kValue) return out;
        out.assigned = OtherValue(type, ValueWords(out.read.ran.back().value, type));
        // The second run repeats the prefix, then assigns, then reads: for an instance property
        // that is New, assignment, read. The value read last shows whether the assignment was
        // kept.
        std::vector<Statement> second = Plus(prefix, AssignStatement(target, name, *out.assigned));
        second.push_back(ReadStatement(target, name));
        out.back = Go(second, debug);
        return out;
    }

  private:
    const ReferenceInput& input_;
    std::set<std::string>& calledInto_;
    // Mutable because Go is const and the Runner is passed around by const reference, yet the
    // first failure has to be recorded.
    mutable std::optional<Failure> failure_;
};

// A member read like a property: assigned another value and read back where it can be.
void ObserveProperty(const Runner& runner, MemberFacts* facts, const std::vector<Statement>& prefix,
                     const std::string& target, const std::string& name, const std::string& type) {
    // No setter means there is nothing to assign, so one read with the log off and on is enough.
    // Otherwise `off` and `on` are filled and `call` stays empty, and readers must go by `how` to
    // know which to use.
    if (facts->member->setter == Access::kNone) {
        facts->how = MemberFacts::How::kRead;
        facts->call = runner.Both(Plus(prefix, ReadStatement(target, name)));
        return;
    }
    facts->how = MemberFacts::How::kAssigned;
    facts->off = runner.Assignment(prefix, target, name, type, false);
    facts->on = runner.Assignment(prefix, target, name, type, true);
}

// The Constructor called again, also after each field it may test was set.
void ObserveConstructor(const Runner& runner, const RegistrationFacts& owner, MemberFacts* facts) {
    facts->how = MemberFacts::How::kConstructor;
    const std::string& className = owner.registration->name;
    // When New gave no outcome in either setting, or gave no instance, calling the Constructor
    // again would have nothing to act on. The member keeps its kind but `call` and `againWhenSet`
    // stay empty.
    if (owner.created.ran.empty() || owner.createdLogged.ran.empty() ||
        owner.created.ran.front().kind == Outcome::Kind::kNoInstance)
        return;
    // An empty target addresses the instance made by the New statement before it, which is why the
    // text starts with the dot.
    Statement again = Make(Statement::Kind::kCall, "", "Constructor", {}, ".Constructor");
    facts->call = runner.Both({NewStatement(className), again});
    for (const std::string& field : CounterFields(*owner.registration)) {
        // Each field gets its own pair of runs: New, the field set to 1, the Constructor again.
        // Setting one field at a time shows which of them changes what the second call does.
        facts->againWhenSet.emplace_back(
            field, runner.Both({NewStatement(className), AssignStatement("", field, int64_t{1}), again}));
    }
}

void ObserveClassMember(const Runner& runner, const RegistrationFacts& owner, Section section,
                        MemberFacts* facts) {
    const ListedMember& member = *facts->member;
    const std::string& className = owner.registration->name;
    bool shared = section == Section::kSharedProperties || section == Section::kSharedMethods;
    bool property = section == Section::kProperties || section == Section::kSharedProperties;
    std::string target = shared ? className : "";
    std::vector<Statement> prefix;
    // Shared members are reached through the class name and need no instance; the others start
    // with New, and their target stays empty to mean that instance.
    if (!shared) prefix.push_back(NewStatement(className));
    Declaration parsed = ParseDeclaration(member.declaration);
    // A property carries its type in the record, while a method's result type has to be parsed
    // from its declaration.
    std::string type = property ? member.type : parsed.resultType;
    bool assignable = member.setter != Access::kNone;
    // The order of these branches matters. Constants and events are settled before the instance
    // check, so they are classed the same when New fails, and the Constructor comes before it so
    // that it keeps its own kind. Only then may a missing instance end the matter for what
    // remains.
    if (IsType(section, facts)) {
        return;
    } else if (section == Section::kConstants) {
        facts->how = MemberFacts::How::kConstant;
    } else if (section == Section::kEvents) {
        facts->how = MemberFacts::How::kEvent;
    } else if (!shared && IsConstructor(member)) {
        ObserveConstructor(runner, owner, facts);
    } else if (!shared && NoInstance(className, owner.created)) {
        facts->how = MemberFacts::How::kNoInstance;
    } else if (property || (assignable && parsed.parameters.empty() && !parsed.resultType.empty())) {
        ObserveProperty(runner, facts, prefix, target, property ? member.name : parsed.name, type);
    } else {
        std::string text = (shared ? className : std::string()) + "." + member.declaration;
        // `how` is not set here because it starts as kCalled. The statement's member is the whole
        // declaration, unlike in ObserveModule, which passes the bare name.
        facts->call = runner.Both(Plus(prefix, Make(Statement::Kind::kCall, target, member.declaration,
                                                    DefaultArguments(member.declaration), text)));
    }
}

RegistrationFacts ObserveClass(const Runner& runner, const ListedRegistration& registration,
                               const std::map<std::string, Reaches>& reaches) {
    RegistrationFacts facts;
    // The facts point into the listing rather than copy from it, so the input's chosen listing
    // must outlive the Observation.
    facts.registration = &registration;
    // Has to be filled before the members are walked: NoInstance and ObserveConstructor decide
    // from these two runs whether an instance can be used.
    facts.created = runner.Go({NewStatement(registration.name)}, false);
    facts.createdLogged = runner.Go({NewStatement(registration.name)}, true);
    for (int s = 0; s < kSectionCount; ++s) {
        Section section = static_cast<Section>(s);
        for (const ListedMember& member : registration.members(section)) {
            // `one` refers into the vector that grows here, so it is valid only until the next
            // member is added. ObserveClassMember gets it together with `facts`, its owner, and
            // must not add members itself.
            MemberFacts& one = facts.members.emplace_back();
            one.section = section;
            one.member = &member;
            ObserveClassMember(runner, facts, section, &one);
        }
    }
    // User code may not New it: does the property of the class that gives one give Nil here?
    std::string scope;
    // Stays empty when the class has no parameterless Constructor, and then no way through an
    // owner is looked for.
    for (const ListedMember& member : registration.members(Section::kMethods)) {
        if (IsConstructor(member)) scope = Notes(member);
    }
    auto ways = reaches.find(Lower(registration.name));
    // The runs use the host's New, which may succeed although the Constructor's scope keeps user
    // code from it. For such a class the owner is created and its property read, provided
    // FindReaches found one; classes reached directly have no `ownerClass`.
    if (!NoInstance(registration.name, facts.created) && (scope == "private" || scope == "protected") &&
        ways != reaches.end() && !ways->second.ownerClass.empty()) {
        facts.throughOwner =
            runner.Both({NewStatement(ways->second.ownerClass), ReadStatement("", ways->second.property)});
    }
    return facts;
}

// A module's methods that extend a class are called through it; its own methods through the module.
bool Extends(const ListedRegistration& registration, const ListedMember& member) {
    // An extension's methods count as extending even when the declaration has no Extends
    // parameter; in a module, the first parameter decides.
    if (registration.kind == RegistrationKind::kExtension) return true;
    const std::vector<Parameter> parameters = ParseDeclaration(member.declaration).parameters;
    return !parameters.empty() && parameters.front().extends;
}

RegistrationFacts ObserveModule(const Runner& runner, const ListedRegistration& registration) {
    RegistrationFacts facts;
    facts.registration = &registration;
    std::string subject = registration.Subject();
    for (int s = 0; s < kSectionCount; ++s) {
        Section section = static_cast<Section>(s);
        for (const ListedMember& member : registration.members(section)) {
            MemberFacts& one = facts.members.emplace_back();
            one.section = section;
            one.member = &member;
            Declaration parsed = ParseDeclaration(member.declaration);
            bool property = section == Section::kProperties || section == Section::kSharedProperties;
            if (IsType(section, &one)) {
                continue;
            } else if (section == Section::kMethods && Extends(registration, member)) {
                // Called on the class its own Extends parameter names: a module may extend several.
                std::string on = registration.kind == RegistrationKind::kExtension
                                     ? subject
                                     : parsed.parameters.front().type;
                // `how` keeps its initial kCalled here and in the next branch. DefaultArguments
                // leaves out the Extends parameter, since `on` stands for it.
                one.call = runner.Both({Make(Statement::Kind::kCall, on, parsed.name,
                                             DefaultArguments(member.declaration), on + "." + parsed.name)});
            } else if (section == Section::kMethods) {
                // The module's own method, as user code calls it: through the module's name.
                one.call = runner.Both(
                    {Make(Statement::Kind::kCall, registration.name, parsed.name,
                          DefaultArguments(member.declaration), registration.name + "." + parsed.name)});
            } else if (section == Section::kConstants) {
                one.how = MemberFacts::How::kConstant;
            } else if (property) {
                // The prefix is empty because a module has no instance to create first.
                ObserveProperty(runner, &one, {}, registration.name, member.name, member.type);
            } else {
                // What no branch above claimed is read by name through the registration, with the
                // log off and on.
                one.how = MemberFacts::How::kRead;
                one.call = runner.Both({ReadStatement(registration.name, parsed.name)});
            }
        }
    }
    return facts;
}

}  // namespace

// `text` is the statement as it is shown, and it is passed separately from the parts that describe
// the statement. Callers must keep the two in step.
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

Statement NewStatement(const std::string& className) {
    return Make(Statement::Kind::kNew, className, "", {}, "new " + className);
}

Statement ReadStatement(const std::string& target, const std::string& name) {
    return Make(Statement::Kind::kRead, target, name, {}, target + "." + name);
}

Statement AssignStatement(const std::string& target, const std::string& name, Literal value) {
    // Built before `value` is moved into the arguments below; the other way round the text would
    // be made from a moved-from value.
    std::string text = target + "." + name + " = " + LiteralText(value);
    return Make(Statement::Kind::kAssign, target, name, {std::move(value)}, text);
}

bool IsConstructor(const ListedMember& member) {
    Declaration parsed = ParseDeclaration(member.declaration);
    // The name is compared without regard to case, and a Constructor with parameters does not
    // count: it is handled like an ordinary method.
    return EqualsIgnoringCase(parsed.name, "Constructor") && parsed.parameters.empty();
}

std::vector<std::string> CounterFields(const ListedRegistration& registration) {
    std::vector<std::string> fields;
    for (const ListedMember& member : registration.members(Section::kProperties)) {
        // Both accessors must be the standard one. A field with a getter or setter of its own is
        // left out, as is one that lacks either.
        if (member.getter == Access::kStandardAccessor && member.setter == Access::kStandardAccessor &&
            (TypeOf(member.type) == ValueType::kInteger || TypeOf(member.type) == ValueType::kInt32))
            fields.push_back(member.name);
    }
    return fields;
}

std::map<std::string, Reaches> FindReaches(const Listing& listing) {
    // Names are lower-cased here and at each lookup below, because a declaration may write a class
    // name in another case than its registration does.
    std::set<std::string> registered;
    for (const ListedRegistration& registration : listing.registrations) {
        if (registration.kind == RegistrationKind::kClass) registered.insert(Lower(registration.name));
    }
    std::map<std::string, Reaches> reaches;
    for (const ListedRegistration& registration : listing.registrations) {
        bool isClass = registration.kind == RegistrationKind::kClass;
        for (const ListedMember& member :
             registration.members(isClass ? Section::kSharedMethods : Section::kMethods)) {
            Declaration parsed = ParseDeclaration(member.declaration);
            // True for an empty parameter list as well, so a shared method without parameters
            // qualifies. One ordinary parameter rules a method out, since user code would have to
            // supply a value first.
            bool receiverOnly = std::all_of(parsed.parameters.begin(), parsed.parameters.end(),
                                            [](const Parameter& p) { return p.extends; });
            if (!receiverOnly || !registered.contains(Lower(parsed.resultType))) continue;
            // The host's application object is App in user code, whichever class it is.
            Reach reach{(isClass ? registration.name : std::string("App")) + "." + parsed.name};
            std::vector<Reach>& list = reaches[Lower(parsed.resultType)].direct;
            // The same expression can come from several registrations, for instance one method
            // added to more than one application class. They share one Reach.
            auto same = std::find_if(list.begin(), list.end(),
                                     [&](const Reach& r) { return r.expression == reach.expression; });
            if (!isClass) {
                for (const std::string& type : ProjectTypes(member.flags.value_or(0))) {
                    // Project types are added to the existing Reach if there is one, without
                    // repeats: types A from one registration and A, B from the next leave A, B on
                    // the single entry.
                    std::vector<std::string>& projects = same != list.end() ? same->projects : reach.projects;
                    if (std::find(projects.begin(), projects.end(), type) == projects.end())
                        projects.push_back(type);
                }
            }
            // Comes after the merge above, so a repeated expression still contributes its project
            // types before it is dropped.
            if (same != list.end()) continue;
            reach.statement = isClass ? ReadStatement(registration.name, parsed.name)
                                      : Make(Statement::Kind::kCall, registration.Subject(), parsed.name, {},
                                             registration.Subject() + "." + parsed.name);
            reach.type = parsed.resultType;
            list.push_back(reach);
        }
    }
    // A second pass, because it must know which classes are reached directly before it looks at
    // their properties. Only owners with a direct way are considered, so the search goes one
    // property deep and not through chains.
    for (const ListedRegistration& registration : listing.registrations) {
        if (registration.kind != RegistrationKind::kClass || reaches[Lower(registration.name)].direct.empty())
            continue;
        for (const ListedMember& member : registration.members(Section::kProperties)) {
            // Indexing creates an entry even when the type is not a registered class, so the map
            // can hold entries with no way at all. Readers must test `direct` and `ownerClass`
            // rather than rely on the key being there.
            Reaches& to = reaches[Lower(member.type)];
            // A direct way takes precedence, and among several properties the first in listing
            // order is kept.
            if (registered.contains(Lower(member.type)) && to.direct.empty() && to.ownerClass.empty()) {
                to.ownerClass = registration.name;
                to.property = member.name;
            }
        }
    }
    return reaches;
}

Result<Observation> Observe(const ReferenceInput& input) {
    Observation observation;
    Runner runner(input, &observation.calledInto);
    observation.reaches = FindReaches(input.chosen);
    for (auto& [type, ways] : observation.reaches) {
        // Each direct way is run with the log off and on, and `nil` is replaced by what was seen;
        // until then it is just the initial false.
        for (Reach& reach : ways.direct) reach.nil = GivesNil(runner.Both({reach.statement}), reach.type);
    }
    for (const ListedRegistration& registration : input.chosen.registrations) {
        observation.registrations.push_back(registration.kind == RegistrationKind::kClass
                                                ? ObserveClass(runner, registration, observation.reaches)
                                                : ObserveModule(runner, registration));
    }
    // One check at the end suffices: after a failure the loops above still walk the listing, but
    // Go starts no more runs. The half-filled observation is dropped and the first failure
    // returned.
    if (runner.failure()) return *runner.failure();
    return observation;
}

}  // namespace zrkhost::render
