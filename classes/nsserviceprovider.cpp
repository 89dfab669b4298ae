// NSServiceProviderZRK: a provider of system services, the type of NSApplicationZRK.servicesProvider.
//
// Desktop class (kTargetDesktop) with one Handle field, four events user code may implement (never raised
// here) and the hidden shared property "Debugging". Its "Constructor" method refuses every
// creation: there is no services menu to serve on this target.
#include <iterator>

#include "bridge/host_exception.h"
#include "classes/class_records.h"
#include "classes/debugging_property.h"
#include "classes/instance_data.h"
#include "classes/table_rows.h"
#include "diagnostics/debug_log.h"

namespace zrk {

namespace {

using rows::Event;
using rows::Field;
using rows::Method;

void NSServiceProviderConstructor(HostObject) {
    LogMember("NSServiceProviderConstructor");
}

void NSServiceProviderDestructor(HostObject) {
    LogMember("NSServiceProviderDestructor");
}

// Raises whatever the instance holds; the instance is not looked at.
void Constructor(HostObject) {
    LogMember("Constructor");
    RaiseHostException("UnsupportedOperationException", "This class is only supported on Mac Cocoa target.");
}

void Destructor(HostObject) {
    LogMember("Destructor");
}

// clang-format off
constinit PropertyDefinition gProperties[] = {
    Field("Handle", "Integer", kTargetDesktop | kRuntimeOnly, 0),
};

constinit MethodDefinition gMethods[] = {
    Method("Constructor", kTargetDesktop, Constructor),
    Method("Destructor",  kTargetDesktop, Destructor),
};

constinit EventDefinition gEvents[] = {
    Event("ServiceInvoked(pboard as NSPasteboardZRK, userData as string, byref error as string)"),
    Event("validRequestor(sendType as String, returnType as String) as Boolean"),
    Event("readSelectionFromPasteboard(pboard as NSPasteboardZRK) as Boolean"),
    Event("writeSelectionToPasteboard(pboard as NSPasteboardZRK, types() as String) as Boolean"),
};
// clang-format on

}  // namespace

constinit ClassDefinition gNSServiceProviderClass{
    .name = "NSServiceProviderZRK",
    .dataSize = kHandleDataSize,
    .constructor = NSServiceProviderConstructor,
    .destructor = NSServiceProviderDestructor,
    .properties = gProperties,
    .propertyCount = std::size(gProperties),
    .methods = gMethods,
    .methodCount = std::size(gMethods),
    .events = gEvents,
    .eventCount = std::size(gEvents),
    .flags = kTargetDesktop,
    .sharedProperties = &gDebuggingProperty,
    .sharedPropertyCount = 1,
};

}  // namespace zrk
