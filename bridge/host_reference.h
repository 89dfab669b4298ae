// The library's hold on one host string or host object.
//
// The bridge releases each reference it receives exactly once: explicitly at the step where the
// release belongs, or, when a native exception passes first, as the holder goes out of scope.
#pragma once

#include "host/entry_table.h"

namespace zrk {

template <typename Reference, void (*Unlock)(Reference)>
class OwnedHostReference {
  public:
    explicit OwnedHostReference(Reference reference = nullptr) : reference_(reference) {}
    OwnedHostReference(const OwnedHostReference&) = delete;
    OwnedHostReference& operator=(const OwnedHostReference&) = delete;
    ~OwnedHostReference() { Reset(); }

    Reference get() const { return reference_; }
    explicit operator bool() const { return reference_ != nullptr; }

    // Hands the reference over to the caller; the holder no longer releases it.
    Reference Release() {
        Reference reference = reference_;
        reference_ = nullptr;
        return reference;
    }
    // Releases the reference held (never nil), then holds `reference`.
    void Reset(Reference reference = nullptr) {
        // The old reference leaves the holder before the host sees it, so it is never released twice.
        Reference old = reference_;
        reference_ = reference;
        if (old != nullptr) Unlock(old);
    }

  private:
    Reference reference_;
};

using OwnedHostString = OwnedHostReference<HostString, &REALUnlockString>;
using OwnedHostObject = OwnedHostReference<HostObject, &REALUnlockObject>;

}  // namespace zrk
