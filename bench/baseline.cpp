// The straightforward converter that palramp is measured against: one getc per
// byte and one printf per word. Same output as palramp for every input.

#include <cstdio>

#include "colour_word.hpp"

int main()
{
    std::FILE* f = std::fopen("palramp.raw", "rb");
    if (f == nullptr) {
        return 255;
    }
    while (std::feof(f) == 0) {
        const int r = std::getc(f);
        if (r == EOF) {
            break;
        }
        const int g = std::getc(f);
        const int b = std::getc(f);
        std::printf("%d,", palramp::pack_colour_word(r, g, b));
    }
    return std::fclose(f) == 0 ? 0 : 255;
}
