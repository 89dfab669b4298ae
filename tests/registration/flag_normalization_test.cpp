// Flag words by host version: the old-host target fold, the deferred console-safe bit, their
// order, and which records are rewritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/globals.h"
#include "registration/flag_normalization.h"
#include "tests/registration/class_under_test.h"

namespace {

using zrk::NormalizeFlagWord;

struct FlagCase {
    uint32_t flags;
    double hostVersion;
    uint32_t expected;
};

const FlagCase kFlagCases[] = {
    // Target fold on hosts strictly below 2020.02.
    {0x308, 2019.02, 0x4},
    {0x308, 2020.01, 0x4},
    {0x308, 2020.02, 0x308},
    {0x308, 0.0, 0x4},
    {0x30C, 2019.02, 0x4},
    {0x318, 2019.02, 0x14},
    {0x1308, 2019.02, 0x1004},  // bits outside the target mask stay
    {0x708, 2019.02, 0x708},    // 0x400 set: not the pattern
    {0x208, 2019.02, 0x208},
    {0x300, 2019.02, 0x300},
    // Deferred console-safe: always removed, replaced by kConsoleSafe from 2010.029 on.
    {0x40200, 2010.029, 0x204},
    {0x40200, 2023.03, 0x204},
    {0x40200, 2010.028, 0x200},
    {0x40000, 0.0, 0x0},
    {0x40004, 2009.0, 0x4},  // a console-safe bit already there is not removed
    // Both rules, first the fold.
    {0x40308, 2019.02, 0x4},
    {0x40308, 2020.02, 0x30C},
    {0x40308, 2010.0, 0x4},
    // Nothing to do.
    {0x0, 2019.02, 0x0},
    {0x26, 2013.0, 0x26},
    {0x200, 2019.02, 0x200},
    {0xFFFFFFFF, 2019.02, 0xFFFBFFFF},
};

TEST(FlagNormalizationTest, FlagWordsByHostVersion) {
    for (const FlagCase& c : kFlagCases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "0x" << c.flags << std::dec << " on " << c.hostVersion);
        const uint32_t once = NormalizeFlagWord(c.flags, c.hostVersion);
        EXPECT_EQ(once, c.expected);
        EXPECT_EQ(NormalizeFlagWord(once, c.hostVersion), once) << "not idempotent";
    }
}

class NormalizeFlagsTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_ = zrk::gHostVersion; }
    void TearDown() override { zrk::gHostVersion = saved_; }
    double saved_ = 0.0;
};

TEST_F(NormalizeFlagsTest, RewritesTheClassAndItsMethodAndPropertyFlagsOnly) {
    zrk::gHostVersion = 2019.02;
    zrk::testing::ClassUnderTest widget;
    for (uint32_t* word :
         {&widget.record.flags, &widget.methods[0].flags, &widget.sharedMethods[0].flags,
          &widget.properties[0].flags, &widget.sharedProperties[0].flags, &widget.delegates[0].flags}) {
        *word = 0x40308;
    }
    zrk::EnumDefinition enums[1] = {};
    enums[0].flags = 0x308;
    widget.record.enums = enums;
    widget.record.enumCount = 1;

    zrk::NormalizeFlags(&widget.record);
    zrk::NormalizeFlags(&widget.record);

    EXPECT_EQ(widget.record.flags, 0x4u);
    EXPECT_EQ(widget.methods[0].flags, 0x4u);
    EXPECT_EQ(widget.sharedMethods[0].flags, 0x4u);
    EXPECT_EQ(widget.properties[0].flags, 0x4u);
    EXPECT_EQ(widget.sharedProperties[0].flags, 0x4u);
    EXPECT_EQ(widget.delegates[0].flags, 0x40308u);
    EXPECT_EQ(enums[0].flags, 0x308u);
}

TEST_F(NormalizeFlagsTest, ArraysThatCannotBeWalkedAreLeftAlone) {
    zrk::gHostVersion = 2019.02;
    zrk::MethodDefinition methods[2] = {{.flags = 0x308}, {.flags = 0x308}};
    zrk::PropertyDefinition properties[1] = {{.flags = 0x308}};

    zrk::NormalizeMethodFlags(nullptr, 3);
    zrk::NormalizePropertyFlags(nullptr, 1);
    zrk::NormalizeMethodFlags(methods, 0);
    zrk::NormalizeMethodFlags(methods, UINT64_MAX);  // -1 as a signed count
    zrk::NormalizePropertyFlags(properties, uint64_t{1} << 63);
    EXPECT_EQ(methods[0].flags, 0x308u);
    EXPECT_EQ(properties[0].flags, 0x308u);

    zrk::NormalizeMethodFlags(methods, 1);  // exactly the count, not one element more
    EXPECT_EQ(methods[0].flags, 0x4u);
    EXPECT_EQ(methods[1].flags, 0x308u);
}

}  // namespace
