// Case tables, the one way the suites write them.
//
// - A table is a const array of a small struct, one row per case, named kSomethingCases beside
//   the tests that walk it, or `cases` inside the one test that does. The row's first member,
//   `const char* label`, names the case in words.
// - A test walks the rows in a loop, each under SCOPED_TRACE(c.label), so a failure names its row.
// - Rows become tests of their own (TEST_P over ValuesIn) only where each needs a fresh process:
//   a freshly loaded image, or a name of its own in ctest. The instances are named by label
//   (LabelName) and printed by label (a PrintTo beside the row that writes `label`), so test names
//   stay the same from run to run.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace zrk::testing {

// A parameterised test's name from its row's label: letters and digits kept, anything else '_'.
template <typename Row>
std::string LabelName(const ::testing::TestParamInfo<Row>& info) {
    std::string name = info.param.label;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

}  // namespace zrk::testing
