#ifndef PALRAMP_PALETTE_ROWS_HPP
#define PALRAMP_PALETTE_ROWS_HPP

// How an image decoder hands over its pixels: the size first, then the rows
// as RGBA8 (red, green, blue, alpha, a byte each) from the top, one at a
// time, so that a reading that has seen enough stops the decoding there and
// a large image never needs all of its pixels at once.

#include <cstddef>
#include <string>
#include <string_view>

namespace palramp::reading {

class pixel_rows {
public:
    pixel_rows() = default;
    pixel_rows(const pixel_rows&) = delete;
    pixel_rows& operator=(const pixel_rows&) = delete;
    pixel_rows(pixel_rows&&) = delete;
    pixel_rows& operator=(pixel_rows&&) = delete;
    virtual ~pixel_rows() = default;

    // The image's size, before any row. False stops the decoding before it
    // starts, as for an image too large to read.
    virtual bool start(std::size_t width, std::size_t height) = 0;
    // The next row from the top: width * 4 bytes. False stops the decoding
    // after it, when no later row can change what is read.
    virtual bool take(const unsigned char* row) = 0;

    // Whether the rows may come from the bottom up instead, in the order a
    // file stores them: where that changes nothing but the order in which
    // the reading puts what it finds, so that the decoding can stop at the
    // first rows stored. A decoder that hands them over so says it first.
    [[nodiscard]] virtual bool takes_rows_from_the_bottom() const { return false; }
    virtual void rows_come_from_the_bottom() { }
};

// How a decoding ended.
struct decoding_end {
    std::string error;    // why the file could not be decoded; empty when it was, or was stopped
    bool stopped = false; // start() or take() stopped it before the last row
    bool ran_out = false; // the decoder asked for bytes past the end of the file it was given
    std::size_t read = 0; // how far into the file the decoder asked for bytes
    bool unread = false;  // the decoder does not read this file's pixels, as for a compression it lacks
};

// The decoders: `what` is what messages call the file ("an indexed PNG").
// Each hands over every row of a file that decodes, or stops with an error
// that ends "the file is damaged" for a file that does not; where this build
// has no decoder for the format, the error says so and reads_*_pixels() is
// false.

// A PNG of any colour type, as libpng expands it: a table's colours and its
// tRNS alphas, grey as red, green and blue, 16-bit samples as their high
// byte, no gamma or colour-space conversion.
decoding_end png_rows(std::string_view file, const std::string& what, pixel_rows& to);

// The first image of a GIF, as giflib decodes it: its own colour table or
// else the global one, the transparent index of the graphic control
// extension before it as alpha 0, an interlaced image's rows in their order
// from the top, and the image's own size, not the logical screen's.
decoding_end gif_rows(std::string_view file, const std::string& what, pixel_rows& to);

// A BMP of 1, 2, 4 or 8 bits a pixel, uncompressed, through its colour
// table, from the top whichever way its rows are stored.
decoding_end bmp_indexed_rows(std::string_view file, const std::string& what, pixel_rows& to);

} // namespace palramp::reading

#endif
