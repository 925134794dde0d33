// Adobe's swatch files: Swatch Exchange (.ase), whose colours are floats in
// a colour model each, in groups; and Photoshop's swatches (.aco), 16-bit
// values in a colour space each, with their names in a second section. Only
// RGB (and, in an .ase, grey) says which light a colour is; CMYK, Lab and
// the rest depend on a colour profile, and are refused by name.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

// A name stored as big-endian UTF-16, in UTF-8 for a message; its final NUL
// left out.
std::string utf8_name(std::string_view utf16_be)
{
    const std::optional<std::string> text = utf8_of_utf16("\xFE\xFF" + std::string(utf16_be), true);
    if (!text) {
        return "?";
    }
    std::string name = text->substr(3); // past the mark
    while (!name.empty() && name.back() == '\0') {
        name.pop_back();
    }
    return name;
}

std::string swatch_named(const std::string& name, std::size_t index)
{
    return name.empty() ? "swatch " + std::to_string(index + 1) : "the swatch " + quoted(name);
}

// ---- Adobe Swatch Exchange

constexpr std::string_view ase_magic = "ASEF";
constexpr std::size_t ase_header = 12;      // the magic, the version and the count of blocks
constexpr std::size_t ase_block_header = 6; // its type and its length
constexpr unsigned ase_colour = 0x0001;
constexpr unsigned ase_group_start = 0xC001;
constexpr unsigned ase_group_end = 0xC002;

float big_endian_float(std::string_view s, std::size_t at)
{
    const std::uint32_t bits = big_endian32(s, at);
    float f = 0;
    static_assert(sizeof f == sizeof bits, "an IEEE single");
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

std::optional<std::size_t> ase_values(std::string_view model)
{
    if (model == "RGB " || model == "LAB ") {
        return 3;
    }
    if (model == "CMYK") {
        return 4;
    }
    if (model == "Gray") {
        return 1;
    }
    return std::nullopt;
}

// A colour entry: its name, model, values and type. Adds its colour to
// r.bytes, or returns why it cannot.
std::string ase_entry(std::string_view entry, std::size_t index, palette_read& r)
{
    if (entry.size() < 2) {
        return "the colour entry " + std::to_string(index + 1) + " is cut short";
    }
    const std::size_t name_bytes = std::size_t{big_endian16(entry, 0)} * 2;
    if (entry.size() - 2 < name_bytes + 4) {
        return "the colour entry " + std::to_string(index + 1) + " is cut short inside its name";
    }
    const std::string name = utf8_name(entry.substr(2, name_bytes));
    const std::string_view model = entry.substr(2 + name_bytes, 4);
    const std::optional<std::size_t> count = ase_values(model);
    const std::string swatch = swatch_named(name, index);
    if (!count) {
        return swatch + " has the colour model " + quoted(model) + ", which Swatch Exchange does not have";
    }
    if (model == "CMYK" || model == "LAB ") {
        return swatch + " is in " + (model == "CMYK" ? "CMYK" : "Lab")
            + ", whose red, green and blue depend on a colour profile: export the swatches as RGB";
    }
    const std::size_t values_at = 2 + name_bytes + 4;
    if (entry.size() - values_at < *count * 4 + 2) {
        return swatch + " is cut short inside its values";
    }
    std::array<unsigned char, record_size> rgb{};
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const float x = big_endian_float(entry, values_at + 4 * (*count == 1 ? 0 : i));
        if (std::isnan(x)) {
            return swatch + " has a value that is not a number: the file is damaged";
        }
        const double scaled = std::floor(static_cast<double>(x) * 255.0 + 0.5);
        rgb.at(i) = static_cast<unsigned char>(scaled < 0 ? 0 : scaled > most_byte ? most_byte : scaled);
    }
    r.bytes.insert(r.bytes.end(), rgb.begin(), rgb.end());
    return {};
}

// ---- Photoshop swatches

constexpr std::size_t aco_header = 4; // the version and the count
constexpr std::size_t aco_colour = 10;
constexpr unsigned aco_rgb = 0;

// The colour spaces a Photoshop swatch may be in, for what a message names.
std::optional<const char*> aco_space(unsigned space)
{
    switch (space) {
    case 0:
        return "RGB";
    case 1:
        return "HSB";
    case 2:
        return "CMYK";
    case 7:
        return "Lab";
    case 8:
        return "grey (in ink, not light)";
    case 9:
        return "wide CMYK";
    default:
        return std::nullopt;
    }
}

struct aco_sections {
    std::size_t count = 0;
    std::string_view first;                 // version 1's colours
    std::optional<std::string_view> second; // version 2's colours and names, to the file's end
};

std::size_t aco_end_of_first(std::size_t count)
{
    return aco_header + count * aco_colour;
}

// Version 1, perhaps followed by version 2 with the same count; for a start
// test, every colour's space one that Photoshop has.
std::optional<aco_sections> aco_layout(std::string_view file, std::uint64_t size)
{
    if (file.size() < aco_header || big_endian16(file, 0) != 1) {
        return std::nullopt;
    }
    aco_sections s;
    s.count = big_endian16(file, 2);
    const std::size_t end = aco_end_of_first(s.count);
    if (s.count == 0 || size < end || (size > end && size < end + aco_header)) {
        return std::nullopt;
    }
    s.first = file.substr(aco_header, s.count * aco_colour);
    for (std::size_t at = 0; at + aco_colour <= s.first.size(); at += aco_colour) {
        if (!aco_space(big_endian16(s.first, at))) {
            return std::nullopt;
        }
    }
    // Of a head, version 2's start may lie past what is seen.
    if (size > end && file.size() >= end + aco_header) {
        if (big_endian16(file, end) != 2 || big_endian16(file, end + 2) != s.count) {
            return std::nullopt;
        }
        s.second = file.substr(end + aco_header);
    }
    return s;
}

// The names of version 2, checked against version 1's colours.
std::string aco_names(const aco_sections& s, std::vector<std::string>& names)
{
    std::string_view rest = *s.second;
    for (std::size_t i = 0; i < s.count; ++i) {
        if (rest.size() < aco_colour + 4) {
            return "the second section ends inside swatch " + std::to_string(i + 1);
        }
        if (rest.substr(0, aco_colour) != s.first.substr(i * aco_colour, aco_colour)) {
            return "swatch " + std::to_string(i + 1)
                + " has another colour in the second section than in the first: the file is damaged";
        }
        const std::uint64_t name_bytes = std::uint64_t{big_endian32(rest, aco_colour)} * 2;
        rest.remove_prefix(aco_colour + 4);
        if (rest.size() < name_bytes) {
            return "the second section ends inside the name of swatch " + std::to_string(i + 1);
        }
        names.push_back(utf8_name(rest.substr(0, static_cast<std::size_t>(name_bytes))));
        rest.remove_prefix(static_cast<std::size_t>(name_bytes));
    }
    return {};
}

} // namespace

std::optional<found> ase_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (head.size() >= ase_header && starts_with(head, ase_magic) && big_endian16(head, 4) == 1) {
        return found{palette_kind::ase, "", ""};
    }
    return std::nullopt;
}

palette_read read_ase(std::string_view file)
{
    if (!starts_with(file, ase_magic)) {
        return refusal(palette_kind::ase, "not a Swatch Exchange file: it does not start with ASEF");
    }
    if (file.size() < ase_header) {
        return refusal(palette_kind::ase, "the file ends inside its header");
    }
    if (big_endian16(file, 4) != 1) {
        return refusal(palette_kind::ase,
            "the header gives the version " + std::to_string(big_endian16(file, 4)) + ", not 1");
    }
    const std::uint32_t blocks = big_endian32(file, 8);
    palette_read r;
    r.kind = palette_kind::ase;
    r.what = kind_what(palette_kind::ase);
    std::size_t at = ase_header;
    std::size_t colours = 0;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        if (file.size() - at < ase_block_header) {
            return refusal(palette_kind::ase,
                "the file ends after " + std::to_string(b) + " of the " + std::to_string(blocks)
                    + " blocks its header gives");
        }
        const unsigned type = big_endian16(file, at);
        const std::uint32_t length = big_endian32(file, at + 2);
        at += ase_block_header;
        if (file.size() - at < length) {
            return refusal(palette_kind::ase, "block " + std::to_string(b + 1) + " is cut short");
        }
        const std::string_view data = file.substr(at, length);
        at += length;
        if (type == ase_colour) {
            std::string error = ase_entry(data, colours++, r);
            if (!error.empty()) {
                return refusal(palette_kind::ase, std::move(error));
            }
        } else if (type != ase_group_start && type != ase_group_end) {
            return refusal(palette_kind::ase,
                "block " + std::to_string(b + 1) + " has the unknown type " + hex_number(type, 4));
        }
    }
    r.ok = true;
    return r;
}

std::optional<found> aco_kind(std::string_view head, std::uint64_t size)
{
    if (aco_layout(head, size)) {
        return found{palette_kind::aco, "", ""};
    }
    return std::nullopt;
}

palette_read read_aco(std::string_view file)
{
    const std::optional<aco_sections> s = aco_layout(file, file.size());
    if (!s) {
        return refusal(palette_kind::aco,
            "not Photoshop swatches: no version 1 whose count of colours, in known colour spaces, fills "
            "the file or comes before version 2's");
    }
    std::vector<std::string> names;
    if (s->second) {
        std::string error = aco_names(*s, names);
        if (!error.empty()) {
            return refusal(palette_kind::aco, std::move(error));
        }
    }
    palette_read r;
    r.kind = palette_kind::aco;
    r.what = kind_what(palette_kind::aco);
    for (std::size_t i = 0; i < s->count; ++i) {
        const std::string_view colour = s->first.substr(i * aco_colour, aco_colour);
        const unsigned space = big_endian16(colour, 0);
        if (space != aco_rgb) {
            const std::string name = i < names.size() ? names[i] : "";
            return refusal(palette_kind::aco,
                swatch_named(name, i) + " is in " + *aco_space(space)
                    + ", whose red, green and blue depend on a colour profile: save the swatches as RGB");
        }
        // The high byte is right for both ways a byte b is written in 16
        // bits: b * 257 and b * 256.
        for (std::size_t c = 0; c < record_size; ++c) {
            r.bytes.push_back(static_cast<unsigned char>(big_endian16(colour, 2 + 2 * c) >> 8U));
        }
    }
    r.ok = true;
    return r;
}

} // namespace palramp::reading
