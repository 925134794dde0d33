#include "palette.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>

#include "binary.hpp"
#include "reading.hpp"
#include "record.hpp"
#include "view.hpp"

namespace palramp {
namespace {

using reading::found;

using reading::kind_descriptor;

// Every kind's descriptor, in the order of the enum, which is kinds.def's:
// the order that a file's start is tried as each.
constexpr std::array kinds{
#define PALRAMP_KIND(id, listed) &reading::id##_descriptor,
#include "kinds.def"
#undef PALRAMP_KIND
};

const kind_descriptor& row_of(palette_kind kind)
{
    return *kinds.at(static_cast<std::size_t>(kind));
}

palette_kind kind_at(std::size_t row)
{
    return static_cast<palette_kind>(row);
}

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
    for (const kind_descriptor* row : kinds) {
        if (row->text_test == nullptr) {
            continue;
        }
        if (auto f = row->text_test(text, size)) {
            return std::move(*f);
        }
    }
    // Marked as UTF-16, it is text, whatever it holds.
    return {reading::text_layout(text, whole).value_or(palette_kind::text), "", ""};
}

} // namespace

found reading::no_whole_colours(std::uint64_t size)
{
    found f{palette_kind::no_palette, kind_what(palette_kind::raw),
        std::to_string(size) + " bytes are no whole number of colours, so no raw palette"};
    f.raw_readable = true;
    return f;
}

namespace {

found detect_bytes(std::string_view head, std::uint64_t size)
{
    for (std::size_t k = 0; k < kinds.size(); ++k) {
        const kind_descriptor& row = *kinds.at(k);
        if (row.test == nullptr) {
            continue;
        }
        if (auto f = row.test(head, size)) {
            return std::move(*f);
        }
        if (row.cut != nullptr && head.size() == size && row.cut(head)) {
            return {kind_at(k), "", ""};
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
    const kind_descriptor& row = row_of(kind);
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

const reading::kind_descriptor reading::raw_descriptor{"raw", "raw bytes", nullptr, raw};

const char* kind_what(palette_kind kind)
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
    return row_of(kind).indexed;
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

namespace {

// What the 5-bit tests say of each byte, worked out once rather than with
// their divisions for every byte of a palette.
struct five_bit_byte {
    bool widened = false;   // widened_5_bit()
    bool lowered = false;   // loses_5_bit_field()
    unsigned char mended{}; // as fix_5_bit() leaves it
};

constexpr std::array<five_bit_byte, reading::most_byte + 1> five_bit_bytes = [] {
    std::array<five_bit_byte, reading::most_byte + 1> table{};
    for (unsigned b = 0; b <= reading::most_byte; ++b) {
        const bool widened = widened_5_bit(b);
        table.at(b) = {widened, loses_5_bit_field(b),
            static_cast<unsigned char>(widened ? widen_field(static_cast<int>(b >> 3U)) : b)};
    }
    return table;
}();

} // namespace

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
        const std::size_t end = std::min(size, at + record_size);
        // Without a branch a byte: on real colours, which of them are levels is no pattern to predict.
        unsigned widened = 1;
        unsigned lowered = 0;
        for (std::size_t i = at; i < end; ++i) {
            const five_bit_byte& b = five_bit_bytes[bytes[i]];
            widened &= b.widened ? 1U : 0U;
            lowered |= b.lowered ? 1U : 0U;
        }
        survey.all_widened = survey.all_widened && widened != 0;
        survey.lowered += lowered;
    }
}

void fix_5_bit(unsigned char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = five_bit_bytes[bytes[i]].mended;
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
    const bool reads_text = row_of(as).reads_text;
    if (!utf8 && reads_text) {
        if (std::optional<std::string> damage = reading::wide_text_damage(file)) {
            palette_read r = reading::refusal(as, std::move(*damage));
            r.raw_readable = !forced;
            return r;
        }
    }
    if (!forced) {
        if (f.kind == palette_kind::no_palette) {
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
    const reading::part_reading read_part = row_of(kind).part;
    if (read_part == nullptr) {
        return size;
    }
    // The kind's own reading, as far as it goes with the bytes at hand: how
    // far it looked is how far it needs, whether it finished or stopped at
    // the end of what is at hand.
    const reading::file_view file(start, size);
    try {
        static_cast<void>(read_part(file));
    } catch (const reading::more_needed&) {
    }
    std::uint64_t part = file.reached();
    if (!forced) {
        const std::optional<std::uint64_t> drawn = reading::drawn_needed(start, kind, from);
        part = drawn ? std::max(part, *drawn) : size;
    }
    return std::min(part, size);
}

} // namespace palramp
