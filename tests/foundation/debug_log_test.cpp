// DebugLog and its prefixed shapes: exact lines, the 4095-character cut, one write per line.
#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <string>
#include <vector>

#include "diagnostics/debug_log.h"
#include "host/platform.h"

namespace {

// Checks the text of debug lines by catching them before they leave the process, and in the last
// test by catching the writes themselves. A CapturedLines object hooks its callback and its vector
// into the global test seam for as long as it lives, so a test creates it first, logs, then
// compares lines(). Only one can be active at a time, since a second would take over the hook and
// clear it at its end. The socket test does without it, because it needs the real output path.
class CapturedLines {
  public:
    CapturedLines() {
        zrk::TestSeam().captureLine = &Capture;
        zrk::TestSeam().captureContext = &lines_;
    }
    ~CapturedLines() {
        zrk::TestSeam().captureLine = nullptr;
        zrk::TestSeam().captureContext = nullptr;
    }
    const std::vector<std::string>& lines() const { return lines_; }

  private:
    static void Capture(const char* line, void* context) {
        // push_back builds a std::string from the text, so the line needn't outlive the call.
        static_cast<std::vector<std::string>*>(context)->push_back(line);
    }
    std::vector<std::string> lines_;
};

TEST(DebugLogTest, ShapesProduceExactLines) {
    CapturedLines captured;
    zrk::DebugLogPrefixed("NSApplicationConstructor");
    zrk::DebugLogPrefixed("Warning: plugin name containts space character", "NS App");
    // The first text ends in a space of its own and the separator adds another, hence the two
    // spaces in the expected line.
    zrk::DebugLogPrefixed("Console-safe method in console-unsafe class: ", "NSDockTileZRK", "display");
    // The uint32_t value must print as unsigned: 4294967295, not -1.
    zrk::DebugLogPrefixed("Unknown encoding in REALBuildUnicodeString", uint32_t{0xFFFFFFFF});
    zrk::DebugLog("Error: The class %s has the wrong forSystemUse value: %d", "X", -3);

    const std::vector<std::string> expected = {
        "ZRK Debug: NSApplicationConstructor",
        "ZRK Debug: Warning: plugin name containts space character NS App",
        "ZRK Debug: Console-safe method in console-unsafe class:  NSDockTileZRK, display",
        "ZRK Debug: Unknown encoding in REALBuildUnicodeString 4294967295",
        "Error: The class X has the wrong forSystemUse value: -3",
    };
    EXPECT_EQ(captured.lines(), expected);
}

TEST(DebugLogTest, LongLinesAreCutAfter4095Characters) {
    CapturedLines captured;
    const struct {
        size_t length;
        size_t expected;
    } cases[] = {{4094, 4094}, {4095, 4095}, {4096, 4095}, {5000, 4095}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        // A different last character shows where the cut falls: at 4095 the y is still there, at
        // 4096 it's the one character lost.
        text.back() = 'y';
        zrk::DebugLog("%s", text.c_str());
        ASSERT_FALSE(captured.lines().empty());
        EXPECT_EQ(captured.lines().back().size(), c.expected);
        EXPECT_EQ(captured.lines().back(), text.substr(0, c.expected));
    }
    // The prefix counts against the same capacity.
    zrk::DebugLogPrefixed(std::string(5000, 'z').c_str());
    // The prefix takes 11 characters, which leaves 4095 - 11 = 4084 for the z's.
    EXPECT_EQ(captured.lines().back(), std::string(zrk::kDebugPrefix) + std::string(4095 - 11, 'z'));
}

TEST(DebugLogTest, MemberLinesOnlyInDebugMode) {
    CapturedLines captured;
    zrk::gDebugMode = false;
    zrk::LogMember("postEvent");
    EXPECT_TRUE(captured.lines().empty());
    zrk::gDebugMode = true;
    zrk::LogMember("postEvent");
    // The switch is global, so it goes back to off for the tests that follow.
    zrk::gDebugMode = false;
    EXPECT_EQ(captured.lines(), std::vector<std::string>{"ZRK Debug: postEvent"});
}

#if !defined(_WIN32)
// Without the Windows debugger output each line is one write to standard error: a datagram socket
// keeps write boundaries, so each received message is exactly one write.
TEST(DebugLogTest, StandInWritesEachLineAsOneWriteEndedByANewline) {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, pair), 0);
    // The duplicate keeps the real standard error reachable while the socket stands in its place.
    int savedStderr = dup(STDERR_FILENO);
    ASSERT_GE(savedStderr, 0);
    ASSERT_EQ(dup2(pair[0], STDERR_FILENO), STDERR_FILENO);

    zrk::DebugLog("first %d", 1);
    zrk::DebugLogPrefixed("second");
    zrk::DebugLog("%s", std::string(5000, 'w').c_str());

    // Standard error is restored before the next check, so a failure message goes to the real
    // stream and not into the socket.
    dup2(savedStderr, STDERR_FILENO);
    close(savedStderr);
    close(pair[0]);

    std::vector<std::string> writes;
    // The buffer exceeds the longest expected message, 4095 characters and a newline, so recv
    // doesn't cut one short.
    char buffer[8192];
    for (;;) {
        // All the writes are done by now, so MSG_DONTWAIT can drain the queue; an empty queue or a
        // closed peer ends the loop instead of blocking it.
        ssize_t n = recv(pair[1], buffer, sizeof buffer, MSG_DONTWAIT);
        if (n <= 0) break;
        writes.emplace_back(buffer, static_cast<size_t>(n));
    }
    close(pair[1]);

    // The newline doesn't count against the cut: the long line arrives as 4096 bytes in one
    // message.
    const std::vector<std::string> expected = {"first 1\n", "ZRK Debug: second\n",
                                               std::string(4095, 'w') + "\n"};
    EXPECT_EQ(writes, expected);
}
#endif

}  // namespace
