// The boundary of REALBuildUnicodeString while memory stays exhausted: the host throws from its
// string builder, and every allocation the library makes of its own fails too. Each row of the
// translation table still raises exactly one host exception, with the row's bare prefix as its
// message (nil while every build of the host fails), and nothing is thrown out of the boundary.
//
// A program of its own, because it replaces operator new for the whole process: while armed, every
// allocation made outside the host refuses; the reference host, answering in process behind
// wrappers that mark its entry points and its line capture, allocates as it likes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "bridge/host_string.h"
#include "host/entry_table.h"
#include "host/platform.h"
#include "tests/support/in_process_host.h"

namespace {

bool gArmed = false;
int gInHost = 0;   // depth of calls into the host
int gRefused = 0;  // allocations refused while armed

struct InHost {
    InHost() { ++gInHost; }
    ~InHost() { --gInHost; }
    InHost(const InHost&) = delete;
    InHost& operator=(const InHost&) = delete;
};

void* Allocate(std::size_t size) {
    if (gArmed && gInHost == 0) {
        ++gRefused;
        throw std::bad_alloc();
    }
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}

namespace zrk {
namespace {

// Each entry point of the reference host, marked as the host's own while it runs.
#define ZRK_MARKED_ENTRY(name, raw, wrapped, params, args, missing)                   \
    raw Marked##name params {                                                         \
        InHost inHost;                                                                \
        return reinterpret_cast<name##Fn>(zrkhost::model::Host::Resolve(#name)) args; \
    }
ZRK_LAZY_HOST_ENTRIES(ZRK_MARKED_ENTRY)
#undef ZRK_MARKED_ENTRY

void* MarkedResolve(const char* entryName) {
    InHost inHost;
    if (zrkhost::model::Host::Resolve(entryName) == nullptr) return nullptr;
#define ZRK_OFFER_MARKED(name, raw, wrapped, params, args, missing) \
    if (std::strcmp(entryName, #name) == 0) return reinterpret_cast<void*>(&Marked##name);
    ZRK_LAZY_HOST_ENTRIES(ZRK_OFFER_MARKED)
#undef ZRK_OFFER_MARKED
    return nullptr;
}

void MarkedCapture(const char* line, void* host) {
    InHost inHost;
    zrkhost::model::Host::CaptureLineThunk(line, host);
}

constexpr char kLongDescription[] = "a description longer than any string keeps without the heap";

struct Row {
    const char* name;
    std::function<void()> throwIt;
    const char* className;
    const char* bareMessage;  // what arrives when the library cannot allocate
    bool assembled = true;    // the library assembles the message (and is refused the memory)
};

const Row kRows[] = {
    {"bad_alloc", [] { throw std::bad_alloc(); }, "OutOfMemoryException", "Failed to allocate memory"},
    {"range_error", [] { throw std::range_error(kLongDescription); }, "OutOfBoundsException",
     "C++ reports range error"},
    {"out_of_range", [] { throw std::out_of_range(kLongDescription); }, "OutOfBoundsException",
     "C++ reports range error"},
    {"overflow_error", [] { throw std::overflow_error(kLongDescription); }, "OutOfBoundsException",
     "C++ reports overflow error"},
    {"underflow_error", [] { throw std::underflow_error(kLongDescription); }, "OutOfBoundsException",
     "C++ reports underflow error"},
    {"bad_cast", [] { throw std::bad_cast(); }, "IllegalCastException", "C++ Illegal Cast Exception"},
    {"any other standard exception", [] { throw std::logic_error(kLongDescription); }, "RuntimeException",
     "C++ Exception"},
    {"no standard exception", [] { throw 42; }, "RuntimeException",
     "Sorry, but there was an unnamed C++ Exception.", false},
};

TEST(NativeExceptionExhaustionTest, EveryRowRaisesOnceAndNothingEscapes) {
    for (const Row& row : kRows) {
        for (bool hostKeepsThrowing : {false, true}) {
            SCOPED_TRACE(std::string(row.name) +
                         (hostKeepsThrowing ? ", every build throws" : ", one throws"));
            int throwsLeft = hostKeepsThrowing ? -1 : 1;
            zrkhost::model::Settings settings;
            settings.debug = true;
            settings.onBuildString = [&] {
                if (throwsLeft == 0) return;
                --throwsLeft;
                row.throwIt();
            };
            testing::InProcessHost host(settings);
            StoreHostResolver(&MarkedResolve);
            TestSeam().captureLine = &MarkedCapture;

            gRefused = 0;
            gArmed = true;
            HostString built = reinterpret_cast<HostString>(1);
            bool escaped = false;
            try {
                built = REALBuildUnicodeString("abcd", 4, kREALTextEncodingUTF8);
            } catch (...) {
                escaped = true;
            }
            gArmed = false;

            EXPECT_FALSE(escaped);
            EXPECT_EQ(gRefused > 0, row.assembled) << gRefused << " allocations refused";
            EXPECT_EQ(built, nullptr);
            ASSERT_EQ(host->raised().size(), 1u);
            EXPECT_EQ(host->raised()[0].className, row.className);
            const std::optional<zrkhost::model::StringValue> message =
                hostKeepsThrowing ? std::nullopt
                                  : std::optional(zrkhost::model::StringValue{row.bareMessage,
                                                                              zrkhost::text::kEncodingUTF8});
            EXPECT_EQ(host->raised()[0].message, message);
            EXPECT_EQ(host->raised()[0].errorNumber, 0);
            EXPECT_TRUE(host->EndScenario().empty());
        }
    }
}

}  // namespace
}  // namespace zrk
