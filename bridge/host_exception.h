// Host exceptions made by class name, and native exceptions turned into host exceptions.
//
// A raise converts the message first, makes the instance (falling back to "RuntimeException"),
// sets "Message" and "ErrorNumber" 0, raises it through the host and releases the library's
// references before returning. When the host can make no instance at all, nothing is raised and
// the caller goes on as after a raise.
#pragma once

#include <exception>

namespace zrk {

inline constexpr const char kRuntimeExceptionClass[] = "RuntimeException";

// `message` is UTF-8 text; null gives a nil "Message".
void RaiseHostException(const char* className, const char* message);

// RaiseHostException with "OutOfBoundsException".
void RaiseOutOfBoundsException(const char* message);

// Raises the host exception that fits the standard exception type of `caught`, with a message
// built from a fixed prefix and the exception's description.
void TranslateNativeException(const std::exception& caught);

}  // namespace zrk
