// Calling a plug-in entry point with a parameter list known only at run time, as the host's
// compiled code does: each argument goes where the platform's calling convention puts a value of
// its declared type, and the result is read with the declared type's width.
#pragma once

#include <cstdint>
#include <vector>

#include "simhost/text/declaration.h"

namespace zrkhost::model {

// Integers of every width, Booleans and references travel in a general register as one 64-bit
// word, the value sign- or zero-extended as its type is: on x64 (Windows and System V) and AArch64
// a narrower parameter is read from the low bits of that register, or of its 8-byte stack slot.
// Single and Double travel in a floating-point register, each as its own type.
struct NativeArgument {
    enum class Kind { kWord, kSingle, kDouble };
    Kind kind = Kind::kWord;
    uint64_t word = 0;
    float single = 0.0F;
    double value = 0.0;
};

struct NativeResult {
    uint64_t word = 0;   // every integer type, extended from its width as it is signed; Boolean; reference
    double value = 0.0;  // Double, Single
};

inline constexpr size_t kMostNativeArguments = 6;

// At most kMostNativeArguments arguments (the caller checks).
NativeResult CallNative(uintptr_t function, const std::vector<NativeArgument>& arguments,
                        text::NativeType result);

}  // namespace zrkhost::model
