#ifndef PALRAMP_PALETTE_BINARY_HPP
#define PALRAMP_PALETTE_BINARY_HPP

// What the binary kinds' files share: numbers read at an offset, which the
// caller has checked against the file's size, and the results they give.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "colour_word.hpp"
#include "reading.hpp"
#include "record.hpp"

namespace palramp::reading {

inline constexpr std::string_view png_signature = "\x89PNG\r\n\x1A\n";

inline std::uint32_t big_endian32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(byte_at(s, at)) << 24U | byte_at(s, at + 1) << 16U
        | byte_at(s, at + 2) << 8U | byte_at(s, at + 3);
}

inline unsigned big_endian16(std::string_view s, std::size_t at)
{
    return byte_at(s, at) << 8U | byte_at(s, at + 1);
}

inline std::uint32_t little_endian32(std::string_view s, std::size_t at)
{
    return static_cast<std::uint32_t>(byte_at(s, at + 3)) << 24U | byte_at(s, at + 2) << 16U
        | byte_at(s, at + 1) << 8U | byte_at(s, at);
}

inline unsigned little_endian16(std::string_view s, std::size_t at)
{
    return byte_at(s, at + 1) << 8U | byte_at(s, at);
}

inline bool starts_with(std::string_view s, std::string_view start)
{
    return s.substr(0, start.size()) == start;
}

// Every byte a printable ASCII character, as chunk ids and form types are.
inline bool printable(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= ' ' && c <= '~'; });
}

// The three 5-bit fields of a 16-bit colour word, red and blue at these bits
// and green at bit 5 between them, each as the byte that palramp scales back
// to it: red, green, blue.
inline std::array<unsigned char, record_size> widened_fields(unsigned word, unsigned red_at, unsigned blue_at)
{
    constexpr unsigned field = 31;
    constexpr unsigned green_at = 5;
    const auto widened = [&](unsigned at) {
        return static_cast<unsigned char>(widen_field(static_cast<int>(word >> at & field)));
    };
    return {widened(red_at), widened(green_at), widened(blue_at)};
}

// "0x" and `digits` upper-case hex digits.
std::string hex_number(unsigned value, std::size_t digits);

// An image of `bits` a pixel, as messages name it: "an 8-bit BMP".
std::string of_bits(unsigned bits, const char* image);

palette_read refusal(palette_kind kind, std::string what, std::string error);

// A file of this kind refused before it shows more of what it is.
palette_read refusal(palette_kind kind, std::string error);

// An image that holds no palette, refused as such.
palette_read image(std::string what);

found as_found(const palette_read& r);

// An image of a kind that has a colour table, of a sort that has none: its
// colours, if any, are its pixels', read as a palette image.
palette_read without_table(palette_kind kind, std::string what);

// The colours of a table of entries of `size` bytes, whose red, green and
// blue are at these offsets in an entry.
palette_read colours(palette_kind kind, std::string what, std::string_view table, std::size_t size,
    const std::array<std::size_t, 3>& rgb);

// Why the whole file is a file that starts with `start` (of which only
// `fixed` bytes are the same in every such file) cut short before its first
// `header` bytes, or nothing. Four bytes of a signature are too many for raw
// colours to start with by chance; fewer tell nothing.
std::optional<std::string> cut_short(
    std::string_view file, std::string_view start, std::size_t header, const char* name);

} // namespace palramp::reading

#endif
