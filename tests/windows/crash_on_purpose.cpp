// Ends in a fault at once, as a program with a bad pointer would: for the
// test that a crash under the test runners fails its case rather than
// hanging it.
#include <cstdio>

int main()
{
    std::fputs("about to crash\n", stderr);
    std::fflush(stderr);
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
