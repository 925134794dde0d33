#ifndef PALRAMP_PALETTE_CELLS_HPP
#define PALRAMP_PALETTE_CELLS_HPP

// The colours of an image's pixels, given as RGBA8 (red, green, blue, alpha,
// a byte each), row after row from the top: a palette image's cells, or all
// its distinct colours. A pixel of alpha 0 is no colour, whatever its red,
// green and blue.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace palramp {

// A palette image: a grid of square cells of one colour each.
struct cell_grid {
    std::size_t cell = 0;             // the side of a cell, in pixels
    std::size_t empty = 0;            // the fully transparent cells that pad the grid after them
    std::vector<unsigned char> bytes; // red, green and blue of each cell that is a colour, in reading order
};

// Whether the image is a palette image, which has a colour.
inline bool found(const cell_grid& grid)
{
    return !grid.bytes.empty();
}

// The cells that are colours.
inline std::size_t colour_cells(const cell_grid& grid)
{
    return grid.bytes.size() / 3;
}

// The palette image of rows handed over one at a time from the top, if it
// is one. The cell side is the largest that divides both sides and makes
// every cell one colour; it must be more than one pixel, unless the image is
// a single row or column, whose pixels are its cells. More than half of the
// cells that are colours must differ from each other, which a picture
// scaled up from one pixel a cell does not; fully transparent cells may only
// pad the grid after the last colour, where a sprite has them anywhere.
//
// Only what the cells need is kept: the row above, and of each row that
// differs from the one above it, a pixel per cell, so that a picture costs
// a row however tall it is, and tells itself no grid within a few rows.
class grid_finder {
public:
    // The rows come from the top, or from the bottom up where asked: the
    // grid is the same either way, and its cells are then put in order.
    grid_finder(std::size_t width, std::size_t height, bool from_bottom = false);

    // The next row, of width pixels. False once the rows so far fit no
    // grid, which no later row can change.
    bool take(const unsigned char* row);

    // After the last row: the cells, or none when it is no palette image.
    [[nodiscard]] cell_grid grid() const;

private:
    // A row that differs from the one above: a pixel of each `side` pixels
    // from `at` in values_, the others being the same as those.
    struct kept_row {
        std::size_t y = 0;
        std::size_t side = 0;
        std::size_t at = 0;
    };

    // The pixel at x of the row taken y-th.
    [[nodiscard]] std::uint32_t at(std::size_t x, std::size_t y) const;

    std::size_t width_;
    std::size_t height_;
    std::size_t side_;
    bool strip_;
    bool from_bottom_;
    std::size_t y_ = 0;
    std::vector<std::uint32_t> above_;
    std::vector<kept_row> kept_;
    std::vector<std::uint32_t> values_;
};

// Whether the width x height pixels are a palette image, and its cells.
cell_grid find_cells(const unsigned char* rgba, std::size_t width, std::size_t height);

// The 24-bit colours seen: a bit for each, 2 MiB whatever the image,
// zeroed by the system only where a colour is set.
class colour_set {
public:
    colour_set();

    // Whether rgb is new to the set; it is in it after.
    bool insert(std::uint32_t rgb)
    {
        std::uint64_t& word = bits_.get()[rgb >> 6U];
        const std::uint64_t bit = std::uint64_t{1} << (rgb & 63U);
        const bool fresh = (word & bit) == 0;
        word |= bit;
        size_ += fresh ? 1 : 0;
        return fresh;
    }
    [[nodiscard]] std::size_t size() const { return size_; }

private:
    std::unique_ptr<std::uint64_t, decltype(&std::free)> bits_;
    std::size_t size_ = 0;
};

// The colour of a pixel that is one: red, green and blue as one number.
inline std::uint32_t rgb_of(const unsigned char* pixel)
{
    return std::uint32_t{pixel[0]} << 16U | std::uint32_t{pixel[1]} << 8U | pixel[2];
}

// Red, green and blue of each colour of the pixels, in the order of its first
// pixel in reading order (left to right, top to bottom); fully transparent
// pixels are left out.
std::vector<unsigned char> distinct_colours(const unsigned char* rgba, std::size_t width, std::size_t height);

// Appends red, green and blue to bytes.
void append_rgb(std::vector<unsigned char>& bytes, std::uint32_t rgb);

} // namespace palramp

#endif
