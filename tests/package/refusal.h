// The sentence a package function refused its input with, for tables of cases that compare it.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "simhost/text/result.h"

namespace zrk::testing {

// Empty when `result` holds a value; a refusal always ends zrkhost with exit code 2.
template <class T>
std::string Refusal(const zrkhost::text::Result<T>& result) {
    if (result) return "";
    EXPECT_EQ(result.error().exitCode, zrkhost::text::kExitBadInput) << result.error().sentence;
    return result.error().sentence;
}

}  // namespace zrk::testing
