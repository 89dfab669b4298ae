// Bytes that end where readable memory ends: an inaccessible page follows them, so a read one byte
// past the end faults (mmap and mprotect on POSIX, VirtualAlloc and VirtualProtect on Windows).
#pragma once

#include <cstddef>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zrk::testing {

class GuardedBytes {
  public:
    explicit GuardedBytes(size_t size) {
#ifdef _WIN32
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        page_ = info.dwPageSize;
        base_ = static_cast<unsigned char*>(
            VirtualAlloc(nullptr, 2 * page_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (base_ == nullptr || !VirtualProtect(base_ + page_, page_, PAGE_NOACCESS, &old))
            throw std::runtime_error("cannot make a guard page");
#else
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        void* base = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) throw std::runtime_error("cannot map a guard page");
        base_ = static_cast<unsigned char*>(base);
        if (mprotect(base_ + page_, page_, PROT_NONE) != 0)
            throw std::runtime_error("cannot make a guard page");
#endif
        if (size > page_) throw std::runtime_error("guarded bytes larger than a page");
        bytes_ = base_ + page_ - size;
    }
    ~GuardedBytes() {
#ifdef _WIN32
        VirtualFree(base_, 0, MEM_RELEASE);
#else
        munmap(base_, 2 * page_);
#endif
    }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    unsigned char* bytes() const {
        return bytes_;
    }

  private:
    size_t page_ = 0;
    unsigned char* base_ = nullptr;
    unsigned char* bytes_ = nullptr;
};

}  // namespace zrk::testing
