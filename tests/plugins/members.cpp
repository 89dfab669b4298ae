// A class with the member kinds SDK-built plug-ins use most: overloads, a ParamArray method, events,
// constants, and shared properties and methods (one shared method overloaded too).
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

// Each overload is an entry of its own with its full signature, so the two Add entries and Sum
// make the 3 in methodCount. The stub follows the declared result, ZeroWord for Integer and
// ZeroReal for Double; keep the two in step when a declaration changes.
Method gMethods[] = {
    {.function = Gives(ZeroWord),
     .declaration = "Add(a as Integer, b as Integer) as Integer",
     .flags = kPublic},
    {.function = Gives(ZeroReal), .declaration = "Add(a as Double, b as Double) as Double", .flags = kPublic},
    {.function = Gives(ZeroWord),
     .declaration = "Sum(ParamArray values as Integer) as Integer",
     .flags = kPublic},
};
// An event entry carries a declaration and no function, since the plug-in fires events rather than
// implementing them.
Event gEvents[] = {
    {.declaration = "Changed(value as Integer)"},
    {.declaration = "Closing() as Boolean"},
};
// Name and value travel in one declaration string, so the escaped quotes around members are what
// make kName a string constant.
Constant gConstants[] = {
    {.declaration = "kLimit = 10"},
    {.declaration = "kName = \"members\""},
};
Property gSharedProperties[] = {AccessorProperty("Instances", "Integer", kPublic, false)};
// The two Parse entries differ in parameter count, while the Add overloads differ in parameter
// types. Make names this class as its result type, so that text has to change together with the
// name in gClass.
Method gSharedMethods[] = {
    {.function = Gives(ZeroWord), .declaration = "Parse(s as String) as Integer", .flags = kPublic},
    {.function = Gives(ZeroWord),
     .declaration = "Parse(s as String, base as Integer) as Integer",
     .flags = kPublic},
    {.function = Gives(ZeroWord), .declaration = "Make() as MembersZRK", .flags = kPublic},
};

// The counts are written by hand and must match the arrays: 3 methods, 2 events, 2 constants, 1
// shared property, 3 shared methods. Whether a member is shared depends only on which list it is
// hung on here. The record stays non-const because the host writes into class records it accepts.
Class11 gClass{.base = {.version = kSdkVersion,
                        .name = "MembersZRK",
                        .dataSize = 16,
                        .constructor = Nothing,
                        .destructor = Nothing,
                        .methods = gMethods,
                        .methodCount = 3,
                        .events = gEvents,
                        .eventCount = 2,
                        .constants = gConstants,
                        .constantCount = 2,
                        .flags = kDesktop,
                        .sharedProperties = gSharedProperties,
                        .sharedPropertyCount = 1,
                        .sharedMethods = gSharedMethods,
                        .sharedMethodCount = 3}};

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gClass);
}
