// A build without giflib: the pixels of GIFs are not read here.

#include "rows.hpp"

namespace palramp {

bool reading::reads_gif_pixels()
{
    return false;
}

reading::decoding_end reading::gif_rows(std::string_view file, const std::string& what, pixel_rows& to)
{
    static_cast<void>(file);
    static_cast<void>(to);
    decoding_end end;
    end.error = "this build cannot read the pixels of " + what + ": it has no GIF decoder (giflib)";
    return end;
}

} // namespace palramp
