// A class whose properties have no getters or setters of their own: the host reads and writes each
// at its offset in the instance data (the standard getter value), one of them read-only.
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Property gProperties[] = {
    DirectProperty("Count", "Integer", kPublic, 0),
    DirectProperty("Enabled", "Boolean", kPublic, 8),
    DirectProperty("Limit", "Int32", kPublic, 12, false),
};

Class11 gClass = PropertyClass("DirectZRK", 16, kDesktop, gProperties);

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gClass);
}
