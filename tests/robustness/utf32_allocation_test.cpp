// A fault at every allocation of the UTF-32 conversion: on a host before 2013 the library converts
// UTF-32 text itself, in a platform block from 200 code points on. With the first allocation
// refused, then the second, and so on until a build completes with none refused, every build gives
// nil with its line (debug mode) or the whole string, never leaves a block behind, and the host
// holds no reference of the library's afterwards. A host that throws while building lets the
// exception pass through the conversion, which releases its block on the way.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "bridge/host_string.h"
#include "host/entry_table.h"
#include "host/platform.h"
#include "simhost/model/host.h"
#include "tests/support/in_process_host.h"

namespace {

using Lines = std::vector<std::string>;

constexpr const char kOutOfMemory[] = "ZRK Debug: Out of memory in REALBuildUnicodeStringUTF32.";

// `count` code points of U+1F600 (four UTF-8 bytes, two UTF-16 units each) and the UTF-8 they
// must become.
struct Text {
    std::vector<uint32_t> codePoints;
    std::string utf8;
};

Text Smileys(size_t count) {
    Text text{std::vector<uint32_t>(count, 0x1F600), {}};
    for (size_t i = 0; i < count; ++i) text.utf8 += "\xF0\x9F\x98\x80";
    return text;
}

struct Build {
    std::optional<zrkhost::model::StringValue> result;
    Lines lines;
    int64_t allocations = 0;
    int64_t liveBlocks = 0;
    Lines faults;
    std::vector<std::string> raised;
};

Build BuildWith(const Text& text, bool debug, int64_t refused, bool hostThrows = false) {
    zrkhost::model::Settings settings;
    settings.hostVersion = 2012.5;
    settings.debug = debug;
    if (hostThrows) settings.onBuildString = [] { throw std::bad_alloc(); };
    zrk::testing::InProcessHost fixture(settings);
    zrkhost::model::Host& host = fixture.host();
    zrk::PlatformSeam& seam = zrk::TestSeam();
    const int64_t before = seam.allocations;
    const int64_t liveBefore = seam.liveBlocks;
    seam.failAllocationAt = refused == 0 ? 0 : before + refused;
    const zrk::HostString string = zrk::REALBuildUnicodeString(
        text.codePoints.data(), static_cast<int64_t>(text.codePoints.size() * 4), 0x0C000100);
    seam.failAllocationAt = 0;

    Build build;
    build.allocations = seam.allocations - before;
    build.liveBlocks = seam.liveBlocks - liveBefore;
    if (const zrkhost::model::StringInfo* info = host.FindString(string)) build.result = info->value;
    if (string != nullptr) zrk::REALUnlockString(string);
    build.lines = host.debugLines();
    for (const zrkhost::model::RaisedException& r : host.raised()) build.raised.push_back(r.className);
    build.faults = host.EndScenario();
    return build;
}

TEST(RobustnessUtf32AllocationTest, EveryAllocationOfTheConversionRefusedInTurn) {
    // Below 200 code points the conversion needs no block; from 200 on it needs one.
    for (size_t count : {0, 1, 199, 200, 1000}) {
        const Text text = Smileys(count);
        for (bool debug : {false, true}) {
            SCOPED_TRACE(std::to_string(count) + " code points" + (debug ? ", debug" : ""));
            const Build complete = BuildWith(text, debug, 0);
            // No bytes, no string.
            const std::optional<zrkhost::model::StringValue> whole =
                count == 0
                    ? std::nullopt
                    : std::optional(zrkhost::model::StringValue{text.utf8, zrkhost::text::kEncodingUTF8});
            EXPECT_EQ(complete.result, whole);
            EXPECT_EQ(complete.lines, Lines{});
            EXPECT_EQ(complete.allocations, count >= 200 ? 1 : 0);
            EXPECT_EQ(complete.liveBlocks, 0);
            EXPECT_EQ(complete.faults, Lines{});

            int64_t refused = 1;
            for (;; ++refused) {
                SCOPED_TRACE("allocation " + std::to_string(refused) + " refused");
                const Build build = BuildWith(text, debug, refused);
                EXPECT_EQ(build.liveBlocks, 0);
                EXPECT_EQ(build.faults, Lines{});
                if (build.allocations < refused) {
                    EXPECT_EQ(build.result, complete.result);
                    EXPECT_EQ(build.lines, Lines{});
                    break;
                }
                EXPECT_EQ(build.result, std::nullopt);
                EXPECT_EQ(build.lines, debug ? Lines{kOutOfMemory} : Lines{});
            }
            EXPECT_EQ(refused - 1, complete.allocations);
        }
    }
}

TEST(RobustnessUtf32AllocationTest, AHostThatThrowsWhileBuildingGetsTheBlockBack) {
    for (size_t count : {199, 200}) {
        SCOPED_TRACE(std::to_string(count) + " code points");
        const Build build = BuildWith(Smileys(count), false, 0, true);
        EXPECT_EQ(build.result, std::nullopt);
        EXPECT_EQ(build.liveBlocks, 0);
        // The translation's own message build throws too, so the exception is raised without one.
        EXPECT_EQ(build.raised, std::vector<std::string>{"OutOfMemoryException"});
        EXPECT_EQ(build.faults, Lines{});
    }
}

}  // namespace
