// The reviewed expected outputs in tests/simhost/golden/, compared byte for byte.
#pragma once

#include <filesystem>
#include <string>

namespace zrk::testing {

// Compares `actual` with the golden file `name`; a difference fails the test with the lines only in
// the golden ("-") and only in `actual` ("+"), numbered. With ZRK_UPDATE_GOLDEN=1 in the
// environment, writes `actual` as the new golden instead and skips the test: review the diff before
// committing.
void ExpectMatchesGolden(const std::string& name, const std::string& actual);

// Where the golden file `name` is, for a test that reads a table kept beside the goldens.
std::filesystem::path GoldenPath(const std::string& name);

}  // namespace zrk::testing
