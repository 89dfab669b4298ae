// The vectored handler behind BeginDebugStringCapture; the exception codes and their parameters
// are what OutputDebugStringA and OutputDebugStringW raise.
#if defined(_WIN32)

#include "simhost/model/capture_windows.h"

#include <cstring>
#include <string_view>

#include "simhost/model/host.h"

// Last, so that none of its macros reaches the host's declarations.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace zrkhost::model {
namespace {

constexpr DWORD kDebugPrint = 0x40010006;      // DBG_PRINTEXCEPTION_C: length with NUL, ANSI text
constexpr DWORD kDebugPrintWide = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C: wide pair, then ANSI pair

Host* gCapturingHost = nullptr;
void* gHandler = nullptr;

// The reported length counts the terminating NUL; the text is read no further than it says.
std::string_view TextOf(ULONG_PTR length, ULONG_PTR address) {
    const char* text = reinterpret_cast<const char*>(address);
    if (text == nullptr || length == 0) return {};
    size_t size = static_cast<size_t>(length - 1);
    const void* nul = std::memchr(text, '\0', size);
    return {text, nul != nullptr ? static_cast<size_t>(static_cast<const char*>(nul) - text) : size};
}

LONG CALLBACK OnException(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (gCapturingHost == nullptr) return EXCEPTION_CONTINUE_SEARCH;
    if (record->ExceptionCode == kDebugPrint && record->NumberParameters >= 2) {
        gCapturingHost->CaptureLine(TextOf(record->ExceptionInformation[0], record->ExceptionInformation[1]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record->ExceptionCode == kDebugPrintWide && record->NumberParameters >= 4) {
        gCapturingHost->CaptureLine(TextOf(record->ExceptionInformation[2], record->ExceptionInformation[3]));
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

bool BeginDebugStringCapture(Host& host) {
    if (gHandler != nullptr) return false;
    gHandler = AddVectoredExceptionHandler(1, &OnException);
    if (gHandler == nullptr) return false;
    gCapturingHost = &host;
    return true;
}

void EndDebugStringCapture() {
    if (gHandler == nullptr) return;
    RemoveVectoredExceptionHandler(gHandler);
    gHandler = nullptr;
    gCapturingHost = nullptr;
}

}  // namespace zrkhost::model

#endif
