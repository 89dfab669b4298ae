// What the reference observed of the plug-in, before a word of the page is written: per
// registration and member, the statements user code ran on a freshly loaded plug-in and what each
// did, with the debug log off and on. The page (reference.cpp, reference_plugin.cpp) is written
// from these facts alone.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "simhost/render/reference.h"

namespace zrkhost::render {

struct PageRow;
class Releases;

// One run split as the page reads it.
struct ObservedRun {
    std::vector<Statement> statements;
    std::vector<Outcome> ran;         // one per statement that ended
    std::vector<Outcome> destroyed;   // the instances user code still held at its end
    std::string ended;                // UserCodeRun::ended
    std::vector<std::string> faults;  // UserCodeRun::faults

    // Every statement ended and the plug-in did not end the run.
    bool Whole() const { return ran.size() == statements.size() && ended.empty(); }
};

// A member reached by the last statement, the others what it needs first ("new NSDockTileZRK").
struct ObservedCall {
    std::vector<Statement> statements;
    ObservedRun off;  // the debug log off
    ObservedRun on;
};

// An assignable member on one debug setting: read on a fresh plug-in, then on another, assigned a
// value other than the one read and read back.
struct ObservedAssignment {
    ObservedRun read;
    std::optional<Literal> assigned;  // none when the read gave no value
    ObservedRun back;
};

struct MemberFacts {
    enum class How {
        kConstant,     // not called: its value is in the record
        kEvent,        // not called: the plug-in raises it
        kConstructor,  // `created` of the class, and `call`: the Constructor called again
        kNoInstance,   // not called: user code never holds an instance
        kRead,         // `call` reads it
        kAssigned,     // `off` and `on`
        kCalled,       // `call` calls it
        kNotCalled,    // `notCalled` says why
    };
    Section section = Section::kProperties;
    const ListedMember* member = nullptr;
    How how = How::kCalled;
    ObservedCall call;
    ObservedAssignment off;
    ObservedAssignment on;
    // kConstructor: called again after each counter field was set to 1.
    std::vector<std::pair<std::string, ObservedCall>> againWhenSet;
    std::string notCalled;
};

struct RegistrationFacts {
    const ListedRegistration* registration = nullptr;
    ObservedRun created;               // classes: `new`, the debug log off
    ObservedRun createdLogged;         // and on
    std::vector<MemberFacts> members;  // in section order
    // A class whose Constructor user code may not call: the property of another class that gives
    // one, read (Reaches).
    std::optional<ObservedCall> throughOwner;
};

// How user code gets an object of a class: a shared method of a class or a method added to a host
// class that gives it, or a property of a class reached so.
struct Reach {
    // As user code writes it: "NSApplicationZRK.sharedApplication", "App.NSApplicationZRK".
    std::string expression;
    Statement statement{};
    std::string type{};                   // what it gives
    bool nil = false;                     // observed to give Nil
    std::vector<std::string> projects{};  // App's: the project types whose application class has it
};
struct Reaches {
    std::vector<Reach> direct;
    std::string ownerClass;  // or through this class's property
    std::string property;
};
// By the class, lower case; read from the listing, `nil` not yet observed.
std::map<std::string, Reaches> FindReaches(const Listing& listing);

struct Observation {
    std::vector<RegistrationFacts> registrations;  // the chosen host's, in order
    std::map<std::string, Reaches> reaches;        // `nil` observed
    std::set<std::string> calledInto;              // the host's entry points any run called
};

// Runs every member of the chosen host's registrations through `input.run`, up to the first run
// that fails.
text::Result<Observation> Observe(const ReferenceInput& input);

// The integer fields an instance keeps with the standard accessor, which a Constructor may test.
std::vector<std::string> CounterFields(const ListedRegistration& registration);
bool IsConstructor(const ListedMember& member);
// The scope of the class's parameterless Constructor, as the notes of its row say it.
std::string ConstructorScope(const ListedRegistration& registration);
// Why user code cannot hold an instance ("New X raises ..."), from `created`; none when it can.
std::optional<std::string> NoInstance(const std::string& className, const ObservedRun& created);

// --- The facts in words --------------------------------------------------------------------------

std::string Raised(const Effects& effects);
std::string ValueWords(const std::string& value, const std::string& type);
// What the last statement did, log off and on merged; with its lines ("writes ...") unless `lines`
// takes them. "not observed" when a run ended short.
std::string CallWords(const ObservedCall& call, const std::string& type,
                      std::vector<std::string>* lines = nullptr);
std::string AssignedWords(const MemberFacts& facts, const std::string& type);
std::string ConstructorWords(const RegistrationFacts& facts, const MemberFacts& constructor, bool inside);
// The class's own constructor and destructor lines, with the debug log on; empty when none.
std::string ClassEntryWords(const ObservedRun& createdLogged);
// What a member's row says it does (a constant: its value; an event: nothing yet). `inside`: the
// class's Constructor is called from inside it.
std::string MemberWords(const RegistrationFacts& owner, const MemberFacts& facts, bool inside);
// What a member's row says on any page: how user code declares it, its notes, the releases that
// receive it and where it can be used, and MemberWords.
PageRow MemberRow(const Releases& releases, const RegistrationFacts& facts, const MemberFacts& member);
// An event's row, once every member ran: whether anything called into the host to raise one.
std::string EventWords(const std::set<std::string>& calledInto);
// The type of what the member gives, "" for none.
std::string MemberType(const MemberFacts& facts);
// Whether the member's own words, log off, begin "returns Nil".
bool GivesNil(const ObservedCall& call, const std::string& type);

}  // namespace zrkhost::render
