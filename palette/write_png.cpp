// Palette images as indexed PNGs, written by libpng: its reference encoder,
// so that every reader takes them.

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "reading.hpp"
#include "record.hpp"
#include "writers.hpp"

namespace palramp {
namespace {

// The image's shape, and its pixels' indices: a cell a colour, the empty
// cells of a short last row drawn with the entry after the colours.
struct layout {
    std::size_t colours = 0;
    std::size_t columns = 0;
    std::size_t rows = 0;
    std::size_t entries = 0; // the colours and, where a row is short, the transparent entry
    int depth = 1;
    std::size_t width = 0;
    std::size_t height = 0;
    std::size_t stride = 0; // the bytes of a row
};

// Why the colours make no indexed PNG, or nothing.
std::string lay_out(std::size_t n, const export_options& options, layout& l)
{
    if (n == 0) {
        return "no colours to draw: a PNG needs 1 colour or more";
    }
    if (n > most_indexed) {
        return reading::counted(n, "colour", "colours") + " are more than the 256 that an indexed PNG holds";
    }
    l.colours = n;
    l.columns = std::min<std::size_t>(n, options.columns);
    l.rows = (n + options.columns - 1) / options.columns;
    l.entries = n + (l.rows * l.columns > n ? 1 : 0);
    if (l.entries > most_indexed) {
        return "256 colours fill an indexed PNG's table, and leave no entry for the empty cells of a short "
               "last row: give --columns a number that 256 is a multiple of";
    }
    while ((std::size_t{1} << static_cast<unsigned>(l.depth)) < l.entries) {
        l.depth *= 2;
    }
    l.width = l.columns * options.cell;
    l.height = l.rows * options.cell;
    l.stride = (l.width * static_cast<std::size_t>(l.depth) + 7) / 8;
    return {};
}

// The pixels of each row of cells, packed as the depth packs them, the
// leftmost pixel in the high bits.
std::vector<unsigned char> cell_rows(const layout& l, unsigned cell)
{
    std::vector<unsigned char> rows(l.stride * l.rows);
    const auto depth = static_cast<unsigned>(l.depth);
    for (std::size_t r = 0; r < l.rows; ++r) {
        for (std::size_t x = 0; x < l.width; ++x) {
            const std::size_t index = std::min(r * l.columns + x / cell, l.entries - 1);
            const std::size_t bit = x * depth;
            const unsigned shift = 8 - depth - static_cast<unsigned>(bit % 8);
            rows[r * l.stride + bit / 8] |= static_cast<unsigned char>(index << shift);
        }
    }
    return rows;
}

struct encoding {
    std::string* out = nullptr;
    std::array<char, 160> why{};
};

extern "C" void png_write_stopped(png_structp png, png_const_charp message)
{
    auto* e = static_cast<encoding*>(png_get_error_ptr(png));
    std::strncpy(e->why.data(), message, e->why.size() - 1);
    png_longjmp(png, 1);
}

extern "C" void png_write_warned(png_structp png, png_const_charp message)
{
    static_cast<void>(png);
    static_cast<void>(message);
}

extern "C" void png_give(png_structp png, png_bytep data, std::size_t n)
{
    auto* e = static_cast<encoding*>(png_get_io_ptr(png));
    try {
        e->out->append(reinterpret_cast<const char*>(data), n);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

extern "C" void png_flushed(png_structp png)
{
    static_cast<void>(png);
}

class write_struct {
public:
    explicit write_struct(encoding& e)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, png_write_stopped, png_write_warned))
        , info_(png_ != nullptr ? png_create_info_struct(png_) : nullptr)
    {
    }
    ~write_struct() { png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr); }
    write_struct(const write_struct&) = delete;
    write_struct& operator=(const write_struct&) = delete;
    write_struct(write_struct&&) = delete;
    write_struct& operator=(write_struct&&) = delete;

    [[nodiscard]] png_structp png() const { return png_; }
    [[nodiscard]] png_infop info() const { return info_; }

private:
    png_structp png_;
    png_infop info_;
};

// libpng stops with a longjmp back here, past nothing that needs destroying:
// the table, the rows and the write struct belong to the caller. No tIME
// chunk is written, so the same colours give the same bytes.
bool encode(const write_struct& w, encoding& e, const layout& l, const std::vector<png_color>& table,
    const std::vector<png_byte>& alpha, const std::vector<unsigned char>& rows, unsigned cell)
{
    png_structp png = w.png();
    png_infop info = w.info();
    // NOLINTNEXTLINE(cert-err52-cpp): libpng reports errors only by longjmp
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, &e, png_give, png_flushed);
    png_set_IHDR(png, info, static_cast<png_uint_32>(l.width), static_cast<png_uint_32>(l.height), l.depth,
        PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, table.data(), static_cast<int>(table.size()));
    if (!alpha.empty()) {
        png_set_tRNS(png, info, alpha.data(), static_cast<int>(alpha.size()), nullptr);
    }
    png_write_info(png, info);
    for (std::size_t y = 0; y < l.height; ++y) {
        png_write_row(png, &rows[y / cell * l.stride]);
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool writes_png()
{
    return true;
}

palette_written write_png(std::string_view colours, const export_options& options)
{
    layout l;
    palette_written written;
    written.error = lay_out(colours.size() / record_size, options, l);
    if (!written.error.empty()) {
        return written;
    }
    std::vector<png_color> table(l.entries);
    for (std::size_t k = 0; k < l.colours; ++k) {
        table[k] = {static_cast<png_byte>(colours[3 * k]), static_cast<png_byte>(colours[3 * k + 1]),
            static_cast<png_byte>(colours[3 * k + 2])};
    }
    std::vector<png_byte> alpha;
    if (l.entries > l.colours) {
        alpha.assign(l.entries, 0xFF);
        alpha.back() = 0;
    }
    const std::vector<unsigned char> rows = cell_rows(l, options.cell);
    encoding e;
    e.out = &written.bytes;
    const write_struct w(e);
    if (w.info() == nullptr) {
        written.error = "out of memory";
    } else if (!encode(w, e, l, table, alpha, rows, options.cell)) {
        written.bytes.clear();
        written.error = std::string("libpng cannot write the PNG: ") + e.why.data();
    }
    return written;
}

} // namespace palramp
