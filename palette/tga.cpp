// TGA images: the colour map of a colour-mapped one, after the header and
// the ID field; and the pixels of the truecolour and greyscale ones, which
// hold none.
//
// A TGA starts with no magic. A colour-mapped one is told by a header whose
// every field fits; a truecolour or greyscale one, whose header has too few
// fields to check to be told from raw colours by them alone, by a header
// that fits and sizes that account for the whole file: its pixels, or its
// run-length packets, end where the file does. A TGA 2.0 file is told by the
// footer at its end.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t tga_header = 18;
constexpr std::size_t tga_map_type_at = 1;
constexpr std::size_t tga_image_type_at = 2;
constexpr std::size_t tga_first_entry_at = 3;
constexpr std::size_t tga_map_length_at = 5;
constexpr std::size_t tga_entry_bits_at = 7;
constexpr std::size_t tga_map_fields = 5; // first index, length, entry bits
constexpr std::size_t tga_width_at = 12;
constexpr std::size_t tga_height_at = 14;
constexpr std::size_t tga_depth_at = 16;
constexpr std::size_t tga_descriptor_at = 17;
constexpr unsigned tga_descriptor_reserved = 0xC0;
constexpr unsigned tga_top_down = 0x20;
constexpr unsigned tga_right_to_left = 0x10;
constexpr unsigned tga_alpha_bits = 0x0F;
constexpr unsigned tga_run_packet = 0x80;
constexpr unsigned tga_packet_most = 128;
constexpr std::string_view tga_signature = "TRUEVISION-XFILE.\0"sv;
constexpr std::size_t tga_footer = 8 + tga_signature.size(); // two offsets, then the signature
constexpr const char* mapped_tga_what = "a colour-mapped TGA";

unsigned image_type(std::string_view head)
{
    return byte_at(head, tga_image_type_at);
}

bool is_mapped_type(unsigned type)
{
    return type == 1 || type == 9; // uncompressed, run-length
}

bool is_run_length(unsigned type)
{
    return type >= 9;
}

bool is_grey(unsigned type)
{
    return type == 3 || type == 11;
}

// The TGA images whose type gives no palette.
std::optional<std::string> tga_without_palette(unsigned type)
{
    switch (type) {
    case 2:
    case 10:
        return "a truecolour TGA";
    case 3:
    case 11:
        return "a greyscale TGA";
    default:
        return std::nullopt;
    }
}

// A colour map type and an image type that a TGA has: the footer then makes
// the file one. `head` holds at least the header.
bool tga_types(std::string_view head)
{
    return byte_at(head, tga_map_type_at) <= 1
        && (is_mapped_type(image_type(head)) || tga_without_palette(image_type(head)));
}

bool has_footer(std::string_view file)
{
    return file.size() >= tga_header + tga_footer
        && file.substr(file.size() - tga_signature.size()) == tga_signature;
}

std::size_t entry_bytes(unsigned bits)
{
    return (bits + 7) / 8;
}

unsigned width_of(std::string_view head)
{
    return little_endian16(head, tga_width_at);
}

unsigned height_of(std::string_view head)
{
    return little_endian16(head, tga_height_at);
}

// Why the entry size and length of a colour map that the header gives are
// no sound ones, or nothing when they are.
std::string map_entries_error(std::string_view head)
{
    const unsigned bits = byte_at(head, tga_entry_bits_at);
    if (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32) {
        return "the header gives colour map entries of " + std::to_string(bits)
            + " bits, not 8, 15, 16, 24 or 32";
    }
    if (little_endian16(head, tga_map_length_at) == 0) {
        return "the header gives a colour map of 0 entries";
    }
    return {};
}

std::string size_error(std::string_view head)
{
    if (width_of(head) == 0 || height_of(head) == 0) {
        return "the header gives an image of " + std::to_string(width_of(head)) + " by "
            + std::to_string(height_of(head)) + " pixels";
    }
    return {};
}

std::string reserved_error(std::string_view head)
{
    const unsigned descriptor = byte_at(head, tga_descriptor_at);
    if ((descriptor & tga_descriptor_reserved) != 0) {
        return "the header's image descriptor is " + hex_number(descriptor, 2)
            + ", whose bits 6 and 7, which must be 0, are set";
    }
    return {};
}

std::uint64_t map_bytes(std::string_view head)
{
    if (byte_at(head, tga_map_type_at) != 1) {
        return 0;
    }
    return std::uint64_t{little_endian16(head, tga_map_length_at)}
    * entry_bytes(byte_at(head, tga_entry_bits_at));
}

// Where the pixels start: after the header, the ID field and the colour map.
std::uint64_t pixels_at(std::string_view head)
{
    return tga_header + std::uint64_t{byte_at(head, 0)} + map_bytes(head);
}

// Why a TGA of `size` bytes ends before its pixels, or nothing.
std::string cut_before_pixels(std::string_view head, std::uint64_t size)
{
    const std::uint64_t map_at = tga_header + std::uint64_t{byte_at(head, 0)};
    if (size < map_at) {
        return "the TGA ends inside its ID field of " + std::to_string(byte_at(head, 0)) + " bytes";
    }
    if (size - map_at < map_bytes(head)) {
        return "the TGA ends inside its colour map of "
            + std::to_string(little_endian16(head, tga_map_length_at)) + " colours";
    }
    return {};
}

// Why the header of a colour-mapped TGA is no sound one, or nothing when it
// is. `head` holds at least the header.
std::string tga_map_header_error(std::string_view head)
{
    if (byte_at(head, tga_map_type_at) != 1) {
        return "the header gives the colour map type " + std::to_string(byte_at(head, tga_map_type_at))
            + ", not the 1 of a colour map, which a colour-mapped TGA must have";
    }
    std::string error = map_entries_error(head);
    if (!error.empty()) {
        return error;
    }
    const unsigned first = little_endian16(head, tga_first_entry_at);
    const unsigned length = little_endian16(head, tga_map_length_at);
    const unsigned depth = byte_at(head, tga_depth_at);
    if (depth != 8 && depth != 16) {
        return "the header gives " + std::to_string(depth)
            + " bits a pixel, not the 8 or 16 of a colour-mapped TGA";
    }
    if (std::uint32_t{first} + length > std::uint32_t{1} << depth) {
        return "the colour map's " + std::to_string(length) + " entries from index " + std::to_string(first)
            + " run past the " + std::to_string(std::uint32_t{1} << depth) + " that " + std::to_string(depth)
            + " bits a pixel can index";
    }
    error = size_error(head);
    return error.empty() ? reserved_error(head) : error;
}

// Why a colour-mapped TGA of `size` bytes is no sound one, or nothing.
std::string tga_map_error(std::string_view head, std::uint64_t size)
{
    const std::string error = tga_map_header_error(head);
    return error.empty() ? cut_before_pixels(head, size) : error;
}

// The bits of a pixel of this depth that hold its colour, in a truecolour or
// greyscale TGA of this type; the rest may be alpha. Nothing for a depth
// that the type does not have.
std::optional<unsigned> colour_bits(unsigned type, unsigned depth)
{
    if (is_grey(type)) {
        return depth == 8 || depth == 16 ? std::optional<unsigned>{8} : std::nullopt;
    }
    if (depth == 15 || depth == 16) {
        return 15;
    }
    return depth == 24 || depth == 32 ? std::optional<unsigned>{24} : std::nullopt;
}

// Why the header of a truecolour or greyscale TGA is no sound one, or
// nothing when it is. `head` holds at least the header.
std::string pixels_header_error(std::string_view head)
{
    if (byte_at(head, tga_map_type_at) == 0) {
        if (head.substr(tga_first_entry_at, tga_map_fields) != "\0\0\0\0\0"sv) {
            return "the header gives no colour map, but a colour map's first index, length or entry size";
        }
    } else if (std::string error = map_entries_error(head); !error.empty()) {
        return error;
    }
    const unsigned type = image_type(head);
    const unsigned depth = byte_at(head, tga_depth_at);
    const std::optional<unsigned> colour = colour_bits(type, depth);
    if (!colour) {
        return "the header gives " + std::to_string(depth) + " bits a pixel, not the "
            + (is_grey(type) ? "8 or 16 of a greyscale TGA" : "15, 16, 24 or 32 of a truecolour TGA");
    }
    if (std::string error = reserved_error(head); !error.empty()) {
        return error;
    }
    const unsigned alpha = byte_at(head, tga_descriptor_at) & tga_alpha_bits;
    if (alpha > depth - *colour) {
        return "the header's image descriptor gives " + std::to_string(alpha)
            + " bits of alpha, more than the " + std::to_string(depth - *colour) + " that "
            + std::to_string(depth) + " bits a pixel leave beside the colour";
    }
    return size_error(head);
}

std::uint64_t pixel_count(std::string_view head)
{
    return std::uint64_t{width_of(head)} * height_of(head);
}

unsigned pixel_bytes(std::string_view head)
{
    return (byte_at(head, tga_depth_at) + 7) / 8;
}

struct packets {
    std::uint64_t end = 0;    // where the last packet walked ends
    std::uint64_t pixels = 0; // how many pixels the packets walked give
};

// The run-length packets from `at` that are whole in `bytes`, up to the one
// that gives the last of `count` pixels of `size` bytes, or past it.
packets walk_packets(std::string_view bytes, std::uint64_t at, std::uint64_t count, unsigned size)
{
    packets p{at, 0};
    while (p.pixels < count && p.end < bytes.size()) {
        const unsigned header = byte_at(bytes, static_cast<std::size_t>(p.end));
        const unsigned n = (header & (tga_packet_most - 1)) + 1;
        const std::uint64_t length = 1 + std::uint64_t{(header & tga_run_packet) != 0 ? 1 : n} * size;
        if (length > bytes.size() - p.end) {
            break;
        }
        p.end += length;
        p.pixels += n;
    }
    return p;
}

// Whether the run-length packets from `at` give exactly the header's pixels
// and end where the file of `size` bytes does. Of a head that is not the
// whole file, whether its packets give no more than the pixels, and the
// rest of the file is as long as packets of the pixels left can be.
bool packets_fit(std::string_view head, std::uint64_t size, std::uint64_t at)
{
    const std::uint64_t count = pixel_count(head);
    const unsigned bytes = pixel_bytes(head);
    const packets p = walk_packets(head, at, count, bytes);
    if (p.pixels >= count) {
        return p.pixels == count && p.end == size;
    }
    if (head.size() == size) {
        return false;
    }
    const std::uint64_t left = count - p.pixels;
    const std::uint64_t rest = size - p.end;
    return rest >= (left + tga_packet_most - 1) / tga_packet_most * (1 + bytes) && rest <= left * (1 + bytes);
}

// Whether a truecolour or greyscale TGA's header fits, and its sizes make
// up the file of `size` bytes exactly, with no footer to tell it.
bool pixels_fit(std::string_view head, std::uint64_t size)
{
    if (!pixels_header_error(head).empty() || pixels_at(head) > size) {
        return false;
    }
    if (is_run_length(image_type(head))) {
        return packets_fit(head, size, pixels_at(head));
    }
    return size - pixels_at(head) == pixel_count(head) * pixel_bytes(head);
}

// How a truecolour or greyscale TGA lays out its pixels.
struct tga_layout {
    std::size_t width = 0;
    std::size_t height = 0;
    unsigned depth = 0;
    unsigned bytes = 0;
    bool grey = false;
    bool alpha = false;
    bool top_down = false;
    bool right_to_left = false;
};

tga_layout layout_of(std::string_view head)
{
    const unsigned descriptor = byte_at(head, tga_descriptor_at);
    tga_layout l;
    l.width = width_of(head);
    l.height = height_of(head);
    l.depth = byte_at(head, tga_depth_at);
    l.bytes = pixel_bytes(head);
    l.grey = is_grey(image_type(head));
    l.alpha = (descriptor & tga_alpha_bits) != 0;
    l.top_down = (descriptor & tga_top_down) != 0;
    l.right_to_left = (descriptor & tga_right_to_left) != 0;
    return l;
}

// Where the pixel that is i-th in the file goes among RGBA8 rows from the
// top, left to right.
std::size_t place(const tga_layout& l, std::uint64_t i)
{
    const auto row = static_cast<std::size_t>(i / l.width);
    const auto column = static_cast<std::size_t>(i % l.width);
    const std::size_t y = l.top_down ? row : l.height - 1 - row;
    const std::size_t x = l.right_to_left ? l.width - 1 - column : column;
    return (y * l.width + x) * 4;
}

// A 15- or 16-bit TGA colour, red in bits 10 to 14, its top bit an
// attribute, widened to bytes that palramp scales back to the same fields.
std::array<unsigned char, record_size> tga_word_colour(unsigned word)
{
    constexpr unsigned red_at = 10;
    return widened_fields(word, red_at, 0);
}

// A pixel's bytes as red, green, blue and alpha: blue first, and 5-bit
// fields widened to the bytes that palramp scales back to them.
void decode(const tga_layout& l, std::string_view pixel, unsigned char* out)
{
    std::array<unsigned, 4> rgba{0, 0, 0, most_byte};
    if (l.grey) {
        rgba[0] = rgba[1] = rgba[2] = byte_at(pixel, 0);
        if (l.depth == 16) {
            rgba[3] = byte_at(pixel, 1);
        }
    } else if (l.depth <= 16) {
        const unsigned word = little_endian16(pixel, 0);
        const std::array<unsigned char, record_size> rgb = tga_word_colour(word);
        std::copy(rgb.begin(), rgb.end(), rgba.begin());
        rgba[3] = (word >> 15U) != 0 ? most_byte : 0;
    } else {
        rgba[0] = byte_at(pixel, 2);
        rgba[1] = byte_at(pixel, 1);
        rgba[2] = byte_at(pixel, 0);
        if (l.depth == 32) {
            rgba[3] = byte_at(pixel, 3);
        }
    }
    for (std::size_t c = 0; c < rgba.size(); ++c) {
        out[c] = static_cast<unsigned char>(c == 3 && !l.alpha ? most_byte : rgba.at(c));
    }
}

std::string stored_pixels(std::string_view file, std::uint64_t at, const tga_layout& l, image_pixels& px)
{
    const std::uint64_t count = std::uint64_t{l.width} * l.height;
    if ((file.size() - at) / l.bytes < count) {
        return "the TGA ends inside its pixels, which need " + std::to_string(at + count * l.bytes)
            + " bytes from its start, and it has " + std::to_string(file.size());
    }
    for (std::uint64_t i = 0; i < count; ++i) {
        decode(l, file.substr(static_cast<std::size_t>(at + i * l.bytes), l.bytes), &px.rgba[place(l, i)]);
    }
    return {};
}

// A packet that runs past the last pixel gives the pixels up to it.
std::string run_length_pixels(std::string_view file, std::uint64_t at, const tga_layout& l, image_pixels& px)
{
    const std::uint64_t count = std::uint64_t{l.width} * l.height;
    std::uint64_t i = 0;
    while (i < count) {
        if (at >= file.size()) {
            return "the TGA ends inside its run-length packets, after " + std::to_string(i) + " of its "
                + std::to_string(count) + " pixels";
        }
        const unsigned header = byte_at(file, static_cast<std::size_t>(at++));
        const bool run = (header & tga_run_packet) != 0;
        const std::uint64_t n = std::min<std::uint64_t>((header & (tga_packet_most - 1)) + 1, count - i);
        const std::uint64_t stored = run ? 1 : n;
        if ((file.size() - at) / l.bytes < stored) {
            return "the TGA ends inside its run-length packets, after " + std::to_string(i) + " of its "
                + std::to_string(count) + " pixels";
        }
        for (std::uint64_t k = 0; k < n; ++k) {
            const std::uint64_t from = at + (run ? 0 : k * l.bytes);
            decode(l, file.substr(static_cast<std::size_t>(from), l.bytes), &px.rgba[place(l, i + k)]);
        }
        at += stored * l.bytes;
        i += n;
    }
    return {};
}

// Entries of 15 or 16 bits.
palette_read five_bit_entries(std::string_view map)
{
    palette_read r;
    r.kind = palette_kind::tga;
    r.what = mapped_tga_what;
    r.bytes.reserve(map.size() / 2 * record_size);
    for (std::size_t at = 0; at + 2 <= map.size(); at += 2) {
        const std::array<unsigned char, record_size> rgb = tga_word_colour(little_endian16(map, at));
        r.bytes.insert(r.bytes.end(), rgb.begin(), rgb.end());
    }
    r.ok = true;
    return r;
}

} // namespace

std::optional<found> tga_kind(std::string_view head, std::uint64_t size)
{
    if (head.size() < tga_header || !tga_types(head)) {
        return std::nullopt;
    }
    const bool footer = head.size() == size && has_footer(head);
    if (const auto what = tga_without_palette(image_type(head))) {
        if (footer || pixels_fit(head, size)) {
            return found{palette_kind::palette_image, *what, ""};
        }
        return std::nullopt;
    }
    // A header whose every field fits is a TGA's, cut short or not: random
    // colours make one about once in a billion.
    if (footer || tga_map_header_error(head).empty()) {
        return found{palette_kind::tga, "", ""};
    }
    return std::nullopt;
}

bool tga_footer_may_decide(std::string_view head, std::uint64_t size)
{
    return head.size() < size && head.size() >= tga_header && tga_types(head);
}

image_pixels tga_pixels(std::string_view file, const std::string& what)
{
    image_pixels px;
    if (file.size() < tga_header) {
        px.error = "the TGA ends inside its header";
        return px;
    }
    px.error = pixels_header_error(file);
    if (px.error.empty()) {
        px.error = cut_before_pixels(file, file.size());
    }
    if (px.error.empty()) {
        px.error = too_many_pixels(what, width_of(file), height_of(file)).value_or("");
    }
    if (!px.error.empty()) {
        return px;
    }
    const tga_layout l = layout_of(file);
    px.width = l.width;
    px.height = l.height;
    px.rgba.resize(l.width * l.height * 4);
    px.error = is_run_length(image_type(file)) ? run_length_pixels(file, pixels_at(file), l, px)
                                               : stored_pixels(file, pixels_at(file), l, px);
    // Alpha that every pixel leaves 0, as writers that count alpha bits but
    // store none do: the pixels are opaque.
    bool any_alpha = false;
    for (std::size_t i = 3; i < px.rgba.size() && !any_alpha; i += 4) {
        any_alpha = px.rgba[i] != 0;
    }
    if (!any_alpha) {
        for (std::size_t i = 3; i < px.rgba.size(); i += 4) {
            px.rgba[i] = most_byte;
        }
    }
    return px;
}

palette_read read_tga(std::string_view file)
{
    if (file.size() < tga_header) {
        return refusal(palette_kind::tga,
            "the file is too short for a TGA: it has " + std::to_string(file.size())
                + " bytes, fewer than the 18 of a TGA's header");
    }
    if (byte_at(file, tga_map_type_at) > 1) {
        return refusal(palette_kind::tga,
            "not a TGA: the header gives the colour map type "
                + std::to_string(byte_at(file, tga_map_type_at)) + ", not 0 or 1");
    }
    const unsigned type = image_type(file);
    // Told as identify() tells it, from the type alone.
    if (const auto what = tga_without_palette(type)) {
        return without_table(palette_kind::tga, *what);
    }
    if (!is_mapped_type(type)) {
        return refusal(palette_kind::tga,
            "not a TGA: the header gives the image type " + std::to_string(type)
                + ", not 1, 2, 3, 9, 10 or 11");
    }
    std::string error = tga_map_error(file, file.size());
    if (!error.empty()) {
        return refusal(palette_kind::tga, mapped_tga_what, std::move(error));
    }
    const unsigned bits = byte_at(file, tga_entry_bits_at);
    const std::size_t size = entry_bytes(bits);
    const std::string_view map = file.substr(
        tga_header + byte_at(file, 0), std::size_t{little_endian16(file, tga_map_length_at)} * size);
    if (bits == 8) {
        return colours(palette_kind::tga, mapped_tga_what, map, 1, {0, 0, 0}); // a grey level
    }
    if (bits <= 16) {
        return five_bit_entries(map);
    }
    return colours(palette_kind::tga, mapped_tga_what, map, size, {2, 1, 0});
}

const kind_descriptor tga_descriptor{
    "tga", "a TGA image", tga_kind, read_tga, nullptr, nullptr, nullptr, nullptr, nullptr, false, true};

} // namespace palramp::reading
