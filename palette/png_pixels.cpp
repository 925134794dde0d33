// The pixels of PNGs without a colour table, decoded by libpng: its
// reference decoder, so that every valid PNG reads as its format means, and
// a damaged one is told as such. The samples are the colours as stored:
// nothing here asks libpng for gamma or colour-space conversion, so gAMA,
// sRGB, cHRM and iCCP change nothing.

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "reading.hpp"

namespace palramp {
namespace {

using reading::image_pixels;

// What libpng said when it stopped, for the message.
struct decoding {
    std::string_view file;
    std::size_t at = 0;
    std::array<char, 160> why{};
};

extern "C" void png_stopped(png_structp png, png_const_charp message)
{
    auto* d = static_cast<decoding*>(png_get_error_ptr(png));
    std::strncpy(d->why.data(), message, d->why.size() - 1);
    png_longjmp(png, 1);
}

// Warnings are about chunks that change nothing here, such as an iCCP
// profile that libpng finds wrong.
extern "C" void png_warned(png_structp png, png_const_charp message)
{
    static_cast<void>(png);
    static_cast<void>(message);
}

extern "C" void png_take(png_structp png, png_bytep out, std::size_t n)
{
    auto* d = static_cast<decoding*>(png_get_io_ptr(png));
    if (n > d->file.size() - d->at) {
        png_error(png, "the file ends inside it");
    }
    std::memcpy(out, d->file.data() + d->at, n);
    d->at += n;
}

class read_struct {
public:
    explicit read_struct(decoding& d)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, png_stopped, png_warned))
        , info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr)
    {
    }
    ~read_struct() { png_destroy_read_struct(&png_, info_ != nullptr ? &info_ : nullptr, nullptr); }
    read_struct(const read_struct&) = delete;
    read_struct& operator=(const read_struct&) = delete;

    [[nodiscard]] png_structp png() const { return png_; }
    [[nodiscard]] png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// The header, then the transformations to RGBA8, then the rows. libpng
// stops with a longjmp back here, past nothing that needs destroying: px
// and the read struct belong to the caller.
bool decode(const read_struct& r, decoding& d, const std::string& what, image_pixels& px)
{
    png_structp png = r.png();
    png_infop info = r.info();
    // NOLINTNEXTLINE(cert-err52-cpp): libpng reports errors only by longjmp
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_read_fn(png, &d, png_take);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (auto why = too_many_pixels(what, width, height)) {
        px.error = std::move(*why);
        return false;
    }
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row = std::size_t{width} * 4;
    if (png_get_rowbytes(png, info) != row) {
        px.error = "libpng decodes " + what + " to rows of another size than RGBA8";
        return false;
    }
    px.width = width;
    px.height = height;
    // An interlaced image's passes each fill part of every row; any other's
    // rows are had one at a time, so that a header that claims more rows
    // than the file holds costs no more memory than the rows it does hold.
    if (passes > 1) {
        px.rgba.resize(row * height);
    }
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t y = 0; y < height; ++y) {
            if (passes == 1) {
                px.rgba.resize(row * (y + 1));
            }
            png_read_row(png, &px.rgba[row * y], nullptr);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool reads_png_pixels()
{
    return true;
}

image_pixels reading::png_pixels(std::string_view file, const std::string& what)
{
    image_pixels px;
    decoding d;
    d.file = file;
    const read_struct r(d);
    if (r.info() == nullptr) {
        px.error = "out of memory";
        return px;
    }
    if (!decode(r, d, what, px)) {
        if (px.error.empty()) {
            px.error = what + " that libpng cannot decode: " + d.why.data() + "; the file is damaged";
        }
        px.rgba.clear();
        px.width = 0;
        px.height = 0;
    }
    return px;
}

} // namespace palramp
