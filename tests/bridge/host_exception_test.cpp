// Host exceptions through the reference host: the raise sequence and its fallbacks, the
// translation of every standard exception row, and the two boundary handlers of
// REALBuildUnicodeString, each scenario ending with every reference released exactly once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "bridge/boundary_raise.h"
#include "bridge/host_exception.h"
#include "bridge/host_string.h"
#include "host/platform.h"
#include "tests/bridge/bridge_support.h"
#include "tests/support/host_settings.h"
#include "tests/support/in_process_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zrk::testing::DebugLog;
using zrk::testing::Entries;
using zrk::testing::HostAt;
using zrk::testing::InProcessHost;
using zrk::testing::Interposer;
using zrk::testing::Utf8;

// The full raise on a host from 2012.0: message built, instance made, filled, raised, released.
const std::vector<std::string> kRaiseSequence = {
    "REALBuildStringWithEncoding", "PluginNewInstance", "REALSetPropValueString", "REALSetPropValueInteger",
    "RuntimeRaiseException",       "REALUnlockObject",  "REALUnlockString",
};

// The versions straddle the 2012.0 switch: 2011.99 still takes a plain build and a separate label
// call for the message, while 2012.0 itself must already take the single labelled build. The call
// list is compared whole, so an extra, missing or reordered host call fails the test, including
// the order of the two releases at the end, object before string.
TEST(RaiseHostExceptionTest, RaisesOneExceptionOfTheNamedClass) {
    for (double version : {2011.99, 2012.0, 2023.03}) {
        SCOPED_TRACE(version);
        InProcessHost host(HostAt(version, DebugLog::kOff));
        zrk::RaiseHostException("UnsupportedOperationException",
                                "This class is only supported on Mac Cocoa target.");
        // An assertion that stops the test, because the next line reads element 0 and would run
        // past an empty list.
        ASSERT_EQ(host->raised().size(), 1u);
        const zrkhost::model::RaisedException& raised = host->raised()[0];
        EXPECT_EQ(raised.className, "UnsupportedOperationException");
        EXPECT_EQ(raised.message, Utf8("This class is only supported on Mac Cocoa target."));
        EXPECT_EQ(raised.errorNumber, 0);
        std::vector<std::string> expected = kRaiseSequence;
        // Below 2012.0 only the head of the sequence differs: one entry goes out and two come in,
        // so 7 calls become 8 and everything from PluginNewInstance on stays common to both.
        if (version < 2012.0) {
            expected.erase(expected.begin());
            expected.insert(expected.begin(), {"REALBuildString", "REALSetStringEncoding"});
        }
        EXPECT_EQ(Entries(host.host()), expected);
        EXPECT_THAT(host->debugLines(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// Also through RaiseFromBoundary, the handlers' raise, whose builder takes null and empty text too.
TEST(RaiseHostExceptionTest, NullOrEmptyMessageGivesNilMessage) {
    // Both functions have the same signature, so one loop holds them to the same calls and the
    // same result.
    for (const auto raise : {&zrk::RaiseHostException, &zrk::RaiseFromBoundary}) {
        // The cast gives both elements the type const char*; a bare nullptr beside a literal would
        // leave the braced list without a single type to deduce.
        for (const char* message : {static_cast<const char*>(nullptr), ""}) {
            InProcessHost host(HostAt(2023.03, DebugLog::kOff));
            raise("OutOfBoundsException", message);
            ASSERT_EQ(host->raised().size(), 1u);
            EXPECT_EQ(host->raised()[0].className, "OutOfBoundsException");
            // nullopt stands for a nil message, not for a host string without bytes: an empty text
            // must not arrive as an empty string.
            EXPECT_EQ(host->raised()[0].message, std::nullopt);
            // No string was made, so none is released.
            EXPECT_THAT(Entries(host.host()),
                        ElementsAre("PluginNewInstance", "REALSetPropValueString", "REALSetPropValueInteger",
                                    "RuntimeRaiseException", "REALUnlockObject"));
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// The whole call list is compared as well as the class, so the shortcut cannot take a path of its
// own that differs from the general raise.
TEST(RaiseHostExceptionTest, OutOfBoundsIsTheRaiseWithThatClass) {
    InProcessHost host(HostAt(2023.03, DebugLog::kOff));
    zrk::RaiseOutOfBoundsException("index 3");
    ASSERT_EQ(host->raised().size(), 1u);
    EXPECT_EQ(host->raised()[0].className, "OutOfBoundsException");
    EXPECT_EQ(host->raised()[0].message, Utf8("index 3"));
    EXPECT_EQ(Entries(host.host()), kRaiseSequence);
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

TEST(RaiseHostExceptionTest, UnknownClassFallsBackToRuntimeException) {
    const struct {
        const char* label;
        const char* className;
        // Classes taken away from this host. The first row needs none, because its class name is
        // unknown to the host anyway.
        std::set<std::string> missing;
    } cases[] = {
        {"a class no host has", "NoSuchExceptionZRK", {}},
        {"a host without OutOfMemoryException", "OutOfMemoryException", {"OutOfMemoryException"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zrkhost::model::Settings settings = HostAt(2023.03, DebugLog::kOff);
        settings.missingClasses = c.missing;
        InProcessHost host(settings);
        zrk::RaiseHostException(c.className, "same message");
        ASSERT_EQ(host->raised().size(), 1u);
        EXPECT_EQ(host->raised()[0].className, "RuntimeException");
        EXPECT_EQ(host->raised()[0].message, Utf8("same message"));
        EXPECT_EQ(host->raised()[0].errorNumber, 0);
        // The two PluginNewInstance calls in a row are the fallback: the asked class gives no
        // instance, then RuntimeException is tried. The one build before them shows that the
        // message string is kept for the second try and not made again, and so it is released
        // once.
        EXPECT_THAT(Entries(host.host()),
                    ElementsAre("REALBuildStringWithEncoding", "PluginNewInstance", "PluginNewInstance",
                                "REALSetPropValueString", "REALSetPropValueInteger", "RuntimeRaiseException",
                                "REALUnlockObject", "REALUnlockString"));
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// The message is built before an instance is asked for, so by the time it is clear that nothing
// can be raised there is already a string to release. The property setters, the raise and the
// object release must all be skipped, since they have no object to work on.
TEST(RaiseHostExceptionTest, NoInstanceAtAllRaisesNothingAndStillReleasesTheMessage) {
    zrkhost::model::Settings noClass = HostAt(2023.03, DebugLog::kOff);
    noClass.missingClasses = {"OutOfMemoryException", "RuntimeException"};
    // The two settings fail in different ways. A missing class leaves PluginNewInstance callable
    // but without a result, so both tries are recorded; a withheld entry point cannot be called,
    // so the second row's list has no PluginNewInstance at all.
    zrkhost::model::Settings noNewInstance = HostAt(2023.03, DebugLog::kOff);
    noNewInstance.withheld = {"PluginNewInstance"};

    const struct {
        const char* label;
        zrkhost::model::Settings settings;
        std::vector<std::string> entries;
    } cases[] = {
        {"neither class",
         noClass,
         {"REALBuildStringWithEncoding", "PluginNewInstance", "PluginNewInstance", "REALUnlockString"}},
        {"no PluginNewInstance", noNewInstance, {"REALBuildStringWithEncoding", "REALUnlockString"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InProcessHost host(c.settings);
        zrk::RaiseHostException("OutOfMemoryException", "lost");
        EXPECT_THAT(host->raised(), IsEmpty());
        EXPECT_EQ(Entries(host.host()), c.entries);
        EXPECT_THAT(host->debugLines(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// A host that lets a native exception out of RuntimeRaiseException: the library's references are
// released as the exception passes, and the exception goes on to the caller.
void ThrowingRaise(zrk::HostObject instance) {
    // The real raise runs first, so the host has recorded the exception before the native one is
    // thrown; that is why the test below expects one raised entry as well as the throw. Real goes
    // straight to the reference host, whereas a lookup through Interposer::Resolve would find this
    // function again and recurse.
    Interposer::Real<zrk::RuntimeRaiseExceptionFn>("RuntimeRaiseException")(instance);
    throw std::runtime_error("host failed after raising");
}

TEST(RaiseHostExceptionTest, ReferencesAreReleasedWhenANativeExceptionPasses) {
    InProcessHost host(HostAt(2023.03, DebugLog::kOff));
    // Only the raise is replaced. The build, the property setters and the releases still reach the
    // reference host, so its count of references stays real.
    Interposer::Install({{"RuntimeRaiseException", reinterpret_cast<void*>(&ThrowingRaise)}});
    EXPECT_THROW(zrk::RaiseHostException("RuntimeException", "message"), std::runtime_error);
    EXPECT_EQ(host->raised().size(), 1u);
    EXPECT_THAT(host->referenceFaults(), IsEmpty());
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// A host whose string builds throw what the test chooses, for the next `gThrowsLeft` builds
// (negative: every build).
int gThrowsLeft = 0;

// Sets the global counter along with the settings, so the latest call decides the count for
// whichever host is running. With `times` 1 the first build throws and the second, which is the
// one for the raise's own message, succeeds; the translation tests depend on that to see a
// message. With -1 the counter moves further away from 0 and the message's build throws too.
zrkhost::model::Settings ThrowingHost(double version, std::function<void()> throwIt, int times = 1,
                                      DebugLog debug = DebugLog::kOff) {
    zrkhost::model::Settings settings = HostAt(version, debug);
    gThrowsLeft = times;
    // The lambda owns the thrower but reads the counter from the global, so a test can set the
    // count again while the host is already running.
    settings.onBuildString = [throwIt = std::move(throwIt)] {
        if (gThrowsLeft == 0) return;
        // Counted before the throw because throwIt does not come back. Counted afterwards, the
        // value would stay at 1 and the build of the message would fail as well.
        --gThrowsLeft;
        throwIt();
    };
    return settings;
}

// The virtual destructor makes Base polymorphic, which a dynamic_cast down to Derived requires;
// without it FailedCast would not compile.
struct Base {
    virtual ~Base() = default;
};
struct Derived : Base {};

// A real failed cast of a reference.
[[noreturn]] void FailedCast() {
    // The object is a plain Base, so the cast to Derived& must fail. A reference has no null form
    // to report this with, so the language throws std::bad_cast.
    Base base;
    Base& reference = base;
    (void)dynamic_cast<Derived&>(reference);
    // Keeps the [[noreturn]] promise should the cast ever succeed, and does so with a type that is
    // not a bad_cast, so it cannot pass for the expected failure.
    throw std::logic_error("dynamic_cast did not throw");
}

// Derives straight from std::exception, so no more specific row can take it. An empty text must
// give "C++ Exception." with a full stop, not "C++ Exception: " with nothing after the colon.
struct EmptyDescription : std::exception {
    const char* what() const noexcept override { return ""; }
};
// A null description has to be tested before it is read, since appending a null pointer to a
// std::string is undefined. The expected message is the same as for an empty text.
struct NullDescription : std::exception {
    const char* what() const noexcept override { return nullptr; }
};
// Shows that a row takes derived types too. A match on the exact type would send this one on to
// the general row and give RuntimeException.
struct OwnOverflow : std::overflow_error {
    OwnOverflow() : std::overflow_error("own") {}
};

struct TranslationCase {
    const char* label;
    // Run from inside the host's string build, so the exception starts below the library's code
    // and passes through it on the way to a handler.
    std::function<void()> throwIt;
    const char* className;
    std::string message;
};

// Builds the expected text from what() itself, because the wording of bad_alloc and the cast
// exceptions belongs to the standard library in use. If what() gives "std::bad_alloc", the result
// is "Failed to allocate memory: std::bad_alloc". The description must be neither null nor empty:
// the first is undefined here, and for the second the translation drops the colon, which this
// helper does not do.
std::string Described(const char* prefix, const std::exception& e) {
    return std::string(prefix) + ": " + e.what();
}

// Many rows hold a type whose base class would lead elsewhere. out_of_range is a logic_error, yet
// it must become OutOfBoundsException while a plain logic_error becomes RuntimeException;
// range_error, overflow_error and underflow_error stand in the same relation to runtime_error. A
// translation that tests a base before its derived type therefore fails here. The thrown integer
// and text are no std::exception at all, so there is no description to ask for and their message
// is fixed.
std::vector<TranslationCase> TranslationCases() {
    // The description is taken from a real failed cast, since the exception the language runtime
    // throws need not describe itself like a std::bad_cast constructed by hand.
    const auto describedCast = [] {
        try {
            FailedCast();
        } catch (const std::bad_cast& e) {
            return Described("C++ Illegal Cast Exception", e);
        }
        return std::string();
    };
    return {
        {"bad_alloc", [] { throw std::bad_alloc(); }, "OutOfMemoryException",
         Described("Failed to allocate memory", std::bad_alloc())},
        {"bad_array_new_length takes the bad_alloc row", [] { throw std::bad_array_new_length(); },
         "OutOfMemoryException", Described("Failed to allocate memory", std::bad_array_new_length())},
        {"range_error", [] { throw std::range_error("r"); }, "OutOfBoundsException",
         "C++ reports range error: r"},
        {"range_error without description", [] { throw std::range_error(""); }, "OutOfBoundsException",
         "C++ reports range error."},
        {"out_of_range", [] { throw std::out_of_range("index 9"); }, "OutOfBoundsException",
         "C++ reports range error: index 9"},
        {"overflow_error", [] { throw std::overflow_error("D"); }, "OutOfBoundsException",
         "C++ reports overflow error: D"},
        {"a type derived from overflow_error", [] { throw OwnOverflow(); }, "OutOfBoundsException",
         "C++ reports overflow error: own"},
        {"underflow_error", [] { throw std::underflow_error("u"); }, "OutOfBoundsException",
         "C++ reports underflow error: u"},
        {"failed cast of a reference", [] { FailedCast(); }, "IllegalCastException", describedCast()},
        {"bad_any_cast takes the bad_cast row", [] { throw std::bad_any_cast(); }, "IllegalCastException",
         Described("C++ Illegal Cast Exception", std::bad_any_cast())},
        {"logic_error", [] { throw std::logic_error("broken"); }, "RuntimeException",
         "C++ Exception: broken"},
        {"runtime_error not listed", [] { throw std::runtime_error("x"); }, "RuntimeException",
         "C++ Exception: x"},
        {"empty description", [] { throw EmptyDescription(); }, "RuntimeException", "C++ Exception."},
        {"null description", [] { throw NullDescription(); }, "RuntimeException", "C++ Exception."},
        {"a thrown integer", [] { throw 42; }, "RuntimeException",
         "Sorry, but there was an unnamed C++ Exception."},
        {"a thrown text", [] { throw "text"; }, "RuntimeException",
         "Sorry, but there was an unnamed C++ Exception."},
    };
}

// One call goes through the builder twice: the first string build throws, the handler translates
// the exception, and its raise builds the message with a second build, for which the throw count
// has run down to 0. The caller itself gets nil.
TEST(BoundaryHandlerTest, EachThrownTypeBecomesItsHostException) {
    for (const TranslationCase& c : TranslationCases()) {
        // The UTF-8 label is built directly, while 0x0100 goes through the UTF-16 builder and its
        // intermediate string; an exception from either path must reach the same handlers.
        for (zrk::Encoding encoding : {0x08000100u, 0x0100u}) {
            SCOPED_TRACE(testing::Message() << c.label << " encoding " << encoding);
            // The settings are made anew for each run because a run uses up its single throw. Made
            // once outside the loop, the second encoding would meet a host that builds normally.
            InProcessHost host(ThrowingHost(2023.03, c.throwIt));
            EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, encoding), nullptr);
            ASSERT_EQ(host->raised().size(), 1u);
            EXPECT_EQ(host->raised()[0].className, c.className);
            EXPECT_EQ(host->raised()[0].message, Utf8(c.message));
            EXPECT_EQ(host->raised()[0].errorNumber, 0);
            EXPECT_THAT(host->debugLines(), IsEmpty());
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// Losing the class must not lose the information: the message is still the one of the translated
// row and only the class changes. Rows that name RuntimeException already have to come through
// unchanged.
TEST(BoundaryHandlerTest, ClassesTheHostLacksArriveAsRuntimeException) {
    for (const TranslationCase& c : TranslationCases()) {
        SCOPED_TRACE(c.label);
        zrkhost::model::Settings settings = ThrowingHost(2023.03, c.throwIt);
        settings.missingClasses = {"OutOfMemoryException", "OutOfBoundsException", "IllegalCastException"};
        InProcessHost host(settings);
        EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, 0x08000100), nullptr);
        ASSERT_EQ(host->raised().size(), 1u);
        EXPECT_EQ(host->raised()[0].className, "RuntimeException");
        EXPECT_EQ(host->raised()[0].message, Utf8(c.message));
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// The line and the exception are separate outputs with different texts. With the log off, the same
// throw leaves no line, which EachThrownTypeBecomesItsHostException checks.
TEST(BoundaryHandlerTest, UnnamedExceptionIsAnnouncedInDebugMode) {
    InProcessHost host(ThrowingHost(
        2023.03, [] { throw 42; }, 1, DebugLog::kOn));
    EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, 0x08000100), nullptr);
    EXPECT_THAT(host->debugLines(), ElementsAre("ZRK Debug: Unnamed C++ Exception."));
    ASSERT_EQ(host->raised().size(), 1u);
    EXPECT_EQ(host->raised()[0].message, Utf8("Sorry, but there was an unnamed C++ Exception."));
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

TEST(BoundaryHandlerTest, NothingIsRaisedWhenTheHostCanMakeNoException) {
    // One std::exception and one plain integer, so that both handlers run. The lambdas have
    // different types, so each is wrapped in std::function to make the list uniform.
    for (auto throwIt :
         {std::function<void()>([] { throw std::bad_alloc(); }), std::function<void()>([] { throw 42; })}) {
        // The single throw is spent on the first build, so the raise still gets its message
        // string, finds no way to make an instance and has to release the string.
        zrkhost::model::Settings settings = ThrowingHost(2023.03, throwIt, 1, DebugLog::kOn);
        settings.withheld = {"PluginNewInstance"};
        InProcessHost host(settings);
        EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, 0x08000100), nullptr);
        EXPECT_THAT(host->raised(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// A host that throws at every build, as one out of memory does: the raise builds its message
// through the same function, which must not translate again. The exception is raised once, with
// a nil "Message".
TEST(BoundaryHandlerTest, HostThatThrowsAtEveryBuildRaisesOnceWithNilMessage) {
    for (auto throwIt :
         {std::function<void()>([] { throw std::bad_alloc(); }), std::function<void()>([] { throw 42; })}) {
        // A count of -1 never comes to 0, so the message's build throws as well as the caller's.
        InProcessHost host(ThrowingHost(2023.03, throwIt, -1, DebugLog::kOn));
        EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, 0x08000100), nullptr);
        // A translation of the failed message build would raise an exception of its own in
        // addition to the outer one and make this count larger than 1.
        ASSERT_EQ(host->raised().size(), 1u);
        EXPECT_EQ(host->raised()[0].message, std::nullopt);

        // Once the host recovers, the next failure is translated with its message again.
        gThrowsLeft = 1;
        EXPECT_EQ(zrk::REALBuildUnicodeString("abcd", 4, 0x08000100), nullptr);
        ASSERT_EQ(host->raised().size(), 2u);
        // The count of 1 is used up by the caller's build, so the message can be built this time.
        // Whatever state kept the first translation from nesting must have been cleared by then;
        // if it stayed set, this message would be nil too.
        EXPECT_NE(host->raised()[1].message, std::nullopt);
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// The conversion block of a long UTF-32 text is released as the exception passes on its way to
// the handler.
TEST(BoundaryHandlerTest, Utf32BlockIsReleasedWhenTheHostThrows) {
    // 2012.5 lies below 2013.0, so the library converts the text itself, and the 500 code points
    // are above the 200 from which the conversion takes a platform block. If either changed, there
    // would be no block to release.
    InProcessHost host(ThrowingHost(2012.5, [] { throw std::overflow_error("late"); }));
    const std::vector<uint32_t> text(500, 0x1F600);
    // The seam's counters run on from test to test, so the checks compare differences and not
    // absolute values.
    const int64_t allocationsBefore = zrk::TestSeam().allocations;
    const int64_t liveBefore = zrk::TestSeam().liveBlocks;
    EXPECT_EQ(zrk::REALBuildUnicodeString(text.data(), static_cast<int64_t>(text.size() * 4), 0x0C000100),
              nullptr);
    // Proves that a block was taken at all. The live count alone would also be unchanged if the
    // conversion had stayed on the stack.
    EXPECT_EQ(zrk::TestSeam().allocations - allocationsBefore, 1);
    EXPECT_EQ(zrk::TestSeam().liveBlocks, liveBefore);
    ASSERT_EQ(host->raised().size(), 1u);
    EXPECT_EQ(host->raised()[0].message, Utf8("C++ reports overflow error: late"));
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// Only REALBuildUnicodeString catches: a native exception out of the intermediate of the UTF-16
// path, reached directly, goes to the caller with nothing leaked.
TEST(BoundaryHandlerTest, OtherBuildersLetNativeExceptionsPass) {
    InProcessHost host(HostAt(2023.03, DebugLog::kOff));
    // The unary plus turns the captureless lambda into a plain function pointer, the form that can
    // be cast to void* for the resolver.
    const auto throwingConvert = +[](zrk::HostString, zrk::Encoding) -> zrk::HostString {
        throw std::runtime_error("convert failed");
    };
    // The throw comes at the conversion and not at the build, so the intermediate string exists
    // when the exception passes; a throw from the build would leave no reference to test.
    Interposer::Install({{"REALConvertString", reinterpret_cast<void*>(throwingConvert)}});
    const uint16_t units[] = {0x61};
    EXPECT_THROW(zrk::REALBuildUnicodeStringUTF16(units, sizeof units), std::runtime_error);
    EXPECT_THAT(host->raised(), IsEmpty());
    EXPECT_THAT(host->EndScenario(), IsEmpty());  // the intermediate was released as the exception passed
}

// Whatever entry point the host lacks, every string the library made is released once and the
// caller gets either nil or a string of its own. (Without REALUnlockString or REALUnlockObject the
// host could not take a release at all, so those two are only withheld together with the rest.)
TEST(MissingEntryPointTest, NoReferenceIsLeftBehindWhateverTheHostLacks) {
    // Nine rows: eight take away one entry point each, and the last takes away all ten together,
    // the two release calls included.
    const std::vector<std::set<std::string>> lacking = {
        {"REALBuildString"},
        {"REALBuildStringWithEncoding"},
        {"REALSetStringEncoding"},
        {"REALConvertString"},
        {"PluginNewInstance"},
        {"REALSetPropValueString"},
        {"REALSetPropValueInteger"},
        {"RuntimeRaiseException"},
        {"REALBuildString", "REALBuildStringWithEncoding", "REALSetStringEncoding", "REALConvertString",
         "REALUnlockString", "PluginNewInstance", "REALSetPropValueString", "REALSetPropValueInteger",
         "RuntimeRaiseException", "REALUnlockObject"},
    };
    // 250 code points, above the stack limit of 200, so the versions that convert UTF-32
    // themselves also have a platform block to give back.
    const std::vector<uint32_t> longText(250, 0x1F600);
    const uint16_t units[] = {0x61, 0xE9};
    // The three versions reach different code: two-call builds with the library's own UTF-32
    // conversion, one-call builds with that conversion, and one-call builds with UTF-32 handed to
    // the host. An entry point used only on one side of a switch is thus missed by at least one of
    // them.
    for (double version : {2011.99, 2012.5, 2023.03}) {
        for (const std::set<std::string>& withheld : lacking) {
            SCOPED_TRACE(testing::Message()
                         << version << " without " << *withheld.begin() << " (" << withheld.size() << ")");
            zrkhost::model::Settings settings = HostAt(version, DebugLog::kOff);
            settings.withheld = withheld;
            InProcessHost host(settings);
            const int64_t liveBefore = zrk::TestSeam().liveBlocks;
            // All four builds run before the first pass through the loop, so several results are
            // alive at once and each has to be a reference of its own.
            for (zrk::HostString built : {
                     zrk::REALBuildUnicodeString("abc", 3, 0x0500),
                     zrk::REALBuildUnicodeString(units, sizeof units, 0x0100),
                     zrk::REALBuildUnicodeString(longText.data(), longText.size() * 4, 0x0C000100),
                     zrk::CString2RB("abc", 0x08000100),
                 }) {
                // Nil is an accepted outcome when an entry point is missing. A string the host
                // does not know, or one with a reference count other than 1, is not.
                if (built == nullptr) continue;
                ASSERT_NE(host->FindString(built), nullptr);
                EXPECT_EQ(host->FindString(built)->libraryReferences, 1);
                zrk::REALUnlockString(built);
            }
            zrk::RaiseHostException("OutOfBoundsException", "message");
            // At most one and not exactly one, because without PluginNewInstance or
            // RuntimeRaiseException nothing can be raised.
            EXPECT_LE(host->raised().size(), 1u);
            EXPECT_EQ(zrk::TestSeam().liveBlocks, liveBefore);
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// TranslateNativeException called on its own, outside any handler.
TEST(TranslateNativeExceptionTest, RaisesWithoutAnyHandlerAround) {
    InProcessHost host(HostAt(2011.99, DebugLog::kOff));
    // The exception is passed as an argument and none is in flight, so the translation must work
    // from the object it is given; a bare rethrow here would end the program.
    zrk::TranslateNativeException(std::underflow_error(""));
    ASSERT_EQ(host->raised().size(), 1u);
    EXPECT_EQ(host->raised()[0].className, "OutOfBoundsException");
    EXPECT_EQ(host->raised()[0].message, Utf8("C++ reports underflow error."));
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

}  // namespace
