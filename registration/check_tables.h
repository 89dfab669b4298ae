// What the registration's check tables share: the rule for their texts and the unrolled walk.
//
// Every text is the host's own, byte for byte, typos included ("sharedPropertyCounttionCount",
// "delegates %d" without a colon): tools and tests match the lines as they are, so none is ever
// corrected. A table row takes its texts through a consteval constructor that checks their
// conversions, which printf-style checking cannot do for a text that is not a literal at the call.
#pragma once

// Unrolls a loop over a table that is a template argument, so that each row compiles to the few
// loads and tests it stands for: registration runs at load, where every instruction counts.
#if defined(__GNUC__) || defined(__clang__)
#define ZRK_UNROLL_TABLE _Pragma("GCC unroll 32")
#else
#define ZRK_UNROLL_TABLE
#endif

namespace zrk {

// Called only when a row's text does not fit the arguments its check passes: not being constexpr,
// the call stops the compilation of that row.
void RowDoesNotFitItsCheck();

// Whether the printf conversions of `text` are exactly `conversions`, in order ("sd" for a %s then
// a %d; "" for none).
consteval bool HasConversions(const char* text, const char* conversions) {
    for (; *text != '\0'; ++text) {
        if (*text != '%') continue;
        ++text;
        if (*text == '\0' || *text != *conversions) return false;
        ++conversions;
    }
    return *conversions == '\0';
}

}  // namespace zrk
