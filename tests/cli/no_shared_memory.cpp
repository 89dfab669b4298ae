// Runs a program in a process whose kernel refuses shared anonymous memory (mmap with exactly
// MAP_SHARED | MAP_ANONYMOUS fails with ENOMEM), as the memory a parent and its child share cannot
// be had when the address space is spent: no_shared_memory PROGRAM ARGS... Other mappings, those of
// the loader, malloc and the sanitizers, are left alone. Exit code 125: the refusal could not be
// set up.
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>

#if defined(__x86_64__)
#define ZRK_AUDIT_ARCH AUDIT_ARCH_X86_64
#elif defined(__aarch64__)
#define ZRK_AUDIT_ARCH AUDIT_ARCH_AARCH64
#endif

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: no_shared_memory PROGRAM ARGS...\n");
        return 125;
    }
#if defined(ZRK_AUDIT_ARCH)
    // The flags are the low half of the fourth argument on these little-endian machines.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ZRK_AUDIT_ARCH, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_mmap, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[3])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MAP_SHARED | MAP_ANONYMOUS, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOMEM),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0) {
        std::perror("no_shared_memory: seccomp");
        return 125;
    }
    void* probe = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED || errno != ENOMEM) {
        std::fprintf(stderr, "no_shared_memory: shared memory is still given\n");
        return 125;
    }
#else
    std::fprintf(stderr, "no_shared_memory: no filter for this machine\n");
    return 125;
#endif
    execv(argv[1], argv + 1);
    std::perror("no_shared_memory: exec");
    return 125;
}
