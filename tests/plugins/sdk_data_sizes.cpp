// Two classes whose instance data is 8 and 24 bytes, as their authors wrote them: a host takes any
// size, so neither is a host fault. Their properties are read and written by the host itself at
// their offsets (no getter or setter functions of the plug-in).
#include "tests/plugins/sdk_style.h"

namespace {

using namespace fixture;

Property gSmallProperties[] = {
    DirectProperty("Count", "Integer", kAllTargets, 0),
};

Property gWideProperties[] = {
    DirectProperty("Left", "Integer", kAllTargets, 0),
    DirectProperty("Top", "Int32", kAllTargets, 8),
    DirectProperty("Bottom", "Int32", kAllTargets, 20, false),
};

Class11 gSmall = PropertyClass("FixtureSmall", 8, kAllTargets, gSmallProperties);
Class11 gWide = PropertyClass("FixtureWide", 24, kAllTargets, gWideProperties);

}  // namespace

void fixture::PluginEntry() {
    (*PluginRegisterClass)(&gSmall);
    (*PluginRegisterClass)(&gWide);
}
