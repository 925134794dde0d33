// Adobe's swatch files: Swatch Exchange (.ase), whose colours are floats in
// a colour model each, in groups; and Photoshop's swatches (.aco), 16-bit
// values in a colour space each, with their names in a second section. Only
// RGB (and, in an .ase, grey; in an .aco, HSB) says which light a colour is;
// CMYK, Lab and the rest depend on a colour profile, and are refused by name.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_literals;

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

// What every message about a Swatch Exchange file starts with, so that it
// names the kind it was read as.
constexpr std::string_view ase_file = "the Swatch Exchange file";
constexpr std::string_view ase_files = "the Swatch Exchange file's ";

// A value as a message quotes it: as few digits as give back the same float.
// No locale is set, so the decimal point is a point.
std::string shown_value(float x)
{
    if (std::isinf(x)) {
        return x < 0 ? "minus infinity" : "infinity";
    }
    std::array<char, 32> text{};
    for (int digits = 6; digits <= std::numeric_limits<float>::max_digits10; ++digits) {
        const int written = std::snprintf(text.data(), text.size(), "%.*g", digits, static_cast<double>(x));
        if (written > 0 && std::strtof(text.data(), nullptr) == x) {
            break;
        }
    }
    return text.data();
}

// A colour entry: its name, model, values and type. Adds its colour to
// r.bytes, or returns why it cannot.
std::string ase_entry(std::string_view entry, std::size_t index, palette_read& r)
{
    if (entry.size() < 2) {
        return std::string(ase_files) + "colour entry " + std::to_string(index + 1) + " is cut short";
    }
    const std::size_t name_bytes = std::size_t{big_endian16(entry, 0)} * 2;
    if (entry.size() - 2 < name_bytes + 4) {
        return std::string(ase_files) + "colour entry " + std::to_string(index + 1)
            + " is cut short inside its name";
    }
    const std::string name = utf8_name(entry.substr(2, name_bytes));
    const std::string_view model = entry.substr(2 + name_bytes, 4);
    const std::optional<std::size_t> count = ase_values(model);
    const std::string swatch = std::string(ase_files)
        + (name.empty() ? "swatch " + std::to_string(index + 1) : "swatch " + quoted(name));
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
        // Adobe writes only 0 to 1; anything else is no colour it made.
        if (!(x >= 0 && x <= 1)) {
            return swatch + " has the value " + shown_value(x) + ", outside 0 to 1: the file is damaged";
        }
        rgb.at(i) = static_cast<unsigned char>(std::floor(static_cast<double>(x) * 255.0 + 0.5));
    }
    r.bytes.insert(r.bytes.end(), rgb.begin(), rgb.end());
    return {};
}

// How many whole blocks the bytes after the last one a header gives hold,
// for a message about them; nothing when they are not whole blocks.
std::optional<std::size_t> blocks_in(std::string_view rest)
{
    std::size_t n = 0;
    while (!rest.empty()) {
        if (rest.size() < ase_block_header || rest.size() - ase_block_header < big_endian32(rest, 2)) {
            return std::nullopt;
        }
        rest.remove_prefix(ase_block_header + big_endian32(rest, 2));
        ++n;
    }
    return n;
}

// ---- Photoshop swatches

constexpr std::size_t aco_header = 4; // the version and the count
constexpr std::size_t aco_colour = 10;
constexpr unsigned aco_rgb = 0;
constexpr unsigned aco_hsb = 1;

// A colour in Photoshop's HSB, each value a full 16 bits: hue around the
// circle from red, saturation and brightness from 0 to 1. HSB is arithmetic
// on RGB, which needs no profile, unlike CMYK and Lab.
std::array<unsigned char, record_size> rgb_of_hsb(unsigned hue, unsigned saturation, unsigned brightness)
{
    constexpr double full = 65535;
    const double sixths = hue * 6.0 / full; // 0 to 6: red, yellow, green, cyan, blue, magenta, red
    const double s = saturation / full;
    const double v = brightness / full;
    const double sector = std::floor(sixths);
    const double f = sixths - sector;
    // The most, rising, least and falling of the three, in each sector.
    const std::array<double, 4> levels{v, v * (1 - s * (1 - f)), v * (1 - s), v * (1 - s * f)};
    constexpr std::array<std::array<std::size_t, record_size>, 6> of_sector{
        {{0, 1, 2}, {3, 0, 2}, {2, 0, 1}, {2, 3, 0}, {1, 2, 0}, {0, 2, 3}}};
    const auto& order = of_sector.at(static_cast<std::size_t>(sector) % of_sector.size());
    std::array<unsigned char, record_size> rgb{};
    for (std::size_t c = 0; c < rgb.size(); ++c) {
        rgb.at(c) = static_cast<unsigned char>(std::floor(levels.at(order.at(c)) * most_byte + 0.5));
    }
    return rgb;
}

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
    std::string_view first;                 // version 1's colours; empty when the file has only version 2
    std::optional<std::string_view> second; // version 2's swatches, to the file's end
    std::string damage;                     // why a file that is swatches cannot be read
};

// A swatch of version 2: its colour, as version 1 gives it, then its name
// in UTF-16, after its length in characters, its final NUL among them.
struct aco_swatch {
    std::string_view colour;
    std::string_view name;
};

constexpr std::size_t aco_name_length = 4;

struct aco_second {
    std::vector<aco_swatch> swatches; // as many as the section holds whole
    std::size_t end = 0;              // where the last of them ends
    std::string cut;                  // where the section ends inside a swatch, if it does
};

aco_second aco_swatches(std::string_view section, std::size_t count)
{
    aco_second s;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t left = section.size() - s.end;
        if (left < aco_colour + aco_name_length) {
            s.cut = "ends inside swatch " + std::to_string(i + 1);
            break;
        }
        const std::uint64_t name_bytes = std::uint64_t{big_endian32(section, s.end + aco_colour)} * 2;
        if (left - aco_colour - aco_name_length < name_bytes) {
            s.cut = "ends inside the name of swatch " + std::to_string(i + 1);
            break;
        }
        const auto name_size = static_cast<std::size_t>(name_bytes);
        s.swatches.push_back({section.substr(s.end, aco_colour),
            section.substr(s.end + aco_colour + aco_name_length, name_size)});
        s.end += aco_colour + aco_name_length + name_size;
    }
    return s;
}

bool all_zero(std::string_view s)
{
    return s.find_first_not_of('\0') == std::string_view::npos;
}

std::size_t aco_end_of_first(std::size_t count)
{
    return aco_header + count * aco_colour;
}

// A colour as Photoshop writes one: in a known space, and the values that
// its space leaves unused zero.
bool photoshop_colour(std::string_view colour)
{
    const unsigned space = big_endian16(colour, 0);
    const std::size_t used = space == 8 ? 1 : space == 2 || space == 9 ? 4 : 3;
    return aco_space(space) && all_zero(colour.substr(2 + 2 * used));
}

// What follows a whole version 1 of `count` colours: version 2, or zeros
// that pad the file; anything else is damage.
void after_first(aco_sections& s, std::string_view rest, std::uint64_t size, bool whole)
{
    if (all_zero(rest)) {
        return;
    }
    const unsigned version = rest.size() >= 2 ? big_endian16(rest, 0) : byte_at(rest, 0) << 8U;
    if (version == 2 && rest.size() >= aco_header) {
        if (big_endian16(rest, 2) == s.count) {
            s.second = rest.substr(aco_header);
        } else {
            s.damage = "version 2 gives " + std::to_string(big_endian16(rest, 2))
                + " swatches, and version 1 " + std::to_string(s.count) + ": the file is damaged";
        }
    } else if (version == 2) {
        if (whole) {
            s.damage = "the file ends inside the header of version 2, after " + std::to_string(size)
                + " bytes: it is cut short";
        }
    } else {
        s.damage = "after the " + std::to_string(s.count) + " colours of version 1 come "
            + std::to_string(size - aco_end_of_first(s.count))
            + " bytes that are neither version 2 nor zeros: the file is damaged";
    }
}

// Version 1, perhaps followed by version 2 with the same count. The count
// and a known colour space in every colour tell it from raw colours, which
// start with 00 01 seldom, and then hold one of six spaces at every tenth
// byte more seldom still, when the colours fill the file or version 2
// follows them. Where something else follows, or the file is cut short
// inside them, it must hold two colours or more that leave the values their
// space does not use zero, as Photoshop's do, and no colour twice, as the
// black that fills out a raw palette is: one colour alone is as likely the
// start of a TGA's header, 00 01 01 00 00 02 for a map from entry 0, or of
// dark raw colours.
std::optional<aco_sections> aco_first(std::string_view file, std::uint64_t size, std::size_t count)
{
    aco_sections s;
    s.count = count;
    s.first = file.substr(aco_header, count * aco_colour);
    bool written = s.first.size() >= 2 * aco_colour;
    std::set<std::string_view> seen;
    for (std::size_t at = 0; at + 2 <= s.first.size(); at += aco_colour) {
        if (!aco_space(big_endian16(s.first, at))) {
            return std::nullopt;
        }
        const std::string_view colour = s.first.substr(at, aco_colour);
        written = written
            && (colour.size() < aco_colour || (photoshop_colour(colour) && seen.insert(colour).second));
    }
    const std::size_t end = aco_end_of_first(count);
    if (size < end) {
        if (!written) {
            return std::nullopt;
        }
        s.damage = "version 1 gives " + std::to_string(count)
            + " colours, and the file ends inside them, after " + std::to_string(size)
            + " bytes: it is cut short";
        return s;
    }
    // Of a head, what follows may lie past what is seen.
    after_first(s, file.substr(std::min(end, file.size())), size, file.size() == size);
    if (!s.second && file.size() > end && !written) {
        return std::nullopt;
    }
    return s;
}

// Version 2 alone: its first swatch as Photoshop writes one, in a known
// colour space and named, the name's last character a NUL and only that
// one, tells it from raw colours; a file cut short before that swatch's end
// is too few bytes to tell.
std::optional<aco_sections> aco_second_only(std::string_view file, std::size_t count)
{
    aco_sections s;
    s.count = count;
    s.second = file.substr(aco_header);
    const aco_second v2 = aco_swatches(*s.second, 1);
    if (v2.swatches.empty()) {
        return std::nullopt;
    }
    const aco_swatch& first = v2.swatches.front();
    const std::string_view name = first.name;
    if (!aco_space(big_endian16(first.colour, 0)) || name.size() < 4
        || !all_zero(name.substr(name.size() - 2))) {
        return std::nullopt;
    }
    for (std::size_t at = 0; at + 2 < name.size(); at += 2) {
        if (all_zero(name.substr(at, 2))) {
            return std::nullopt;
        }
    }
    return s;
}

std::optional<aco_sections> aco_layout(std::string_view file, std::uint64_t size)
{
    if (file.size() < aco_header) {
        return std::nullopt;
    }
    const unsigned version = big_endian16(file, 0);
    const std::size_t count = big_endian16(file, 2);
    if (count == 0) {
        return std::nullopt;
    }
    if (version == 1) {
        return aco_first(file, size, count);
    }
    if (version == 2) {
        return aco_second_only(file, count);
    }
    return std::nullopt;
}

// The colours of the swatches and the names that version 2 gives them,
// checked against version 1's colours where the file has those too; or why
// they cannot be read.
std::string aco_swatch_list(
    const aco_sections& s, std::vector<std::string_view>& colours, std::vector<std::string>& names)
{
    if (!s.second) {
        for (std::size_t i = 0; i < s.count; ++i) {
            colours.push_back(s.first.substr(i * aco_colour, aco_colour));
        }
        return {};
    }
    const std::string section = s.first.empty() ? "version 2" : "the second section";
    const aco_second v2 = aco_swatches(*s.second, s.count);
    if (!v2.cut.empty()) {
        return section + " " + v2.cut;
    }
    for (std::size_t i = 0; i < s.count; ++i) {
        const aco_swatch& w = v2.swatches[i];
        if (!s.first.empty() && w.colour != s.first.substr(i * aco_colour, aco_colour)) {
            return "swatch " + std::to_string(i + 1)
                + " has another colour in the second section than in the first: the file is damaged";
        }
        colours.push_back(w.colour);
        names.push_back(utf8_name(w.name));
    }
    // Zeros may pad the file; anything else is no swatch of Photoshop's.
    const std::string_view after = s.second->substr(v2.end);
    if (!all_zero(after)) {
        return section + " ends " + std::to_string(after.size())
            + " bytes before the end of the file, and they are not zeros: the file is damaged";
    }
    return {};
}

} // namespace

std::optional<std::string> ase_cut_short(std::string_view file)
{
    return cut_short(file, std::string_view("ASEF\0\x01", 6), ase_header, "a Swatch Exchange file");
}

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
        return refusal(palette_kind::ase, std::string(ase_file) + " ends inside its header");
    }
    if (big_endian16(file, 4) != 1) {
        return refusal(palette_kind::ase,
            std::string(ase_files) + "header gives the version " + std::to_string(big_endian16(file, 4))
                + ", not 1");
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
                std::string(ase_file) + " ends after " + std::to_string(b) + " of the "
                    + std::to_string(blocks) + " blocks its header gives");
        }
        const unsigned type = big_endian16(file, at);
        const std::uint32_t length = big_endian32(file, at + 2);
        at += ase_block_header;
        if (file.size() - at < length) {
            return refusal(palette_kind::ase,
                std::string(ase_files) + "block " + std::to_string(b + 1) + " is cut short");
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
                std::string(ase_files) + "block " + std::to_string(b + 1) + " has the unknown type "
                    + hex_number(type, 4));
        }
    }
    if (at != file.size()) {
        const std::optional<std::size_t> more = blocks_in(file.substr(at));
        return refusal(palette_kind::ase,
            std::string(ase_files) + "header gives " + counted(blocks, "block", "blocks") + ", and "
                + (more ? "the file holds " + std::to_string(blocks + *more)
                        : "the file goes on for " + counted(file.size() - at, "byte", "bytes")
                            + " that are no block")
                + ": the file is damaged");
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
            "the file or comes before version 2's, nor version 2 alone");
    }
    if (!s->damage.empty()) {
        return refusal(palette_kind::aco, s->damage);
    }
    std::vector<std::string_view> colours;
    std::vector<std::string> names;
    std::string error = aco_swatch_list(*s, colours, names);
    if (!error.empty()) {
        return refusal(palette_kind::aco, std::move(error));
    }
    palette_read r;
    r.kind = palette_kind::aco;
    r.what = kind_what(palette_kind::aco);
    for (std::size_t i = 0; i < colours.size(); ++i) {
        const unsigned space = big_endian16(colours[i], 0);
        if (space == aco_hsb) {
            const auto rgb = rgb_of_hsb(
                big_endian16(colours[i], 2), big_endian16(colours[i], 4), big_endian16(colours[i], 6));
            r.bytes.insert(r.bytes.end(), rgb.begin(), rgb.end());
            continue;
        }
        if (space != aco_rgb) {
            const std::string swatch = swatch_named(i < names.size() ? names[i] : "", i);
            const std::optional<const char*> called = aco_space(space);
            if (!called) {
                return refusal(palette_kind::aco,
                    swatch + " has the colour space " + std::to_string(space)
                        + ", which Photoshop does not have: the file is damaged");
            }
            return refusal(palette_kind::aco,
                swatch + " is in " + *called
                    + ", whose red, green and blue depend on a colour profile: save the swatches as RGB");
        }
        // The high byte is right for both ways a byte b is written in 16
        // bits: b * 257 and b * 256.
        for (std::size_t c = 0; c < record_size; ++c) {
            r.bytes.push_back(static_cast<unsigned char>(big_endian16(colours[i], 2 + 2 * c) >> 8U));
        }
    }
    r.ok = true;
    return r;
}

const kind_descriptor ase_descriptor{
    "ase", "an Adobe Swatch Exchange file", ase_kind, read_ase, nullptr, nullptr, nullptr, ase_cut_short};
const kind_descriptor aco_descriptor{"aco", "a Photoshop swatches file", aco_kind, read_aco};

} // namespace palramp::reading
