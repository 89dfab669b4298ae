// Calling a plug-in entry point with a parameter list known only at run time, as the host's
// compiled code does: each argument goes where the platform's calling convention puts a value of
// its declared type, and the result is read with the declared type's width.
#pragma once

#include <cstdint>
#include <vector>

#include "simhost/text/declaration.h"

namespace simhost {

// Integers, Booleans and references travel as one 64-bit word; Double as a double.
struct NativeArgument {
    bool real = false;
    uint64_t word = 0;
    double value = 0.0;
};

struct NativeResult {
    uint64_t word = 0;   // Boolean (one byte, zero-extended), Integer, Int32 (sign-extended), reference
    double value = 0.0;  // Double, Single
};

inline constexpr size_t kMostNativeArguments = 6;

// At most kMostNativeArguments arguments (the caller checks); a Single parameter has no form here.
NativeResult CallNative(uintptr_t function, const std::vector<NativeArgument>& arguments, ValueType result);

}  // namespace simhost
