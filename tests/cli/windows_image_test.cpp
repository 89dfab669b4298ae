// A Windows image handed to the POSIX zrkhost is refused as one, naming the zrkhost that runs it
// where its PE header gives the machine: both sides of each offset the refusal reads from the
// file's head.
#include <cstdint>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/cli/run_zrkhost.h"

namespace zrk::testing {
namespace {

// MZ and the PE header's offset, padded to `size` bytes; at `pe` past the DOS header, as far as
// the file holds them, the PE signature and `machine`.
std::string MzFile(size_t size, uint32_t pe, uint16_t machine) {
    std::string image(size, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    for (size_t i = 0; i < 4 && 0x3C + i < size; ++i) image[0x3C + i] = static_cast<char>(pe >> (8 * i));
    const std::string header =
        std::string("PE\0\0", 4) + static_cast<char>(machine & 0xFF) + static_cast<char>(machine >> 8);
    for (size_t i = 0; pe >= 0x40 && i < header.size() && pe + i < size; ++i) image[pe + i] = header[i];
    return image;
}

TEST(ZrkhostWindowsImageTest, TheHeadIsReadOnBothSidesOfEachOffset) {
    const std::string generic = "a Windows image; the Windows build of zrkhost (zrkhost.exe) runs it";
    const std::string x64 = "a Windows x86_64 image; the Windows zrkhost runs it under Wine";
    const std::string arm64 = "a Windows ARM64 image; the zrkhost.exe of the Windows ARM64 build runs it";
    const struct {
        const char* label;
        std::string bytes;
        std::string line;  // what the refusal says after the file's path
    } cases[] = {
        {"63 bytes: too short for a DOS header", MzFile(63, 0, 0),
         "a damaged image: the DOS header would end at byte 64 of a file of 63 bytes"},
        {"64 bytes: a DOS header pointing at itself", MzFile(64, 0, 0), generic},
        {"the PE header's machine the file's last two bytes", MzFile(70, 64, 0x8664), x64},
        {"the machine cut by one byte", MzFile(69, 64, 0x8664), generic},
        {"a PE header offset that wraps to 0", MzFile(64, 0xFFFFFFFAu, 0), generic},
        {"a PE header offset that wraps into the head", MzFile(64, 0xFFFFFFFDu, 0), generic},
        {"the machine in the last two bytes of the 4096 read", MzFile(5000, 4090, 0xAA64), arm64},
        {"the machine one byte beyond them", MzFile(5000, 4091, 0xAA64), generic},
    };
    TempFolder folder;
    const std::string path = folder.path() + "/image.dll";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
        Outcome outcome = RunZrkhost({"list", "--plugin", path});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.substr(0, std::string("zrkhost list: " + path + ": " + c.line).size()),
                  "zrkhost list: " + path + ": " + c.line);
    }
}

}  // namespace
}  // namespace zrk::testing
