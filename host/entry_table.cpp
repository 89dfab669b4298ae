// HostEntryTable and the generated entry wrappers.
//
// The host may call members from several threads, so the first use of an entry point can happen on
// two threads at once. The resolver and the slots are atomics with relaxed order: a slot holds an
// address of the host's code, which the thread reading it calls without reading anything the
// binding thread wrote, and two threads binding the same slot store the same answer. Relaxed loads
// and stores compile to the plain moves they replace.
#include "host/entry_table.h"

#include <atomic>

namespace zrk {
namespace {

constinit std::atomic<HostResolver> gResolver{nullptr};
constinit std::atomic<void*> gSlots[kLazyHostEntryCount] = {};

static_assert(std::atomic<void*>::is_always_lock_free && std::atomic<HostResolver>::is_always_lock_free);

}  // namespace

void StoreHostResolver(HostResolver resolver) {
    gResolver.store(resolver, std::memory_order_relaxed);
}

HostResolver StoredHostResolver() {
    return gResolver.load(std::memory_order_relaxed);
}

namespace {

// The first use of an entry point, out of line: the wrappers' bound path stays a load, a test and a
// jump, with no registers saved for the resolver's call.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline, cold))
#elif defined(_MSC_VER)
__declspec(noinline)
#endif
void* AskForEntry(HostEntry entry) {
    HostResolver resolver = gResolver.load(std::memory_order_relaxed);
    if (resolver == nullptr) return nullptr;
    // Only a successful answer is kept: a null answer leaves the slot empty for the next call.
    void* bound = resolver(kHostEntryNames[static_cast<int>(entry)]);
    if (bound != nullptr) gSlots[static_cast<int>(entry)].store(bound, std::memory_order_relaxed);
    return bound;
}

}  // namespace

void* BindHostEntry(HostEntry entry) {
    void* bound = gSlots[static_cast<int>(entry)].load(std::memory_order_relaxed);
    return bound != nullptr ? bound : AskForEntry(entry);
}

bool HostEntryBound(HostEntry entry) {
    return gSlots[static_cast<int>(entry)].load(std::memory_order_relaxed) != nullptr;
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
    gResolver.store(nullptr, std::memory_order_relaxed);
    for (std::atomic<void*>& slot : gSlots) slot.store(nullptr, std::memory_order_relaxed);
}
}  // namespace testing

}  // namespace zrk
