// A build without libpng: the pixels of PNGs without a colour table are not
// read here.

#include "reading.hpp"

namespace palramp {

bool reads_png_pixels()
{
    return false;
}

reading::image_pixels reading::png_pixels(std::string_view file, const std::string& what)
{
    static_cast<void>(file);
    image_pixels px;
    px.error = "this build cannot read the pixels of " + what + ": it has no PNG decoder (libpng)";
    return px;
}

} // namespace palramp
