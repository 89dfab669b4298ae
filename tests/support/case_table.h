// Case tables, written one way in every suite.
//
// - A table is a const array of a small struct, one row per case: at namespace scope (kHosts,
//   kRaiseCases) when several tests walk it or it is long, as `cases` inside the one test that
//   walks it otherwise. Rows that need values made at run time come from a function returning the
//   rows (TranslationCases()).
// - A row whose values do not say what it is about starts with `const char* label`, naming the case
//   in words; a row of a few plain values (a host version and the SDK version it gives) needs none.
// - A test walks the rows in one loop that opens with SCOPED_TRACE of the label, or of the values,
//   so every failure names its row and the assertions carry no repeated message.
// - Rows become tests of their own (TEST_P over ValuesIn) only where each needs a fresh process: a
//   freshly loaded image, or a name of its own in ctest. Such rows have a label; the instances are
//   named by it (LabelName) and printed by it or by the command they run (a PrintTo beside the
//   row), so test names stay the same from run to run.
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
