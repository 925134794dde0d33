// What the binary kinds share: their results, and the test of a file cut
// short inside its signature. Every length, count and offset read from a
// file is checked against what is left of the file before anything is read
// at it.

#include "binary.hpp"

#include <algorithm>
#include <utility>

namespace palramp::reading {

std::string hex_number(unsigned value, std::size_t digits)
{
    constexpr std::string_view digit = "0123456789ABCDEF";
    std::string s(digits, '0');
    for (std::size_t i = digits; i-- > 0; value >>= 4U) {
        s[i] = digit[value & 15U];
    }
    return "0x" + s;
}

std::string of_bits(unsigned bits, const char* image)
{
    return (bits == 8 ? "an " : "a ") + std::to_string(bits) + "-bit " + image;
}

palette_read refusal(palette_kind kind, std::string what, std::string error)
{
    palette_read r;
    r.kind = kind;
    r.what = std::move(what);
    r.error = std::move(error);
    return r;
}

palette_read refusal(palette_kind kind, std::string error)
{
    return refusal(kind, kind_what(kind), std::move(error));
}

palette_read image(std::string what)
{
    std::string error = what + " holds no palette: save it as an indexed (8-bit) PNG, or export its palette";
    return refusal(palette_kind::no_palette, std::move(what), std::move(error));
}

palette_read without_table(palette_kind kind, std::string what)
{
    std::string error
        = what + " holds no colour table: its colours are in its pixels, read as a palette image";
    return refusal(kind, std::move(what), std::move(error));
}

found as_found(const palette_read& r)
{
    return {r.kind, r.what, r.error};
}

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

// Four bytes of a signature are too many for raw colours to start with by
// chance, and a whole file that holds no more is that kind cut short.
constexpr std::size_t least_signature = 4;

std::optional<std::string> cut_short(
    std::string_view file, std::string_view start, std::size_t header, const char* name)
{
    const std::size_t fixed = std::min(start.size(), file.size());
    if (file.size() < least_signature || file.size() >= header
        || file.substr(0, fixed) != start.substr(0, fixed)) {
        return std::nullopt;
    }
    return name + (" cut short after " + std::to_string(file.size()) + " bytes");
}

} // namespace palramp::reading
