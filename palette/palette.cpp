#include "palette.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "binary.hpp"
#include "reading.hpp"
#include "record.hpp"

namespace palramp {
namespace {

using reading::found;
using reading::kind_what;

using start_test = std::optional<found> (*)(std::string_view head, std::uint64_t size);
using whole_reading = palette_read (*)(std::string_view file);
using text_parse = reading::parsed_palette (*)(std::string_view text);
using pixel_reading = palette_read (*)(std::string_view file, pixel_colours from);
using part_needed = std::uint64_t (*)(std::string_view start);
using signature_cut = std::optional<std::string> (*)(std::string_view file);

palette_read raw(std::string_view file);

// Images, other files that hold no palette, and the text images: one kind,
// named by what each test finds.
std::optional<found> no_palette_kind(std::string_view head, std::uint64_t size)
{
    for (const start_test test : {reading::image_kind, reading::known_kind, reading::text_image_kind}) {
        if (auto f = test(head, size)) {
            return f;
        }
    }
    return std::nullopt;
}

struct kind_row {
    palette_kind kind = palette_kind::raw;
    const char* name = nullptr;     // for scripts, and --format
    const char* what = nullptr;     // in a message, when the file says no more
    start_test test = nullptr;      // how a file's start shows the kind; none for those told by their lines
    whole_reading read = nullptr;   // how a whole file is read, if it is binary
    text_parse parse = nullptr;     // how it is read, if it is text
    pixel_reading pixels = nullptr; // how it is read, if its colours are its pixels'
    part_needed needed = nullptr;   // how much of a file its reading needs, where not all of it
    signature_cut cut = nullptr;    // why a whole file that ends inside its signature is one cut short
};

// Every kind, in the order that a file's start is tried as each: binary
// signatures first, whose bytes no text has, those of files that hold no
// palette among them; then the text with a magic word; then the colour
// table, whose trailer no text has either. The text told only by its lines
// comes after those, and raw bytes are what is left.
constexpr std::array<kind_row, 24> kinds{{
    {palette_kind::png, "png", "a PNG image", reading::png_kind, reading::read_png, nullptr, nullptr,
        reading::png_needed, reading::png_cut_short},
    {palette_kind::gif, "gif", "a GIF image", reading::gif_kind, reading::read_gif, nullptr, nullptr,
        reading::gif_needed, reading::gif_cut_short},
    {palette_kind::bmp, "bmp", "a BMP image", reading::bmp_kind, reading::read_bmp, nullptr, nullptr,
        reading::bmp_needed, reading::bmp_cut_short},
    {palette_kind::riff, "riff", "a RIFF palette", reading::riff_kind, reading::read_riff, nullptr, nullptr,
        nullptr, reading::riff_cut_short},
    {palette_kind::tiff, "tiff", "a TIFF image", reading::tiff_kind, reading::read_tiff, nullptr, nullptr,
        nullptr, reading::tiff_cut_short},
    {palette_kind::ico, "ico", "an ICO icon", reading::ico_kind, reading::read_ico, nullptr, nullptr,
        reading::ico_needed},
    {palette_kind::iff, "iff", "an IFF image", reading::iff_kind, reading::read_iff, nullptr, nullptr,
        nullptr, reading::iff_cut_short},
    {palette_kind::pcx, "pcx", "a PCX image", reading::pcx_kind, reading::read_pcx, nullptr, nullptr, nullptr,
        reading::pcx_cut_short},
    {palette_kind::ase, "ase", "an Adobe Swatch Exchange file", reading::ase_kind, reading::read_ase, nullptr,
        nullptr, nullptr, reading::ase_cut_short},
    {palette_kind::aseprite, "aseprite", "an Aseprite sprite", reading::aseprite_kind, reading::read_aseprite,
        nullptr},
    {palette_kind::image, "image", "an image", no_palette_kind, nullptr, nullptr},
    // A TGA has no signature of its own, and is told after every kind that has.
    {palette_kind::tga, "tga", "a TGA image", reading::tga_kind, reading::read_tga, nullptr},
    {palette_kind::aco, "aco", "a Photoshop swatches file", reading::aco_kind, reading::read_aco, nullptr},
    {palette_kind::gimp, "gimp", "a GIMP palette", reading::gimp_kind, nullptr, reading::parse_gimp},
    {palette_kind::jasc, "jasc", "a JASC palette", reading::jasc_kind, nullptr, reading::parse_jasc},
    {palette_kind::xpm, "xpm", "an XPM image", reading::xpm_kind, reading::read_xpm, nullptr},
    {palette_kind::table, "table", "a colour table with a trailer", reading::table_kind, reading::read_table,
        nullptr},
    {palette_kind::lines, "lines", "lines of R G B values", nullptr, nullptr, reading::parse_lines},
    {palette_kind::hex, "hex", "a hex list", nullptr, nullptr, reading::parse_hex},
    // Told by their content among the text layouts; bgr555 only when asked for.
    {palette_kind::words, "words", "15-bit colour words", nullptr, reading::read_words, nullptr},
    {palette_kind::bgr555, "bgr555", "little-endian 15-bit colour words", nullptr, reading::read_bgr555_file,
        nullptr},
    {palette_kind::text, "text", "text", nullptr, nullptr, reading::no_layout},
    {palette_kind::raw, "raw", "raw bytes", nullptr, raw, nullptr},
    // Told by the PNG, BMP and TGA tests, from their colour types and bits.
    {palette_kind::palette_image, "palette-image", "a palette image", nullptr, nullptr, nullptr,
        reading::read_palette_image},
}};

constexpr bool each_kind_once()
{
    for (int k = 0; k <= static_cast<int>(palette_kind::image); ++k) {
        int rows = 0;
        for (const kind_row& row : kinds) {
            rows += static_cast<int>(row.kind) == k ? 1 : 0;
        }
        if (rows != 1) {
            return false;
        }
    }
    return kinds.size() == static_cast<std::size_t>(palette_kind::image) + 1;
}
static_assert(each_kind_once(), "a row for every kind, and one only");

// --format lists the kinds in an order of its own; it must list every kind
// but the two that name a refusal (text without a layout, an image without a
// palette), once. Kinds, not the rows' readings, are compared: GCC does not
// take a function's address for non-null in a constant expression once
// -fsanitize has turned off its null-pointer assumptions.
constexpr bool readable_are_those_read()
{
    for (const kind_row& row : kinds) {
        int listed = 0;
        for (const palette_kind k : readable_kinds) {
            listed += k == row.kind ? 1 : 0;
        }
        const bool refusal = row.kind == palette_kind::text || row.kind == palette_kind::image;
        if (listed != (refusal ? 0 : 1)) {
            return false;
        }
    }
    return true;
}
static_assert(readable_are_those_read(), "--format takes every kind that can be read, once");

const kind_row& row_of(palette_kind kind)
{
    for (const kind_row& row : kinds) {
        if (row.kind == kind) {
            return row;
        }
    }
    return kinds.back();
}

// UTF-16 text is told as the same text in UTF-8, by the text kinds alone.
constexpr std::array<start_test, 4> text_start_tests{
    reading::gimp_kind, reading::jasc_kind, reading::xpm_kind, reading::text_image_kind};

// What no kind claims: text, which is the layout it fits, else raw bytes when
// they are a whole number of colours.
found raw_or_none(std::optional<palette_kind> text, std::uint64_t size)
{
    if (text) {
        return {*text, "", ""};
    }
    if (size % record_size != 0) {
        return reading::no_whole_colours(size);
    }
    return {palette_kind::raw, "", ""};
}

// Text converted from UTF-16, told by the text kinds alone.
found detect_text(std::string_view text, bool whole)
{
    // A size past the text's tells a test that it is not the whole.
    const std::uint64_t size = whole ? text.size() : std::uint64_t{text.size()} + 1;
    for (const start_test test : text_start_tests) {
        if (auto f = test(text, size)) {
            return std::move(*f);
        }
    }
    // Marked as UTF-16, it is text, whatever it holds.
    return {reading::text_layout(text, whole).value_or(palette_kind::text), "", ""};
}

} // namespace

found reading::no_whole_colours(std::uint64_t size)
{
    found f{palette_kind::image, kind_what(palette_kind::raw),
        std::to_string(size) + " bytes are no whole number of colours, so no raw palette"};
    f.raw_readable = true;
    return f;
}

namespace {

found detect_bytes(std::string_view head, std::uint64_t size)
{
    for (const kind_row& row : kinds) {
        if (row.test == nullptr) {
            continue;
        }
        if (auto f = row.test(head, size)) {
            return std::move(*f);
        }
        if (row.cut != nullptr && head.size() == size && row.cut(head)) {
            return {row.kind, "", ""};
        }
    }
    return raw_or_none(reading::text_layout(head, head.size() == size), size);
}

found detect(std::string_view head, std::uint64_t size)
{
    const bool whole = head.size() == size;
    if (!reading::wide_text(head)) {
        return detect_bytes(head, size);
    }
    if (const std::optional<std::string> utf8 = reading::utf8_of_utf16(head, whole)) {
        return detect_text(*utf8, whole);
    }
    return {palette_kind::text, "", ""}; // damaged, which its reading tells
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
    const kind_row& row = row_of(kind);
    if (row.cut != nullptr) {
        if (auto why = row.cut(file)) {
            return reading::refusal(kind, std::move(*why));
        }
    }
    if (row.read != nullptr) {
        return row.read(file);
    }
    if (row.pixels != nullptr) {
        return row.pixels(file, from);
    }
    if (row.parse != nullptr) {
        return reading::read_of(kind, reading::parse_text(kind, file));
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
    return row_of(kind).what;
}

palette_read reading::read_of(palette_kind kind, parsed_palette p)
{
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

reading::parsed_palette reading::parse_text(palette_kind kind, std::string_view text)
{
    if (const text_parse parse = row_of(kind).parse; parse != nullptr) {
        return parse(reading::without_bom(text));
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
    return detect(head, size).kind == palette_kind::raw && !reading::tga_footer_may_decide(head, size)
        && (head.size() == size
            || (!reading::wide_text(head) && !reading::text_bytes(reading::without_bom(head))
                && !reading::reads_as_text(head, false)));
}

const char* kind_name(palette_kind kind)
{
    return row_of(kind).name;
}

bool indexed_image(palette_kind kind)
{
    constexpr std::array<palette_kind, 10> indexed{palette_kind::png, palette_kind::gif, palette_kind::bmp,
        palette_kind::tiff, palette_kind::ico, palette_kind::iff, palette_kind::pcx, palette_kind::tga,
        palette_kind::xpm, palette_kind::aseprite};
    return std::find(indexed.begin(), indexed.end(), kind) != indexed.end();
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

void survey_5_bit(five_bit_survey& survey, const unsigned char* bytes, std::size_t size)
{
    for (std::size_t at = 0; at < size; at += record_size) {
        bool lowered = false;
        for (std::size_t i = at; i < std::min(size, at + record_size); ++i) {
            survey.all_widened = survey.all_widened && widened_5_bit(bytes[i]);
            lowered = lowered || loses_5_bit_field(bytes[i]);
        }
        survey.lowered += lowered ? 1 : 0;
    }
}

void fix_5_bit(unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        if (widened_5_bit(bytes[i])) {
            bytes[i] = static_cast<unsigned char>(widen_field(bytes[i] >> 3U));
        }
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
    // Each text kind reads UTF-16 text as UTF-8; raw bytes are the file's own.
    const std::optional<std::string> utf8
        = reading::wide_text(file) ? reading::utf8_of_utf16(file, true) : std::nullopt;
    found f = utf8 ? detect_text(*utf8, true) : detect_bytes(file, file.size());
    const auto content_for = [&](palette_kind kind) {
        return utf8 && kind != palette_kind::raw ? std::string_view(*utf8) : file;
    };
    // Damaged wide text is refused as such, by every kind that reads text.
    const palette_kind as = forced.value_or(palette_kind::text);
    const bool reads_text = as == palette_kind::text || as == palette_kind::words || as == palette_kind::xpm
        || row_of(as).parse != nullptr;
    if (!utf8 && reads_text) {
        if (std::optional<std::string> damage = reading::wide_text_damage(file)) {
            palette_read r = reading::refusal(as, std::move(*damage));
            r.raw_readable = !forced;
            return r;
        }
    }
    if (!forced) {
        if (f.kind == palette_kind::image) {
            palette_read r;
            r.kind = f.kind;
            r.what = std::move(f.what);
            r.error = std::move(f.error);
            r.raw_readable = f.raw_readable;
            return r;
        }
        palette_read r = read_as(f.kind, content_for(f.kind), from);
        r.raw_readable = f.kind == palette_kind::text;
        // An indexed image drawn as a palette image reads as one, in the
        // order its cells are drawn; its table is its colours otherwise.
        if (r.ok) {
            if (auto drawn = reading::read_drawn(file, f.kind, from)) {
                return std::move(*drawn);
            }
        }
        return r;
    }
    palette_read r = read_as(*forced, content_for(*forced), from);
    r.kind = *forced;
    const std::string content = f.what.empty() ? kind_what(f.kind) : f.what;
    if (!r.ok && f.kind != *forced && content != r.what) {
        r.error += " (by its content it is " + content + ")";
    }
    return r;
}

std::uint64_t bytes_needed(
    std::string_view start, std::uint64_t size, std::optional<palette_kind> forced, pixel_colours from)
{
    // The head first: only then is the kind told as the whole file tells it.
    const std::uint64_t head = std::min<std::uint64_t>(size, head_size);
    if (start.size() < head) {
        return head;
    }
    if (start.size() >= size) {
        return size;
    }
    const palette_kind kind = detect(start.substr(0, head_size), size).kind;
    if (forced && *forced != kind) {
        return size;
    }
    const part_needed needed = row_of(kind).needed;
    if (needed == nullptr) {
        return size;
    }
    std::uint64_t part = needed(start);
    if (!forced) {
        const std::optional<std::uint64_t> drawn = reading::drawn_needed(start, kind, from);
        part = drawn ? std::max(part, *drawn) : size;
    }
    return std::min(part, size);
}

} // namespace palramp
