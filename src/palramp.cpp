#include <cstdio>

#include "convert.hpp"

int main()
{
    std::FILE* f = std::fopen("palramp.raw", "rb");
    if (f == nullptr) {
        return palramp::status_failed;
    }
    return palramp::run(f, stdout);
}
