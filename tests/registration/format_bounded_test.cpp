// FormatBounded never writes past its capacity, always terminates what it writes, and tells the
// caller the length the whole text would have had, which is how a cut is recognised. JoinBounded
// must do exactly the same for texts joined without the formatter.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "registration/format_bounded.h"

namespace {

constexpr char kGuard = '#';

TEST(FormatBoundedTest, WritesAtMostItsCapacityAndTerminates) {
    const struct {
        size_t capacity;
        const char* written;  // null: nothing written at all
    } cases[] = {
        {0, nullptr}, {1, ""}, {2, "a"}, {6, "abc-4"}, {7, "abc-42"}, {8, "abc-42"}, {64, "abc-42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capacity);
        std::array<char, 80> buffer;
        buffer.fill(kGuard);
        EXPECT_EQ(zrk::FormatBounded(buffer.data(), c.capacity, "%s-%d", "abc", 42), 6);
        const size_t used = c.written == nullptr ? 0 : std::strlen(c.written) + 1;
        if (c.written != nullptr) {
            EXPECT_STREQ(buffer.data(), c.written);
        }
        for (size_t i = used; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuard) << "byte " << i;
    }
}

TEST(FormatBoundedTest, TextsAreArgumentsNotFormats) {
    char buffer[32];
    EXPECT_EQ(zrk::FormatBounded(buffer, sizeof buffer, "%s(extends ref as %s)", "a%s%n", "W%d"), 25);
    EXPECT_STREQ(buffer, "a%s%n(extends ref as W%d)");
}

TEST(FormatBoundedTest, WithoutADestinationOnlyMeasures) {
    EXPECT_EQ(zrk::FormatBounded(nullptr, 0, "%s%s%s", "Window", "NSApplication", "ExtensionZRK"), 31);
    EXPECT_EQ(zrk::FormatBounded(nullptr, 10, "%s", "Window"), -1);
}

// A wide text the C locale has no byte for makes the C library's formatter fail; the caller sees -1
// whether it measures or writes, never the formatter's own value. The Windows runtimes write
// nothing for such a character instead of failing, so there the failure cannot be brought about.
TEST(FormatBoundedTest, AFailingFormatterGivesMinusOne) {
#ifdef _WIN32
    GTEST_SKIP() << "the Windows runtimes do not fail on a character the locale cannot convert";
#else
    char buffer[16];
    for (size_t capacity : {size_t{0}, sizeof buffer}) {
        SCOPED_TRACE(capacity);
        EXPECT_EQ(zrk::FormatBounded(capacity == 0 ? nullptr : buffer, capacity, "%ls", L"\u4E00"), -1);
    }
#endif
}

// JoinBounded stands in for FormatBounded wherever a format is only "%s" conversions: at every
// capacity, cut or not, it must write the same bytes, leave the same bytes alone and give the same
// result.
TEST(FormatBoundedTest, JoinWritesWhatTheFormatterWritesAtEveryCapacity) {
    const struct {
        const char* format;
        std::vector<const char*> parts;
    } cases[] = {
        {"%s%s%s", {"Window", "NSApplication", "ExtensionZRK"}},
        {"%s(extends ref as %s)", {"Refresh", "(extends ref as ", "Window", ")"}},
        {"%s%s", {"", ""}},
        {"%s%s%s", {"a%s%n", "", "W%d"}},
    };
    for (const auto& c : cases) {
        const std::vector<const char*>& p = c.parts;
        for (size_t capacity = 0; capacity <= 40; ++capacity) {
            SCOPED_TRACE(std::string(c.format) + " at capacity " + std::to_string(capacity));
            std::array<char, 48> formatted;
            std::array<char, 48> joined;
            formatted.fill(kGuard);
            joined.fill(kGuard);
            int expected;
            int result;
            if (p.size() == 2) {
                expected = zrk::FormatBounded(formatted.data(), capacity, "%s%s", p[0], p[1]);
                result = zrk::JoinBounded(joined.data(), capacity, {p[0], p[1]});
            } else if (p.size() == 3) {
                expected = zrk::FormatBounded(formatted.data(), capacity, "%s%s%s", p[0], p[1], p[2]);
                result = zrk::JoinBounded(joined.data(), capacity, {p[0], p[1], p[2]});
            } else {
                expected = zrk::FormatBounded(formatted.data(), capacity, "%s%s%s%s", p[0], p[1], p[2], p[3]);
                result = zrk::JoinBounded(joined.data(), capacity, {p[0], p[1], p[2], p[3]});
            }
            EXPECT_EQ(result, expected);
            EXPECT_EQ(joined, formatted);
        }
    }
    EXPECT_EQ(zrk::JoinBounded(nullptr, 0, {"Window", "NSApplication"}), 19);
    EXPECT_EQ(zrk::JoinBounded(nullptr, 10, {"Window"}), -1);
}

// Byte for byte what FormatBounded writes with "%s%s%s", guard bytes included, at every capacity
// around the length and with empty parts.
TEST(FormatBoundedTest, JoinBoundedWritesWhatTheFormatterWrites) {
    const std::array<const char*, 3> partSets[] = {{"Window", "NSApplication", "ExtensionZRK"},
                                                   {"", "(extends ref as ", ""},
                                                   {"", "", ""},
                                                   {"a", "", "bc"}};
    for (const auto& parts : partSets) {
        const size_t length = std::strlen(parts[0]) + std::strlen(parts[1]) + std::strlen(parts[2]);
        for (size_t capacity = 0; capacity <= length + 2; ++capacity) {
            SCOPED_TRACE(std::string(parts[0]) + "|" + parts[1] + "|" + parts[2] + " in " +
                         std::to_string(capacity));
            std::array<char, 48> formatted, joined;
            formatted.fill(kGuard);
            joined.fill(kGuard);
            EXPECT_EQ(zrk::JoinBounded(joined.data(), capacity, {parts[0], parts[1], parts[2]}),
                      zrk::FormatBounded(formatted.data(), capacity, "%s%s%s", parts[0], parts[1], parts[2]));
            EXPECT_EQ(joined, formatted);
        }
    }
    EXPECT_EQ(zrk::JoinBounded(nullptr, 0, {"Window", "s"}), 7);
    EXPECT_EQ(zrk::JoinBounded(nullptr, 10, {"Window"}), -1);
}

}  // namespace
