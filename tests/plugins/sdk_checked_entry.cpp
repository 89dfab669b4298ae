// Asks for an entry point this host lacks and, unlike the vendor's glue, checks the answer; then
// writes through a null pointer of its own. The crash is the plug-in's, not the missing entry
// point's, and must not be reported as a call to it.
#include "tests/plugins/sdk_style.h"

namespace {

fixture::HostEntry<int64_t (*)(const void*, const char*)> REALGetPropValueCurrency{
    "REALGetPropValueCurrency"};

int* volatile gNowhere = nullptr;

}  // namespace

void fixture::PluginEntry() {
    if (*REALGetPropValueCurrency != nullptr) return;
    *gNowhere = 1;
}
