// A damaged image is refused before the loader sees it: the built plug-in (ELF here, PE in the
// Windows builds) whole, cut short and with a header pointing outside the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "simhost/image/image_check.h"
#include "simhost/load/plugin.h"
#include "simhost/model/host.h"

namespace {

std::string ReadImage() {
    std::ifstream in(ZRK_PLUGIN_PATH, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool IsElf(const std::string& image) {
    return image.compare(0, 4,
                         "\x7f"
                         "ELF") == 0;
}

// The image with the header field that locates the section headers (ELF) or the PE header (PE)
// set to `offset`.
std::string Pointing(std::string image, uint64_t offset) {
    if (IsElf(image)) {
        std::memcpy(image.data() + 0x28, &offset, 8);
    } else {
        uint32_t narrow = static_cast<uint32_t>(offset);
        std::memcpy(image.data() + 0x3C, &narrow, 4);
    }
    return image;
}

TEST(SimhostImageCheckTest, WholeImagesPassAndDamagedOnesSayWhere) {
    const std::string image = ReadImage();
    ASSERT_GT(image.size(), 40000u);
    const struct {
        const char* label;
        std::string bytes;
        std::string damage;  // a part of the reason; empty: the image is whole
    } cases[] = {
        {"the built plug-in", image, ""},
        {"cut at 20000 bytes", image.substr(0, 20000), " of a file of 20000 bytes"},
        {"one byte short", image.substr(0, image.size() - 1),
         " of a file of " + std::to_string(image.size() - 1) + " bytes"},
        {"only the first 40 bytes", image.substr(0, 40), " of a file of 40 bytes"},
        {"a header pointing past the end", Pointing(image, image.size() + 8), " end at byte "},
        {"a header pointing near 2^64", Pointing(image, IsElf(image) ? UINT64_MAX - 8 : 0xFFFFFFF0u), "end "},
        {"a text file", "not a library\n", ""},
        {"an empty file", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zrkhost::text::Result<void> whole = zrkhost::image::CheckImageWhole(c.bytes);
        if (c.damage.empty()) {
            EXPECT_TRUE(whole.ok()) << whole.error().sentence;
        } else {
            ASSERT_FALSE(whole.ok());
            EXPECT_EQ(whole.error().exitCode, zrkhost::text::kExitBadInput);
            EXPECT_NE(whole.error().sentence.find(c.damage), std::string::npos) << whole.error().sentence;
        }
    }
}

TEST(SimhostImageCheckTest, LoadRefusesATruncatedImageBeforeLoadingIt) {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("zrk-truncated-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
         std::filesystem::path(ZRK_PLUGIN_PATH).extension().string());
    std::ofstream(path, std::ios::binary) << ReadImage().substr(0, 20000);
    auto refused = zrkhost::load::Plugin::Load(path.string());
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().sentence.find(": a damaged image: "), std::string::npos)
        << refused.error().sentence;
    EXPECT_FALSE(zrkhost::load::Plugin::IsResident(path.string()));
    std::filesystem::remove(path);
}

// The bytes a caller has read are the ones checked: the file is not read again behind them.
TEST(SimhostImageCheckTest, LoadChecksTheBytesItIsHanded) {
    auto refused = zrkhost::load::Plugin::Load(ZRK_PLUGIN_PATH, ReadImage().substr(0, 20000));
    ASSERT_FALSE(refused.ok());
    EXPECT_NE(refused.error().sentence.find(": a damaged image: "), std::string::npos)
        << refused.error().sentence;
    EXPECT_FALSE(zrkhost::load::Plugin::IsResident(ZRK_PLUGIN_PATH));
}

}  // namespace
