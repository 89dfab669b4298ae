// Host strings from native text through the reference host: the encoding table, the accepted
// lengths, the one- and two-call builds by host version, the UTF-16 and UTF-32 paths with the
// library's own conversion, the diagnostic lines, and the ownership of every string made.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/host_string.h"
#include "diagnostics/debug_switch.h"
#include "host/globals.h"
#include "host/platform.h"
#include "simhost/text/text_format.h"
#include "tests/bridge/bridge_support.h"
#include "tests/support/host_settings.h"
#include "tests/support/in_process_host.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zrk::testing::ArgsOf;
using zrk::testing::DebugLog;
using zrk::testing::Entries;
using zrk::testing::HostAt;
using zrk::testing::InProcessHost;
using zrk::testing::ReleaseResult;
using zrk::testing::Utf8;
using zrk::testing::ValueOf;

// The calls a labelled build takes on a host of this version.
std::vector<std::string> LabelledBuild(double version) {
    // The boundary itself belongs to the one-call side. The list covers only the build, so the
    // UTF-16 and UTF-32 tests append the conversion and the release themselves.
    if (version >= 2012.0) return {"REALBuildStringWithEncoding"};
    return {"REALBuildString", "REALSetStringEncoding"};
}

// Two pairs around two switches: 2011.99 and 2012.0 for the one-call build, 2012.5 and 2013.0 for
// UTF-32 text, which the library converts itself only below 2013.0.
const double kHostVersions[] = {2011.99, 2012.0, 2012.5, 2013.0};

struct EncodingCase {
    const char* label;
    std::string bytes;
    zrk::Encoding passed;
    // The label the finished string must carry. It differs from `passed` only where a pure ASCII
    // text comes with one of the encodings whose bytes are examined.
    zrk::Encoding built;
    std::vector<std::string> lines;  // in debug mode
};

// For 0x0000, 0x0201, 0x0500 and 0xFFFF the bytes decide the label: "abc" passed as 0x0500 is
// built as 0x0600, while "abc\xE9" keeps 0x0500. 0x7F is the highest value that still counts as
// ASCII. High bytes at the very start and after 40 others catch a scan that skips either end. The
// bytes themselves are never altered. The literal "\x80" stands apart from "abc" because a hex
// escape would otherwise swallow the letters as further digits.
const EncodingCase kEncodingTable[] = {
    {"Mac Roman, pure ASCII", "abc", 0x0000, 0x0600, {}},
    {"Mac Roman, one high byte", "abc\xE9", 0x0000, 0x0000, {}},
    {"ISO Latin-1, pure ASCII", "abc", 0x0201, 0x0600, {}},
    {"ISO Latin-1, one high byte", "abc\xE9", 0x0201, 0x0201, {}},
    {"Windows Latin-1, pure ASCII", "abc", 0x0500, 0x0600, {}},
    {"Windows Latin-1, one high byte", "abc\xE9", 0x0500, 0x0500, {}},
    {"unknown encoding, pure ASCII", "abc", 0xFFFF, 0x0600, {}},
    {"unknown encoding, one high byte", "abc\xE9", 0xFFFF, 0xFFFF, {}},
    {"Windows Latin-1, high byte first",
     "\x80"
     "abc",
     0x0500,
     0x0500,
     {}},
    {"Windows Latin-1, 0x7F is still ASCII", "abc\x7F", 0x0500, 0x0600, {}},
    {"Windows Latin-1, high byte after 40 ASCII bytes", std::string(40, 'a') + "\xFF", 0x0500, 0x0500, {}},
    {"ASCII is not examined", "abc\xE9", 0x0600, 0x0600, {}},
    {"UTF-8 stays UTF-8", "abc", 0x08000100, 0x08000100, {}},
    {"UTF-8 with a high byte", "caf\xC3\xA9", 0x08000100, 0x08000100, {}},
    {"a value outside the table", "abc", 7, 7, {"ZRK Debug: Unknown encoding in REALBuildUnicodeString 7"}},
    {"the largest value outside the table",
     "abc",
     0xFFFFFFFF,
     0xFFFFFFFF,
     {"ZRK Debug: Unknown encoding in REALBuildUnicodeString 4294967295"}},
};

TEST(HostStringTest, EncodingTableOnEveryHostVersion) {
    for (double version : kHostVersions) {
        for (bool debug : {true, false}) {
            for (const EncodingCase& c : kEncodingTable) {
                SCOPED_TRACE(testing::Message()
                             << c.label << " on " << version << (debug ? " in debug" : ""));
                InProcessHost host(HostAt(version, DebugLog{debug}));
                zrk::HostString built = zrk::REALBuildUnicodeString(
                    c.bytes.data(), static_cast<int64_t>(c.bytes.size()), c.passed);
                // The extra parentheses keep the comma inside the braces from being taken as a
                // separator between macro arguments.
                EXPECT_EQ(ValueOf(host.host(), built), (zrkhost::model::StringValue{c.bytes, c.built}));
                // The same call list holds for rows whose label changes, so the relabelling is
                // settled before the build and costs no further call to the host.
                EXPECT_EQ(Entries(host.host()), LabelledBuild(version));
                // An unknown encoding is only reported. The build goes ahead with the value as
                // passed, which the check on the built string has already shown.
                EXPECT_EQ(host->debugLines(), debug ? c.lines : std::vector<std::string>{});
                ReleaseResult(host.host(), built);
                EXPECT_THAT(host->EndScenario(), IsEmpty());
            }
        }
    }
}

TEST(HostStringTest, NullDataAndCountsOutsideTheRangeAskNothingOfTheHost) {
    const char text[] = "abc";
    const struct {
        const char* label;
        const void* data;
        // 64 bits wide, so that a count can lie beyond what 32 bits hold. If 0x100000003 were
        // narrowed before the range test it would become 3 and build "abc" as if nothing were
        // wrong.
        int64_t count;
        std::vector<std::string> lines;
    } cases[] = {
        {"null data", nullptr, 3, {}},
        {"count 0", text, 0, {}},
        {"count -1", text, -1, {}},
        {"most negative count", text, INT64_MIN, {}},
        {"count 0x80000000", text, 0x80000000LL, {"ZRK Debug: Count too big for REALBuildUnicodeString."}},
        {"count 0x100000003 (3 after a cut to 32 bits)",
         text,
         0x100000003LL,
         {"ZRK Debug: Count too big for REALBuildUnicodeString."}},
        {"largest count", text, INT64_MAX, {"ZRK Debug: Count too big for REALBuildUnicodeString."}},
    };
    for (double version : kHostVersions) {
        // One encoding for each path: examined bytes, UTF-8, UTF-16 and UTF-32. The line names
        // REALBuildUnicodeString for all of them, so the range test must come before the paths
        // part.
        for (zrk::Encoding encoding : {0x0500u, 0x08000100u, 0x0100u, 0x0C000100u}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(testing::Message() << c.label << " on " << version << " encoding " << encoding);
                for (bool debug : {true, false}) {
                    InProcessHost host(HostAt(version, DebugLog{debug}));
                    EXPECT_EQ(zrk::REALBuildUnicodeString(c.data, c.count, encoding), nullptr);
                    EXPECT_THAT(host->calls(), IsEmpty());
                    // Looking up an entry point and calling it are recorded separately. Both lists
                    // must be empty, so a refused count does not even lead to a lookup.
                    EXPECT_THAT(host->asks(), IsEmpty());
                    EXPECT_EQ(host->debugLines(), debug ? c.lines : std::vector<std::string>{});
                    EXPECT_THAT(host->EndScenario(), IsEmpty());
                }
            }
        }
    }
}

// 0x7FFFFFFF bytes are not at hand, so the host lacks its build entry point: the library still asks
// for it, which shows that the count passed every test, and the wrapper reads nothing.
TEST(HostStringTest, LargestCountIsHandedToTheHost) {
    for (double version : kHostVersions) {
        SCOPED_TRACE(version);
        zrkhost::model::Settings settings = HostAt(version, DebugLog::kOn);
        const bool oneCall = version >= 2012.0;
        // Both builders are withheld, yet only the one that fits the version may be asked for; the
        // two counts below are mirror images of each other.
        settings.withheld = {"REALBuildStringWithEncoding", "REALBuildString"};
        InProcessHost host(settings);
        const char text[] = "abc";
        // The array holds 4 bytes while the count claims 0x7FFFFFFF, so nothing on this path may
        // read the text. UTF-8 fits because its bytes are not examined; with 0x0500 the search for
        // a high byte would run past the end.
        EXPECT_EQ(zrk::REALBuildUnicodeString(text, 0x7FFFFFFF, 0x08000100), nullptr);
        EXPECT_EQ(host->askCount("REALBuildStringWithEncoding"), oneCall ? 1 : 0);
        EXPECT_EQ(host->askCount("REALBuildString"), oneCall ? 0 : 1);
        EXPECT_THAT(host->calls(), IsEmpty());
        EXPECT_THAT(host->debugLines(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// Below 2012.0 building and labelling are two calls, so the first can fail while the second is
// still available and would be handed nil.
TEST(HostStringTest, FailedPlainBuildGivesNilWithoutLabelling) {
    zrkhost::model::Settings settings = HostAt(2011.99, DebugLog::kOn);
    settings.withheld = {"REALBuildString"};
    InProcessHost host(settings);
    EXPECT_EQ(zrk::REALBuildUnicodeString("abc", 3, 0x0500), nullptr);
    EXPECT_THAT(host->calls(), IsEmpty());  // REALSetStringEncoding is not called for nil
    // No line although debug mode is on: a failed plain build is silent here, whereas
    // REALBuildUnicodeStringUTF16 reports the same failure as out of memory.
    EXPECT_THAT(host->debugLines(), IsEmpty());
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

TEST(HostStringTest, VersionAndDebugSwitchAreReadAtEveryCall) {
    InProcessHost host(HostAt(2011.99, DebugLog::kOff));
    zrk::HostString first = zrk::REALBuildUnicodeString("abc", 3, 7);
    // Both globals change while the host is alive. A version or switch remembered from the first
    // call would give the second build the two-call sequence and no line.
    zrk::gHostVersion = 2012.0;
    zrk::gDebugMode = true;
    // The value 7 lies outside the encoding table, so this one call shows both effects: the line
    // from debug mode and the single build from the new version.
    zrk::HostString second = zrk::REALBuildUnicodeString("abc", 3, 7);
    EXPECT_THAT(Entries(host.host()),
                ElementsAre("REALBuildString", "REALSetStringEncoding", "REALBuildStringWithEncoding"));
    EXPECT_THAT(host->debugLines(), ElementsAre("ZRK Debug: Unknown encoding in REALBuildUnicodeString 7"));
    ReleaseResult(host.host(), first);
    ReleaseResult(host.host(), second);
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// CString2RB: the text up to its first zero byte, and its own warnings.
TEST(CString2RBTest, NullAndEmptyTextsGiveNil) {
    // The two wide encodings belong here as well: with the log off their warnings do not appear,
    // and what is left to see is that no text means no host call.
    for (zrk::Encoding encoding : {0x0600u, 0x08000100u, 0x0100u, 0x0C000100u}) {
        InProcessHost host(HostAt(2023.03, DebugLog::kOff));
        EXPECT_EQ(zrk::CString2RB(nullptr, encoding), nullptr);
        EXPECT_EQ(zrk::CString2RB("", encoding), nullptr);
        EXPECT_THAT(host->calls(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

TEST(CString2RBTest, NotAsciiWarningIsWrittenOnceAndOnlyByCString2RB) {
    // Five high bytes in three places, so a warning written for each byte or each group would show
    // as more than one line.
    const char text[] = "ab\xC3\xA9 \xC3\xA8\xFF";
    for (double version : kHostVersions) {
        SCOPED_TRACE(version);
        InProcessHost host(HostAt(version, DebugLog::kOn));
        zrk::HostString viaCString = zrk::CString2RB(text, 0x0600);
        EXPECT_THAT(host->debugLines(),
                    ElementsAre(std::string("ZRK Debug: Error: text is not ascii ") + text));
        // Still built as asked, with every byte.
        EXPECT_EQ(ValueOf(host.host(), viaCString), (zrkhost::model::StringValue{text, 0x0600}));

        zrk::HostString direct = zrk::REALBuildUnicodeString(text, std::strlen(text), 0x0600);
        // The list still holds the line from the first call, so a size of 1 means that the direct
        // build of the same text with the same label added nothing.
        EXPECT_EQ(host->debugLines().size(), 1u);
        EXPECT_EQ(ValueOf(host.host(), direct), (zrkhost::model::StringValue{text, 0x0600}));
        ReleaseResult(host.host(), viaCString);
        ReleaseResult(host.host(), direct);
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

TEST(CString2RBTest, WarningsAreWrittenOnlyInDebugMode) {
    const struct {
        zrk::Encoding encoding;
        const char* text;
        const char* line;
    } cases[] = {
        {0x0600, "caf\xC3\xA9", "ZRK Debug: Error: text is not ascii caf\xC3\xA9"},
        {0x0100, "a", "ZRK Debug: Error: kREALTextEncodingUTF16 not useful for CString2RB!"},
        {0x0C000100, "abcd", "ZRK Debug: Error: kREALTextEncodingUTF32 not useful for CString2RB!"},
    };
    for (const auto& c : cases) {
        for (bool debug : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.line << (debug ? " in debug" : ""));
            InProcessHost host(HostAt(2023.03, DebugLog{debug}));
            // The built string is not compared here. ReleaseResult checks that the caller owns
            // exactly one reference, and it accepts nil.
            ReleaseResult(host.host(), zrk::CString2RB(c.text, c.encoding));
            EXPECT_EQ(host->debugLines(),
                      debug ? std::vector<std::string>{c.line} : std::vector<std::string>{});
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// The warning about a wide encoding depends only on the encoding and comes before the text is
// considered, so null draws it too. The ASCII warning needs bytes to look at, so the third call
// adds no line: three calls, two lines.
TEST(CString2RBTest, WideWarningsComeEvenForNoText) {
    InProcessHost host(HostAt(2023.03, DebugLog::kOn));
    EXPECT_EQ(zrk::CString2RB(nullptr, 0x0100), nullptr);
    EXPECT_EQ(zrk::CString2RB(nullptr, 0x0C000100), nullptr);
    EXPECT_EQ(zrk::CString2RB(nullptr, 0x0600), nullptr);
    EXPECT_THAT(host->debugLines(),
                ElementsAre("ZRK Debug: Error: kREALTextEncodingUTF16 not useful for CString2RB!",
                            "ZRK Debug: Error: kREALTextEncodingUTF32 not useful for CString2RB!"));
    EXPECT_THAT(host->calls(), IsEmpty());
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

TEST(CString2RBTest, BuildsTheBytesBeforeTheFirstZeroByte) {
    // UTF-16 "A" is 0x41 0x00: CString2RB sees one byte and the host builds UTF-16 from it.
    const char utf16[] = "A\0B\0";
    InProcessHost host(HostAt(2023.03, DebugLog::kOn));
    zrk::HostString built = zrk::CString2RB(utf16, 0x0100);
    ASSERT_THAT(Entries(host.host()),
                ElementsAre("REALBuildStringWithEncoding", "REALConvertString", "REALUnlockString"));
    // A search with rfind from position 0 can match only at the very start, so comparing with 0 is
    // a prefix test. Whatever the argument text holds after the prefix is left open; the failing
    // text is printed.
    EXPECT_EQ(host->calls()[0].args.rfind("\"A\", 1, 0x0100", 0), 0u) << host->calls()[0].args;
    ReleaseResult(host.host(), built);

    // The literal goes on after its zero byte, but only "ab" is taken. Those two bytes are pure
    // ASCII, so the label changes from 0x0500 to 0x0600 exactly as in a direct build.
    zrk::HostString latin = zrk::CString2RB("ab\0cd", 0x0500);
    EXPECT_EQ(ValueOf(host.host(), latin), (zrkhost::model::StringValue{"ab", 0x0600}));
    ReleaseResult(host.host(), latin);
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// UTF-16 text: an intermediate labelled UTF-16, converted to UTF-8 by the host and released.
TEST(Utf16Test, ComesBackAsUtf8OnEveryHostVersion) {
    // One character for each length in UTF-8: 1, 2, 3 and 4 bytes, 10 in all. The last two units
    // are a surrogate pair: 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600. A conversion that took them
    // one by one could not give the four bytes expected.
    const uint16_t units[] = {0x0063, 0x00E9, 0x20AC, 0xD83D, 0xDE00};
    const std::string utf8 = "c\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";
    for (double version : kHostVersions) {
        for (bool direct : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << version << (direct ? " direct" : " through REALBuildUnicodeString"));
            InProcessHost host(HostAt(version, DebugLog::kOn));
            // The count is in bytes, not units: 10 for these five. The direct call and the way
            // through REALBuildUnicodeString must lead to the same host calls.
            zrk::HostString built = direct ? zrk::REALBuildUnicodeStringUTF16(units, sizeof units)
                                           : zrk::REALBuildUnicodeString(units, sizeof units, 0x0100);
            EXPECT_EQ(ValueOf(host.host(), built), Utf8(utf8));
            std::vector<std::string> expected = LabelledBuild(version);
            // The order matters: the intermediate is the source of the conversion and may be
            // released only after it.
            expected.insert(expected.end(), {"REALConvertString", "REALUnlockString"});
            EXPECT_EQ(Entries(host.host()), expected);
            // The label given to the intermediate.
            const std::string label = version >= 2012.0
                                          ? ArgsOf(host.host(), "REALBuildStringWithEncoding").at(0)
                                          : ArgsOf(host.host(), "REALSetStringEncoding").at(0);
            // The label sits in a different call depending on the version, either the build itself
            // or the separate labelling call. It is searched for anywhere in the arguments because
            // its position differs between the two.
            EXPECT_NE(label.find("0x0100"), std::string::npos) << label;
            EXPECT_NE(ArgsOf(host.host(), "REALConvertString").at(0).find("0x08000100"), std::string::npos);
            EXPECT_THAT(host->debugLines(), IsEmpty());
            ReleaseResult(host.host(), built);
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// The counterpart of FailedPlainBuildGivesNilWithoutLabelling: the same entry point is missing on
// the same version, but this builder reports it and stops before the conversion.
TEST(Utf16Test, FailedBuildBeforeHost2012IsReportedAsOutOfMemory) {
    for (bool debug : {true, false}) {
        zrkhost::model::Settings settings = HostAt(2011.99, DebugLog{debug});
        settings.withheld = {"REALBuildString"};
        InProcessHost host(settings);
        const uint16_t units[] = {0x61};
        EXPECT_EQ(zrk::REALBuildUnicodeStringUTF16(units, sizeof units), nullptr);
        EXPECT_THAT(host->calls(), IsEmpty());
        EXPECT_EQ(host->debugLines(),
                  debug ? std::vector<std::string>{"ZRK Debug: Out of memory in REALBuildUnicodeStringUTF16."}
                        : std::vector<std::string>{});
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// From 2012.0 the failed build is neither reported nor stopped: the nil intermediate goes on into
// REALConvertString, unlike below 2012.0, where the builder returns at once. The test fixes this
// difference, so merging the two branches would show here.
TEST(Utf16Test, NilIntermediateFromHost2012IsStillConvertedAndNotReleased) {
    zrkhost::model::Settings settings = HostAt(2012.0, DebugLog::kOn);
    settings.withheld = {"REALBuildStringWithEncoding"};
    InProcessHost host(settings);
    const uint16_t units[] = {0x61};
    zrk::HostString built = zrk::REALBuildUnicodeStringUTF16(units, sizeof units);
    // Whatever the host makes of nil is the result; no REALUnlockString for the nil intermediate.
    ASSERT_THAT(Entries(host.host()), ElementsAre("REALConvertString"));
    EXPECT_EQ(host->calls()[0].args.rfind("nil, 0x08000100", 0), 0u) << host->calls()[0].args;
    EXPECT_THAT(host->debugLines(), IsEmpty());
    ReleaseResult(host.host(), built);
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// UTF-32 text: handed to hosts from 2013.0, converted by the library for older ones.
std::string Utf32Bytes(const std::vector<uint32_t>& codePoints) {
    // Copies the values in the machine's own byte order, 4 bytes each, just as an array of
    // uint32_t lies in memory. A std::string lets a row add loose bytes at the end.
    std::string bytes(codePoints.size() * 4, '\0');
    std::memcpy(bytes.data(), codePoints.data(), bytes.size());
    return bytes;
}

std::string Utf16Bytes(const std::vector<uint16_t>& units) {
    // Two bytes for each unit and no zero unit at the end, so {0xD83D, 0xDE00} gives 4 bytes.
    std::string bytes(units.size() * 2, '\0');
    std::memcpy(bytes.data(), units.data(), bytes.size());
    return bytes;
}

// One row serves both sides of 2013.0. The units are compared only where the library converts, but
// the UTF-8 result is checked in both tests, so the two routes must agree on the final text.
struct Utf32Case {
    const char* label;
    std::string bytes;            // the UTF-32 text, trailing bytes included
    std::vector<uint16_t> units;  // what the library converts it to before 2013.0
    std::string utf8;             // what the host gives back
};

// For 0x1F600 the library takes off 0x10000, leaving 0xF600: the upper ten bits, 0x3D, give 0xD83D
// and the lower ten, 0x200, give 0xDE00. 0x110000 is one past the last code point and is replaced
// by 0xFFFD, while surrogates on their own are dropped without a replacement. Seven bytes divided
// by 4 make one code point, and the last three bytes are ignored.
const Utf32Case kUtf32Cases[] = {
    {"astral code point", Utf32Bytes({0x1F600}), {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
    {"beyond Unicode", Utf32Bytes({0x61, 0x110000}), {0x61, 0xFFFD}, "a\xEF\xBF\xBD"},
    {"lone surrogates vanish", Utf32Bytes({0x61, 0xD800, 0xDFFF, 0x62}), {0x61, 0x62}, "ab"},
    {"0xFFFF stays", Utf32Bytes({0xFFFF}), {0xFFFF}, "\xEF\xBF\xBF"},
    {"seven bytes are one code point", Utf32Bytes({0x41}) + "BCD", {0x41}, "A"},
};

TEST(Utf32Test, ConvertedByTheLibraryBeforeHost2013) {
    for (double version : {2011.99, 2012.0, 2012.5, 2012.99}) {
        for (const Utf32Case& c : kUtf32Cases) {
            SCOPED_TRACE(testing::Message() << c.label << " on " << version);
            InProcessHost host(HostAt(version, DebugLog::kOn));
            const int64_t allocationsBefore = zrk::TestSeam().allocations;
            zrk::HostString built =
                zrk::REALBuildUnicodeString(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), 0x0C000100);
            EXPECT_EQ(ValueOf(host.host(), built), Utf8(c.utf8));
            std::vector<std::string> expected = LabelledBuild(version);
            expected.insert(expected.end(), {"REALConvertString", "REALUnlockString"});
            EXPECT_EQ(Entries(host.host()), expected);
            // The UTF-16 units reach the host, without the zero unit that ends the conversion.
            const std::string units = Utf16Bytes(c.units);
            // The checks below read element 0, so an empty call list has to stop the test first.
            ASSERT_FALSE(host->calls().empty());
            // The byte count is part of the prefix. For "ab" it is 4, two units of two bytes; a
            // zero unit passed along by mistake would make it 6.
            EXPECT_EQ(host->calls()[0].args.rfind(
                          zrkhost::text::QuoteBytes(units) + ", " + std::to_string(units.size()), 0),
                      0u)
                << host->calls()[0].args;
            // The longest row has four code points, far below the limit for the stack, so no
            // platform block may be asked for.
            EXPECT_EQ(zrk::TestSeam().allocations, allocationsBefore);
            ReleaseResult(host.host(), built);
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

TEST(Utf32Test, HandedToTheHostFrom2013) {
    for (double version : {2013.0, 2023.03}) {
        for (const Utf32Case& c : kUtf32Cases) {
            SCOPED_TRACE(testing::Message() << c.label << " on " << version);
            InProcessHost host(HostAt(version, DebugLog::kOn));
            const int64_t allocationsBefore = zrk::TestSeam().allocations;
            zrk::HostString built =
                zrk::REALBuildUnicodeString(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), 0x0C000100);
            ASSERT_THAT(Entries(host.host()),
                        ElementsAre("REALBuildStringWithEncoding", "REALConvertString", "REALUnlockString"));
            // The bytes as passed, trailing ones included, labelled UTF-32.
            EXPECT_EQ(host->calls()[0].args.rfind(zrkhost::text::QuoteBytes(c.bytes) + ", " +
                                                      std::to_string(c.bytes.size()) + ", 0x0C000100",
                                                  0),
                      0u)
                << host->calls()[0].args;
            // Compared with the same text as on older hosts, so moving from one side of 2013.0 to
            // the other does not change what the caller receives.
            EXPECT_EQ(ValueOf(host.host(), built), Utf8(c.utf8));
            EXPECT_EQ(zrk::TestSeam().allocations, allocationsBefore);
            ReleaseResult(host.host(), built);
            EXPECT_THAT(host->EndScenario(), IsEmpty());
        }
    }
}

// A count of 3 passes the test for positive counts but holds 3 / 4 = 0 whole code points. The host
// is therefore still asked, for 0 bytes labelled UTF-16, whereas a count of 0 never gets that far.
// The resulting string is only released, not compared.
TEST(Utf32Test, ThreeBytesAskTheHostForAnEmptyString) {
    InProcessHost host(HostAt(2012.5, DebugLog::kOn));
    zrk::HostString built = zrk::REALBuildUnicodeString("abc", 3, 0x0C000100);
    ASSERT_THAT(Entries(host.host()),
                ElementsAre("REALBuildStringWithEncoding", "REALConvertString", "REALUnlockString"));
    EXPECT_EQ(host->calls()[0].args.rfind("\"\", 0, 0x0100", 0), 0u) << host->calls()[0].args;
    ReleaseResult(host.host(), built);
    EXPECT_THAT(host->EndScenario(), IsEmpty());
}

// Below 200 code points the conversion stays on the stack; from 200 on it takes one platform block,
// released before the call returns. All-astral texts fill the buffer to its last unit: 199 of them
// stay on the stack only while the buffer holds their 399 units, so a buffer made smaller shows here
// as a block taken, in any build, where it would otherwise be written past.
TEST(Utf32Test, StackBufferBelow200CodePointsAndOneBlockFrom200) {
    // The number of code points decides, not the number of units needed: 200 times 0x61 comes to
    // 201 units with the zero unit, which a buffer of 399 would hold, and it still takes a block.
    // The rows at 199 and 200 fix the limit for both kinds of text.
    const struct {
        size_t count;
        uint32_t codePoint;
        int64_t blocks;
    } cases[] = {
        {1, 0x61, 0},      {199, 0x61, 0},    {200, 0x61, 1},     {1000, 0x61, 1},
        {199, 0x1F600, 0}, {200, 0x1F600, 1}, {1000, 0x1F600, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " times U+" << std::hex << c.codePoint);
        InProcessHost host(HostAt(2012.5, DebugLog::kOn));
        const int64_t allocationsBefore = zrk::TestSeam().allocations;
        const int64_t liveBefore = zrk::TestSeam().liveBlocks;
        const std::string text = Utf32Bytes(std::vector<uint32_t>(c.count, c.codePoint));
        zrk::HostString built =
            zrk::REALBuildUnicodeStringUTF32(text.data(), static_cast<int64_t>(text.size()));
        std::string expected;
        for (size_t i = 0; i < c.count; ++i) expected += c.codePoint == 0x61 ? "a" : "\xF0\x9F\x98\x80";
        EXPECT_EQ(ValueOf(host.host(), built), Utf8(expected));
        // The two counters answer different questions: this one whether a block was taken, the
        // next whether it was given back before the call returned.
        EXPECT_EQ(zrk::TestSeam().allocations - allocationsBefore, c.blocks);
        EXPECT_EQ(zrk::TestSeam().liveBlocks, liveBefore);
        ReleaseResult(host.host(), built);
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

TEST(Utf32Test, RefusedBlockGivesNilAndAsksNothingOfTheHost) {
    for (bool debug : {true, false}) {
        InProcessHost host(HostAt(2012.5, DebugLog{debug}));
        const int64_t liveBefore = zrk::TestSeam().liveBlocks;
        // Names the allocation to refuse by its running number, so the current count plus 1 is the
        // very next one. It has to be set after the host is made, directly before the call under
        // test.
        zrk::TestSeam().failAllocationAt = zrk::TestSeam().allocations + 1;
        // 200 is the lowest count that asks for a block; with one code point fewer there would be
        // nothing to refuse.
        const std::string text = Utf32Bytes(std::vector<uint32_t>(200, 0x61));
        EXPECT_EQ(zrk::REALBuildUnicodeString(text.data(), static_cast<int64_t>(text.size()), 0x0C000100),
                  nullptr);
        // The builder gives up before the host is involved, so there is no intermediate to release
        // either.
        EXPECT_THAT(host->calls(), IsEmpty());
        EXPECT_EQ(host->debugLines(),
                  debug ? std::vector<std::string>{"ZRK Debug: Out of memory in REALBuildUnicodeStringUTF32."}
                        : std::vector<std::string>{});
        EXPECT_EQ(zrk::TestSeam().liveBlocks, liveBefore);
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

// Called directly, counts that cannot be text give nil and ask for nothing. The largest count a
// host string can have passes: the conversion asks for its block of 2 units per code point and
// the zero unit (refused here, as 1 GiB from a 4-byte text) before it reads a byte, which a read
// past the text would show under the sanitizers and valgrind.
TEST(Utf32Test, CountsAtAndBeyondTheBoundWhenCalledDirectly) {
    const char text[] = "abcd";
    const struct {
        const char* label;
        const void* data;
        int64_t count;
        // For the last row: 0x7FFFFFFF / 4 is 536870911 code points, twice that plus the zero unit
        // is 1073741823 units, and at 2 bytes each that makes 2147483646 bytes. The product stays
        // just below the limit of a 32-bit int, so the expression does not overflow.
        size_t blockAskedFor;  // 0: no block
        std::vector<std::string> lines;
    } cases[] = {
        {"negative count", text, -4, 0, {}},
        {"count beyond the bound", text, 0x80000000LL, 0, {}},
        {"null data", nullptr, 4, 0, {}},
        {"count at the bound",
         text,
         0x7FFFFFFF,
         (2 * (0x7FFFFFFF / 4) + 1) * 2,
         {"ZRK Debug: Out of memory in REALBuildUnicodeStringUTF32."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        InProcessHost host(HostAt(2012.5, DebugLog::kOn));
        zrk::PlatformSeam& seam = zrk::TestSeam();
        const int64_t allocationsBefore = seam.allocations;
        // Armed for every row, not only the last. If a count that should be turned away did lead
        // to a request, it would be refused before any text is read, and the count below would
        // show it.
        seam.failAllocationAt = allocationsBefore + 1;
        // The seam keeps the size of the last request, so without this reset a row that asks for
        // nothing would show the size left by an earlier one.
        seam.lastBlockSize = 0;
        EXPECT_EQ(zrk::REALBuildUnicodeStringUTF32(c.data, c.count), nullptr);
        // A refused request is counted as well, which is why the row at the bound expects 1
        // although it never receives a block.
        EXPECT_EQ(seam.allocations - allocationsBefore, c.blockAskedFor != 0 ? 1 : 0);
        EXPECT_EQ(seam.lastBlockSize, c.blockAskedFor);
        // Called directly, a count beyond the bound gives nil without a line; the "Count too big"
        // text appears only when the call comes through REALBuildUnicodeString.
        EXPECT_EQ(host->debugLines(), c.lines);
        EXPECT_THAT(host->calls(), IsEmpty());
        EXPECT_THAT(host->EndScenario(), IsEmpty());
    }
}

}  // namespace
