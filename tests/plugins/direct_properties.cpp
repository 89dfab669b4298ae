// A class whose properties have no getters or setters of their own: the host reads and writes each
// at its offset in the instance data (the standard getter value), one of them read-only.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Property DirectProperty(const char* name, const char* type, int32_t offset, bool assignable) {
    return {nullptr, name,    type, 0x20,    0, kStandardGetter, assignable ? kStandardGetter : 0, offset,
            0,       nullptr, 0,    nullptr, 0, nullptr};
}

Property gProperties[] = {
    DirectProperty("Count", "Integer", 0, true),
    DirectProperty("Enabled", "Boolean", 8, true),
    DirectProperty("Limit", "Int32", 12, false),
};

Class11 gClass{};

}  // namespace

FIXTURE_EXPORT void REALPluginMain(Resolver resolver) {
    gResolver = resolver;
    RegisterPluginVersion(13);
    Class9& c = gClass.base;
    c.version = 13;
    c.name = "DirectZRK";
    c.dataSize = 16;
    c.properties = gProperties;
    c.propertyCount = 3;
    c.flags = 0x200;
    RegisterClass(&gClass);
}
