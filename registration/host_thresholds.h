// Host versions at which the registration changes course, compared with gHostVersion as doubles.
#pragma once

namespace zrk {

// From this host on kDeferredConsoleSafe turns into kConsoleSafe (below it the bit is only removed).
inline constexpr double kDeferredConsoleSafeHostVersion = 2010.029;
// Hosts from here up to, not including, kDirectExtensionHostVersion get extensions as modules.
inline constexpr double kEmulatedExtensionHostVersion = 2013.0;
// Below this host the target combination 0x308 is folded and iOS-only classes draw a warning.
inline constexpr double kTargetFoldHostVersion = 2020.02;
inline constexpr double kDirectExtensionHostVersion = 3000.0;

}  // namespace zrk
