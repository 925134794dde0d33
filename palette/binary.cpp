// The binary kinds: the palettes of indexed PNGs, GIFs, BMPs, RIFF palette
// files and colour tables, and the signatures of images with none. Every
// length, count and offset read from a file is checked against what is left
// of the file before anything is read at it.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "reading.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

std::uint32_t big_endian32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(byte_at(s, at)) << 24U | byte_at(s, at + 1) << 16U
        | byte_at(s, at + 2) << 8U | byte_at(s, at + 3);
}

unsigned big_endian16(std::string_view s, std::size_t at)
{
    return byte_at(s, at) << 8U | byte_at(s, at + 1);
}

std::uint32_t little_endian32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(byte_at(s, at + 3)) << 24U | byte_at(s, at + 2) << 16U
        | byte_at(s, at + 1) << 8U | byte_at(s, at);
}

unsigned little_endian16(std::string_view s, std::size_t at)
{
    return byte_at(s, at + 1) << 8U | byte_at(s, at);
}

bool starts_with(std::string_view s, std::string_view start)
{
    return s.substr(0, start.size()) == start;
}

std::string hex_number(unsigned value, std::size_t digits)
{
    constexpr std::string_view digit = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4U) {
        s[i] = digit[value & 15U];
    }
    return "0x" + s;
}

palette_read refusal(palette_kind kind, std::string what, std::string error)
{
    palette_read r;
    r.kind = kind;
    r.what = std::move(what);
    r.error = std::move(error);
    return r;
}

// A file of this kind refused before it shows more of what it is.
palette_read refusal(palette_kind kind, std::string error)
{
    return refusal(kind, kind_what(kind), std::move(error));
}

palette_read image(std::string what)
{
    std::string error = what + " holds no palette: save it as an indexed (8-bit) PNG, or export its palette";
    return refusal(palette_kind::image, std::move(what), std::move(error));
}

found as_found(const palette_read& r)
{
    return {r.kind, r.what, r.error};
}

// The colours of a table of entries of `size` bytes, whose red, green and
// blue are at these offsets in an entry.
palette_read colours(palette_kind kind, std::string what, std::string_view table, std::size_t size,
    const std::array<std::size_t, 3>& rgb)
{
    palette_read r;
    r.kind = kind;
    r.what = std::move(what);
    r.bytes.reserve(table.size() / size * 3);
    for (std::size_t at = 0; at + size <= table.size(); at += size) {
        for (const std::size_t c : rgb) {
            r.bytes.push_back(static_cast<unsigned char>(table[at + c]));
        }
    }
    r.ok = true;
    return r;
}

// ---- PNG

constexpr std::string_view png_signature = "\x89PNG\r\n\x1A\n"sv;
constexpr std::size_t png_chunk_overhead = 12; // length, type and CRC

constexpr std::array<std::uint32_t, 256> crc_table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < t.size(); ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? 0xEDB88320U ^ (c >> 1U) : c >> 1U;
        }
        t.at(n) = c;
    }
    return t;
}();

std::uint32_t crc32(std::string_view bytes)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (const char b : bytes) {
        c = crc_table.at((c ^ static_cast<unsigned char>(b)) & 0xFFU) ^ (c >> 8U);
    }
    return c ^ 0xFFFFFFFFU;
}

struct png_chunk {
    std::string_view type;
    std::string_view data;
};

bool is_chunk_type(std::string_view type)
{
    return std::all_of(
        type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// The chunk at `at`, which then points past it; or why it cannot be read.
std::string take_chunk(std::string_view file, std::size_t& at, png_chunk& chunk)
{
    const std::size_t left = file.size() - at;
    if (left == 0) {
        return "the PNG ends before its PLTE chunk";
    }
    if (left < 8) {
        return "the PNG ends inside the length and type of a chunk, at byte " + std::to_string(at);
    }
    const std::uint32_t length = big_endian32(file, at);
    chunk.type = file.substr(at + 4, 4);
    if (!is_chunk_type(chunk.type)) {
        return "the chunk at byte " + std::to_string(at) + " has the type " + quoted(chunk.type)
            + ", which is not four letters: the file is damaged";
    }
    const std::string name(chunk.type);
    if (left < png_chunk_overhead || length > left - png_chunk_overhead) {
        return "the " + name + " chunk is cut short: it gives a length of " + std::to_string(length)
            + " bytes, and the file ends " + std::to_string(left - 8) + " bytes after its type";
    }
    chunk.data = file.substr(at + 8, length);
    if (crc32(file.substr(at + 4, 4 + std::size_t{length})) != big_endian32(file, at + 8 + length)) {
        return "the CRC of the " + name + " chunk is wrong: the file is damaged";
    }
    at += png_chunk_overhead + length;
    return {};
}

constexpr const char* indexed_png_what = "an indexed PNG";
constexpr std::size_t ihdr_size = 13;
constexpr std::size_t ihdr_depth_at = 8;
constexpr std::size_t ihdr_colour_type_at = 9;
constexpr unsigned png_indexed = 3;

// The IHDR chunk, the first; or why it cannot be read.
std::string take_ihdr(std::string_view file, std::size_t& at, png_chunk& ihdr)
{
    if (at == file.size()) {
        return "the PNG ends after its signature";
    }
    std::string error = take_chunk(file, at, ihdr);
    if (!error.empty()) {
        return error;
    }
    if (ihdr.type != "IHDR") {
        return "the first chunk is " + quoted(ihdr.type) + ", not IHDR: the file is damaged";
    }
    if (ihdr.data.size() != ihdr_size) {
        return "the IHDR chunk holds " + std::to_string(ihdr.data.size())
            + " bytes, not 13: the file is damaged";
    }
    return {};
}

// The PNGs whose colour type gives no palette.
std::optional<std::string> png_without_palette(unsigned colour_type)
{
    switch (colour_type) {
    case 0:
        return "a greyscale PNG";
    case 2:
        return "a truecolour PNG";
    case 4:
        return "a greyscale PNG with alpha";
    case 6:
        return "a truecolour PNG with alpha";
    default:
        return std::nullopt;
    }
}

// The colours of a PLTE chunk, which can hold no more than the bit depth
// can index: a longer one is no table that any pixel was drawn with.
palette_read plte_colours(std::string_view plte, unsigned depth)
{
    const std::size_t most = std::size_t{1} << depth;
    if (plte.empty() || plte.size() % record_size != 0) {
        return refusal(palette_kind::png, indexed_png_what,
            "the PLTE chunk holds " + std::to_string(plte.size())
                + " bytes, not a whole number of colours of 3 bytes: the file is damaged");
    }
    if (plte.size() / record_size > most) {
        return refusal(palette_kind::png, indexed_png_what,
            "the PLTE chunk holds " + std::to_string(plte.size() / record_size) + " colours, more than the "
                + std::to_string(most) + " that " + std::to_string(depth)
                + " bits a pixel can index: the file is damaged");
    }
    return colours(palette_kind::png, indexed_png_what, plte, record_size, {0, 1, 2});
}

// ---- GIF

constexpr std::size_t gif_signature_size = 6; // GIF87a or GIF89a
constexpr std::size_t gif_screen_end = 13;    // the signature and the logical screen descriptor
constexpr std::size_t gif_image_descriptor = 10;
constexpr unsigned gif_table_flag = 0x80;

// The colour table of `packed`'s size at `at`.
palette_read gif_table(std::string_view file, std::size_t at, unsigned packed, const std::string& what)
{
    const std::size_t size = std::size_t{3} << ((packed & 7U) + 1U);
    if (file.size() - at < size) {
        return refusal(palette_kind::gif,
            "the GIF ends inside its " + what + " of " + std::to_string(size / 3) + " colours");
    }
    return colours(palette_kind::gif, "a GIF's " + what, file.substr(at, size), 3, {0, 1, 2});
}

// Past the sub-blocks at `at`, which end in an empty one.
bool skip_sub_blocks(std::string_view file, std::size_t& at)
{
    while (at < file.size()) {
        const unsigned size = byte_at(file, at);
        ++at;
        if (size == 0) {
            return true;
        }
        if (file.size() - at < size) {
            return false;
        }
        at += size;
    }
    return false;
}

// No global table: the first image's own, past the extensions before it.
palette_read gif_local_table(std::string_view file)
{
    std::size_t at = gif_screen_end;
    while (at < file.size()) {
        const unsigned block = byte_at(file, at);
        if (block == 0x21) {
            at += 2;
            if (at > file.size() || !skip_sub_blocks(file, at)) {
                return refusal(palette_kind::gif, "the GIF ends inside an extension block");
            }
        } else if (block == 0x2C) {
            if (file.size() - at < gif_image_descriptor) {
                return refusal(palette_kind::gif, "the GIF ends inside its first image descriptor");
            }
            const unsigned packed = byte_at(file, at + gif_image_descriptor - 1);
            if ((packed & gif_table_flag) == 0) {
                return refusal(palette_kind::gif,
                    "the GIF has no colour table: neither a global one nor one for its first image");
            }
            return gif_table(file, at + gif_image_descriptor, packed, "first local colour table");
        } else if (block == 0x3B) {
            return refusal(palette_kind::gif,
                "the GIF ends (its trailer) before any image, and has no global colour table");
        } else {
            return refusal(palette_kind::gif,
                "the GIF has a block of the unknown type " + hex_number(block, 2) + " at byte "
                    + std::to_string(at) + ", before any image: the file is damaged");
        }
    }
    return refusal(palette_kind::gif, "the GIF ends before its first image");
}

// ---- BMP

constexpr std::size_t bmp_file_header = 14;
constexpr std::size_t os2_header = 12;
constexpr std::size_t bmp_bits_at = 28; // in a header of 16 bytes or more
constexpr std::size_t os2_bits_at = 24; // in the 12-byte OS/2 header
constexpr std::size_t bmp_used_at = 46; // the colours-used field of a 40-byte header or larger
constexpr std::size_t bmp_compression_at = 30;
constexpr std::size_t with_colours_used = 40;

std::optional<std::uint32_t> bmp_info_size(std::string_view head)
{
    if (!starts_with(head, "BM") || head.size() < bmp_file_header + 4) {
        return std::nullopt;
    }
    const std::uint32_t info = little_endian32(head, bmp_file_header);
    // The sizes the format's headers have had, the 16- and 64-byte ones OS/2's.
    constexpr std::array<std::uint32_t, 8> known{12, 16, 40, 52, 56, 64, 108, 124};
    if (std::none_of(known.begin(), known.end(), [&](std::uint32_t k) { return k == info; })) {
        return std::nullopt;
    }
    return info;
}

std::size_t bmp_bits_offset(std::uint32_t info)
{
    return info == os2_header ? os2_bits_at : bmp_bits_at;
}

// The BMPs of more bits a pixel, or none, which hold no colour table.
std::optional<std::string> bmp_without_palette(std::string_view head, std::uint32_t info)
{
    const std::size_t at = bmp_bits_offset(info);
    if (head.size() < at + 2) {
        return std::nullopt;
    }
    const unsigned bits = little_endian16(head, at);
    if (bits == 16 || bits == 24 || bits == 32) {
        return "a truecolour BMP";
    }
    constexpr unsigned jpeg = 4;
    constexpr unsigned png = 5;
    if (bits == 0 && info >= with_colours_used && head.size() >= bmp_compression_at + 4) {
        const std::uint32_t compression = little_endian32(head, bmp_compression_at);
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
    return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit BMP";
}

// How many colours the table holds: colours-used, or all that the bits can
// index. A header without the field leaves the table the room before the
// pixels, which old OS/2 files fill with fewer.
std::size_t bmp_count(
    std::string_view file, std::uint32_t info, unsigned bits, std::size_t table_at, std::string& error)
{
    const std::size_t most = std::size_t{1} << bits;
    const std::size_t entry = bmp_entry_size(info);
    const std::uint32_t pixels_at = little_endian32(file, 10);
    if (info < with_colours_used) {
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
    const std::uint32_t used = little_endian32(file, bmp_used_at);
    if (used > most) {
        error = "the header gives " + std::to_string(used) + " colours in use, more than the "
            + std::to_string(most) + " that " + std::to_string(bits) + " bits a pixel can index";
        return 0;
    }
    const std::size_t count = used == 0 ? most : used;
    if (pixels_at >= table_at && pixels_at < table_at + count * entry) {
        error = "the colour table of " + std::to_string(count)
            + " colours runs past the start of the pixels, at byte " + std::to_string(pixels_at);
        return 0;
    }
    return count;
}

// ---- RIFF

constexpr std::size_t riff_header = 12;
constexpr std::size_t riff_chunk_header = 8;
constexpr unsigned riff_palette_version = 0x0300;

// A RIFF file of this form: "PAL " for a palette, "WEBP" for an image.
bool is_riff(std::string_view head, std::string_view form)
{
    return head.size() >= riff_header && starts_with(head, "RIFF") && head.substr(8, 4) == form;
}

palette_read riff_data(std::string_view data)
{
    if (data.size() < 4) {
        return refusal(palette_kind::riff,
            "the data chunk holds " + std::to_string(data.size())
                + " bytes, too few for a version and a count");
    }
    const unsigned version = little_endian16(data, 0);
    if (version != riff_palette_version) {
        return refusal(palette_kind::riff,
            "the data chunk gives the version " + hex_number(version, 4) + ", not 0x0300");
    }
    const std::size_t count = little_endian16(data, 2);
    if (count == 0) {
        return refusal(palette_kind::riff, "the data chunk gives a count of 0 colours");
    }
    if ((data.size() - 4) / 4 < count) {
        return refusal(palette_kind::riff,
            "the data chunk gives " + std::to_string(count) + " colours, but holds only "
                + std::to_string((data.size() - 4) / 4));
    }
    return colours(
        palette_kind::riff, kind_what(palette_kind::riff), data.substr(4, count * 4), 4, {0, 1, 2});
}

// ---- Colour tables

constexpr std::size_t table_count_at = table_size - 4;
constexpr std::size_t table_transparent_at = table_size - 2;
constexpr unsigned no_transparent = 0xFFFF;
constexpr unsigned table_records = 256;

// Why the 772 bytes of file are no colour table, or nothing when they are.
std::string table_error(std::string_view file)
{
    const unsigned count = big_endian16(file, table_count_at);
    const unsigned transparent = big_endian16(file, table_transparent_at);
    if (count == 0 || count > table_records) {
        return "the trailer gives " + std::to_string(count) + " colours, not 1 to 256";
    }
    if (transparent > most_byte && transparent != no_transparent) {
        return "the trailer gives the transparent index " + std::to_string(transparent)
            + ", not 0 to 255 or 65535 for none";
    }
    return {};
}

// ---- Images without a palette

bool is_jpeg(std::string_view head)
{
    // A marker always follows the start-of-image one.
    return starts_with(head, "\xFF\xD8\xFF"sv) && head.size() >= 4 && byte_at(head, 3) >= 0xC0;
}

bool is_tiff(std::string_view head, std::uint64_t size)
{
    if (head.size() < 8) {
        return false;
    }
    if (starts_with(head, "II+\0\x08\0\0\0"sv) || starts_with(head, "MM\0+\0\x08\0\0"sv)) {
        return true; // BigTIFF
    }
    std::uint32_t first_directory = 0;
    if (starts_with(head, "II*\0"sv)) {
        first_directory = little_endian32(head, 4);
    } else if (starts_with(head, "MM\0*"sv)) {
        first_directory = big_endian32(head, 4);
    } else {
        return false;
    }
    return first_directory >= 8 && first_directory < size;
}

// An icon or cursor directory whose first entry is one: reserved bytes zero,
// and its image within the file.
std::optional<std::string> icon(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t directory = 6;
    constexpr std::size_t entry = 16;
    if (head.size() < directory + entry || !starts_with(head, "\0\0"sv) || byte_at(head, 3) != 0) {
        return std::nullopt;
    }
    const unsigned type = byte_at(head, 2);
    const unsigned count = little_endian16(head, 4);
    const std::uint32_t image_size = little_endian32(head, directory + 8);
    const std::uint32_t image_at = little_endian32(head, directory + 12);
    if ((type != 1 && type != 2) || count == 0 || byte_at(head, directory + 3) != 0 || image_size == 0
        || image_at < directory + entry * count || std::uint64_t{image_at} + image_size > size) {
        return std::nullopt;
    }
    return type == 1 ? "an ICO icon" : "a CUR cursor";
}

bool is_qoi(std::string_view head)
{
    constexpr std::size_t header = 14;
    return head.size() >= header && starts_with(head, "qoif") && big_endian32(head, 4) != 0
        && big_endian32(head, 8) != 0 && (byte_at(head, 12) == 3 || byte_at(head, 12) == 4)
        && byte_at(head, 13) <= 1;
}

std::optional<found> image_signature(std::string_view head, std::uint64_t size)
{
    std::optional<std::string> what;
    if (is_jpeg(head)) {
        what = "a JPEG image";
    } else if (is_riff(head, "WEBP")) {
        what = "a WebP image";
    } else if (is_tiff(head, size)) {
        what = "a TIFF image";
    } else if (is_qoi(head)) {
        what = "a QOI image";
    } else {
        what = icon(head, size);
    }
    if (!what) {
        return std::nullopt;
    }
    return as_found(image(*what));
}

// ---- Files cut short inside their signature

// Four bytes of a signature are too many for raw colours to start with by
// chance, and a whole file that holds no more is that kind cut short.
constexpr std::size_t least_signature = 4;

struct signature {
    palette_kind kind;
    std::string_view start; // its fixed bytes
    std::size_t header;     // the bytes that tell the kind
    const char* name;
};

constexpr std::array<signature, 3> signatures{{
    {palette_kind::png, png_signature, png_signature.size(), "a PNG"},
    {palette_kind::gif, "GIF8", gif_signature_size, "a GIF"},
    {palette_kind::riff, "RIFF", riff_header, "a RIFF file"},
}};

// A BMP's "BM" is too short to tell alone: with the file size after it,
// larger than the file, and the reserved bytes, zero.
bool bmp_cut_short(std::string_view file)
{
    constexpr std::size_t reserved_end = 10;
    constexpr std::uint32_t least_bmp = bmp_file_header + os2_header;
    if (!starts_with(file, "BM") || file.size() < reserved_end || file.size() >= bmp_file_header + 4) {
        return false;
    }
    const std::uint32_t declared = little_endian32(file, 2);
    return declared >= least_bmp && declared > file.size() && little_endian32(file, 6) == 0;
}

// Why the whole file is `kind` cut short inside its signature, or nothing.
std::optional<std::string> cut_short(std::string_view file, palette_kind kind)
{
    const std::string after = " cut short after " + std::to_string(file.size()) + " bytes";
    if (kind == palette_kind::bmp && bmp_cut_short(file)) {
        return "a BMP" + after;
    }
    if (file.size() < least_signature) {
        return std::nullopt;
    }
    for (const signature& s : signatures) {
        const std::size_t fixed = std::min(s.start.size(), file.size());
        if (s.kind == kind && file.size() < s.header && file.substr(0, fixed) == s.start.substr(0, fixed)) {
            return s.name + after;
        }
    }
    return std::nullopt;
}

std::optional<palette_kind> cut_short_kind(std::string_view file)
{
    for (const palette_kind kind :
        {palette_kind::png, palette_kind::gif, palette_kind::bmp, palette_kind::riff}) {
        if (cut_short(file, kind)) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<found> binary_kind(std::string_view head, std::uint64_t size)
{
    if (starts_with(head, png_signature)) {
        std::size_t at = png_signature.size();
        png_chunk ihdr;
        if (take_ihdr(head, at, ihdr).empty()) {
            if (const auto what = png_without_palette(byte_at(ihdr.data, ihdr_colour_type_at))) {
                return as_found(image(*what));
            }
        }
        return found{palette_kind::png, "", ""};
    }
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) {
        return found{palette_kind::gif, "", ""};
    }
    if (const auto info = bmp_info_size(head)) {
        if (const auto what = bmp_without_palette(head, *info)) {
            return as_found(image(*what));
        }
        return found{palette_kind::bmp, "", ""};
    }
    if (is_riff(head, "PAL ")) {
        return found{palette_kind::riff, "", ""};
    }
    if (head.size() == size) {
        if (const auto kind = cut_short_kind(head)) {
            return found{*kind, "", ""};
        }
    }
    return image_signature(head, size);
}

bool is_table(std::string_view head, std::uint64_t size)
{
    return size == table_size && head.size() == table_size && table_error(head).empty();
}

palette_read read_png(std::string_view file)
{
    if (auto why = cut_short(file, palette_kind::png)) {
        return refusal(palette_kind::png, std::move(*why));
    }
    if (!starts_with(file, png_signature)) {
        return refusal(palette_kind::png, "not a PNG: it does not start with the PNG signature");
    }
    std::size_t at = png_signature.size();
    png_chunk chunk;
    std::string error = take_ihdr(file, at, chunk);
    if (!error.empty()) {
        return refusal(palette_kind::png, std::move(error));
    }
    const unsigned colour_type = byte_at(chunk.data, ihdr_colour_type_at);
    const unsigned depth = byte_at(chunk.data, ihdr_depth_at);
    if (const auto what = png_without_palette(colour_type)) {
        return image(*what);
    }
    if (colour_type != png_indexed) {
        return refusal(palette_kind::png,
            "the IHDR chunk gives the colour type " + std::to_string(colour_type)
                + ", which PNG does not have");
    }
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
        return refusal(palette_kind::png, indexed_png_what,
            "the IHDR chunk gives " + std::to_string(depth)
                + " bits a pixel, which an indexed PNG does not have");
    }
    std::optional<std::string_view> plte;
    // The chunks up to the pixels: a second PLTE among them, or a damaged
    // chunk, makes the table as doubtful as the file.
    while (!plte || at < file.size()) {
        error = take_chunk(file, at, chunk);
        if (!error.empty()) {
            return refusal(palette_kind::png, indexed_png_what, std::move(error));
        }
        if (chunk.type == "IDAT" || chunk.type == "IEND") {
            if (plte) {
                break;
            }
            return refusal(palette_kind::png, indexed_png_what,
                "the indexed PNG has no PLTE chunk before its " + std::string(chunk.type)
                    + " chunk: the file is damaged");
        }
        if (chunk.type == "PLTE") {
            if (plte) {
                return refusal(palette_kind::png, indexed_png_what,
                    "the indexed PNG has a second PLTE chunk, at byte "
                        + std::to_string(at - chunk.data.size() - png_chunk_overhead)
                        + ": the file is damaged");
            }
            plte = chunk.data;
        }
    }
    return plte_colours(*plte, depth);
}

palette_read read_gif(std::string_view file)
{
    if (auto why = cut_short(file, palette_kind::gif)) {
        return refusal(palette_kind::gif, std::move(*why));
    }
    if (!starts_with(file, "GIF87a") && !starts_with(file, "GIF89a")) {
        return refusal(palette_kind::gif, "not a GIF: it does not start with GIF87a or GIF89a");
    }
    if (file.size() < gif_screen_end) {
        return refusal(palette_kind::gif, "the GIF ends inside its logical screen descriptor");
    }
    const unsigned packed = byte_at(file, 10);
    if ((packed & gif_table_flag) != 0) {
        return gif_table(file, gif_screen_end, packed, "global colour table");
    }
    return gif_local_table(file);
}

palette_read read_bmp(std::string_view file)
{
    if (auto why = cut_short(file, palette_kind::bmp)) {
        return refusal(palette_kind::bmp, std::move(*why));
    }
    const auto info = bmp_info_size(file);
    if (!info) {
        return refusal(palette_kind::bmp,
            "not a BMP: it does not start with BM and the size of a BMP header (12, 16, 40, 52, 56, 64, 108 "
            "or 124)");
    }
    // Told as identify() tells it, from the bits alone.
    if (const auto what = bmp_without_palette(file, *info)) {
        return image(*what);
    }
    const std::size_t bits_at = bmp_bits_offset(*info);
    const std::size_t table_at = bmp_file_header + *info;
    if (file.size() < table_at) {
        return refusal(palette_kind::bmp, "the BMP ends inside its header");
    }
    const unsigned bits = little_endian16(file, bits_at);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return refusal(palette_kind::bmp,
            "the header gives " + std::to_string(bits) + " bits a pixel, which a BMP does not have");
    }
    std::string error;
    const std::size_t count = bmp_count(file, *info, bits, table_at, error);
    if (!error.empty()) {
        return refusal(palette_kind::bmp, bmp_what(bits), std::move(error));
    }
    const std::size_t entry = bmp_entry_size(*info);
    if ((file.size() - table_at) / entry < count) {
        return refusal(palette_kind::bmp, bmp_what(bits),
            "the BMP ends inside its colour table of " + std::to_string(count) + " colours");
    }
    return colours(palette_kind::bmp, bmp_what(bits), file.substr(table_at, count * entry), entry, {2, 1, 0});
}

palette_read read_riff(std::string_view file)
{
    if (auto why = cut_short(file, palette_kind::riff)) {
        return refusal(palette_kind::riff, std::move(*why));
    }
    if (!is_riff(file, "PAL ")) {
        return refusal(palette_kind::riff, "not a RIFF palette: it does not start with RIFF and PAL");
    }
    // A RIFF size past the file's end is taken as the file's end: the data
    // chunk is then checked against what is there.
    const std::uint32_t riff_size = little_endian32(file, 4);
    const std::size_t end
        = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{riff_size} + 8, file.size()));
    if (end < riff_header) {
        return refusal(palette_kind::riff,
            "the RIFF header gives a size of " + std::to_string(riff_size) + " bytes, too few for PAL");
    }
    std::size_t at = riff_header;
    while (end - at >= riff_chunk_header) {
        const std::string_view id = file.substr(at, 4);
        const std::uint32_t size = little_endian32(file, at + 4);
        at += riff_chunk_header;
        if (size > end - at) {
            return refusal(palette_kind::riff,
                "the " + quoted(id) + " chunk is cut short: it gives " + std::to_string(size) + " bytes, and "
                    + std::to_string(end - at) + " are left");
        }
        if (id == "data") {
            return riff_data(file.substr(at, size));
        }
        at += size;
        at += std::min<std::size_t>(size & 1U, end - at); // chunks are padded to an even size
    }
    return refusal(palette_kind::riff, "the RIFF palette has no data chunk");
}

palette_read read_table(std::string_view file)
{
    if (file.size() != table_size) {
        return refusal(palette_kind::table,
            "not a colour table: one is 772 bytes, and this file has " + std::to_string(file.size()));
    }
    std::string error = table_error(file);
    if (!error.empty()) {
        return refusal(palette_kind::table, std::move(error));
    }
    return colours(
        palette_kind::table, kind_what(palette_kind::table), file.substr(0, table_bytes(file)), 3, {0, 1, 2});
}

std::size_t table_bytes(std::string_view table)
{
    return std::size_t{big_endian16(table, table_count_at)} * record_size;
}

} // namespace palramp::reading
