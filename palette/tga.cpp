// Colour-mapped TGA images: their colour map, after the header and the ID
// field; and the truecolour and greyscale TGA images, which hold none.
//
// A TGA starts with no magic, so a colour-mapped one is told by a header
// whose every field fits, and a TGA 2.0 file by the footer at its end. A
// truecolour or greyscale header has too few fields to check to be told from
// raw colours: it is told only by the footer.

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
constexpr std::size_t tga_width_at = 12;
constexpr std::size_t tga_height_at = 14;
constexpr std::size_t tga_depth_at = 16;
constexpr std::size_t tga_descriptor_at = 17;
constexpr unsigned tga_descriptor_reserved = 0xC0;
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

// Why the header of a colour-mapped TGA of `size` bytes is no sound one, or
// nothing when it is. `head` holds at least the header.
std::string tga_map_error(std::string_view head, std::uint64_t size)
{
    if (byte_at(head, tga_map_type_at) != 1) {
        return "the header gives the colour map type " + std::to_string(byte_at(head, tga_map_type_at))
            + ", not the 1 of a colour map, which a colour-mapped TGA must have";
    }
    const unsigned bits = byte_at(head, tga_entry_bits_at);
    if (bits != 15 && bits != 16 && bits != 24 && bits != 32) {
        return "the header gives colour map entries of " + std::to_string(bits)
            + " bits, not 15, 16, 24 or 32";
    }
    const unsigned first = little_endian16(head, tga_first_entry_at);
    const unsigned length = little_endian16(head, tga_map_length_at);
    if (length == 0) {
        return "the header gives a colour map of 0 entries";
    }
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
    const unsigned width = little_endian16(head, tga_width_at);
    const unsigned height = little_endian16(head, tga_height_at);
    if (width == 0 || height == 0) {
        return "the header gives an image of " + std::to_string(width) + " by " + std::to_string(height)
            + " pixels";
    }
    const unsigned descriptor = byte_at(head, tga_descriptor_at);
    if ((descriptor & tga_descriptor_reserved) != 0) {
        return "the header's image descriptor is " + hex_number(descriptor, 2)
            + ", whose bits 6 and 7, which must be 0, are set";
    }
    const std::uint64_t map_at = tga_header + std::uint64_t{byte_at(head, 0)};
    if (size < map_at) {
        return "the TGA ends inside its ID field of " + std::to_string(byte_at(head, 0)) + " bytes";
    }
    if ((size - map_at) / entry_bytes(bits) < length) {
        return "the TGA ends inside its colour map of " + std::to_string(length) + " colours";
    }
    return {};
}

// 5 bits of red, green and blue, the top bit an attribute, widened to bytes
// that palramp scales back to the same fields.
palette_read five_bit_entries(std::string_view map)
{
    palette_read r;
    r.kind = palette_kind::tga;
    r.what = mapped_tga_what;
    r.bytes.reserve(map.size() / 2 * record_size);
    for (std::size_t at = 0; at + 2 <= map.size(); at += 2) {
        const unsigned entry = little_endian16(map, at);
        push_5_bit_colour(r.bytes, entry >> 10U & 31U, entry >> 5U & 31U, entry & 31U);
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
        if (footer) {
            return as_found(image(*what));
        }
        return std::nullopt;
    }
    if (footer || tga_map_error(head, size).empty()) {
        return found{palette_kind::tga, "", ""};
    }
    return std::nullopt;
}

bool tga_footer_may_decide(std::string_view head, std::uint64_t size)
{
    return head.size() < size && head.size() >= tga_header && tga_types(head);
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
    if (const auto what = tga_without_palette(type)) {
        return image(*what);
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
    if (bits <= 16) {
        return five_bit_entries(map);
    }
    return colours(palette_kind::tga, mapped_tga_what, map, size, {2, 1, 0});
}

} // namespace palramp::reading
