// Zero-filled blocks, their scoped release and the seam's allocation refusal.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "host/memory.h"
#include "host/platform.h"

namespace {

// Checks blocks and copied texts through the counters that the platform seam keeps for allocations
// and for what is still live. The seam is global, so the fixture replaces it with a fresh one
// before and after each test; a count or a planned refusal can't reach the next test. The tests
// allocate, release and then compare the counters, which shows a leak even where the pointers look
// right.
class MemoryTest : public ::testing::Test {
  protected:
    void SetUp() override { zrk::TestSeam() = zrk::PlatformSeam{}; }
    void TearDown() override { zrk::TestSeam() = zrk::PlatformSeam{}; }
};

TEST_F(MemoryTest, NonPositiveSizesNeverReachThePlatform) {
    // INT64_MIN stands for the extreme case: converted to an unsigned size unchecked, a negative
    // number would become a huge request.
    for (int64_t size : {int64_t{0}, int64_t{-1}, INT64_MIN}) {
        EXPECT_EQ(zrk::AllocBlock(size), nullptr) << size;
    }
    EXPECT_EQ(zrk::TestSeam().allocations, 0);
}

TEST_F(MemoryTest, BlocksAreZeroFilled) {
    // Fresh pages are zero anyway: each size is first handed out, dirtied and released, so that the
    // block asked for next is likely the same memory and only a real zero fill passes.
    for (int64_t size : {int64_t{1}, int64_t{24}, int64_t{200}, int64_t{4096}}) {
        void* dirty = zrk::AllocBlock(size);
        ASSERT_NE(dirty, nullptr) << size;
        // Any non-zero pattern would do; it makes leftover content visible if the memory comes
        // back unfilled.
        std::memset(dirty, 0xA5, static_cast<size_t>(size));
        zrk::FreeBlock(dirty);

        auto* block = static_cast<unsigned char*>(zrk::AllocBlock(size));
        ASSERT_NE(block, nullptr) << size;
        for (int64_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << "size " << size << " byte " << i;
        zrk::FreeBlock(block);
    }
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 0);
}

TEST_F(MemoryTest, ScopedBlockReleasesOnEveryWayOut) {
    {
        zrk::ScopedBlock scoped(zrk::AllocBlock(16));
        EXPECT_EQ(zrk::TestSeam().liveBlocks, 1);
    }
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 0);

    try {
        zrk::ScopedBlock scoped(zrk::AllocBlock(16));
        // Unwinding destroys scoped before the handler runs, so the block must be gone by the next
        // count.
        throw std::runtime_error("passes through");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 0);

    void* kept = nullptr;
    {
        zrk::ScopedBlock scoped(zrk::AllocBlock(16));
        // Release hands the block to the caller: it is still live after the scope ends, and the
        // test must free it itself.
        kept = scoped.Release();
    }
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 1);
    zrk::FreeBlock(kept);

    { zrk::ScopedBlock empty; }  // holds null: releases nothing
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 0);
}

TEST_F(MemoryTest, SeamRefusesTheChosenAllocationOnly) {
    // Allocation 1 is the block, 2 the refused text, 3 the text that succeeds. The refused one
    // still counts in allocations, which gives 3, but not in liveTexts, which stays at 1.
    zrk::TestSeam().failAllocationAt = 2;
    void* first = zrk::AllocBlock(8);
    char* second = zrk::DuplicateText("refused");  // blocks and texts count together
    char* third = zrk::DuplicateText("kept");
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_STREQ(third, "kept");
    EXPECT_EQ(zrk::TestSeam().allocations, 3);
    EXPECT_EQ(zrk::TestSeam().liveTexts, 1);
    zrk::ReleaseText(third);
    zrk::FreeBlock(first);
    EXPECT_EQ(zrk::TestSeam().liveTexts, 0);
    EXPECT_EQ(zrk::TestSeam().liveBlocks, 0);
}

TEST_F(MemoryTest, DuplicatingNoTextGivesNoCopy) {
    EXPECT_EQ(zrk::DuplicateText(nullptr), nullptr);
    // Null is turned away before anything is counted, so it can't use up a planned refusal.
    EXPECT_EQ(zrk::TestSeam().allocations, 0);
    // Releasing null must simply return; the test passes if nothing crashes.
    zrk::ReleaseText(nullptr);
}

}  // namespace
