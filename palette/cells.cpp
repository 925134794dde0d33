#include "cells.hpp"

#include <algorithm>
#include <new>
#include <numeric>

namespace palramp {
namespace {

constexpr std::size_t channels = 4;
constexpr std::size_t colours_24_bit = std::size_t{1} << 24U;

// A pixel as a number that two pixels share when they are the same colour:
// every fully transparent pixel is 0, and no other pixel is.
std::uint32_t colour_of(const unsigned char* p)
{
    return p[3] == 0 ? 0 : rgb_of(p) << 8U | p[3];
}

} // namespace

void append_rgb(std::vector<unsigned char>& bytes, std::uint32_t rgb)
{
    bytes.push_back(static_cast<unsigned char>(rgb >> 16U));
    bytes.push_back(static_cast<unsigned char>(rgb >> 8U & 0xFFU));
    bytes.push_back(static_cast<unsigned char>(rgb & 0xFFU));
}

grid_finder::grid_finder(std::size_t width, std::size_t height, bool from_bottom)
    : width_(width)
    , height_(height)
    , side_(std::gcd(width, height))
    , strip_(width == 1 || height == 1)
    , from_bottom_(from_bottom)
    , above_(width)
{
}

// Every place where a pixel differs from the one left of it or above it
// must be on the edge of a cell, so the side divides each such place's x or
// y. A side only ever shrinks to a divisor of itself, so the places that an
// earlier, larger side let pass are on the edges of every later one, and a
// row kept at its side is read at any later one.
bool grid_finder::take(const unsigned char* row)
{
    if (y_ == height_ || (!strip_ && side_ == 1)) {
        return false;
    }
    bool differs = y_ == 0;
    for (std::size_t x = 0; x < width_; ++x) {
        const std::uint32_t here = colour_of(row + x * channels);
        const std::uint32_t up = above_[x];
        if (!strip_) {
            // above_[x - 1] is this row's pixel by now.
            if (x % side_ != 0 && here != above_[x - 1]) {
                side_ = std::gcd(side_, x);
            }
            if (y_ % side_ != 0 && here != up) {
                side_ = std::gcd(side_, y_);
            }
        }
        differs = differs || here != up;
        above_[x] = here;
    }
    if (differs && (strip_ || side_ > 1)) {
        kept_.push_back({y_, side_, values_.size()});
        for (std::size_t x = 0; x < width_; x += side_) {
            values_.push_back(above_[x]);
        }
    }
    ++y_;
    return strip_ || side_ > 1;
}

std::uint32_t grid_finder::at(std::size_t x, std::size_t y) const
{
    // The last row kept at or before y: the rows between are the same.
    const auto after = std::upper_bound(
        kept_.begin(), kept_.end(), y, [](std::size_t row, const kept_row& k) { return row < k.y; });
    const kept_row& r = *(after - 1);
    return values_[r.at + x / r.side];
}

cell_grid grid_finder::grid() const
{
    cell_grid grid;
    if (width_ == 0 || y_ != height_ || (!strip_ && side_ == 1)) {
        return grid;
    }
    std::vector<std::uint32_t> colours;
    std::size_t empty = 0;
    for (std::size_t y = 0; y < height_; y += side_) {
        // Every row of a cell is the same, and so is its first one taken.
        const std::size_t taken = from_bottom_ ? height_ - y - side_ : y;
        for (std::size_t x = 0; x < width_; x += side_) {
            const std::uint32_t c = at(x, taken);
            if (c == 0) {
                ++empty;
            } else if (empty != 0) {
                return grid; // a colour after a transparent cell: no grid padded at its end
            } else {
                colours.push_back(c >> 8U);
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
    grid.cell = side_;
    grid.empty = empty;
    grid.bytes.reserve(colours.size() * 3);
    for (const std::uint32_t rgb : colours) {
        append_rgb(grid.bytes, rgb);
    }
    return grid;
}

cell_grid find_cells(const unsigned char* rgba, std::size_t width, std::size_t height)
{
    grid_finder finder(width, height);
    for (std::size_t y = 0; y < height; ++y) {
        if (!finder.take(rgba + y * width * channels)) {
            return {};
        }
    }
    return finder.grid();
}

colour_set::colour_set()
    : bits_(static_cast<std::uint64_t*>(std::calloc(colours_24_bit / 64, sizeof(std::uint64_t))), std::free)
{
    if (!bits_) {
        throw std::bad_alloc();
    }
}

std::vector<unsigned char> distinct_colours(const unsigned char* rgba, std::size_t width, std::size_t height)
{
    std::vector<unsigned char> bytes;
    colour_set seen;
    const std::size_t pixels = width * height;
    for (std::size_t i = 0; i < pixels; ++i) {
        const unsigned char* p = rgba + i * channels;
        if (p[3] != 0 && seen.insert(rgb_of(p))) {
            append_rgb(bytes, rgb_of(p));
        }
    }
    return bytes;
}

} // namespace palramp
