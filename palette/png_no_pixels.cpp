// A build without libpng: the pixels of PNGs are not read here.

#include "reading.hpp"
#include "rows.hpp"

namespace palramp {

bool reads_png_pixels()
{
    return false;
}

reading::decoding_end reading::png_rows(std::string_view file, const std::string& what, pixel_rows& to)
{
    static_cast<void>(file);
    static_cast<void>(to);
    decoding_end end;
    end.error = "this build cannot read the pixels of " + what + ": it has no PNG decoder (libpng)";
    end.unread = true;
    return end;
}

} // namespace palramp
