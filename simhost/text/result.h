// One way to fail across the reference host: a Failure carries the sentence a user reads and the
// exit code zrkhost ends with, and a Result is a value or a Failure. Every floor returns them, so a
// reason travels up unchanged to the one place that writes it (zrkhost's Report), which puts the
// command in front: "zrkhost list: " + sentence.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace zrkhost::text {

inline constexpr int kExitFailed = 1;    // the run could not be completed on good input
inline constexpr int kExitBadInput = 2;  // the input is refused

struct Failure {
    int exitCode = kExitFailed;
    std::string sentence;
};

// Bad input: an unknown option, a malformed version, a file that is no plug-in.
inline Failure Refused(std::string sentence) {
    return {kExitBadInput, std::move(sentence)};
}
// A failure of the run on good input: a crash, output that cannot be written.
inline Failure Failed(std::string sentence) {
    return {kExitFailed, std::move(sentence)};
}

template <class T>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& operator*() & { return std::get<0>(state_); }
    const T& operator*() const& { return std::get<0>(state_); }
    T&& operator*() && { return std::get<0>(std::move(state_)); }
    T* operator->() { return &std::get<0>(state_); }
    const T* operator->() const { return &std::get<0>(state_); }

    const Failure& error() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
  public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return !failure_.has_value(); }
    explicit operator bool() const { return ok(); }

    const Failure& error() const { return *failure_; }

  private:
    std::optional<Failure> failure_;
};

}  // namespace zrkhost::text
