// The pixels of PNGs, decoded by libpng: its reference decoder, so that
// every valid PNG reads as its format means, and a damaged one is told as
// such. The samples are the colours as stored:
// nothing here asks libpng for gamma or colour-space conversion, so gAMA,
// sRGB, cHRM and iCCP change nothing.

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reading.hpp"
#include "rows.hpp"

namespace palramp {
namespace {

using reading::decoding_end;
using reading::pixel_rows;

// What libpng said when it stopped, for the message.
struct decoding {
    std::string_view file;
    std::string what;
    std::size_t at = 0;
    std::size_t furthest = 0;
    bool ran_out = false;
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
    d->furthest = std::max(d->furthest, d->at + n);
    if (n > d->file.size() - d->at) {
        d->ran_out = true;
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

// The rows of an interlaced image come whole only after its last pass.
class pass_rows {
public:
    pass_rows(png_structp png, std::size_t row, std::size_t height, int passes)
        : png_(png)
        , row_(row)
        , passes_(passes)
        , rows_(passes > 1 ? row * height : row)
    {
    }

    // Row y, once every pass has filled its part of it.
    const unsigned char* read(std::size_t y, std::size_t height)
    {
        if (passes_ == 1) {
            png_read_row(png_, rows_.data(), nullptr);
            return rows_.data();
        }
        if (y == 0) {
            for (int pass = 0; pass < passes_; ++pass) {
                for (std::size_t r = 0; r < height; ++r) {
                    png_read_row(png_, &rows_[row_ * r], nullptr);
                }
            }
        }
        return &rows_[row_ * y];
    }

private:
    png_structp png_;
    std::size_t row_;
    int passes_;
    std::vector<unsigned char> rows_;
};

// The header, then the transformations to RGBA8, then the rows. libpng
// stops with a longjmp back here, past nothing that needs destroying: the
// rows and the read struct belong to the caller.
bool decode(
    const read_struct& r, decoding& d, std::optional<pass_rows>& rows, pixel_rows& to, decoding_end& end)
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
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t row = std::size_t{width} * 4;
    if (png_get_rowbytes(png, info) != row) {
        end.error = "libpng decodes " + d.what + " to rows of another size than RGBA8";
        return false;
    }
    if (!to.start(width, height)) {
        end.stopped = true;
        return true;
    }
    rows.emplace(png, row, height, passes);
    for (std::size_t y = 0; y < height; ++y) {
        if (!to.take(rows->read(y, height))) {
            end.stopped = y + 1 < height;
            return true;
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

decoding_end reading::png_rows(std::string_view file, const std::string& what, pixel_rows& to)
{
    decoding_end end;
    decoding d;
    d.file = file;
    d.what = what;
    const read_struct r(d);
    if (r.info() == nullptr) {
        end.error = "out of memory";
        return end;
    }
    std::optional<pass_rows> rows;
    if (!decode(r, d, rows, to, end) && end.error.empty()) {
        end.error = what + " that libpng cannot decode: " + d.why.data() + "; the file is damaged";
    }
    end.read = d.furthest;
    end.ran_out = d.ran_out;
    return end;
}

} // namespace palramp
