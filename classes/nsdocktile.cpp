// NSDockTileZRK: the application's tile in the Dock, the type of NSApplicationZRK.dockTile.
//
// Desktop class (0x200) with one Handle field. Every member gives an empty value or does nothing;
// only the class's constructor and destructor log. The "Constructor" method carries the member
// group bit 0x80 and is a plain StubNoOp: creating a dock tile never raises.
#include <iterator>

#include "classes/class_records.h"
#include "classes/instance_data.h"
#include "classes/stubs.h"
#include "classes/table_rows.h"
#include "diagnostics/debug_log.h"

namespace zrk {

namespace {

using rows::Method;
using rows::Pair;
using rows::Property;

void NSDockTileConstructor(HostObject) {
    LogMember("NSDockTileConstructor");
}

void NSDockTileDestructor(HostObject) {
    LogMember("NSDockTileDestructor");
}

// clang-format off
constinit PropertyDefinition gProperties[] = {
    Property("Handle", "Integer", 0x202, kStandardAccessor, kStandardAccessor, 0),
};

constinit MethodDefinition gMethods[] = {
    Pair(  "showsApplicationBadge as boolean", 0x200, StubFalse, StubNoOp),
    Method("display",                          0x200, StubNoOp),
    Pair(  "contentView as NSViewZRK",         0x200, StubZero,  StubNoOp),
    Method("size as NSSizeZRK",                0x200, StubZero),
    Pair(  "badgeLabel as string",             0x200, StubZero,  StubNoOp),
    Method("owner as variant",                 0x200, StubZero),
    Method("Constructor",                      0x280, StubNoOp),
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
    .flags = 0x200,
};

}  // namespace zrk
