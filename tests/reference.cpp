/*
 * Turns each three-byte record into one decimal word, passing EOF for bytes missing from the last
 * one.
 */
#include "reference.hpp"

#include "colour_word.hpp"

int reference_run(std::FILE* f, std::FILE* out)
{
    bool ok = true;
    while (std::feof(f) == 0) {
        const int r = std::getc(f);
        if (r == EOF) {
            break;
        }
        const int g = std::getc(f);
        const int b = std::getc(f);
        if (std::fprintf(out, "%d,", palramp::pack_colour_word(r, g, b)) < 0) {
            ok = false;
            break;
        }
    }
    // ok stands last in these lines so that both streams are closed even after an earlier failure.
    ok = std::ferror(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    return ok ? 0 : 255;
}
