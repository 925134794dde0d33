// The straightforward converter that palramp is measured against: the same
// run, with one getc per byte and one printf per word.

#include <cstdio>

#include "reference.hpp"

int main()
{
    std::FILE* f = std::fopen("palramp.raw", "rb");
    if (f == nullptr) {
        return 255;
    }
    return reference_run(f, stdout);
}
