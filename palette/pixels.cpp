// Images read from their pixels: a palette image's cells, or any image's
// distinct colours, from rows that a decoder hands over one at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary.hpp"
#include "cells.hpp"
#include "rows.hpp"

namespace palramp {
namespace {

using reading::counted;
using reading::decoding_end;
using reading::pixel_rows;

// A picture's colours are counted no further than this: an image with more
// has more colours than 15-bit words can tell apart, and is no palette.
constexpr std::size_t most_counted = std::size_t{1} << 15U;
constexpr std::size_t channels = 4;

std::string size_of(std::size_t width, std::size_t height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string grid_what(const cell_grid& grid)
{
    std::string what = "a palette image: " + counted(colour_cells(grid), "cell", "cells") + " of "
        + (grid.cell == 1 ? std::string("1 pixel") : size_of(grid.cell, grid.cell));
    if (grid.empty != 0) {
        what += ", then " + counted(grid.empty, "transparent one", "transparent ones");
    }
    return what;
}

// What an image's rows are read for.
enum class rows_for {
    cells,    // its cells, or a refusal that counts its colours
    drawn,    // its cells, or nothing, so that an indexed image's table is read instead
    distinct, // its distinct colours, in the order of their first pixels
};

class pixel_reader final : public pixel_rows {
public:
    pixel_reader(std::string what, rows_for use)
        : what_(std::move(what))
        , use_(use)
    {
    }

    bool start(std::size_t width, std::size_t height) override
    {
        if (auto why = too_many_pixels(what_, width, height)) {
            error_ = std::move(*why);
            return false;
        }
        started_ = true;
        width_ = width;
        height_ = height;
        // One pixel shows no order, and an indexed image's table says more.
        if (use_ == rows_for::drawn && (width < 2 && height < 2)) {
            return false;
        }
        if (use_ != rows_for::distinct) {
            grid_.emplace(width, height, from_bottom_);
        }
        if (use_ != rows_for::drawn) {
            seen_.emplace();
        }
        return true;
    }

    // The grid and the count of colours are the same whichever way the
    // rows come; the order of first appearance is not.
    [[nodiscard]] bool takes_rows_from_the_bottom() const override { return use_ != rows_for::distinct; }
    void rows_come_from_the_bottom() override { from_bottom_ = true; }

    bool take(const unsigned char* row) override
    {
        ++rows_;
        if (use_ == rows_for::distinct) {
            for (std::size_t x = 0; x < width_; ++x) {
                const unsigned char* p = row + x * channels;
                if (p[3] != 0 && seen_->insert(rgb_of(p))) {
                    append_rgb(distinct_, rgb_of(p));
                }
            }
            return true;
        }
        gridded_ = gridded_ && grid_->take(row);
        if (use_ == rows_for::drawn) {
            return gridded_;
        }
        for (std::size_t x = 0; x < width_ && seen_->size() <= most_counted; ++x) {
            const unsigned char* p = row + x * channels;
            if (p[3] != 0) {
                seen_->insert(rgb_of(p));
            }
        }
        return gridded_ || seen_->size() <= most_counted;
    }

    // The colours read as a palette image, or why there are none; nothing
    // when read for the drawn cells of an image that has none.
    std::optional<palette_read> result(const decoding_end& end)
    {
        if (!error_.empty() || !end.error.empty()) {
            // Rows that cannot be reached, or are not read here, or are too
            // many to read: an indexed image's table, as ever.
            if (use_ == rows_for::drawn && (!error_.empty() || end.unread || !started_)) {
                return std::nullopt;
            }
            return reading::refusal(palette_kind::palette_image, what_, !error_.empty() ? error_ : end.error);
        }
        palette_read r;
        r.kind = palette_kind::palette_image;
        const std::string image = what_ + " of " + size_of(width_, height_);
        if (use_ == rows_for::distinct) {
            r.bytes = std::move(distinct_);
            r.what = "the distinct colours of " + image;
            r.ok = true;
            return r;
        }
        cell_grid grid = gridded_ && rows_ == height_ ? grid_->grid() : cell_grid{};
        // One cell shows no order, and an indexed image's table says more.
        if (use_ == rows_for::drawn && colour_cells(grid) + grid.empty < 2) {
            return std::nullopt;
        }
        if (found(grid)) {
            r.what = grid_what(grid);
            r.bytes = std::move(grid.bytes);
            r.ok = true;
            return r;
        }
        if (use_ == rows_for::drawn) {
            return std::nullopt;
        }
        const std::size_t colours = seen_->size();
        r.what = what_;
        r.error = image + " with "
            + (colours > most_counted ? "more than " + counted(most_counted, "colour", "colours")
                                      : counted(colours, "colour", "colours"))
            + " is no palette image (a grid of one-colour squares)";
        r.distinct_readable = true;
        return r;
    }

private:
    std::string what_;
    rows_for use_;
    std::string error_;
    std::size_t width_ = 0;
    std::size_t height_ = 0;
    std::size_t rows_ = 0;
    bool started_ = false;
    bool from_bottom_ = false;
    bool gridded_ = true;
    std::optional<grid_finder> grid_;
    std::optional<colour_set> seen_;
    std::vector<unsigned char> distinct_;
};

// The rows of width x height pixels decoded whole.
decoding_end hand_over(const unsigned char* rgba, std::size_t width, std::size_t height, pixel_rows& to)
{
    decoding_end end;
    if (!to.start(width, height)) {
        end.stopped = true;
        return end;
    }
    for (std::size_t y = 0; y < height; ++y) {
        if (!to.take(rgba + y * width * channels)) {
            end.stopped = y + 1 < height;
            return end;
        }
    }
    return end;
}

decoding_end hand_over(const reading::image_pixels& px, pixel_rows& to)
{
    if (!px.error.empty()) {
        decoding_end end;
        end.error = px.error;
        return end;
    }
    return hand_over(px.rgba.data(), px.width, px.height, to);
}

using row_decoder = decoding_end (*)(std::string_view file, const std::string& what, pixel_rows& to);

decoding_end bmp_decoded(std::string_view file, const std::string& what, pixel_rows& to)
{
    return hand_over(reading::bmp_pixels(file, what), to);
}

decoding_end tga_decoded(std::string_view file, const std::string& what, pixel_rows& to)
{
    return hand_over(reading::tga_pixels(file, what), to);
}

// How an indexed image of a kind that has one is decoded, what a message
// calls it, and whether this build has its decoder.
struct indexed_decoder {
    row_decoder decode = nullptr;
    const char* what = nullptr;
    bool decodes = false;
};

indexed_decoder indexed_of(palette_kind kind)
{
    switch (kind) {
    case palette_kind::png:
        return {reading::png_rows, "an indexed PNG", reads_png_pixels()};
    case palette_kind::gif:
        return {reading::gif_rows, "a GIF", reads_gif_pixels()};
    case palette_kind::bmp:
        return {reading::bmp_indexed_rows, "an indexed BMP", true};
    default:
        return {};
    }
}

rows_for use_of(pixel_colours from, rows_for cells)
{
    return from == pixel_colours::distinct ? rows_for::distinct : cells;
}

} // namespace

palette_read read_pixels(const unsigned char* rgba, std::size_t width, std::size_t height,
    const std::string& what, pixel_colours from)
{
    pixel_reader reader(what, use_of(from, rows_for::cells));
    return *reader.result(hand_over(rgba, width, height, reader));
}

std::optional<std::string> too_many_pixels(const std::string& what, std::uint64_t width, std::uint64_t height)
{
    // Dividing keeps width * height from overflowing, and the test for 0 guards the division.
    // Rounding down loses nothing: were the limit 100, a width of 30 would allow a height of 3 (90
    // pixels) and refuse 4 (120).
    if (width != 0 && height > most_pixels / width) {
        return what + " of " + std::to_string(width) + " x " + std::to_string(height)
            + " pixels is too large to read: more than " + std::to_string(most_pixels) + " pixels";
    }
    return std::nullopt;
}

palette_read reading::read_palette_image(std::string_view file, pixel_colours from)
{
    const std::string_view head = file.substr(0, head_size);
    std::optional<found> f = png_kind(head, file.size());
    row_decoder decode = png_rows;
    if (!f) {
        f = gif_kind(head, file.size());
    }
    if (!f) {
        f = bmp_kind(head, file.size());
        decode = bmp_decoded;
    }
    if (!f) {
        // The whole file: the packets of a TGA without a footer end only at its end.
        f = tga_kind(file, file.size());
        decode = tga_decoded;
    }
    std::string what = f ? f->what : std::string();
    if (f && f->kind != palette_kind::palette_image) {
        const indexed_decoder indexed = indexed_of(f->kind);
        decode = indexed.decode;
        what = indexed.what != nullptr ? indexed.what : "";
    }
    if (!f || decode == nullptr) {
        return refusal(palette_kind::palette_image,
            "a palette image is a PNG, a GIF, a BMP of 1 to 32 bits, or a truecolour or greyscale TGA, and "
            "this file is none of them");
    }
    pixel_reader reader(what, use_of(from, rows_for::cells));
    const decoding_end end = decode(file, what, reader);
    return *reader.result(end);
}

std::optional<palette_read> reading::read_drawn(std::string_view file, palette_kind kind, pixel_colours from)
{
    const indexed_decoder indexed = indexed_of(kind);
    if (!indexed.decodes) {
        return std::nullopt;
    }
    pixel_reader reader(indexed.what, use_of(from, rows_for::drawn));
    const decoding_end end = indexed.decode(file, indexed.what, reader);
    return reader.result(end);
}

std::optional<std::uint64_t> reading::drawn_needed(
    std::string_view start, palette_kind kind, pixel_colours from)
{
    const indexed_decoder indexed = indexed_of(kind);
    if (!indexed.decodes) {
        return std::uint64_t{0};
    }
    if (from == pixel_colours::distinct) {
        return std::nullopt;
    }
    pixel_reader reader(indexed.what, rows_for::drawn);
    const decoding_end end = indexed.decode(start, indexed.what, reader);
    if (end.ran_out) {
        // Twice as much, so that a file is decoded from its start only a
        // few times over before it tells.
        return std::max<std::uint64_t>(start.size() + 1, 2 * std::uint64_t{start.size()});
    }
    // The bytes that the decoder asked for decide what it finds, damage too.
    return std::uint64_t{end.read};
}

// Told by the PNG, GIF, BMP and TGA tests, from their colour types and bits,
// or by an indexed image's cells.
const reading::kind_descriptor reading::palette_image_descriptor{
    "palette-image", "a palette image", nullptr, nullptr, nullptr, reading::read_palette_image};

} // namespace palramp
