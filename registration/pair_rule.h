// The pair rule: an array pointer and its count agree when both are empty, or when the pointer is
// set and the count lies between 1 and the limit.
#pragma once

#include <cstdint>

namespace zrk {

inline constexpr uint64_t kPairLimit = 1000;          // every array unless stated otherwise
inline constexpr uint64_t kConstantPairLimit = 4000;  // a class's constants
// Above this count a member or attribute array is taken as garbage: reported once and never read,
// so a wrong count cannot walk (or write) past the array it describes.
inline constexpr uint64_t kMemberCountLimit = 10000;

inline bool PairIsConsistent(const void* array, uint64_t count, uint64_t limit = kPairLimit) {
    if (count == 0) return array == nullptr;
    return array != nullptr && count <= limit;
}

// The arrays the registration walks after the checks (console safety, flag rewriting, group
// defaults): present and within the range the member checks examine.
inline bool ArrayIsWalkable(const void* array, uint64_t count) {
    return array != nullptr && count != 0 && count <= kMemberCountLimit;
}

}  // namespace zrk
