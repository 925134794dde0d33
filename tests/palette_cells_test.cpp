// The cell finder on images drawn here, a pixel at a time: which are palette
// images, with what cells, and the distinct colours of any image.

#include "cells.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using bytes = std::vector<unsigned char>;

constexpr std::uint32_t clear = 0x12345600; // fully transparent, whatever its red, green and blue

// Pixels lie row by row, four bytes each: red, green, blue, opacity. A default image has no pixels
// and an empty buffer.
struct image {
    std::size_t width = 0;
    std::size_t height = 0;
    bytes rgba;

    void set(std::size_t x, std::size_t y, std::uint32_t colour)
    {
        // c = 0 shifts by 24 and takes red, c = 3 shifts by 0 and takes opacity. at() throws past
        // the end of the buffer, but an x past the width only lands in a later row.
        for (std::size_t c = 0; c < 4; ++c) {
            rgba.at((y * width + x) * 4 + c) = static_cast<unsigned char>(colour >> (24 - 8 * c));
        }
    }
};

// columns x rows cells of side x side pixels each, of these colours
// (0xRRGGBBAA) in reading order; the cells past the last colour are clear.
image grid(std::size_t columns, std::size_t rows, std::size_t side, const std::vector<std::uint32_t>& cells)
{
    image im{columns * side, rows * side, bytes(columns * side * rows * side * 4)};
    for (std::size_t y = 0; y < im.height; ++y) {
        for (std::size_t x = 0; x < im.width; ++x) {
            // Integer division finds the cell: with 4 columns of side 8, pixel (9, 8) is in cell 8
            // / 8 * 4 + 9 / 8 = 5.
            const std::size_t cell = y / side * columns + x / side;
            im.set(x, y, cell < cells.size() ? cells[cell] : clear);
        }
    }
    return im;
}

// n opaque colours that all differ.
std::vector<std::uint32_t> rainbow(std::size_t n)
{
    std::vector<std::uint32_t> colours;
    for (std::size_t i = 0; i < n; ++i) {
        // The multiplier is odd, so the sums stay distinct modulo 2^24 even where the shift by 8
        // drops their upper bits. The low byte 0xFF makes each colour opaque.
        colours.push_back(static_cast<std::uint32_t>(i * 0x0B1F03 + 0x102030) << 8U | 0xFFU);
    }
    return colours;
}

// Leaves out opacity, which gives the three bytes a colour that both cell_grid::bytes and
// distinct_colours() are compared with.
bytes rgb_of(const std::vector<std::uint32_t>& colours)
{
    bytes b;
    for (const std::uint32_t c : colours) {
        b.insert(b.end(),
            {static_cast<unsigned char>(c >> 24U), static_cast<unsigned char>(c >> 16U),
                static_cast<unsigned char>(c >> 8U)});
    }
    return b;
}

image with_pixel(image im, std::size_t x, std::size_t y, std::uint32_t colour)
{
    im.set(x, y, colour);
    return im;
}

// The lower half of the first cell of side `side` in this colour.
image lower_half(image im, std::size_t side, std::uint32_t colour)
{
    // For a side of 8 this repaints rows 4 to 7, so the cell's top row alone still looks like one
    // colour and a finder has to look further down.
    for (std::size_t y = side / 2; y < side; ++y) {
        for (std::size_t x = 0; x < side; ++x) {
            im.set(x, y, colour);
        }
    }
    return im;
}

// A case with cell 0 is checked for found() alone; its remaining fields are not compared.
struct cells_case {
    const char* what;
    image im;
    std::size_t cell;  // 0: no palette image
    std::size_t cells; // the colours, then the transparent cells after them
    std::size_t empty;
    std::vector<std::uint32_t> colours;
};

TEST(Cells, FindsTheGridOfAPaletteImage)
{
    const auto four = rainbow(4);
    const auto many = rainbow(256);
    std::vector<std::uint32_t> half = {four[0], four[1], four[0], four[1]};
    std::vector<std::uint32_t> three = {four[0], four[1], four[2], four[0]};
    // Colours of the same red, green and blue but another opacity are
    // different pixels; the cells still take only red, green and blue.
    const std::vector<std::uint32_t> faint = {0x102030FFU, 0x10203080U, 0x405060FFU};
    std::vector<std::uint32_t> checker;
    for (std::size_t i = 0; i < 64; ++i) {
        checker.push_back(four[(i + i / 8) % 2]);
    }
    const auto padded = std::vector<std::uint32_t>(many.begin(), many.begin() + 13);
    const cells_case cases[] = {
        {"a strip one pixel high", grid(16, 1, 1, rainbow(16)), 1, 16, 0, rainbow(16)},
        {"a column one pixel wide", grid(1, 5, 1, rainbow(5)), 1, 5, 0, rainbow(5)},
        {"a strip keeps a colour that repeats", grid(4, 1, 1, {four[0], four[0], four[1], four[2]}), 1, 4, 0,
            {four[0], four[0], four[1], four[2]}},
        {"a 1 x 1 image", grid(1, 1, 1, {four[2]}), 1, 1, 0, {four[2]}},
        {"8 x 8 cells", grid(4, 2, 8, rainbow(8)), 8, 8, 0, rainbow(8)},
        {"32 x 32 cells, 256 of them", grid(16, 16, 32, many), 32, 256, 0, many},
        {"3 x 3 cells on odd sides (15 x 9)", grid(5, 3, 3, rainbow(15)), 3, 15, 0, rainbow(15)},
        {"2 x 2 cells, sides of one even factor (6 x 4)", grid(3, 2, 2, rainbow(6)), 2, 6, 0, rainbow(6)},
        {"cells alike in pairs: the largest side that fits",
            grid(4, 2, 8, {four[0], four[0], four[1], four[1], four[0], four[0], four[1], four[1]}), 16, 2, 0,
            {four[0], four[1]}},
        {"a grid padded with transparent cells at its end", grid(4, 4, 8, padded), 8, 13, 3, padded},
        {"semi-transparent cells are colours", grid(3, 1, 4, faint), 4, 3, 0, faint},
        {"3 of 4 cells differ", grid(2, 2, 4, three), 4, 4, 0, three},
        // Rows of cells of 4, then of 2: the first rows are read at the side found after them.
        {"a side that shrinks after the first rows",
            grid(4, 2, 2, {four[0], four[0], four[1], four[1], four[2], four[3], many[9], many[10]}), 2, 8, 0,
            {four[0], four[0], four[1], four[1], four[2], four[3], many[9], many[10]}},
        // No palette images.
        {"half of the cells alike: a picture scaled up", grid(2, 2, 4, half), 0, 0, 0, {}},
        {"a picture of two colours scaled up", grid(8, 8, 4, checker), 0, 0, 0, {}},
        {"one colour: a palette of one cell", grid(8, 8, 4, std::vector<std::uint32_t>(64, four[1])), 32, 1,
            0, {four[1]}},
        {"the lower half of a cell another colour", lower_half(grid(2, 1, 8, rainbow(2)), 8, four[3]), 0, 0,
            0, {}},
        {"one pixel off in a cell", with_pixel(grid(4, 2, 8, rainbow(8)), 9, 3, four[3]), 0, 0, 0, {}},
        {"cells of one pixel in a square image", grid(4, 4, 1, rainbow(16)), 0, 0, 0, {}},
        {"columns 2 pixels wide on sides of no common divisor (3 x 2)",
            grid(3, 2, 1, {four[0], four[0], four[1], four[0], four[0], four[1]}), 0, 0, 0, {}},
        {"a sprite: transparent cells among the colours", grid(3, 1, 2, {four[0], clear, four[1]}), 0, 0, 0,
            {}},
        {"a cell of two opacities", with_pixel(grid(2, 1, 2, {0x102030FFU, 0x405060FFU}), 1, 1, 0x10203080U),
            0, 0, 0, {}},
        {"all transparent", grid(2, 2, 4, {}), 0, 0, 0, {}},
        {"no pixels", image{}, 0, 0, 0, {}},
    };
    for (const auto& c : cases) {
        const palramp::cell_grid g = palramp::find_cells(c.im.rgba.data(), c.im.width, c.im.height);
        // A grid of one cell alike: a palette of its one colour.
        const bool expected = c.cell != 0;
        EXPECT_EQ(found(g), expected) << c.what;
        if (!expected) {
            continue;
        }
        EXPECT_EQ(g.cell, c.cell) << c.what;
        EXPECT_EQ(colour_cells(g), c.cells) << c.what;
        EXPECT_EQ(g.empty, c.empty) << c.what;
        EXPECT_EQ(g.bytes, rgb_of(c.colours)) << c.what;
    }
}

TEST(Cells, TransparentPixelsAreAlikeWhateverTheirColour)
{
    image im = grid(3, 1, 4, rainbow(2));
    im.set(10, 1, 0xFFFFFF00U);
    im.set(9, 3, 0x00000000U);
    const palramp::cell_grid g = palramp::find_cells(im.rgba.data(), im.width, im.height);
    EXPECT_TRUE(found(g));
    EXPECT_EQ(g.cell, 4U);
    EXPECT_EQ(g.empty, 1U);
    EXPECT_EQ(palramp::distinct_colours(im.rgba.data(), im.width, im.height), rgb_of(rainbow(2)));
}

TEST(Cells, DistinctColoursInTheOrderOfTheirFirstPixel)
{
    const auto c = rainbow(4);
    struct distinct_case {
        const char* what;
        image im;
        std::vector<std::uint32_t> colours;
    };
    // Opacity matters less here than in find_cells(): two opacities of one red, green and blue
    // give a single colour, while a cell that mixes them is no plain cell. A pixel of opacity 1
    // still counts as a colour; only opacity 0 is left out.
    const distinct_case cases[] = {
        {"in reading order, repeats left out", grid(5, 1, 1, {c[2], c[0], c[2], c[1], c[0]}),
            {c[2], c[0], c[1]}},
        {"row by row", grid(2, 2, 1, {c[3], c[3], c[1], c[3]}), {c[3], c[1]}},
        {"transparent pixels are no colours", grid(3, 1, 1, {clear, c[1], 0xFFFFFF00U}), {c[1]}},
        {"another opacity is the same colour", grid(2, 1, 1, {0x102030FFU, 0x10203001U}), {0x102030FFU}},
        {"a picture: every pixel", grid(2, 2, 3, c), c},
        {"no pixels", image{}, {}},
    };
    for (const auto& d : cases) {
        EXPECT_EQ(palramp::distinct_colours(d.im.rgba.data(), d.im.width, d.im.height), rgb_of(d.colours))
            << d.what;
    }
}

} // namespace
