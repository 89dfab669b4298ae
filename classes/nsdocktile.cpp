// NSDockTileZRK: the application's tile in the Dock, the type of NSApplicationZRK.dockTile.
//
// Desktop class (kTargetDesktop) with one Handle field. Every member gives an empty value or does
// nothing; only the class's constructor and destructor log. The "Constructor" method is private
// (kScopePrivate) and a plain StubNoOp: creating a dock tile never raises.
#include <iterator>

#include "classes/class_records.h"
#include "classes/instance_data.h"
#include "classes/stubs.h"
#include "classes/table_rows.h"
#include "diagnostics/debug_log.h"

namespace zrk {

namespace {

using rows::Field;
using rows::Method;
using rows::Pair;

void NSDockTileConstructor(HostObject) {
    LogMember("NSDockTileConstructor");
}

void NSDockTileDestructor(HostObject) {
    LogMember("NSDockTileDestructor");
}

// clang-format off
constinit PropertyDefinition gProperties[] = {
    Field("Handle", "Integer", kTargetDesktop | kRuntimeOnly, 0),
};

constinit MethodDefinition gMethods[] = {
    Pair(  "showsApplicationBadge as boolean", kTargetDesktop,                 StubFalse, StubNoOp),
    Method("display",                          kTargetDesktop,                 StubNoOp),
    Pair(  "contentView as NSViewZRK",         kTargetDesktop,                 StubNil,   StubNoOp),
    Method("size as NSSizeZRK",                kTargetDesktop,                 StubNil),
    Pair(  "badgeLabel as string",             kTargetDesktop,                 StubNil,   StubNoOp),
    Method("owner as variant",                 kTargetDesktop,                 StubNil),
    Method("Constructor",                      kTargetDesktop | kScopePrivate, StubNoOp),
};
// clang-format on

}  // namespace

constinit ClassDefinition gNSDockTileClass{
    .name = "NSDockTileZRK",
    .dataSize = kHandleDataSize,
    .constructor = NSDockTileConstructor,
    .destructor = NSDockTileDestructor,
    .properties = gProperties,
    .propertyCount = std::size(gProperties),
    .methods = gMethods,
    .methodCount = std::size(gMethods),
    .flags = kTargetDesktop,
};

}  // namespace zrk
