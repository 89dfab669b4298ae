// HostEntryTable: the stored resolver and one lazily bound slot per host entry point.
//
// A slot is filled the first time its wrapper is called and the resolver answers; a missing
// entry point is never remembered, so a host that offers it later is asked again on every call
// until it answers. Nothing else in the library names the resolver.
#pragma once

#include "host/entry_points.h"

namespace zrk {

void StoreHostResolver(HostResolver resolver);
HostResolver StoredHostResolver();

// The bound address of an entry point, asking the resolver when the slot is still empty; null
// when neither the slot nor the resolver has it.
void* BindHostEntry(HostEntry entry);

// Whether the entry point is bound now, without asking the resolver: after its wrapper was called,
// whether the call reached the host.
bool HostEntryBound(HostEntry entry);

// One wrapper per entry point, named as the host names it. When the host lacks the entry point,
// the wrapper calls nothing and gives the value of its "if missing" column.
#define ZRK_DECLARE_WRAPPER(name, raw, wrapped, params, args, missing) wrapped name params;
ZRK_LAZY_HOST_ENTRIES(ZRK_DECLARE_WRAPPER)
#undef ZRK_DECLARE_WRAPPER

namespace testing {
// Empties the table (resolver and every slot) so that one test process can play several hosts.
void ResetHostEntryTable();
}  // namespace testing

}  // namespace zrk
