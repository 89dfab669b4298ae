// User code on the command line: one statement per argument, in a small subset of the host
// language, run against a host that has loaded the plug-in, and a transcript of what each did.
//
//   new NSDockTileZRK                     create an instance; later ".member" statements use it
//   .badgeLabel = "Hello"                 assign a property of that instance
//   .badgeLabel                           read a property (or call a method without arguments)
//   .postEvent(nil, true)                 call a method
//   NSServiceProviderZRK.Debugging = true assign a shared property
//   NSApplicationZRK.sharedApplication    read a shared property or call a shared method
//   TestModule.Member                     the same for a module's properties, methods, constants
//   .Item(2) = 5                          assign a method pair whose setter takes arguments
//   Application.NSApplicationZRK          call a method added to a host class
//   ."f(x as Integer) as Integer"(1)      a member named by its whole declaration (overloads)
//   property Visits as Integer            user code's own property on the instance, which the
//                                         plug-in finds by name as it finds the class's
//
//   NSApplicationZRK.NSCriticalRequest    a class constant, also where a value goes
//
// Values: nil, true, false, integers (-12), doubles (1.5, 2e3), "strings" (UTF-8; \" \\ \n \t),
// class constants, CType(1.25, Currency), arrays of a registered structure (FixturePoint[(1, 2)]);
// a value passed where a Variant goes is boxed in one. As in
// the host language, `new` refuses a class whose parameterless Constructor is private or
// protected, unless the run ignores scope (to test that constructor itself).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/render/listing.h"
#include "simhost/text/result.h"

namespace zrkhost::render {

struct Nil {
    friend bool operator==(Nil, Nil) = default;
};
// A class constant where a value goes (NSApplicationZRK.NSCriticalRequest): its value is the one
// the class registered, looked up when the statement runs.
struct ConstantName {
    std::string className;
    std::string name;
    friend bool operator==(const ConstantName&, const ConstantName&) = default;
};
struct StructureArray;
// An integer literal is an int64_t, one above Int64's range a uint64_t; CType(1.25, Currency) is
// a Currency.
using Literal = std::variant<Nil, bool, int64_t, double, std::string, ConstantName, uint64_t, model::Currency,
                             StructureArray>;
// An array of a structure the plug-in registered, where a value goes: FixturePoint[(1, 2), (3, 4)]
// (FixtureGeometry.Rect[...] for a module's), each element its fields' values in declaration order;
// FixturePoint[] is empty. A field holds no array.
struct StructureArray {
    std::string structure;
    std::vector<std::vector<Literal>> elements;
    friend bool operator==(const StructureArray&, const StructureArray&) = default;
};

struct Statement {
    enum class Kind { kNew, kRead, kAssign, kCall, kHandle, kProperty };
    Kind kind = Kind::kRead;
    std::string target;  // the class of `new` or of a shared or extension member; empty: the instance
    std::string member;  // kProperty: the declaration, "Visits as Integer"
    // kCall: the arguments; kAssign: a pair's arguments, the value last; kHandle: what it returns
    std::vector<Literal> arguments;
    std::string text;  // as written
    friend bool operator==(const Statement&, const Statement&) = default;
};

// Refused with one line when the statement does not parse.
text::Result<Statement> ParseStatement(std::string_view text);

// What the host saw while user code ran one statement.
struct Effects {
    std::vector<model::Call> calls;
    std::vector<std::string> debugLines;
    std::vector<std::string> debugSources;  // per line, the entry point that wrote it
    std::vector<model::RaisedException> raised;
    std::vector<std::string> notes;  // what the host showed beside the result (Host::notes)
};

// What one statement did, as user code saw it; also one per instance destroyed at the end.
struct Outcome {
    enum class Kind {
        kValue,  // `value` is the result as the host model names it ("42", "nil")
        kDone,   // a method without a result
        kAssigned,
        kRaised,      // the exceptions in `effects` replace the result
        kNoInstance,  // `new` raised; `value` is the instance the host destroyed, `cleanup` its effects
        kDestroyed,   // at the end of user code: `value` is the instance
        kRefused,     // bad input (unknown member, wrong arguments): `value` is the line
    };
    Kind kind = Kind::kValue;
    std::string statement;  // as written; empty for kDestroyed
    std::string value;
    Effects effects;
    Effects cleanup;
};
const char* OutcomeKindName(Outcome::Kind kind);  // "value", "no instance", ...
// "\"text\" UTF-8", or "nil" for a nil Message.
std::string MessageText(const model::RaisedException& exception);

// Runs the statements in order as user code would, each as if inside its own Try, and destroys the
// instances still alive at the end; appends an Outcome as each statement ends. `before` runs ahead
// of each statement; its failure ends the run there. A statement the host model refuses ends the
// run refused, with the statement it belongs to, after its kRefused outcome is appended. With `ignoreScope`,
// `new` calls a private or protected Constructor. App is the application object of a `project` ("desktop",
// "console" or "web") project.
text::Result<void> RunUserCode(model::Host& host, const Listing& listing,
                               const std::vector<Statement>& statements, std::vector<Outcome>* outcomes,
                               const std::function<text::Result<void>(const Statement&)>& before = {},
                               bool ignoreScope = false, const std::string& project = "desktop");

struct CallOptions {
    bool showCalls = false;    // list the host calls each statement caused
    bool ignoreScope = false;  // `new` calls a private or protected Constructor
    RenderOptions render;
};

// The transcript of outcomes, as `zrkhost call` prints it.
std::string RenderOutcomes(const std::vector<Outcome>& outcomes, const CallOptions& options);

// The entry points the plug-in asked for and got null for, each name once in the order first
// asked, with how often and whether the host has it but withheld it.
struct UnansweredAsk {
    std::string name;
    int asks = 0;
    bool withheld = false;
};
std::vector<UnansweredAsk> UnansweredAsks(const model::Host& host);

// Schema "zrkhost.call/1": the host, one object per outcome, the refusal that stopped the run (if
// any), the entry points asked for and not offered, and the host's faults.
std::string RenderCallJson(const Listing& listing, const std::vector<Outcome>& outcomes,
                           const std::optional<std::string>& refusal, const std::vector<std::string>& faults,
                           const std::vector<UnansweredAsk>& unanswered = {});

// Every entry point the plug-in asked for that the host answered null for, whenever it asked
// (start-up or user code), with how often: "Entry points asked for and not offered (1)" and a line
// each. Empty when every ask was answered, so that such a run's transcript is unchanged. The asks
// are in UnansweredAsks (above).
std::string RenderUnanswered(const model::Host& host, const RenderOptions& options = {});

// "UTF-8", "UTF-16", "UTF-32", "ASCII", else the hex value; "no encoding" when absent.
std::string EncodingLabel(std::optional<model::Encoding> encoding);

}  // namespace zrkhost::render
