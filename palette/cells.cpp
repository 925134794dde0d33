#include "cells.hpp"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_set>

namespace palramp {
namespace {

constexpr std::size_t channels = 4;

std::uint32_t rgb_of(const unsigned char* p)
{
    return std::uint32_t{p[0]} << 16U | std::uint32_t{p[1]} << 8U | p[2];
}

// A pixel as a number that two pixels share when they are the same colour:
// every fully transparent pixel is 0, and no other pixel is.
std::uint32_t colour_of(const unsigned char* p)
{
    return p[3] == 0 ? 0 : rgb_of(p) << 8U | p[3];
}

void append_rgb(std::vector<unsigned char>& bytes, std::uint32_t rgb)
{
    bytes.push_back(static_cast<unsigned char>(rgb >> 16U));
    bytes.push_back(static_cast<unsigned char>(rgb >> 8U & 0xFFU));
    bytes.push_back(static_cast<unsigned char>(rgb & 0xFFU));
}

// The largest side of square cells of one colour each that tiles the image:
// every place where a pixel differs from the one left of it or above it
// must be on the edge of a cell, so the side divides each such place's x or
// y. 1 as soon as it is known to be no more.
std::size_t cell_side(const unsigned char* rgba, std::size_t width, std::size_t height)
{
    std::size_t side = std::gcd(width, height);
    const std::size_t row = width * channels;
    for (std::size_t y = 0; y < height && side > 1; ++y) {
        const unsigned char* line = rgba + y * row;
        for (std::size_t x = 0; x < width; ++x) {
            const std::uint32_t here = colour_of(line + x * channels);
            if (x % side != 0 && here != colour_of(line + (x - 1) * channels)) {
                side = std::gcd(side, x);
            }
            if (y % side != 0 && here != colour_of(line - row + x * channels)) {
                side = std::gcd(side, y);
            }
        }
    }
    return side;
}

} // namespace

cell_grid find_cells(const unsigned char* rgba, std::size_t width, std::size_t height)
{
    cell_grid grid;
    if (width == 0 || height == 0) {
        return grid;
    }
    // A single row or column of pixels is a strip of cells of one pixel.
    const bool strip = width == 1 || height == 1;
    const std::size_t side = strip ? 1 : cell_side(rgba, width, height);
    if (side == 1 && !strip) {
        return grid;
    }
    std::vector<std::uint32_t> colours;
    std::size_t empty = 0;
    for (std::size_t y = 0; y < height; y += side) {
        for (std::size_t x = 0; x < width; x += side) {
            const unsigned char* p = rgba + (y * width + x) * channels;
            if (colour_of(p) == 0) {
                ++empty;
            } else if (empty != 0) {
                return grid; // a colour after a transparent cell: no grid padded at its end
            } else {
                colours.push_back(rgb_of(p));
            }
        }
    }
    std::vector<std::uint32_t> sorted = colours;
    std::sort(sorted.begin(), sorted.end());
    const auto distinct
        = static_cast<std::size_t>(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
    if (colours.empty() || distinct * 2 <= colours.size()) {
        return grid;
    }
    grid.cell = side;
    grid.empty = empty;
    grid.bytes.reserve(colours.size() * 3);
    for (const std::uint32_t rgb : colours) {
        append_rgb(grid.bytes, rgb);
    }
    return grid;
}

std::vector<unsigned char> distinct_colours(const unsigned char* rgba, std::size_t width, std::size_t height)
{
    std::vector<unsigned char> bytes;
    std::unordered_set<std::uint32_t> seen;
    const std::size_t pixels = width * height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = rgba + i * channels;
        if (p[3] != 0 && seen.insert(rgb_of(p)).second) {
            append_rgb(bytes, rgb_of(p));
        }
    }
    return bytes;
}

} // namespace palramp
