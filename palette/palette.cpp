#include "palette.hpp"

#include <array>
#include <utility>

#include "reading.hpp"
#include "record.hpp"

namespace palramp {
namespace {

using reading::found;

// Binary signatures first, whose bytes no text has; then the text with a
// magic word; then the colour table, whose trailer no text has either; then
// text that is a layout only by its lines.
found detect(std::string_view head, std::uint64_t size)
{
    if (auto f = reading::binary_kind(head, size)) {
        return std::move(*f);
    }
    if (const auto kind = reading::magic_text_kind(head)) {
        return {*kind, "", ""};
    }
    if (auto f = reading::text_image_kind(head)) {
        return std::move(*f);
    }
    if (reading::is_table(head, size)) {
        return {palette_kind::table, "", ""};
    }
    return {reading::text_layout(head, head.size() == size).value_or(palette_kind::raw), "", ""};
}

constexpr std::array<palette_kind, 10> readable{palette_kind::raw, palette_kind::gimp, palette_kind::jasc,
    palette_kind::hex, palette_kind::table, palette_kind::lines, palette_kind::riff, palette_kind::png,
    palette_kind::gif, palette_kind::bmp};

// What a kind is called in a message, when the file says no more.
const char* kind_what(palette_kind kind)
{
    switch (kind) {
    case palette_kind::raw:
        return "raw bytes";
    case palette_kind::gimp:
        return "a GIMP palette";
    case palette_kind::jasc:
        return "a JASC palette";
    case palette_kind::hex:
        return "a hex list";
    case palette_kind::table:
        return "a colour table with a trailer";
    case palette_kind::png:
        return "a PNG image";
    case palette_kind::gif:
        return "a GIF image";
    case palette_kind::bmp:
        return "a BMP image";
    case palette_kind::lines:
        return "lines of R G B values";
    case palette_kind::riff:
        return "a RIFF palette";
    case palette_kind::text:
        return "text";
    case palette_kind::image:
        break;
    }
    return "an image";
}

palette_read from_text(palette_kind kind, std::string_view file)
{
    parsed_palette p = parse_text_palette(kind, file);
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

palette_read read_as(palette_kind kind, std::string_view file)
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

palette_kind identify(std::string_view head, std::uint64_t size)
{
    return detect(head, size).kind;
}

const char* kind_name(palette_kind kind)
{
    switch (kind) {
    case palette_kind::gimp:
        return "gimp";
    case palette_kind::jasc:
        return "jasc";
    case palette_kind::hex:
        return "hex";
    case palette_kind::table:
        return "table";
    case palette_kind::png:
        return "png";
    case palette_kind::gif:
        return "gif";
    case palette_kind::bmp:
        return "bmp";
    case palette_kind::lines:
        return "lines";
    case palette_kind::riff:
        return "riff";
    case palette_kind::text:
        return "text";
    case palette_kind::image:
        return "image";
    case palette_kind::raw:
        break;
    }
    return "raw";
}

std::optional<palette_kind> kind_of_name(std::string_view name)
{
    for (const palette_kind k : readable) {
        if (name == kind_name(k)) {
            return k;
        }
    }
    return std::nullopt;
}

std::size_t table_bytes(std::string_view table)
{
    constexpr std::size_t count_at = table_size - 4;
    return (static_cast<std::size_t>(static_cast<unsigned char>(table[count_at])) << 8U
               | static_cast<unsigned char>(table[count_at + 1]))
        * record_size;
}

parsed_palette parse_text_palette(palette_kind kind, std::string_view text)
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
    parsed_palette p;
    reading::fail(p, 1, {}, std::string("not a text palette but ") + kind_name(kind));
    return p;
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

palette_read read_palette(std::string_view file, std::optional<palette_kind> forced)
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
        return read_as(f.kind, file);
    }
    palette_read r = read_as(*forced, file);
    r.kind = *forced;
    const std::string content = f.what.empty() ? kind_what(f.kind) : f.what;
    if (!r.ok && f.kind != *forced && content != r.what) {
        r.error += " (by its content it is " + content + ")";
    }
    return r;
}

} // namespace palramp
