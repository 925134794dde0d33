// Indexed PNGs: the PLTE chunk, every chunk up to the pixels checked; and
// the PNGs of the colour types that hold no palette but their pixels.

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
#include "view.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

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
std::string take_chunk(const file_view& file, std::size_t& at, png_chunk& chunk)
{
    if (!file.holds(at, 1)) {
        return "the PNG ends before its PLTE chunk";
    }
    if (!file.holds(at, 8)) {
        return "the PNG ends inside the length and type of a chunk, at byte " + std::to_string(at);
    }
    const std::uint32_t length = file.big_endian32(at);
    chunk.type = file.bytes(at + 4, 4);
    if (!is_chunk_type(chunk.type)) {
        return "the chunk at byte " + std::to_string(at) + " has the type " + quoted(chunk.type)
            + ", which is not four letters: the file is damaged";
    }
    const std::string name(chunk.type);
    if (!file.holds(at, png_chunk_overhead + std::uint64_t{length})) {
        return "the " + name + " chunk is cut short: it gives a length of " + std::to_string(length)
            + " bytes, and the file ends " + std::to_string(file.size() - at - 8) + " bytes after its type";
    }
    chunk.data = file.bytes(at + 8, length);
    if (crc32(file.bytes(at + 4, 4 + std::uint64_t{length}))
        != file.big_endian32(at + 8 + std::uint64_t{length})) {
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
std::string take_ihdr(const file_view& file, std::size_t& at, png_chunk& ihdr)
{
    if (!file.holds(at, 1)) {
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

// The type of the chunk at `at` when it is where the table's chunks end: the
// first IDAT, or IEND.
std::optional<std::string_view> pixels_at(const file_view& file, std::size_t at)
{
    if (!file.holds(at, 8)) {
        return std::nullopt;
    }
    const std::string_view type = file.bytes(at + 4, 4);
    return type == "IDAT" || type == "IEND" ? std::optional(type) : std::nullopt;
}

} // namespace

std::optional<std::string> png_cut_short(std::string_view file)
{
    return cut_short(file, png_signature, png_signature.size(), "a PNG");
}

std::optional<found> png_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (starts_with(head, png_signature)) {
        std::size_t at = png_signature.size();
        png_chunk ihdr;
        if (take_ihdr(file_view(head), at, ihdr).empty()) {
            if (const auto what = png_without_palette(byte_at(ihdr.data, ihdr_colour_type_at))) {
                return found{palette_kind::palette_image, *what, ""};
            }
        }
        return found{palette_kind::png, "", ""};
    }
    return std::nullopt;
}

palette_read read_png(std::string_view file)
{
    return read_png(file_view(file));
}

palette_read read_png(const file_view& file)
{
    if (!file.starts_with(png_signature)) {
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
        return without_table(palette_kind::png, *what);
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
    // chunk, makes the table as doubtful as the file. The pixels themselves
    // are not read, so that a file is read no further than its table needs.
    while (!plte || file.holds(at, 1)) {
        if (const auto pixels = pixels_at(file, at)) {
            if (plte) {
                break;
            }
            return refusal(palette_kind::png, indexed_png_what,
                "the indexed PNG has no PLTE chunk before its " + std::string(*pixels)
                    + " chunk: the file is damaged");
        }
        error = take_chunk(file, at, chunk);
        if (!error.empty()) {
            return refusal(palette_kind::png, indexed_png_what, std::move(error));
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

const kind_descriptor png_descriptor{"png", "a PNG image", png_kind, read_png, nullptr, nullptr, read_png,
    png_cut_short, nullptr, false, true};

} // namespace palramp::reading
