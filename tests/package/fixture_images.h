// The smallest images of each format the package checks read, built byte by byte from the
// formats' header layouts: a PE32/PE32+ DLL with an export table, an ELF shared object with
// dynamic symbols (32 or 64 bits), a thin Mach-O dynamic library and a universal one. `extra`
// goes into the image's data (a version marker, say).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zrk::testing {

inline constexpr uint16_t kPeArm64 = 0xAA64, kPeX64 = 0x8664, kPeX86 = 0x14c;
inline constexpr uint16_t kElfX64 = 62, kElfArm64 = 183, kElfX86 = 3, kElfArm = 40;
inline constexpr uint32_t kMachOX64 = 0x01000007, kMachOArm64 = 0x0100000c;

std::string PeImage(uint16_t machine, const std::vector<std::string>& exports, const std::string& extra);
std::string ElfImage(uint16_t machine, const std::vector<std::string>& exports, const std::string& extra);
std::string MachOImage(uint32_t cpu, const std::vector<std::string>& exports, const std::string& extra);
std::string UniversalImage(const std::vector<std::pair<uint32_t, std::string>>& slices);

// Raw deflate (no zlib header), as zip entries hold it.
std::string Deflate(const std::string& data);

}  // namespace zrk::testing
