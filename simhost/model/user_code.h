// UserCode: compiled user code acting on what a plug-in registered with a Host.
//
// A Host is the host model: the entry points, the records it was handed, the strings, objects and
// arrays with their references, and its checks. User code is the other side of the plug-in: it
// creates instances of the registered classes, reads and assigns their properties and calls their
// methods, each call going into the plug-in through the member's entry point. Tests and zrkhost's
// `call` act through this facade; the host never needs it.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/text/result.h"

namespace zrkhost::model {

// Every member but NewString is refused (Refused: user code's mistake, never the plug-in's) for
// unknown classes or members and for arguments that do not fit the declaration; what the plug-in
// does wrong in a call goes to the host's faults. A member is named by its name, or by its
// whole declaration where overloads share a name; names match as the host language matches them
// (ASCII, any case).
class UserCode {
  public:
    explicit UserCode(Host& host) : host_(host) {}

    Host& host() const { return host_; }

    // A new instance of a registered class: data area of the registered dataSize, zero-filled; the
    // class constructor, then a parameterless "Constructor" method when the class has one.
    text::Result<HostObject> CreateInstance(std::string_view className);
    text::Result<void> DestroyInstance(HostObject instance);  // the class destructor, then the object goes
    // Properties: the standard accessor reads and writes the data area at `offset`; otherwise the
    // getter or setter is called. Methods declared "name as type" (and getter/setter pairs) read
    // and assign like properties; a pair whose declaration has parameters is assigned with `args`
    // for them, the value last.
    text::Result<Value> GetProperty(HostObject instance, std::string_view name);
    text::Result<void> SetProperty(HostObject instance, std::string_view name, const Value& value,
                                   const std::vector<Value>& args = {});
    // Shared members of a class, or the members of a registered module named in its place.
    text::Result<Value> GetSharedProperty(std::string_view className, std::string_view name);
    text::Result<void> SetSharedProperty(std::string_view className, std::string_view name,
                                         const Value& value, const std::vector<Value>& args = {});
    text::Result<Value> CallMethod(HostObject instance, std::string_view member,
                                   const std::vector<Value>& args = {});
    text::Result<Value> CallSharedMethod(std::string_view className, std::string_view member,
                                         const std::vector<Value>& args = {});
    // A method added to a host class ("Application"): through a class extension, or through a
    // module method whose first parameter "extends" that class. The host's own object of that
    // class is passed first.
    text::Result<Value> CallExtensionMethod(std::string_view extendedClass, std::string_view member,
                                            const std::vector<Value>& args = {});
    // Implements the event `event` of `instance` (its class's event of that name): when the
    // plug-in asks the host for the handler (GetEventInstance) it gets one, which records each
    // call with its arguments as a note and returns `returns` in the event's result type.
    // Handlers take their parameters as integers, Booleans or references; an event with a
    // Single or Double parameter or result cannot be handled.
    text::Result<void> Handle(HostObject instance, std::string_view event, const Value& returns = {});
    // Declares a property of user code's own on `instance` ("Visits as Integer"), as a subclass of
    // its class would: it starts at its type's empty value (0, False, 0.0, Nil), user code reads
    // and assigns it as any property, and the plug-in finds it by name (REALGetPropValue...,
    // REALSetPropValue...). A name the class or the instance has already is refused.
    text::Result<void> DeclareProperty(HostObject instance, std::string_view declaration);
    text::Result<bool> HasDeclaredProperty(HostObject instance, std::string_view name);
    // A string held by user code, to pass as an argument or assign.
    HostString NewString(std::string_view bytes, Encoding encoding = text::kEncodingUTF8);
    // An array of a registered structure (simhost/model/structure_layout.h: "FixturePoint",
    // "FixtureGeometry.Rect"), held by user code, to pass as an argument: one element per entry
    // of `elements`, each its fields' values in declaration order, a value of the field's type
    // (a String * N field's the text itself, at most N bytes, padded with zeros).
    using FieldValue = std::variant<Value, std::string>;
    text::Result<HostArray> NewStructureArray(std::string_view structure,
                                              const std::vector<std::vector<FieldValue>>& elements);

  private:
    Host& host_;
};

}  // namespace zrkhost::model
