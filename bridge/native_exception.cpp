// TranslateNativeException: a caught standard exception as the host exception that fits it.
//
// The rows are tried in order and the first whose type the exception is (or derives from) decides,
// so bad_array_new_length takes the bad_alloc row and the listed runtime errors come before the
// catch-all row.
//
// The translation runs inside a handler and must not throw itself. The message is assembled in a
// std::string, which allocates for all but the shortest texts; when that allocation fails (memory
// is exhausted, which is often why the handler runs) the message is the row's bare prefix. A fixed
// buffer would need a cut for long foreign what() texts; this way every message is the same as
// ever whenever memory is there, and no text is ever cut.
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "bridge/boundary_raise.h"
#include "bridge/host_exception.h"

namespace zrk {
namespace {

struct TranslationRow {
    bool (*matches)(const std::exception& caught);
    const char* prefix;
    const char* className;
};

template <typename Standard>
bool IsA(const std::exception& caught) {
    return dynamic_cast<const Standard*>(&caught) != nullptr;
}

bool AnyStandard(const std::exception&) {
    return true;
}

constinit const TranslationRow kTranslations[] = {
    {IsA<std::bad_alloc>, "Failed to allocate memory", "OutOfMemoryException"},
    {IsA<std::range_error>, "C++ reports range error", "OutOfBoundsException"},
    {IsA<std::out_of_range>, "C++ reports range error", "OutOfBoundsException"},
    {IsA<std::overflow_error>, "C++ reports overflow error", "OutOfBoundsException"},
    {IsA<std::underflow_error>, "C++ reports underflow error", "OutOfBoundsException"},
    {IsA<std::bad_cast>, "C++ Illegal Cast Exception", "IllegalCastException"},
    {AnyStandard, "C++ Exception", kRuntimeExceptionClass},
};

}  // namespace

void TranslateNativeException(const std::exception& caught) {
    const char* description = caught.what();
    const size_t descriptionLength = description != nullptr ? std::strlen(description) : 0;

    for (const TranslationRow& row : kTranslations) {
        if (!row.matches(caught)) continue;
        // Held by the string, so the text is released also when a raise lets an exception pass.
        std::string message;
        const char* text = row.prefix;
        try {
            message = row.prefix;
            if (descriptionLength != 0) {
                message.append(": ").append(description, descriptionLength);
            } else {
                message.push_back('.');
            }
            text = message.c_str();
        } catch (...) {
            text = row.prefix;
        }
        RaiseFromBoundary(row.className, text);
        return;
    }
}

}  // namespace zrk
