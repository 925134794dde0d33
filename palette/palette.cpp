#include "palette.hpp"

#include <array>
#include <utility>

#include "reading.hpp"

namespace palramp {
namespace {

using reading::found;
using reading::kind_what;

// The tests of a file's start, in the order they are tried: binary
// signatures first, whose bytes no text has; then the text with a magic
// word, and the text images; then the colour table, whose trailer no text
// has either. Text that is a layout only by its lines comes last.
using start_test = std::optional<found> (*)(std::string_view head, std::uint64_t size);
constexpr std::array<start_test, 8> start_tests{reading::png_kind, reading::gif_kind, reading::bmp_kind,
    reading::riff_kind, reading::image_kind, reading::magic_text_kind, reading::text_image_kind,
    reading::table_kind};

found detect(std::string_view head, std::uint64_t size)
{
    for (const start_test test : start_tests) {
        if (auto f = test(head, size)) {
            return std::move(*f);
        }
    }
    return {reading::text_layout(head, head.size() == size).value_or(palette_kind::raw), "", ""};
}

struct kind_names {
    const char* name; // for scripts
    const char* what; // in a message, when the file says no more
};

// In the order of palette_kind.
constexpr std::array<kind_names, 13> names{{
    {"raw", "raw bytes"},
    {"gimp", "a GIMP palette"},
    {"jasc", "a JASC palette"},
    {"hex", "a hex list"},
    {"table", "a colour table with a trailer"},
    {"png", "a PNG image"},
    {"gif", "a GIF image"},
    {"bmp", "a BMP image"},
    {"lines", "lines of R G B values"},
    {"riff", "a RIFF palette"},
    {"palette-image", "a palette image"},
    {"text", "text"},
    {"image", "an image"},
}};
static_assert(static_cast<std::size_t>(palette_kind::image) + 1 == names.size(), "a name for every kind");

const kind_names& names_of(palette_kind kind)
{
    return names.at(static_cast<std::size_t>(kind));
}

palette_read from_text(palette_kind kind, std::string_view file)
{
    reading::parsed_palette p = reading::parse_text(kind, file);
    palette_read r;
    r.kind = kind;
    r.what = kind_what(kind);
    r.ok = p.error_line == 0;
    r.line = p.error_line;
    r.line_text = std::move(p.line_text);
    r.error = std::move(p.error);
    if (r.ok) {
        r.bytes = std::move(p.bytes);
    }
    return r;
}

palette_read raw(std::string_view file)
{
    palette_read r;
    r.what = kind_what(palette_kind::raw);
    // As they are, a short last colour included: palramp completes it itself.
    r.bytes.assign(file.begin(), file.end());
    r.ok = true;
    return r;
}

palette_read read_as(palette_kind kind, std::string_view file, pixel_colours from)
{
    switch (kind) {
    case palette_kind::raw:
        return raw(file);
    case palette_kind::table:
        return reading::read_table(file);
    case palette_kind::png:
        return reading::read_png(file);
    case palette_kind::gif:
        return reading::read_gif(file);
    case palette_kind::bmp:
        return reading::read_bmp(file);
    case palette_kind::riff:
        return reading::read_riff(file);
    case palette_kind::palette_image:
        return reading::read_palette_image(file, from);
    case palette_kind::gimp:
    case palette_kind::jasc:
    case palette_kind::hex:
    case palette_kind::lines:
    case palette_kind::text:
        return from_text(kind, file);
    case palette_kind::image:
        break;
    }
    palette_read r;
    r.kind = kind;
    r.what = kind_what(kind);
    r.error = "an image is no kind to read a palette as";
    return r;
}

} // namespace

const char* reading::kind_what(palette_kind kind)
{
    return names_of(kind).what;
}

reading::parsed_palette reading::parse_text(palette_kind kind, std::string_view text)
{
    text = reading::without_bom(text);
    switch (kind) {
    case palette_kind::gimp:
        return reading::parse_gimp(text);
    case palette_kind::jasc:
        return reading::parse_jasc(text);
    case palette_kind::hex:
        return reading::parse_hex(text);
    case palette_kind::lines:
        return reading::parse_lines(text);
    case palette_kind::text:
        return reading::no_layout(text);
    default:
        break;
    }
    reading::parsed_palette p;
    reading::set_line_error(p, 1, {}, std::string("not a text palette but ") + kind_name(kind));
    return p;
}

palette_kind identify(std::string_view head, std::uint64_t size)
{
    return detect(head, size).kind;
}

bool raw_whatever_follows(std::string_view head, std::uint64_t size)
{
    return detect(head, size).kind == palette_kind::raw
        && (head.size() == size || !reading::text_bytes(reading::without_bom(head)));
}

const char* kind_name(palette_kind kind)
{
    return names_of(kind).name;
}

std::optional<palette_kind> kind_of_name(std::string_view name)
{
    for (const palette_kind k : readable_kinds) {
        if (name == kind_name(k)) {
            return k;
        }
    }
    return std::nullopt;
}

unsigned bits_used(const unsigned char* bytes, std::size_t size)
{
    unsigned bits = 0;
    for (std::size_t i = 0; i < size; ++i) {
        bits |= bytes[i];
    }
    return bits;
}

void fix_shifted(unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] |= 7U;
    }
}

void scale_6_bit(unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned k = bytes[i];
        bytes[i] = static_cast<unsigned char>(k << 2U | k >> 4U);
    }
}

palette_read read_palette(std::string_view file, std::optional<palette_kind> forced, pixel_colours from)
{
    found f = detect(file, file.size());
    if (!forced) {
        if (f.kind == palette_kind::image) {
            palette_read r;
            r.kind = f.kind;
            r.what = std::move(f.what);
            r.error = std::move(f.error);
            return r;
        }
        return read_as(f.kind, file, from);
    }
    palette_read r = read_as(*forced, file, from);
    r.kind = *forced;
    const std::string content = f.what.empty() ? kind_what(f.kind) : f.what;
    if (!r.ok && f.kind != *forced && content != r.what) {
        r.error += " (by its content it is " + content + ")";
    }
    return r;
}

} // namespace palramp
