// How a test reads a Result of the reference host (simhost/text/result.h).
//
// Where it must succeed, Ok gives the value, and a failure ends the test with its sentence: Ok
// throws, and gtest reports an exception that leaves a test body, or a function it calls, as that
// test's failure with its text (the policy of scenario.h), so no caller checks for an absent value.
// Where it must be refused, RefusalOf gives the sentence to compare with the one expected.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>

#include "simhost/text/result.h"

namespace zrk::testing {

class UnexpectedFailure : public std::runtime_error {
  public:
    explicit UnexpectedFailure(const zrkhost::text::Failure& failure)
        : std::runtime_error("failed with exit code " + std::to_string(failure.exitCode) + ": " +
                             failure.sentence) {}
};

template <class T>
T Ok(zrkhost::text::Result<T> result) {
    if (!result) throw UnexpectedFailure(result.error());
    return std::move(*result);
}

inline void Ok(const zrkhost::text::Result<void>& result) {
    if (!result) throw UnexpectedFailure(result.error());
}

// The sentence of a refusal (bad input, kExitBadInput); for a success or another failure, a text
// that says so, which no sentence expected of a refusal matches.
template <class T>
std::string RefusalOf(const zrkhost::text::Result<T>& result) {
    if (result) return "(succeeded)";
    if (result.error().exitCode != zrkhost::text::kExitBadInput)
        return "(failed with exit code " + std::to_string(result.error().exitCode) + ") " +
               result.error().sentence;
    return result.error().sentence;
}

}  // namespace zrk::testing
