#include "convert.hpp"

#include "colour_word.hpp"

namespace palramp {

bool convert(std::FILE* f, std::FILE* out)
{
    while (std::feof(f) == 0) {
        const int r = std::getc(f);
        if (r == EOF) {
            break;
        }
        const int g = std::getc(f);
        const int b = std::getc(f);
        if (std::fprintf(out, "%d,", pack_colour_word(r, g, b)) < 0) {
            return false;
        }
    }
    return std::ferror(f) == 0;
}

int run(std::FILE* f, std::FILE* out)
{
    bool ok = convert(f, out);
    // A read error must not pass as a clean end of input, and a close can fail
    // on its own. The last words can sit in out's buffer, so only the flush
    // tells whether they were written at all.
    ok = std::fclose(f) == 0 && ok;
    ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    return ok ? status_ok : status_failed;
}

} // namespace palramp
