// The raise of a boundary handler, inside the bridge only.
//
// A handler raises its host exception while the native exception it caught is still being
// handled. Its message is built by a builder that gives nil when the host throws once more (a host
// out of memory throws at every build), instead of translating again: the raise then goes on with
// a nil "Message", and no handler state is shared between threads.
#pragma once

#include "host/host_types.h"

namespace zrk {

// RaiseHostException, with the message built by BuildBoundaryMessage.
void RaiseFromBoundary(const char* className, const char* message);

// UTF-8 text as a host string: nil for null or empty text, and nil when the host throws.
HostString BuildBoundaryMessage(const char* message) noexcept;

}  // namespace zrk
