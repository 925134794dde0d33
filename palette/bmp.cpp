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

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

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

std::optional<std::string> bmp_cut_short(std::string_view file)
{
    if (!bmp_cut_short_at(file)) {
        return std::nullopt;
    }
    return "a BMP cut short after " + std::to_string(file.size()) + " bytes";
}

} // namespace

std::optional<found> bmp_kind(std::string_view head, std::uint64_t size)
{
    if (const auto info = bmp_info_size(head)) {
        if (const auto what = bmp_without_palette(head, *info)) {
            return as_found(image(*what));
        }
        return found{palette_kind::bmp, "", ""};
    }
    if (head.size() == size && bmp_cut_short(head)) {
        return found{palette_kind::bmp, "", ""};
    }
    return std::nullopt;
}

palette_read read_bmp(std::string_view file)
{
    if (auto why = bmp_cut_short(file)) {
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

} // namespace palramp::reading
