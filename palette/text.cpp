// The text kinds: GIMP and JASC palettes, told by their first line; hex lists,
// told by their first colour; and the text files that hold no palette.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "reading.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::string_view gimp_magic = "GIMP Palette";
constexpr std::string_view jasc_magic = "JASC-PAL";
constexpr unsigned long most_byte = 255;
// The largest count of colours read: far past any palette's, and far below
// any overflow.
constexpr unsigned long most_count = 1UL << 24U;

unsigned byte_at(std::string_view s, std::size_t at)
{
    return static_cast<unsigned char>(s[at]);
}

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A magic word on a line of its own, as the file's first line.
bool starts_with_line(std::string_view text, std::string_view magic)
{
    if (text.substr(0, magic.size()) != magic) {
        return false;
    }
    const std::string_view rest = text.substr(magic.size());
    return trimmed(rest.substr(0, rest.find('\n'))).empty();
}

// The bytes of text: no control characters but tabs and line ends.
bool text_bytes(std::string_view text)
{
    constexpr unsigned delete_character = 0x7F;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= ' ' && b != delete_character) || c == '\t' || c == '\n' || c == '\r';
    });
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

std::string found_line(std::string_view line)
{
    return quoted(trimmed(line));
}

// Takes a decimal number off the front of s, which then starts after it and
// any blanks. Numbers larger than `most` are kept as most + 1, so that no run
// of digits can overflow.
bool take_number(std::string_view& s, unsigned long& value, unsigned long most = most_byte)
{
    std::size_t i = 0;
    value = 0;
    while (i < s.size() && is_digit(s[i])) {
        value = std::min(value * 10 + static_cast<unsigned long>(s[i] - '0'), most + 1);
        ++i;
    }
    if (i == 0 || (i < s.size() && !is_blank(s[i]))) {
        return false;
    }
    s = trimmed(s.substr(i));
    return true;
}

constexpr std::array<const char*, 3> component_names{"red", "green", "blue"};

// Three numbers, red, green and blue, off the front of line; what follows
// them is left in line.
bool take_colour(std::string_view& line, parsed_palette& p, std::size_t number)
{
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
                std::string("the ") + component_names.at(i) + " value is more than 255, in " + quoted(whole));
            return false;
        }
    }
    for (const unsigned long x : c) {
        p.bytes.push_back(static_cast<unsigned char>(x));
    }
    return true;
}

// ---- Hex lists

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

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// ---- PNM, whose header is text

// Past blanks, line ends and # comments.
void skip_pnm_space(std::string_view head, std::size_t& at)
{
    while (at < head.size() && (is_space(head[at]) || head[at] == '#')) {
        if (head[at] == '#') {
            while (at < head.size() && head[at] != '\n') {
                ++at;
            }
        } else {
            ++at;
        }
    }
}

// A number of the header, more than 0, followed by a space.
bool take_pnm_number(std::string_view head, std::size_t& at, unsigned long most)
{
    skip_pnm_space(head, at);
    std::string_view rest = head.substr(at);
    const auto digits
        = static_cast<std::size_t>(std::find_if_not(rest.begin(), rest.end(), is_digit) - rest.begin());
    if (digits == 0 || digits == rest.size() || !is_space(rest[digits])) {
        return false;
    }
    unsigned long value = 0;
    rest = rest.substr(0, digits);
    take_number(rest, value, most);
    at += digits;
    return value != 0 && value <= most;
}

// The whole of the header, so that raw bytes that start with P and a digit
// are not taken for one.
std::optional<std::string> pnm(std::string_view head)
{
    if (head.size() < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '7' || !is_space(head[2])) {
        return std::nullopt;
    }
    const char type = head[1];
    std::size_t at = 2;
    if (type == '7') {
        skip_pnm_space(head, at);
        const std::string_view rest = head.substr(at);
        for (const std::string_view keyword : {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL", "TUPLTYPE", "ENDHDR"}) {
            if (rest.substr(0, keyword.size()) == keyword && rest.size() > keyword.size()
                && is_space(rest[keyword.size()])) {
                return "a PAM image";
            }
        }
        return std::nullopt;
    }
    constexpr unsigned long most_size = 1UL << 30U;
    constexpr unsigned long most_value = 65535;
    if (!take_pnm_number(head, at, most_size) || !take_pnm_number(head, at, most_size)) {
        return std::nullopt;
    }
    if (type == '1' || type == '4') {
        return "a PBM image";
    }
    if (!take_pnm_number(head, at, most_value)) {
        return std::nullopt;
    }
    return type == '2' || type == '5' ? "a PGM image" : "a PPM image";
}

} // namespace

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

void fail(parsed_palette& p, std::size_t number, std::string_view line, std::string error)
{
    p.error_line = number;
    p.line_text = shown(trimmed(line));
    p.error = std::move(error);
}

std::optional<palette_kind> magic_text_kind(std::string_view head)
{
    const std::string_view text = without_bom(head);
    if (starts_with_line(text, gimp_magic)) {
        return palette_kind::gimp;
    }
    if (starts_with_line(text, jasc_magic)) {
        return palette_kind::jasc;
    }
    return std::nullopt;
}

std::optional<found> text_image_kind(std::string_view head)
{
    const std::string_view text = without_bom(head);
    std::optional<std::string> what;
    if (text.substr(0, 9) == "/* XPM */" && text_bytes(text)) {
        what = "an XPM image";
    }
    const std::string_view markup = text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
    if (!what && text_bytes(text)
        && (markup.substr(0, 5) == "<?xml" || markup.substr(0, 4) == "<svg"
            || markup.substr(0, 13) == "<!DOCTYPE svg")) {
        if (markup.find("<svg") == std::string_view::npos) {
            return found{palette_kind::image, "an XML file",
                "an XML file holds no palette that palramp reads: export the palette as a GIMP palette, a "
                "hex list "
                "or raw bytes"};
        }
        what = "an SVG image";
    }
    if (!what) {
        what = pnm(head);
    }
    if (!what) {
        return std::nullopt;
    }
    return found{palette_kind::image, *what,
        *what + " holds no palette: save it as an indexed (8-bit) PNG, or export its palette"};
}

std::optional<palette_kind> text_layout(std::string_view text, bool whole)
{
    if (looks_like_hex(without_bom(text), whole)) {
        return palette_kind::hex;
    }
    return std::nullopt;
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
    if (!take_number(rest, count, most_count) || !rest.empty() || count == 0 || count > most_count) {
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

// One colour a line, blank lines, ; comments to the end of a line and #
// comments of their own, and perhaps a first line holding only the count of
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

} // namespace palramp::reading
