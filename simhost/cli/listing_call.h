// User code on the command line: one statement per argument, in a small subset of the host
// language, run against a host that has loaded the plug-in, and a transcript of what each did.
//
//   new NSDockTileZRK                     create an instance; later ".member" statements use it
//   .badgeLabel = "Hello"                 assign a property of that instance
//   .badgeLabel                           read a property (or call a method without arguments)
//   .postEvent(nil, true)                 call a method
//   NSServiceProviderZRK.Debugging = true assign a shared property
//   NSApplicationZRK.sharedApplication    read a shared property or call a shared method
//   Application.NSApplicationZRK          call a method added to a host class
//   ."f(x as Integer) as Integer"(1)      a member named by its whole declaration (overloads)
//
// Values: nil, true, false, integers (-12), doubles (1.5, 2e3), "strings" (UTF-8; \" \\ \n \t).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simhost/cli/listing.h"
#include "simhost/host.h"

namespace simhost {

struct Nil {
    friend bool operator==(Nil, Nil) = default;
};
using Literal = std::variant<Nil, bool, int64_t, double, std::string>;

struct Statement {
    enum class Kind { kNew, kRead, kAssign, kCall };
    Kind kind = Kind::kRead;
    std::string target;  // the class of `new` or of a shared or extension member; empty: the instance
    std::string member;
    std::vector<Literal> arguments;  // kCall: the arguments; kAssign: the one value
    std::string text;                // as written
    friend bool operator==(const Statement&, const Statement&) = default;
};

// Null with one line in *error when the statement does not parse.
std::optional<Statement> ParseStatement(std::string_view text, std::string* error);

struct CallOptions {
    bool showCalls = false;  // list the host calls each statement caused
    RenderOptions render;
};

// Runs the statements in order as user code would, each as if inside its own Try: an exception
// the plug-in raises is shown and the next statement runs. At the end every instance still alive
// is destroyed. Appends the transcript to *out as it goes; throws UsageError (with the statement
// it belongs to) for an unknown class or member, a wrong argument, or a member used without an
// instance, leaving the transcript up to that statement in *out.
void RunStatements(Host& host, const Listing& listing, const std::vector<Statement>& statements,
                   const CallOptions& options, std::string* out);

// "UTF-8", "UTF-16", "UTF-32", "ASCII", else the hex value; "no encoding" when absent.
std::string EncodingLabel(std::optional<Encoding> encoding);

}  // namespace simhost
