// The structures a plug-in registers (PluginRegisterStructure, or in a module's `structures`), laid
// out as the host lays out a structure: its fields in declaration order, each at the next offset
// its natural alignment allows, the whole padded to its widest field's alignment. A field's
// alignment is its width: 1 for Int8, UInt8 and Boolean, 2 for Int16 and UInt16, 4 for Int32,
// UInt32, Single and Color, 8 for Integer, UInteger, Int64, UInt64, Double, Currency and Ptr; an
// enum is its integer type; a fixed-length "String * N" is its N bytes, at any offset.
//
// A String of no fixed length, a Variant, an object or an array has no place in a structure (the
// language gives a structure none: it holds values, not references), so a structure with such a
// field, or with one of another structure's type, has no size the host knows here, and user code
// can make no array of it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/model/host.h"
#include "simhost/text/declaration.h"
#include "simhost/text/result.h"

namespace zrkhost::model {

struct StructureField {
    std::string name;
    std::string type;         // as declared: "Int32", "String * 5", "FixtureHeading"
    text::NativeType native;  // how its value travels (an enum's integer type); kNone for a String * N
    size_t offset = 0;
    size_t size = 0;
};

struct StructureLayout {
    std::string name;  // as user code names it: "FixturePoint", "FixtureGeometry.Rect"
    std::vector<StructureField> fields;
    size_t size = 0;
};

// No structure of a real plug-in comes near this; a larger one is refused rather than allocated.
inline constexpr size_t kMostStructureBytes = size_t{1} << 20;

// The layout of the registered structure user code names so: a PluginRegisterStructure record by
// its name, a module's structure as Module.Name (the latest registration of each, in any case).
// Refused when there is none, or when a field is one the host cannot lay out.
text::Result<StructureLayout> LayOutStructure(const Host& host, std::string_view name);

}  // namespace zrkhost::model
