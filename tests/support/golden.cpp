// ExpectMatchesGolden and the line diff it reports.
#include "tests/support/golden.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace zrk::testing {
namespace {

// A final newline adds no empty last line, so "a\n" and "a" both give one line, while "a\n\n"
// gives two.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines only in `expected` ("-") and only in `actual` ("+"), with their line numbers, from a
// longest common subsequence: a golden is a few hundred lines, so the square table is cheap.
std::string LineDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> a = SplitLines(expected), b = SplitLines(actual);
    // common[i][j] is the length of the longest common subsequence of a from i on and b from j on.
    // The extra row and column stay 0 for an exhausted side, and filling runs backwards because
    // each cell reads the ones after it.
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
            // A tie takes the "+" line first: for "x" against "y" both neighbours are 0, giving
            // "+1: y" and then "-1: x". Testing i == a.size() first keeps common[i + 1] inside the
            // table.
            ++i, ++j;
        } else if (j < b.size() && (i == a.size() || common[i][j + 1] >= common[i + 1][j])) {
            out << "+" << j + 1 << ": " << b[j] << "\n";
            ++j;
        } else {
            out << "-" << i + 1 << ": " << a[i] << "\n";
            ++i;
        }
    }
    const std::string diff = out.str();
    return diff.empty() ? "the same lines; only the final newline differs\n" : diff;
}

}  // namespace

std::filesystem::path GoldenPath(const std::string& name) {
    return std::filesystem::path(ZRK_GOLDEN_DIR) / name;
}

void ExpectMatchesGolden(const std::string& name, const std::string& actual) {
    const std::filesystem::path path = GoldenPath(name);
    const char* update = std::getenv("ZRK_UPDATE_GOLDEN");
    // Only the exact value "1" rewrites; unset, empty or "0" compares.
    if (update != nullptr && std::string(update) == "1") {
        // The temporary stream closes at the end of this statement, before the skip returns.
        // Binary mode keeps newlines untranslated, as the read below does.
        std::ofstream(path, std::ios::binary) << actual;
        GTEST_SKIP() << "rewrote " << path.string();
    }
    std::ifstream file(path, std::ios::binary);
    // A failed ASSERT_TRUE returns from this function only, so the calling test continues.
    ASSERT_TRUE(file) << "no golden file " << path.string() << "; run with ZRK_UPDATE_GOLDEN=1 to create it";
    std::stringstream expected;
    expected << file.rdbuf();
    // Comparing inside EXPECT_TRUE keeps gtest from printing both texts whole; LineDiff runs only
    // on a mismatch.
    EXPECT_TRUE(actual == expected.str()) << "differs from " << path.string() << " (-golden +actual):\n"
                                          << LineDiff(expected.str(), actual)
                                          << "If the change is intended, ZRK_UPDATE_GOLDEN=1 ctest "
                                             "--test-dir BUILD rewrites the goldens; review "
                                             "the diff before committing it.";
}

}  // namespace zrk::testing
