// TranslateNativeException: a caught standard exception as the host exception that fits it.
//
// The rows are tried in order and the first whose type the exception is (or derives from) decides,
// so bad_array_new_length takes the bad_alloc row and the listed runtime errors come before the
// catch-all row.
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "bridge/host_exception.h"

namespace zrk {
namespace {

struct TranslationRow {
    bool (*matches)(const std::exception& caught);
    const char* prefix;
    void (*raise)(const char* message);
};

template <typename Standard>
bool IsA(const std::exception& caught) {
    return dynamic_cast<const Standard*>(&caught) != nullptr;
}

bool AnyStandard(const std::exception&) {
    return true;
}

void RaiseOutOfMemory(const char* message) {
    RaiseHostException("OutOfMemoryException", message);
}
void RaiseIllegalCast(const char* message) {
    RaiseHostException("IllegalCastException", message);
}
void RaiseRuntime(const char* message) {
    RaiseHostException(kRuntimeExceptionClass, message);
}

constinit const TranslationRow kTranslations[] = {
    {IsA<std::bad_alloc>, "Failed to allocate memory", RaiseOutOfMemory},
    {IsA<std::range_error>, "C++ reports range error", RaiseOutOfBoundsException},
    {IsA<std::out_of_range>, "C++ reports range error", RaiseOutOfBoundsException},
    {IsA<std::overflow_error>, "C++ reports overflow error", RaiseOutOfBoundsException},
    {IsA<std::underflow_error>, "C++ reports underflow error", RaiseOutOfBoundsException},
    {IsA<std::bad_cast>, "C++ Illegal Cast Exception", RaiseIllegalCast},
    {AnyStandard, "C++ Exception", RaiseRuntime},
};

}  // namespace

void TranslateNativeException(const std::exception& caught) {
    const char* description = caught.what();
    const size_t descriptionLength = description != nullptr ? std::strlen(description) : 0;

    for (const TranslationRow& row : kTranslations) {
        if (!row.matches(caught)) continue;
        // Held by the string, so the text is released also when a raise lets an exception pass.
        std::string message = row.prefix;
        if (descriptionLength != 0) {
            message.append(": ").append(description, descriptionLength);
        } else {
            message.push_back('.');
        }
        row.raise(message.c_str());
        return;
    }
}

}  // namespace zrk
