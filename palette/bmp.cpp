// BMPs of 1 to 8 bits a pixel: their colour tables, stored blue, green,
// red; and the BMPs of more bits, which hold none.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary.hpp"
#include "record.hpp"
#include "rows.hpp"
#include "view.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t bmp_file_header = 14;
constexpr std::size_t os2_header = 12;
// Where the fields are in a BMP info header (a DIB).
constexpr std::size_t dib_bits_at = 14; // in a header of 16 bytes or more
constexpr std::size_t os2_bits_at = 10; // in the 12-byte OS/2 header
constexpr std::size_t dib_used_at = 32; // the colours-used field of a 40-byte header or larger
constexpr std::size_t bmp_compression_at = bmp_file_header + 16;
constexpr std::size_t with_colours_used = 40;

// The sizes the format's headers have had, the 16- and 64-byte ones OS/2's.
bool known_info_size(std::uint32_t info)
{
    constexpr std::array<std::uint32_t, 8> known{12, 16, 40, 52, 56, 64, 108, 124};
    return std::any_of(known.begin(), known.end(), [&](std::uint32_t k) { return k == info; });
}

std::optional<std::uint32_t> bmp_info_size(const file_view& file)
{
    if (!file.starts_with("BM") || !file.holds(0, bmp_file_header + 4)) {
        return std::nullopt;
    }
    const std::uint32_t info = file.little_endian32(bmp_file_header);
    if (!known_info_size(info)) {
        return std::nullopt;
    }
    return info;
}

std::size_t dib_bits_offset(std::uint32_t info)
{
    return info == os2_header ? os2_bits_at : dib_bits_at;
}

constexpr const char* truecolour_bmp = "a truecolour BMP";

// The BMPs of more bits a pixel, or none, which hold no colour table.
std::optional<std::string> bmp_without_palette(const file_view& file, std::uint32_t info)
{
    const std::size_t at = bmp_file_header + dib_bits_offset(info);
    if (!file.holds(at, 2)) {
        return std::nullopt;
    }
    const unsigned bits = file.little_endian16(at);
    if (bits == 16 || bits == 24 || bits == 32) {
        return truecolour_bmp;
    }
    constexpr unsigned jpeg = 4;
    constexpr unsigned png = 5;
    if (bits == 0 && info >= with_colours_used && file.holds(bmp_compression_at, 4)) {
        const std::uint32_t compression = file.little_endian32(bmp_compression_at);
        if (compression == jpeg || compression == png) {
            return "a BMP holding a JPEG or PNG image";
        }
    }
    return std::nullopt;
}

// OS/2's first header has entries of blue, green and red; every later one
// adds a byte after them.
std::size_t bmp_entry_size(std::uint32_t info)
{
    return info == os2_header ? 3 : 4;
}

std::string bmp_what(unsigned bits)
{
    return of_bits(bits, "BMP");
}

// How many colours the table of the DIB at `at` holds: colours-used, or all
// that the bits can index. A header without the field leaves the table the
// room before the pixels, which old OS/2 files fill with fewer.
std::size_t bmp_count(const file_view& file, std::size_t at, std::uint32_t info, unsigned bits,
    const dib_reading& how, std::string& error)
{
    const std::size_t most = std::size_t{1} << bits;
    const std::size_t entry = bmp_entry_size(info);
    const std::size_t table_at = at + info;
    const std::uint32_t pixels_at = how.pixels_at.value_or(0);
    if (info < with_colours_used) {
        if (!how.pixels_at) {
            return most;
        }
        if (pixels_at >= table_at + entry && pixels_at < table_at + most * entry) {
            return (pixels_at - table_at) / entry;
        }
        if (pixels_at >= table_at && pixels_at < table_at + entry) {
            error = "the pixels start at byte " + std::to_string(pixels_at)
                + ", leaving no room for a colour table";
            return 0;
        }
        return most;
    }
    const std::uint32_t used = file.little_endian32(at + dib_used_at);
    if (used > most) {
        error = how.header + " gives " + std::to_string(used) + " colours in use, more than the "
            + std::to_string(most) + " that " + std::to_string(bits) + " bits a pixel can index";
        return 0;
    }
    const std::size_t count = used == 0 ? most : used;
    if (how.pixels_at && pixels_at >= table_at && pixels_at < table_at + count * entry) {
        error = "the colour table of " + std::to_string(count)
            + " colours runs past the start of the pixels, at byte " + std::to_string(pixels_at);
        return 0;
    }
    return count;
}

// A BMP's "BM" is too short to tell alone: with the file size after it,
// larger than the file, and the reserved bytes, zero.
bool bmp_cut_short_at(std::string_view file)
{
    constexpr std::size_t reserved_end = 10;
    constexpr std::uint32_t least_bmp = bmp_file_header + os2_header;
    if (!starts_with(file, "BM") || file.size() < reserved_end || file.size() >= bmp_file_header + 4) {
        return false;
    }
    const std::uint32_t declared = little_endian32(file, 2);
    return declared >= least_bmp && declared > file.size() && little_endian32(file, 6) == 0;
}

} // namespace

std::optional<std::string> bmp_cut_short(std::string_view file)
{
    if (!bmp_cut_short_at(file)) {
        return std::nullopt;
    }
    return "a BMP cut short after " + std::to_string(file.size()) + " bytes";
}

std::optional<found> bmp_kind(std::string_view head, std::uint64_t /*size*/)
{
    const file_view file(head);
    if (const auto info = bmp_info_size(file)) {
        if (const auto what = bmp_without_palette(file, *info)) {
            if (*what == truecolour_bmp) {
                return found{palette_kind::palette_image, *what, ""};
            }
            return as_found(image(*what));
        }
        return found{palette_kind::bmp, "", ""};
    }
    return std::nullopt;
}

palette_read read_bmp(std::string_view file)
{
    return read_bmp(file_view(file));
}

palette_read read_bmp(const file_view& file)
{
    const auto info = bmp_info_size(file);
    if (!info) {
        return refusal(palette_kind::bmp,
            "not a BMP: it does not start with BM and the size of a BMP header (12, 16, 40, 52, 56, 64, 108 "
            "or 124)");
    }
    // Told as identify() tells it, from the bits alone.
    if (const auto what = bmp_without_palette(file, *info)) {
        return *what == truecolour_bmp ? without_table(palette_kind::bmp, *what) : image(*what);
    }
    return read_dib(
        file, bmp_file_header, {palette_kind::bmp, "", "the BMP", "the header", file.little_endian32(10)});
}

palette_read read_dib(const file_view& file, std::size_t at, const dib_reading& how)
{
    const auto refused = [&](unsigned bits, std::string error) {
        const std::string what = !how.what.empty() ? how.what
            : bits != 0                            ? bmp_what(bits)
                                                   : kind_what(how.kind);
        return refusal(how.kind, what, std::move(error));
    };
    if (!file.holds(at, 4)) {
        return refused(0, how.name + " ends inside its header");
    }
    const std::uint32_t info = file.little_endian32(at);
    if (!known_info_size(info)) {
        return refused(
            0, how.header + " gives its size as " + std::to_string(info) + " bytes, which no BMP header has");
    }
    if (!file.holds(at, info)) {
        return refused(0, how.name + " ends inside its header");
    }
    const unsigned bits = file.little_endian16(at + dib_bits_offset(info));
    if (bits == 16 || bits == 24 || bits == 32) {
        return refused(0, how.name + " has " + std::to_string(bits) + " bits a pixel, and holds no palette");
    }
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return refused(
            0, how.header + " gives " + std::to_string(bits) + " bits a pixel, which a BMP does not have");
    }
    std::string error;
    const std::size_t count = bmp_count(file, at, info, bits, how, error);
    if (!error.empty()) {
        return refused(bits, std::move(error));
    }
    const std::size_t table_at = at + info;
    const std::size_t entry = bmp_entry_size(info);
    if (!file.holds(table_at, std::uint64_t{count} * entry)) {
        return refused(
            bits, how.name + " ends inside its colour table of " + std::to_string(count) + " colours");
    }
    return colours(how.kind, !how.what.empty() ? how.what : bmp_what(bits),
        file.bytes(table_at, count * entry), entry, {2, 1, 0});
}

namespace {

constexpr std::uint32_t bi_rgb = 0;
constexpr std::uint32_t bi_bitfields = 3;
constexpr std::uint32_t bi_alphabitfields = 6;
constexpr std::size_t masks_at
    = bmp_file_header + with_colours_used; // after a 40-byte header, or in a larger one
constexpr std::size_t alpha_mask_in = 56;  // the headers that hold an alpha mask after the three others
constexpr std::uint32_t os2_2_header = 64; // whose compression field means other things

// A field of a pixel given by its mask, as 8 bits: a 5-bit field as the byte
// that palramp scales back to it, another narrower field's bits repeated
// (6-bit k is k << 2 | k >> 4), a wider one's top 8.
class field {
public:
    // The field of a mask that is one run of set bits within `bits`, or none.
    static std::optional<field> of_mask(std::uint32_t mask, unsigned bits)
    {
        field f;
        f.mask_ = mask;
        if (mask == 0) {
            return f;
        }
        if (bits < 32 && (mask >> bits) != 0) {
            return std::nullopt;
        }
        for (; (mask & 1U) == 0; mask >>= 1U) {
            ++f.shift_;
        }
        for (; (mask & 1U) != 0; mask >>= 1U) {
            ++f.bits_;
        }
        if (mask != 0) {
            return std::nullopt;
        }
        return f;
    }

    [[nodiscard]] unsigned of(std::uint32_t pixel) const
    {
        if (bits_ == 0) {
            return 0;
        }
        const std::uint32_t v = (pixel & mask_) >> shift_;
        if (bits_ >= 8) {
            return v >> (bits_ - 8);
        }
        if (bits_ == 5) {
            return static_cast<unsigned>(widen_field(static_cast<int>(v)));
        }
        std::uint32_t out = 0;
        unsigned filled = 0;
        for (; filled < 8; filled += bits_) {
            out = out << bits_ | v;
        }
        return out >> (filled - 8);
    }

private:
    std::uint32_t mask_ = 0;
    unsigned shift_ = 0;
    unsigned bits_ = 0;
};

std::int32_t signed32(std::uint32_t v)
{
    return v > 0x7FFFFFFFU ? -static_cast<std::int32_t>(~v) - 1 : static_cast<std::int32_t>(v);
}

// Where a BMP's pixels are and how each is laid out.
struct pixel_layout {
    unsigned bits = 0;
    std::uint64_t width = 0;
    std::uint64_t rows = 0;
    bool top_down = false; // a negative height
    std::array<field, 4> fields{};
};

// The size of the image, checked before its pixels are allocated.
std::string bmp_size(std::string_view file, std::uint32_t info, const std::string& what, pixel_layout& l)
{
    std::int64_t height = 0;
    if (info == os2_header) {
        l.width = little_endian16(file, bmp_file_header + 4);
        height = little_endian16(file, bmp_file_header + 6);
    } else {
        l.width = static_cast<std::uint64_t>(std::max<std::int64_t>(0, signed32(little_endian32(file, 18))));
        height = signed32(little_endian32(file, 22));
    }
    l.top_down = height < 0;
    l.rows = static_cast<std::uint64_t>(l.top_down ? -height : height);
    if (l.width == 0 || l.rows == 0) {
        return "the BMP has no pixels: its header gives " + std::to_string(l.width) + " x "
            + std::to_string(l.rows);
    }
    return too_many_pixels(what, l.width, l.rows).value_or("");
}

// The masks of red, green, blue and alpha: the header's bit fields, or
// those of uncompressed pixels.
std::string bmp_fields(std::string_view file, std::uint32_t info, pixel_layout& l)
{
    const std::uint32_t compression = info >= with_colours_used && info != os2_2_header
        ? little_endian32(file, bmp_compression_at)
        : bi_rgb;
    std::array<std::uint32_t, 4> masks{};
    if (compression == bi_rgb) {
        masks = l.bits == 16 ? std::array<std::uint32_t, 4>{0x7C00U, 0x03E0U, 0x001FU, 0}
                             : std::array<std::uint32_t, 4>{0xFF0000U, 0xFF00U, 0xFFU, 0};
    } else if ((compression == bi_bitfields || compression == bi_alphabitfields) && l.bits != 24) {
        const std::size_t count = compression == bi_alphabitfields || info >= alpha_mask_in ? 4 : 3;
        if (file.size() < masks_at + 4 * count) {
            return "the BMP ends inside its colour masks";
        }
        for (std::size_t c = 0; c < count; ++c) {
            masks.at(c) = little_endian32(file, masks_at + 4 * c);
        }
    } else {
        return "the header gives the compression " + std::to_string(compression) + " for "
            + std::to_string(l.bits)
            + " bits a pixel, which only uncompressed pixels and bit fields have here";
    }
    for (std::size_t c = 0; c < masks.size(); ++c) {
        const auto f = field::of_mask(masks.at(c), l.bits);
        if (!f) {
            return "the header's colour mask " + hex_number(masks.at(c), 8) + " is no run of bits within "
                + std::to_string(l.bits) + " bits";
        }
        l.fields.at(c) = *f;
    }
    return {};
}

// The rows, each padded to 4 bytes, from the bottom unless top_down. No
// alpha mask, or one that every pixel leaves 0, as writers that fill the
// header but not the alpha do: the pixels are opaque.
void bmp_rows(std::string_view file, std::size_t at, const pixel_layout& l, image_pixels& px)
{
    const std::size_t stride = (l.bits * px.width + 31) / 32 * 4;
    const std::size_t bytes = l.bits / 8;
    px.rgba.resize(px.width * px.height * 4);
    bool any_alpha = false;
    for (std::size_t y = 0; y < px.height; ++y) {
        const std::size_t from = at + stride * (l.top_down ? y : px.height - 1 - y);
        unsigned char* out = &px.rgba[y * px.width * 4];
        for (std::size_t x = 0; x < px.width; ++x, out += 4) {
            std::uint32_t pixel = 0;
            for (std::size_t b = bytes; b-- > 0;) {
                pixel = pixel << 8U | byte_at(file, from + x * bytes + b);
            }
            for (std::size_t c = 0; c < 4; ++c) {
                out[c] = static_cast<unsigned char>(l.fields.at(c).of(pixel));
            }
            any_alpha = any_alpha || out[3] != 0;
        }
    }
    if (!any_alpha) {
        for (std::size_t i = 3; i < px.rgba.size(); i += 4) {
            px.rgba[i] = most_byte;
        }
    }
}

} // namespace

image_pixels bmp_pixels(std::string_view file, const std::string& what)
{
    image_pixels px;
    const auto info = bmp_info_size(file_view(file));
    if (!info || file.size() < bmp_file_header + *info
        || file.size() < bmp_file_header + dib_bits_offset(*info) + 2) {
        px.error = "the BMP ends inside its header";
        return px;
    }
    pixel_layout l;
    l.bits = little_endian16(file, bmp_file_header + dib_bits_offset(*info));
    px.error = bmp_size(file, *info, what, l);
    if (px.error.empty()) {
        px.error = bmp_fields(file, *info, l);
    }
    if (!px.error.empty()) {
        return px;
    }
    const std::uint64_t stride = (l.bits * l.width + 31) / 32 * 4;
    const std::uint32_t pixels_at = little_endian32(file, 10);
    if (pixels_at > file.size() || (file.size() - pixels_at) / stride < l.rows) {
        px.error = "the BMP ends inside its pixels, which need " + std::to_string(pixels_at + stride * l.rows)
            + " bytes from its start, and it has " + std::to_string(file.size());
        return px;
    }
    px.width = static_cast<std::size_t>(l.width);
    px.height = static_cast<std::size_t>(l.rows);
    bmp_rows(file, pixels_at, l, px);
    return px;
}

decoding_end bmp_indexed_rows(std::string_view file, const std::string& what, pixel_rows& to)
{
    decoding_end end;
    const palette_read table = read_bmp(file);
    if (!table.ok) {
        end.error = table.error;
        end.unread = true;
        return end;
    }
    const std::uint32_t info = *bmp_info_size(file_view(file));
    pixel_layout l;
    l.bits = little_endian16(file, bmp_file_header + dib_bits_offset(info));
    if (info >= with_colours_used && info != os2_2_header
        && little_endian32(file, bmp_compression_at) != bi_rgb) {
        end.error = "the pixels of " + what + " are compressed";
        end.unread = true;
        return end;
    }
    end.error = bmp_size(file, info, what, l);
    // Rows as stored, where the reading takes them so: a sprite sheet stored
    // from the bottom is then read no further than its first rows too.
    const bool as_stored = !l.top_down && to.takes_rows_from_the_bottom();
    if (as_stored && end.error.empty()) {
        to.rows_come_from_the_bottom();
    }
    if (!end.error.empty() || !to.start(l.width, l.rows)) {
        end.stopped = end.error.empty();
        return end;
    }
    const std::uint64_t stride = (l.bits * l.width + 31) / 32 * 4;
    const std::uint64_t pixels_at = little_endian32(file, 10);
    const std::size_t colours = table.bytes.size() / record_size;
    std::vector<unsigned char> row(static_cast<std::size_t>(l.width) * 4, most_byte);
    for (std::uint64_t y = 0; y < l.rows; ++y) {
        const std::uint64_t from = pixels_at + stride * (l.top_down || as_stored ? y : l.rows - 1 - y);
        end.read = static_cast<std::size_t>(std::max<std::uint64_t>(end.read, from + stride));
        if (from + stride > file.size()) {
            end.ran_out = true;
            end.error = "the BMP ends inside its pixels, which need "
                + std::to_string(pixels_at + stride * l.rows) + " bytes from its start, and it has "
                + std::to_string(file.size());
            return end;
        }
        for (std::size_t x = 0; x < l.width; ++x) {
            const std::size_t bit = x * l.bits;
            const unsigned byte = byte_at(file, static_cast<std::size_t>(from) + bit / 8);
            const unsigned index = byte >> (8 - l.bits - bit % 8) & ((1U << l.bits) - 1);
            if (index >= colours) {
                end.error = "a pixel of " + what + " has the index " + std::to_string(index)
                    + ", past its table of " + std::to_string(colours) + " colours";
                // No colour of any table: only its table is sure.
                end.unread = true;
                return end;
            }
            std::copy_n(&table.bytes[index * record_size], record_size, &row[x * 4]);
        }
        if (!to.take(row.data())) {
            end.stopped = y + 1 < l.rows;
            return end;
        }
    }
    return end;
}

const kind_descriptor bmp_descriptor{"bmp", "a BMP image", bmp_kind, read_bmp, nullptr, nullptr, read_bmp,
    bmp_cut_short, nullptr, false, true};

} // namespace palramp::reading
