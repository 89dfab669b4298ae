// Zero-filled platform blocks (AllocBlock, FreeBlock, ScopedBlock) and heap text copies.
#pragma once

#include <cstdint>

namespace zrk {

// A fixed, zero-filled block; null for a size of 0 or less (without asking the platform) and when
// the platform refuses.
void* AllocBlock(int64_t size);
void FreeBlock(void* block);

// Owns at most one block and releases it when its scope ends, also while an exception passes.
class ScopedBlock {
  public:
    ScopedBlock() = default;
    explicit ScopedBlock(void* block) : block_(block) {}
    ScopedBlock(const ScopedBlock&) = delete;
    ScopedBlock& operator=(const ScopedBlock&) = delete;
    ~ScopedBlock() { Reset(); }

    void* get() const { return block_; }
    // Hands the block over; the scope no longer releases it.
    void* Release() {
        void* block = block_;
        block_ = nullptr;
        return block;
    }
    void Reset(void* block = nullptr) {
        if (block_ != nullptr) FreeBlock(block_);
        block_ = block;
    }

  private:
    void* block_ = nullptr;
};

// A heap copy of a NUL-terminated text (the runtime's string duplication); null when the copy
// cannot be made. Released with ReleaseText.
char* DuplicateText(const char* text);
void ReleaseText(char* text);

}  // namespace zrk
