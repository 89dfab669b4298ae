// HostEntryTable and the generated entry wrappers.
#include "host/entry_table.h"

namespace zrk {
namespace {

constinit HostResolver gResolver = nullptr;
constinit void* gSlots[kLazyHostEntryCount] = {};

}  // namespace

void StoreHostResolver(HostResolver resolver) {
    gResolver = resolver;
}

HostResolver StoredHostResolver() {
    return gResolver;
}

void* BindHostEntry(HostEntry entry) {
    void*& slot = gSlots[static_cast<int>(entry)];
    if (slot == nullptr && gResolver != nullptr) {
        // Only a successful answer is kept: a null answer leaves the slot empty for the next call.
        slot = gResolver(kHostEntryNames[static_cast<int>(entry)]);
    }
    return slot;
}

bool HostEntryBound(HostEntry entry) {
    return gSlots[static_cast<int>(entry)] != nullptr;
}

#define ZRK_DEFINE_WRAPPER(name, raw, wrapped, params, args, missing)                  \
    wrapped name params {                                                              \
        if (auto entry = reinterpret_cast<name##Fn>(BindHostEntry(HostEntry::name))) { \
            return static_cast<wrapped>(entry args);                                   \
        }                                                                              \
        return missing;                                                                \
    }
ZRK_LAZY_HOST_ENTRIES(ZRK_DEFINE_WRAPPER)
#undef ZRK_DEFINE_WRAPPER

namespace testing {
void ResetHostEntryTable() {
    gResolver = nullptr;
    for (void*& slot : gSlots) slot = nullptr;
}
}  // namespace testing

}  // namespace zrk
