// Writes a generated hotlist of a given size, for the comparison of the
// Windows program's pages with the Linux build's.
#include <cstdio>
#include <cstdlib>

#include "hotlist_generator.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velvane-generate-hotlist PATH MEGABYTES\n");
        return 2;
    }
    GenerateHotlist(argv[1], std::strtoull(argv[2], nullptr, 10) << 20);
    return 0;
}
