// zrkhost: the reference host on the command line (placeholder until the commands land).
#include <cstdio>

int main() {
    std::fputs("zrkhost: not yet implemented\n", stderr);
    return 1;
}
