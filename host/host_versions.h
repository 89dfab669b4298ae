// Every host version at which the plug-in changes course, once, in the order of the versions.
//
// Compared with gHostVersion as doubles, year.release (2021.03), so a release of two digits is
// the hundredths; an unknown host is 0.0, older than all of them. A new rule gets its line here and
// is read from here: docs/architecture.md says where the code that follows it goes.
#pragma once

namespace zrk {

// From here the deferred console-safe bit becomes console-safe; below it is only removed.
inline constexpr double kFirstHostWithConsoleSafe = 2010.029;
// From here a string labelled with an encoding is built in one call; below in two.
inline constexpr double kOneCallBuildVersion = 2012.0;
// From here the plug-in SDK version reported is 10; below it is 9.
inline constexpr double kFirstHostWithSdk10 = 2012.0;
// From here the host takes UTF-32 text; below the library converts it to UTF-16 first.
inline constexpr double kFirstHostWithUtf32Strings = 2013.0;
// From here up to kFirstHostWithDirectExtensions a class extension goes to the host as a module.
inline constexpr double kFirstHostWithEmulatedExtensions = 2013.0;
// From here the plug-in SDK version reported is 11.
inline constexpr double kFirstHostWithSdk11 = 2013.0;
// From here the plug-in SDK version reported is 12.
inline constexpr double kFirstHostWithSdk12 = 2013.03;
// From here the plug-in SDK version reported is 13.
inline constexpr double kFirstHostWithSdk13 = 2013.04;
// From here the host has the dateTime type: the overloads taking it are registered.
inline constexpr double kFirstHostWithDateTime = 2019.02;
// From here the host knows the target bits: below, 0x308 is folded and iOS-only classes warned about.
inline constexpr double kFirstHostWithTargetBits = 2020.02;
// From here the host has DesktopApplication: its extension is registered.
inline constexpr double kFirstHostWithDesktopApplication = 2021.03;
// From here class extensions go to the host directly again.
inline constexpr double kFirstHostWithDirectExtensions = 3000.0;

// Every version above, ascending: a tool that shows what each host receives loads the plug-in once
// on each. A new rule's version joins this list too.
inline constexpr double kHostVersionsWithRules[] = {
    kFirstHostWithConsoleSafe,
    kOneCallBuildVersion,
    kFirstHostWithSdk10,
    kFirstHostWithUtf32Strings,
    kFirstHostWithEmulatedExtensions,
    kFirstHostWithSdk11,
    kFirstHostWithSdk12,
    kFirstHostWithSdk13,
    kFirstHostWithDateTime,
    kFirstHostWithTargetBits,
    kFirstHostWithDesktopApplication,
    kFirstHostWithDirectExtensions,
};

}  // namespace zrk
