// The full listing of what a host receives from the shipped plug-in, kept as reviewed expected
// outputs for three hosts: the last one with direct extensions and SDK 10 (2012.99), the last one
// without the dateTime overload and with the old target fold (2019.01), and a current one
// (2023.03). Any change to the registered surface shows up here as a diff to review.
//
// ZRK_UPDATE_GOLDEN=1 rewrites the files instead of comparing; review the diff before committing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simhost/host.h"
#include "simhost/listing.h"

namespace {

std::filesystem::path GoldenPath(const char* version) {
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "simhost" / "golden" /
           (std::string("classes_") + version + ".txt");
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines only in `expected` ("-") and only in `actual` ("+"), with their line numbers, from a
// longest common subsequence: a listing is a few hundred lines, so the square table is cheap.
std::string LineDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = SplitLines(expected), b = SplitLines(actual);
    std::vector<std::vector<int>> common(a.size() + 1, std::vector<int>(b.size() + 1, 0));
    for (size_t i = a.size(); i-- > 0;) {
        for (size_t j = b.size(); j-- > 0;) {
            common[i][j] =
                a[i] == b[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
        }
    }
    std::ostringstream out;
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        if (i < a.size() && j < b.size() && a[i] == b[j]) {
            ++i, ++j;
        } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
            out << "+" << j + 1 << ": " << b[j] << "\n";
            ++j;
        } else {
            out << "-" << i + 1 << ": " << a[i] << "\n";
            ++i;
        }
    }
    return out.str();
}

class ClassesGoldenTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ClassesGoldenTest, ListingMatchesTheReviewedOne) {
    simhost::Settings settings;
    settings.hostVersion = std::stod(GetParam());
    std::string error;
    auto scenario = simhost::Scenario::Run(ZRK_PLUGIN_PATH, settings, &error);
    ASSERT_TRUE(scenario.has_value()) << error;
    simhost::Host& host = scenario->host();

    // Captured while the image is resident; the plug-in's own file name differs by platform.
    simhost::Listing listing = simhost::CaptureListing(host, "NSApplication");
    listing.faults = host.Finish();
    const std::string rendered = simhost::RenderListing(listing);

    const std::filesystem::path path = GoldenPath(GetParam());
    const char* update = std::getenv("ZRK_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary) << rendered;
        GTEST_SKIP() << "rewrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << "no golden file " << path << "; run with ZRK_UPDATE_GOLDEN=1 to create it";
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_TRUE(rendered == expected.str()) << "listing differs from " << path << " (-expected +actual):\n"
                                            << LineDiff(expected.str(), rendered);
}

INSTANTIATE_TEST_SUITE_P(Hosts, ClassesGoldenTest, ::testing::Values("2012.99", "2019.01", "2023.03"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::string("V") + info.param;
                             for (char& c : name) {
                                 if (c == '.') c = '_';
                             }
                             return name;
                         });

}  // namespace
