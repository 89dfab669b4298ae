// Asks for an entry point this host does not have and calls it all the same, as the vendor's glue
// does: the call goes through a null pointer and the plug-in dies in REALPluginMain.
#include "tests/plugins/sdk_style.h"

namespace {

fixture::HostEntry<int64_t (*)(const void*, const char*)> REALGetPropValueCurrency{
    "REALGetPropValueCurrency"};

}  // namespace

void fixture::PluginEntry() {
    (*REALGetPropValueCurrency)(nullptr, "Count");
}
