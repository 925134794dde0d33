// A build without libpng: no PNGs are written.

#include <string_view>

#include "writers.hpp"

namespace palramp {

bool writes_png()
{
    return false;
}

palette_written write_png(std::string_view colours, const export_options& options)
{
    static_cast<void>(colours);
    static_cast<void>(options);
    return {{}, "this build cannot write PNGs: it was built without libpng"};
}

} // namespace palramp
