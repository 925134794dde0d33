// Images without a colour table, read from their pixels: a palette image's
// cells, or any image's distinct colours.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "cells.hpp"

namespace palramp {
namespace {

std::string count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

std::string size_of(std::size_t width, std::size_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string grid_what(const cell_grid& grid)
{
    std::string what = "a palette image: " + count(grid.cells(), "cell", "cells") + " of "
        + (grid.cell == 1 ? std::string("1 pixel") : size_of(grid.cell, grid.cell));
    if (grid.empty != 0) {
        what += ", then " + count(grid.empty, "transparent one", "transparent ones");
    }
    return what;
}

} // namespace

palette_read read_pixels(const unsigned char* rgba, std::size_t width, std::size_t height,
    const std::string& what, pixel_colours from)
{
    palette_read r;
    r.kind = palette_kind::palette_image;
    const std::string image = what + " of " + size_of(width, height);
    if (from == pixel_colours::distinct) {
        r.bytes = distinct_colours(rgba, width, height);
        r.what = "the distinct colours of " + image;
        r.ok = true;
        return r;
    }
    cell_grid grid = find_cells(rgba, width, height);
    if (grid.found()) {
        r.what = grid_what(grid);
        r.bytes = std::move(grid.bytes);
        r.ok = true;
        return r;
    }
    const std::size_t colours = distinct_colours(rgba, width, height).size() / 3;
    r.what = what;
    r.error = image + " with " + count(colours, "colour", "colours")
        + " is no palette image (a grid of one-colour squares)";
    r.distinct_readable = true;
    return r;
}

std::optional<std::string> too_many_pixels(const std::string& what, std::uint64_t width, std::uint64_t height)
{
    if (width != 0 && height > most_pixels / width) {
        return what + " of " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels is too large to read: more than " + std::to_string(most_pixels) + " pixels";
    }
    return std::nullopt;
}

palette_read reading::read_palette_image(std::string_view file, pixel_colours from)
{
    const std::string_view head = file.substr(0, head_size);
    using decoder = image_pixels (*)(std::string_view file, const std::string& what);
    decoder pixels = png_pixels;
    std::optional<found> f = png_kind(head, file.size());
    if (!f) {
        f = bmp_kind(head, file.size());
        pixels = bmp_pixels;
    }
    if (!f) {
        // The whole file: the packets of a TGA without a footer end only at its end.
        f = tga_kind(file, file.size());
        pixels = tga_pixels;
    }
    if (!f || f->kind != palette_kind::palette_image) {
        return refusal(palette_kind::palette_image,
            "a palette image is a truecolour or grey PNG, a BMP of 16, 24 or 32 bits, or a truecolour or "
            "greyscale TGA, and this file is none of them");
    }
    const image_pixels px = pixels(file, f->what);
    if (!px.error.empty()) {
        return refusal(palette_kind::palette_image, f->what, px.error);
    }
    return read_pixels(px.rgba.data(), px.width, px.height, f->what, from);
}

} // namespace palramp
