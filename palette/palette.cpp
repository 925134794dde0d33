#include "palette.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "record.hpp"

namespace palramp {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::string_view gimp_magic = "GIMP Palette";
constexpr std::string_view jasc_magic = "JASC-PAL";
constexpr unsigned most_byte = 255;
// The largest count of colours read: far past any palette's, and far below
// any overflow.
constexpr unsigned long most_colours = 1UL << 24U;

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, utf8_bom.size()) == utf8_bom) {
        text.remove_prefix(utf8_bom.size());
    }
    return text;
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (is_blank(s.back()) || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Lines end in LF or CR LF; the last one may end without either.
class lines {
public:
    explicit lines(std::string_view text)
        : rest_(text)
    {
    }
    bool next(std::string_view& line)
    {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
        ++number_;
        return true;
    }
    [[nodiscard]] std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// A magic word on a line of its own, as the file's first line.
bool starts_with_line(std::string_view text, std::string_view magic)
{
    if (text.substr(0, magic.size()) != magic) {
        return false;
    }
    const std::string_view rest = text.substr(magic.size());
    return trimmed(rest.substr(0, rest.find('\n'))).empty();
}

unsigned byte_at(std::string_view s, std::size_t at)
{
    return static_cast<unsigned char>(s[at]);
}

// The length of the UTF-8 character that s starts with, or 0 when it starts
// with none. A character that s ends inside of is given its whole length.
std::size_t utf8_length(std::string_view s)
{
    const unsigned lead = byte_at(s, 0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned low = 0x80;  // the range of the second byte, which rules out
    unsigned high = 0xBF; // overlong forms, surrogates and code points past U+10FFFF
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : low;
        high = lead == 0xED ? 0x9F : high;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : low;
        high = lead == 0xF4 ? 0x8F : high;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i < std::min(length, s.size()); ++i) {
        const unsigned b = byte_at(s, i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF)) {
            return 0;
        }
    }
    return length;
}

// Characters a message must not carry: C1 controls and the bidirectional
// overrides, which would rearrange the text around them.
bool unsafe_character(std::string_view c)
{
    if (c.size() == 2) {
        return byte_at(c, 0) == 0xC2 && byte_at(c, 1) < 0xA0;
    }
    if (c.size() == 3 && byte_at(c, 0) == 0xE2) {
        const unsigned b1 = byte_at(c, 1);
        const unsigned b2 = byte_at(c, 2);
        return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
    }
    return false;
}

// A line as a message shows it: at most 40 bytes, whole UTF-8 characters,
// a ? for each byte that would not print.
std::string shown(std::string_view line)
{
    constexpr std::size_t most = 40;
    std::string s;
    while (!line.empty()) {
        std::size_t length = utf8_length(line);
        const bool whole = length != 0 && length <= line.size();
        length = whole ? length : 1;
        if (s.size() + length > most) {
            return s + "...";
        }
        const std::string_view c = line.substr(0, length);
        const bool prints = length > 1 ? !unsafe_character(c) : (c[0] >= ' ' && c[0] <= '~');
        s += whole && prints ? c : std::string_view("?");
        line.remove_prefix(length);
    }
    return s;
}

std::string quoted(std::string_view line)
{
    return "\"" + shown(line) + "\"";
}

std::string found_line(std::string_view line)
{
    return quoted(trimmed(line));
}

// Sets p's error about line `number`, whose text is `line`.
void fail(parsed_palette& p, std::size_t number, std::string_view line, std::string error)
{
    p.error_line = number;
    p.line_text = shown(trimmed(line));
    p.error = std::move(error);
}

// Takes a decimal number off the front of s, which then starts after it and
// any blanks. Numbers larger than `most` are kept as most + 1, so that no run
// of digits can overflow.
bool take_number(std::string_view& s, unsigned long& value, unsigned long most = most_byte)
{
    std::size_t i = 0;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        value = std::min(value * 10 + static_cast<unsigned long>(s[i] - '0'), most + 1);
        ++i;
    }
    if (i == 0 || (i < s.size() && !is_blank(s[i]))) {
        return false;
    }
    s = trimmed(s.substr(i));
    return true;
}

// Three numbers, red, green and blue, off the front of line; what follows
// them is left in line.
bool take_colour(std::string_view& line, parsed_palette& p, std::size_t number)
{
    constexpr std::array<const char*, 3> names{"red", "green", "blue"};
    const std::string_view whole = line;
    std::array<unsigned long, record_size> c{};
    for (std::size_t i = 0; i < c.size(); ++i) {
        if (!take_number(line, c.at(i))) {
            fail(p, number, whole,
                "expected red, green and blue as three numbers from 0 to 255, found " + quoted(whole));
            return false;
        }
        if (c.at(i) > most_byte) {
            fail(p, number, whole,
                std::string("the ") + names.at(i) + " value is more than 255, in " + quoted(whole));
            return false;
        }
    }
    for (const unsigned long x : c) {
        p.bytes.push_back(static_cast<unsigned char>(x));
    }
    return true;
}

// "GIMP Palette", then optional Name: and Columns: lines, # comments, and a
// colour a line, each optionally followed by its name.
parsed_palette parse_gimp(std::string_view text)
{
    parsed_palette p;
    lines in(text);
    std::string_view line;
    if (!in.next(line) || trimmed(line) != gimp_magic) {
        fail(p, 1, line, "expected GIMP Palette on the first line, found " + found_line(line));
        return p;
    }
    while (in.next(line)) {
        std::string_view t = trimmed(line);
        if (t.empty() || t.front() == '#' || t.substr(0, 5) == "Name:" || t.substr(0, 8) == "Columns:") {
            continue;
        }
        if (!take_colour(t, p, in.number())) {
            break;
        }
    }
    return p;
}

// "JASC-PAL", the version "0100", the number of colours, and then exactly that
// many colours, one a line.
parsed_palette parse_jasc(std::string_view text)
{
    parsed_palette p;
    lines in(text);
    std::string_view line;
    if (!in.next(line) || trimmed(line) != jasc_magic) {
        fail(p, 1, line, "expected JASC-PAL on the first line, found " + found_line(line));
        return p;
    }
    if (!in.next(line)) {
        fail(p, 2, {}, "expected the version 0100 on the second line, found the end of the file");
        return p;
    }
    if (trimmed(line) != "0100") {
        fail(p, 2, line, "expected the version 0100 on the second line, found " + found_line(line));
        return p;
    }
    constexpr std::size_t count_line = 3;
    if (!in.next(line)) {
        fail(
            p, count_line, {}, "expected the number of colours on the third line, found the end of the file");
        return p;
    }
    std::string_view rest = trimmed(line);
    unsigned long count = 0;
    if (!take_number(rest, count, most_colours) || !rest.empty() || count == 0 || count > most_colours) {
        fail(p, count_line, line,
            "expected the number of colours on the third line, found " + found_line(line));
        return p;
    }
    std::size_t colours = 0;
    while (in.next(line)) {
        std::string_view t = trimmed(line);
        if (t.empty()) {
            continue;
        }
        if (colours == count) {
            fail(p, in.number(), line,
                "more colours than the " + std::to_string(count) + " that line 3 gives: found " + quoted(t));
            return p;
        }
        if (!take_colour(t, p, in.number())) {
            return p;
        }
        if (!t.empty()) {
            fail(p, in.number(), line,
                "expected only red, green and blue, found " + quoted(t) + " after them");
            return p;
        }
        ++colours;
    }
    if (colours < count) {
        fail(p, in.number(), line,
            "the palette ends after " + std::to_string(colours) + " of the " + std::to_string(count)
                + " colours that line 3 gives");
    }
    return p;
}

constexpr unsigned not_a_digit = 16;

unsigned hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return static_cast<unsigned>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<unsigned>(c - 'a' + 10);
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<unsigned>(c - 'A' + 10);
    }
    return not_a_digit;
}

// The line without its comment and blanks, and whether that is a colour or
// nothing.
bool hex_line(std::string_view line, std::string_view& colour)
{
    colour = trimmed(line.substr(0, line.find(';')));
    if (colour.empty()) {
        return true;
    }
    if (colour.front() == '#') {
        colour.remove_prefix(1);
    }
    return colour.size() == 2 * record_size
        && std::all_of(colour.begin(), colour.end(), [](char c) { return hex_digit(c) != not_a_digit; });
}

// One RRGGBB a line, with an optional #; blank lines, and ; comments to the
// end of a line.
parsed_palette parse_hex(std::string_view text)
{
    parsed_palette p;
    lines in(text);
    std::string_view line;
    while (in.next(line)) {
        std::string_view colour;
        if (!hex_line(line, colour)) {
            fail(p, in.number(), line,
                "expected a colour as six hex digits, RRGGBB, found " + found_line(line));
            break;
        }
        for (std::size_t i = 0; i < colour.size(); i += 2) {
            p.bytes.push_back(
                static_cast<unsigned char>(hex_digit(colour[i]) << 4 | hex_digit(colour[i + 1])));
        }
    }
    return p;
}

// Text as a hex list holds it: no control characters but line ends and tabs,
// and the first line that is not blank or a comment a colour, seen whole.
bool looks_like_hex(std::string_view head, bool whole_file)
{
    for (const char c : head) {
        if (static_cast<unsigned char>(c) < ' ' && c != '\n' && c != '\r' && c != '\t') {
            return false;
        }
    }
    lines in(head);
    std::string_view line;
    while (in.next(line)) {
        const bool ends_in_head = line.data() + line.size() < head.data() + head.size();
        std::string_view colour;
        if (!(whole_file || ends_in_head) || !hex_line(line, colour)) {
            return false;
        }
        if (!colour.empty()) {
            return true;
        }
    }
    return false;
}

unsigned big_endian16(std::string_view s, std::size_t at)
{
    return static_cast<unsigned>(static_cast<unsigned char>(s[at])) << 8U
        | static_cast<unsigned char>(s[at + 1]);
}

constexpr std::size_t table_count_at = table_size - 4;
constexpr std::size_t table_transparent_at = table_size - 2;
constexpr unsigned no_transparent = 0xFFFF;

bool is_table(std::string_view head, std::uint64_t size)
{
    if (size != table_size || head.size() != table_size) {
        return false;
    }
    const unsigned count = big_endian16(head, table_count_at);
    const unsigned transparent = big_endian16(head, table_transparent_at);
    return count >= 1 && count <= 256 && (transparent <= most_byte || transparent == no_transparent);
}

// A BMP starts with "BM", and its second header with its own size, which is
// one of the few sizes the format has had.
bool is_bmp(std::string_view head)
{
    constexpr std::size_t info_at = 14;
    if (head.substr(0, 2) != "BM" || head.size() < info_at + 4) {
        return false;
    }
    unsigned long info = 0;
    for (std::size_t i = 4; i-- > 0;) {
        info = info << 8U | static_cast<unsigned char>(head[info_at + i]);
    }
    constexpr std::array<unsigned long, 7> known{12, 40, 52, 56, 64, 108, 124};
    return std::any_of(known.begin(), known.end(), [&](unsigned long k) { return k == info; });
}

} // namespace

palette_kind identify(std::string_view head, std::uint64_t size)
{
    using namespace std::string_view_literals;
    if (head.substr(0, 8) == "\x89PNG\r\n\x1A\n"sv) {
        return palette_kind::png;
    }
    if (head.substr(0, 6) == "GIF87a" || head.substr(0, 6) == "GIF89a") {
        return palette_kind::gif;
    }
    if (head.substr(0, 3) == "\xFF\xD8\xFF") {
        return palette_kind::jpeg;
    }
    if (is_bmp(head)) {
        return palette_kind::bmp;
    }
    const std::string_view text = without_bom(head);
    if (starts_with_line(text, gimp_magic)) {
        return palette_kind::gimp;
    }
    if (starts_with_line(text, jasc_magic)) {
        return palette_kind::jasc;
    }
    if (looks_like_hex(text, head.size() == size)) {
        return palette_kind::hex;
    }
    if (is_table(head, size)) {
        return palette_kind::table;
    }
    return palette_kind::raw;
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
    case palette_kind::jpeg:
        return "jpeg";
    case palette_kind::bmp:
        return "bmp";
    case palette_kind::raw:
        break;
    }
    return "raw";
}

std::size_t table_bytes(std::string_view table)
{
    return big_endian16(table, table_count_at) * record_size;
}

parsed_palette parse_text_palette(palette_kind kind, std::string_view text)
{
    text = without_bom(text);
    switch (kind) {
    case palette_kind::gimp:
        return parse_gimp(text);
    case palette_kind::jasc:
        return parse_jasc(text);
    case palette_kind::hex:
        return parse_hex(text);
    default:
        break;
    }
    parsed_palette p;
    fail(p, 1, {}, std::string("not a text palette but ") + kind_name(kind));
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
    palette_read r;
    r.kind = forced ? *forced : identify(file.substr(0, head_size), file.size());
    r.what = kind_name(r.kind);
    switch (r.kind) {
    case palette_kind::raw:
        r.bytes.assign(file.begin(), file.end());
        r.ok = true;
        break;
    case palette_kind::table:
        if (file.size() == table_size) {
            r.bytes.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(table_bytes(file)));
            r.ok = true;
        } else {
            r.error = "not a colour table";
        }
        break;
    case palette_kind::gimp:
    case palette_kind::jasc:
    case palette_kind::hex: {
        parsed_palette p = parse_text_palette(r.kind, file);
        r.line = p.error_line;
        r.line_text = std::move(p.line_text);
        r.error = std::move(p.error);
        r.ok = p.error_line == 0;
        r.bytes = std::move(p.bytes);
        break;
    }
    default:
        r.error = std::string("an image: ") + kind_name(r.kind);
        break;
    }
    return r;
}

std::optional<palette_kind> kind_of_name(std::string_view name)
{
    for (const palette_kind k : {palette_kind::raw, palette_kind::gimp, palette_kind::jasc, palette_kind::hex,
             palette_kind::table, palette_kind::png, palette_kind::gif, palette_kind::bmp}) {
        if (name == kind_name(k)) {
            return k;
        }
    }
    return std::nullopt;
}

} // namespace palramp
