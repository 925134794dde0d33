#ifndef PALRAMP_PALETTE_CELLS_HPP
#define PALRAMP_PALETTE_CELLS_HPP

// The colours of an image's pixels, given as RGBA8 (red, green, blue, alpha,
// a byte each), row after row from the top: a palette image's cells, or all
// its distinct colours. A pixel of alpha 0 is no colour, whatever its red,
// green and blue.

#include <cstddef>
#include <vector>

namespace palramp {

// A palette image: a grid of square cells of one colour each.
struct cell_grid {
    std::size_t cell = 0;             // the side of a cell, in pixels
    std::size_t empty = 0;            // the fully transparent cells that pad the grid after them
    std::vector<unsigned char> bytes; // red, green and blue of each cell that is a colour, in reading order

    // Whether the image is a palette image, which has a colour.
    bool found() const { return !bytes.empty(); }
    // The cells that are colours.
    std::size_t cells() const { return bytes.size() / 3; }
};

// Whether the width x height pixels are a palette image, and its cells. The
// cell side is the largest that divides both sides and makes every cell one
// colour; it must be more than one pixel, unless the image is a single row or
// column, whose pixels are its cells. More than half of the cells that are
// colours must differ from each other, which a picture scaled up from one
// pixel a cell does not; fully transparent cells may only pad the grid
// after the last colour, where a sprite has them anywhere.
cell_grid find_cells(const unsigned char* rgba, std::size_t width, std::size_t height);

// Red, green and blue of each colour of the pixels, in the order of its first
// pixel in reading order (left to right, top to bottom); fully transparent
// pixels are left out.
std::vector<unsigned char> distinct_colours(const unsigned char* rgba, std::size_t width, std::size_t height);

} // namespace palramp

#endif
