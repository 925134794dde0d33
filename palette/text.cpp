// The text kinds: GIMP and JASC palettes, told by their first line; hex lists
// and lines of R G B values, told only by reading them as one; the text files
// that hold no palette; and why text that fits no layout fits none. Raw bytes
// can be printable, so a file is taken for a layout only when its lines are
// one, and for text only when it is line-structured text throughout.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary.hpp"
#include "reading.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

constexpr std::string_view utf8_bom = "\xEF\xBB\xBF";
constexpr std::string_view gimp_magic = "GIMP Palette";
constexpr std::string_view jasc_magic = "JASC-PAL";
// Lines of title or prose before the first colour of lines of R G B values.
constexpr std::size_t most_title_lines = 8;

// A magic word on a line of its own, as the file's first line.
bool starts_with_line(std::string_view text, std::string_view magic)
{
    if (text.substr(0, magic.size()) != magic) {
        return false;
    }
    const std::string_view rest = text.substr(magic.size());
    return trimmed(first_line(rest)).empty();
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

// Valid UTF-8; the start of a file may end inside a character.
bool is_utf8(std::string_view text, bool whole)
{
    while (!text.empty()) {
        const std::size_t length = utf8_length(text);
        if (length == 0) {
            return false;
        }
        if (length > text.size()) {
            return !whole;
        }
        text.remove_prefix(length);
    }
    return true;
}

// The code point of a whole, valid UTF-8 character.
char32_t code_point(std::string_view c)
{
    constexpr unsigned continuation_bits = 6;
    constexpr unsigned continuation_mask = 0x3F;
    char32_t value = byte_at(c, 0) & (0xFFU >> (c.size() == 1 ? 1 : c.size() + 1));
    for (std::size_t i = 1; i < c.size(); ++i) {
        value = value << continuation_bits | (byte_at(c, i) & continuation_mask);
    }
    return value;
}

// Characters a message must not carry as they are, since they would break
// its line, rearrange the text around them or not show: the C1 controls
// (NEL among them), the line and paragraph separators, and every format
// character (general category Cf, as of Unicode 15), the bidirectional
// marks, overrides and isolates, the byte order mark and the soft hyphen
// among them.
bool unsafe_character(char32_t c)
{
    constexpr std::array<std::pair<char32_t, char32_t>, 22> unsafe{{
        {0x0080, 0x009F},
        {0x00AD, 0x00AD},
        {0x0600, 0x0605},
        {0x061C, 0x061C},
        {0x06DD, 0x06DD},
        {0x070F, 0x070F},
        {0x0890, 0x0891},
        {0x08E2, 0x08E2},
        {0x180E, 0x180E},
        {0x200B, 0x200F},
        {0x2028, 0x202E},
        {0x2060, 0x2064},
        {0x2066, 0x206F},
        {0xFEFF, 0xFEFF},
        {0xFFF9, 0xFFFB},
        {0x110BD, 0x110BD},
        {0x110CD, 0x110CD},
        {0x13430, 0x1343F},
        {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001},
        {0xE0020, 0xE007F},
    }};
    return std::any_of(unsafe.begin(), unsafe.end(),
        [c](const std::pair<char32_t, char32_t>& range) { return c >= range.first && c <= range.second; });
}

// \uXXXX, or \UXXXXXXXX past U+FFFF, as C and Python write a code point.
std::string escaped(char32_t c)
{
    constexpr char32_t most_short = 0xFFFF;
    constexpr unsigned bits_a_digit = 4;
    const std::size_t digits = c > most_short ? 8 : 4;
    std::string s = c > most_short ? "\\U" : "\\u";
    for (std::size_t i = digits; i-- > 0;) {
        s += "0123456789ABCDEF"[(c >> (bits_a_digit * i)) & 0xFU];
    }
    return s;
}

std::string found_line(std::string_view line)
{
    return quoted(trimmed(line));
}

// Takes a decimal number off the front of s, which then starts after it and
// any blanks.
bool take_number(std::string_view& s, unsigned long& value, unsigned long most = most_byte)
{
    const std::size_t i = decimal(s, value, most);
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
            set_line_error(p, number, whole,
                "expected red, green and blue as three numbers from 0 to 255, found " + quoted(whole));
            return false;
        }
        if (c.at(i) > most_byte) {
            set_line_error(p, number, whole,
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

// How a line reads as a colour of a hex list. A bare colour followed by more
// is weak: prose can start with a word such as "facade".
enum class hex_fit { none, weak, strong };

// A line of a hex list without its ; comment, trimmed.
std::string_view hex_body(std::string_view line)
{
    return trimmed(line.substr(0, line.find(';')));
}

bool is_hex_comment(std::string_view body)
{
    return body.empty() || body == "#" || (body.front() == '#' && is_blank(body[1]));
}

// #RRGGBB, 0xRRGGBB or RRGGBB; with eight digits, #RRGGBBAA as in CSS, and
// 0xAARRGGBB or AARRGGBB as in code and in a common raster editor's
// palettes. The alpha is dropped. A blank or a comma may start more after
// the colour, such as a name or an opacity.
hex_fit hex_colour(std::string_view body, std::array<unsigned char, record_size>& rgb)
{
    bool hash = false;
    bool prefixed = true;
    if (!body.empty() && body.front() == '#') {
        hash = true;
        body.remove_prefix(1);
    } else if (body.substr(0, 2) == "0x" || body.substr(0, 2) == "0X") {
        body.remove_prefix(2);
    } else {
        prefixed = false;
    }
    std::size_t digits = 0;
    while (digits < body.size() && hex_digit(body[digits]) != not_a_digit) {
        ++digits;
    }
    const std::string_view rest = body.substr(digits);
    if ((digits != 6 && digits != 8) || (!rest.empty() && !is_blank(rest.front()) && rest.front() != ',')) {
        return hex_fit::none;
    }
    const std::size_t skip = digits == 8 && !hash ? 2 : 0;
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        const std::size_t at = skip + 2 * i;
        rgb.at(i) = static_cast<unsigned char>(hex_digit(body[at]) << 4U | hex_digit(body[at + 1]));
    }
    return prefixed || rest.empty() ? hex_fit::strong : hex_fit::weak;
}

hex_fit hex_colour(std::string_view body)
{
    std::array<unsigned char, record_size> rgb{};
    return hex_colour(body, rgb);
}

// A first line holding only the count of colours, which a colour of six or
// eight digits is not.
std::optional<unsigned long> hex_count(std::string_view body)
{
    constexpr std::size_t most_digits = 5;
    if (body.empty() || body.size() > most_digits || !std::all_of(body.begin(), body.end(), is_digit)) {
        return std::nullopt;
    }
    unsigned long count = 0;
    take_number(body, count, most_count);
    return count;
}

// Whether a bare colour is followed by a number after a blank or a comma.
bool numbers_after_colour(std::string_view body)
{
    const std::size_t after = body.find_first_of(" \t,");
    if (after == std::string_view::npos) {
        return false;
    }
    std::string_view rest = trimmed(body.substr(after));
    if (!rest.empty() && rest.front() == ',') {
        rest = trimmed(rest.substr(1));
    }
    return !rest.empty() && (is_digit(rest.front()) || rest.front() == '.' || rest.front() == '-');
}

// Where a hex list starts: whether the text is one, and if not the line
// where it stops being one.
struct hex_start {
    bool is_hex = false;
    std::size_t fail_line = 0;
    std::string_view fail_text;
};

// The first colour decides, and must be one a hex list alone could hold: a
// weak one only with a colour on the next line that holds anything.
hex_start find_hex_start(std::string_view text)
{
    lines in(text);
    std::string_view line;
    std::size_t weak_line = 0;
    std::string_view weak_text;
    while (in.next(line)) {
        const std::string_view body = hex_body(line);
        if ((in.number() == 1 && hex_count(body)) || is_hex_comment(body)) {
            continue;
        }
        hex_fit fit = hex_colour(body);
        // Numbers after a bare one are a line of data, such as a date and
        // its values, where a name or an opacity would be words.
        if (fit == hex_fit::weak && numbers_after_colour(body)) {
            fit = hex_fit::none;
        }
        if (fit == hex_fit::strong || (fit == hex_fit::weak && weak_line != 0)) {
            return {true, 0, {}};
        }
        if (fit == hex_fit::none || weak_line != 0) {
            return {false, in.number(), line};
        }
        weak_line = in.number();
        weak_text = line;
    }
    return {false, weak_line, weak_text};
}

// ---- Lines of R G B values

struct numbers {
    std::array<unsigned long, 4> value{}; // the first four, when whole
    std::size_t count = 0;                // how many numbers the line starts with
    bool whole = true;                    // none of them with a sign or a fraction
    bool alone = true;                    // nothing after them
};

// The length of the number that s starts with, up to a blank, a comma or
// the end: digits, perhaps with a sign before them or a fraction after, so
// that a line of such numbers is seen as one, not taken for a title. 0 when
// s starts with no number.
std::size_t number_length(std::string_view s, bool& whole)
{
    std::size_t i = 0;
    whole = true;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        whole = false;
        ++i;
    }
    std::size_t digits = 0;
    for (; i < s.size() && (is_digit(s[i]) || s[i] == '.'); ++i) {
        if (s[i] == '.') {
            whole = false;
        } else {
            ++digits;
        }
    }
    if (digits == 0 || (i < s.size() && !is_blank(s[i]) && s[i] != ',')) {
        return 0;
    }
    return i;
}

// The numbers a line starts with, apart by blanks or a comma.
numbers leading_numbers(std::string_view s)
{
    numbers n;
    for (;;) {
        bool whole = true;
        const std::size_t length = number_length(s, whole);
        if (length == 0) {
            break;
        }
        if (n.count < n.value.size() && whole) {
            decimal(s, n.value.at(n.count), most_count);
        }
        n.whole = n.whole && whole;
        ++n.count;
        s = trimmed(s.substr(length));
        if (!s.empty() && s.front() == ',') {
            s = trimmed(s.substr(1));
        }
    }
    n.alone = s.empty();
    return n;
}

// Why a line of numbers is no colour, or nothing when it may be one: three
// whole numbers, perhaps after a running index or before a fourth value.
std::optional<std::string> not_a_colour(const numbers& n)
{
    if (n.count < record_size) {
        return "expected a colour, as three numbers from 0 to 255, found only " + std::to_string(n.count)
            + " numbers in ";
    }
    if (!n.whole) {
        return "expected red, green and blue as whole numbers from 0 to 255, without a sign or a fraction, "
               "in ";
    }
    if (n.count > n.value.size()) {
        return "expected red, green and blue, perhaps after a running index, found " + std::to_string(n.count)
            + " numbers in ";
    }
    return std::nullopt;
}

bool is_lines_comment(std::string_view s)
{
    return (s.front() == '#' || s.front() == ';' || s.front() == '!' || s.substr(0, 2) == "//")
        && hex_colour(hex_body(s)) != hex_fit::strong;
}

struct colour_line {
    std::size_t number;
    std::string_view text;
    numbers values;
};

// How text reads as lines of R G B values: every line after at most a few of
// title or prose a colour, a comment or blank.
struct lines_fit {
    std::size_t first_colour = 0; // 0 when none was found
    std::size_t fail_line = 0;    // 0 when every line fits
    std::string_view fail_text;
    std::string error;
    std::vector<unsigned char> bytes;
};

void stop_fit(lines_fit& fit, std::size_t number, std::string_view line, std::string why)
{
    fit.fail_line = number;
    fit.fail_text = line;
    fit.error = std::move(why);
}

bool fits(const lines_fit& fit)
{
    return fit.first_colour != 0 && fit.fail_line == 0;
}

// The lines that start with three numbers, after the title; fit fails at the
// first line that fits neither. A line of numbers is never title: two
// numbers alone, or three or more that are no colour, stop it.
std::vector<colour_line> colour_lines(std::string_view text, lines_fit& fit)
{
    std::vector<colour_line> found;
    std::size_t title_lines = 0;
    lines in(text);
    std::string_view line;
    while (in.next(line)) {
        const std::string_view t = trimmed(line);
        if (t.empty()) {
            continue;
        }
        const numbers n = leading_numbers(t);
        if (n.count >= record_size || (n.count == 2 && n.alone)) {
            if (const auto why = not_a_colour(n)) {
                stop_fit(fit, in.number(), line, *why + quoted(t));
                break;
            }
            found.push_back({in.number(), line, n});
        } else if (!found.empty() && !is_lines_comment(t)) {
            stop_fit(fit, in.number(), line,
                "expected a colour, as three numbers from 0 to 255, or a comment, found " + quoted(t));
            break;
        } else if (found.empty() && hex_colour(hex_body(t)) == hex_fit::strong) {
            stop_fit(fit, in.number(), line,
                "expected red, green and blue as three numbers from 0 to 255, found the hex colour "
                    + quoted(t));
            break;
        } else if (found.empty() && !is_lines_comment(t) && ++title_lines > most_title_lines) {
            stop_fit(fit, in.number(), line,
                "expected a colour, as three numbers from 0 to 255, after at most 8 lines of title, found "
                    + quoted(t));
            break;
        }
    }
    return found;
}

// A running index is there when the first two colours start with 0 and 1,
// or 1 and 2, before their three values.
bool has_running_index(const std::vector<colour_line>& found)
{
    return found.size() >= 2 && found[0].values.count == 4 && found[0].values.value[0] <= 1
        && found[1].values.count == 4 && found[1].values.value[0] == found[0].values.value[0] + 1;
}

// Whether colours read with a running index read as well as red, green and
// blue before a fourth value, as an opacity is written: fully opaque on
// every line, or after a grey. Both readings giving the same colours is no
// doubt.
bool reads_with_fourth_value(const std::vector<colour_line>& found, const std::vector<unsigned char>& indexed)
{
    constexpr unsigned long opaque = 255;
    std::vector<unsigned char> fourth;
    bool all_opaque = true;
    bool all_grey = true;
    for (const colour_line& c : found) {
        const auto& v = c.values.value;
        if (c.values.count != 4 || v[0] > most_byte || v[1] > most_byte || v[2] > most_byte) {
            return false;
        }
        fourth.insert(fourth.end(), v.begin(), v.begin() + record_size);
        all_opaque = all_opaque && v[3] == opaque;
        all_grey = all_grey && v[0] == v[1] && v[1] == v[2];
    }
    return (all_opaque || all_grey) && fourth != indexed;
}

lines_fit fit_lines(std::string_view text)
{
    lines_fit fit;
    const std::vector<colour_line> found = colour_lines(text, fit);
    if (found.empty()) {
        return fit;
    }
    fit.first_colour = found.front().number;
    const bool indexed = has_running_index(found);
    unsigned long index = found.front().values.value[0];
    for (const colour_line& c : found) {
        if (fit.fail_line != 0 && c.number > fit.fail_line) {
            break;
        }
        const std::string_view t = trimmed(c.text);
        if (indexed && (c.values.count < 4 || c.values.value[0] != index)) {
            stop_fit(fit, c.number, c.text,
                "expected the running index " + std::to_string(index) + " before the colour, found "
                    + quoted(t));
            return fit;
        }
        const std::size_t first = indexed ? 1 : 0;
        for (std::size_t i = 0; i < record_size; ++i) {
            if (c.values.value.at(first + i) > most_byte) {
                stop_fit(fit, c.number, c.text,
                    std::string("the ") + component_names.at(i) + " value is more than 255, in " + quoted(t));
                return fit;
            }
            fit.bytes.push_back(static_cast<unsigned char>(c.values.value.at(first + i)));
        }
        ++index;
    }
    if (indexed && fit.fail_line == 0 && reads_with_fourth_value(found, fit.bytes)) {
        const colour_line& c = found.front();
        stop_fit(fit, c.number, c.text,
            "the colours read two ways: as a running index before red, green and blue, or as red, green and "
            "blue before a fourth value such as an opacity; delete the first column or the fourth to "
            "choose, as in "
                + quoted(trimmed(c.text)));
        fit.bytes.clear();
    }
    return fit;
}

// ---- PNM, whose header is text

// Text that is all one JSON value, which has no line ends to tell it.
bool is_json_shaped(std::string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && is_space(text[start])) {
        ++start;
    }
    while (end > start && is_space(text[end - 1])) {
        --end;
    }
    return end - start >= 2 && (text[start] == '{' || text[start] == '[')
        && (text[end - 1] == '}' || text[end - 1] == ']');
}

} // namespace

std::string_view without_bom(std::string_view text)
{
    if (text.substr(0, utf8_bom.size()) == utf8_bom) {
        text.remove_prefix(utf8_bom.size());
    }
    return text;
}

bool text_bytes(std::string_view text)
{
    constexpr unsigned delete_character = 0x7F;
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b >= ' ' && b != delete_character) || c == '\t' || c == '\n' || c == '\r';
    });
}

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

std::size_t decimal(std::string_view s, unsigned long& value, unsigned long most)
{
    std::size_t i = 0;
    value = 0;
    while (i < s.size() && is_digit(s[i])) {
        value = std::min(value * 10 + static_cast<unsigned long>(s[i] - '0'), most + 1);
        ++i;
    }
    return i;
}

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

std::size_t line_end(std::string_view text)
{
    return text.find_first_of("\r\n");
}

std::string_view first_line(std::string_view text)
{
    return text.substr(0, line_end(text));
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) {
        s.remove_prefix(1);
    }
    while (!s.empty() && is_blank(s.back())) {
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
        const std::string_view c = line.substr(0, length);
        std::string piece(c);
        if (!whole || (length == 1 && (c[0] < ' ' || c[0] > '~'))) {
            // A tab parts a GIMP palette's colour from its name; a space
            // shows it.
            piece = c == "\t" ? " " : "?";
        } else if (length > 1 && unsafe_character(code_point(c))) {
            piece = escaped(code_point(c));
        }
        if (s.size() + piece.size() > most) {
            return s + "...";
        }
        s += piece;
        line.remove_prefix(length);
    }
    return s;
}

std::string quoted(std::string_view line)
{
    return "\"" + shown(line) + "\"";
}

void set_line_error(parsed_palette& p, std::size_t number, std::string_view line, std::string error)
{
    p.error_line = number;
    p.line_text = shown(trimmed(line));
    p.error = std::move(error);
}

std::optional<found> gimp_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (starts_with_line(without_bom(head), gimp_magic)) {
        return found{palette_kind::gimp, "", ""};
    }
    return std::nullopt;
}

std::optional<found> jasc_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (starts_with_line(without_bom(head), jasc_magic)) {
        return found{palette_kind::jasc, "", ""};
    }
    return std::nullopt;
}

namespace {

bool is_letter(char c)
{
    const char lower = ascii_lower(c);
    return lower >= 'a' && lower <= 'z';
}

// A letter, a blank and a letter, as between two words.
bool has_words(std::string_view s)
{
    for (std::size_t at = s.find(' '); at != std::string_view::npos && at + 1 < s.size();
         at = s.find(' ', at + 1)) {
        if (at > 0 && is_letter(s[at - 1]) && is_letter(s[at + 1])) {
            return true;
        }
    }
    return false;
}

} // namespace

bool reads_as_text(std::string_view text, bool whole)
{
    text = without_bom(text);
    // A DOS editor ends a file with ^Z.
    constexpr char dos_end = '\x1A';
    if (whole && !text.empty() && text.back() == dos_end) {
        text.remove_suffix(1);
    }
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return false;
    }
    // Only the head is weighed, so that a head that is no text tells that
    // the file is none, whatever follows.
    const std::string_view head = text.substr(0, head_size);
    std::size_t controls = 0;
    std::size_t plain = 0; // printable ASCII and white space
    std::size_t letters = 0;
    for (const char c : head) {
        const auto b = static_cast<unsigned char>(c);
        const bool space = is_space(c);
        controls += (b < ' ' && !space) || b == 0x7FU ? 1 : 0;
        plain += space || (b > ' ' && b < 0x7FU) ? 1 : 0;
        letters += is_letter(c) ? 1 : 0;
    }
    constexpr std::size_t bytes_a_control = 256;
    // Of single-byte text, Latin-1 and the like, three bytes in four are
    // ASCII, where random bytes give three in eight.
    if (controls > std::max<std::size_t>(1, head.size() / bytes_a_control)
        || (!is_utf8(text, whole) && 4 * plain < 3 * head.size())) {
        return false;
    }
    // In lines, some letter or digit; without a line end, words as prose
    // has them: letters for half of it, a blank in every 16 bytes or more,
    // and two letters apart by a blank, which neither a ramp of printable
    // greys ("   !!!") nor printable noise is.
    const bool alphanumeric = letters != 0 || head.find_first_of("0123456789") != std::string_view::npos;
    constexpr std::size_t bytes_a_blank = 16;
    const auto blanks = static_cast<std::size_t>(std::count(head.begin(), head.end(), ' '));
    return (alphanumeric && head.find_first_of("\r\n") != std::string_view::npos)
        || (2 * letters >= head.size() && blanks * bytes_a_blank >= head.size() && has_words(head));
}

std::optional<palette_kind> text_layout(std::string_view text, bool whole)
{
    text = without_bom(text);
    if (!text_bytes(text)) {
        return reads_as_text(text, whole) ? std::optional(palette_kind::text) : std::nullopt;
    }
    // Of the start of a file only its whole lines are looked at.
    const std::string_view seen = whole ? text : text.substr(0, text.find_last_of("\r\n") + 1);
    // Words that read as a layout too ("10,20,30," is three words or one
    // colour) are text that fits two, which no_layout() names.
    if (words_by_content(seen)) {
        return fits(fit_lines(seen)) || find_hex_start(seen).is_hex ? palette_kind::text
                                                                    : palette_kind::words;
    }
    if (fits(fit_lines(seen))) {
        return palette_kind::lines;
    }
    if (find_hex_start(seen).is_hex) {
        return palette_kind::hex;
    }
    if (reads_as_text(text, whole) || (whole && is_utf8(text, whole) && is_json_shaped(text))) {
        return palette_kind::text;
    }
    return std::nullopt;
}

// The first line, which must be the magic word alone.
bool take_magic_line(lines& in, std::string_view magic, parsed_palette& p)
{
    std::string_view line;
    if (!in.next(line) || trimmed(line) != magic) {
        set_line_error(
            p, 1, line, "expected " + std::string(magic) + " on the first line, found " + found_line(line));
        return false;
    }
    return true;
}

// "GIMP Palette", then optional Name: and Columns: lines, # comments, and a
// colour a line, each optionally followed by its name.
parsed_palette parse_gimp(std::string_view text)
{
    parsed_palette p;
    lines in(text);
    if (!take_magic_line(in, gimp_magic, p)) {
        return p;
    }
    std::string_view line;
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
    if (!take_magic_line(in, jasc_magic, p)) {
        return p;
    }
    std::string_view line;
    if (!in.next(line)) {
        set_line_error(p, 2, {}, "expected the version 0100 on the second line, found the end of the file");
        return p;
    }
    if (trimmed(line) != "0100") {
        set_line_error(p, 2, line, "expected the version 0100 on the second line, found " + found_line(line));
        return p;
    }
    constexpr std::size_t count_line = 3;
    if (!in.next(line)) {
        set_line_error(
            p, count_line, {}, "expected the number of colours on the third line, found the end of the file");
        return p;
    }
    std::string_view rest = trimmed(line);
    unsigned long count = 0;
    if (!take_number(rest, count, most_count) || !rest.empty() || count == 0 || count > most_count) {
        set_line_error(p, count_line, line,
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
            set_line_error(p, in.number(), line,
                "more colours than the " + std::to_string(count) + " that line 3 gives: found " + quoted(t));
            return p;
        }
        if (!take_colour(t, p, in.number())) {
            return p;
        }
        if (!t.empty()) {
            set_line_error(p, in.number(), line,
                "expected only red, green and blue, found " + quoted(t) + " after them");
            return p;
        }
        ++colours;
    }
    if (colours < count) {
        set_line_error(p, in.number(), line,
            "the palette ends after " + std::to_string(colours) + " of the " + std::to_string(count)
                + " colours that line 3 gives");
    }
    return p;
}

// One colour a line, blank lines, ; comments to the end of a line and #
// comments of their own, and perhaps a first line holding only the count of
// colours, which must then match.
parsed_palette parse_hex(std::string_view text)
{
    parsed_palette p;
    lines in(text);
    std::string_view line;
    std::optional<unsigned long> count;
    std::size_t colours = 0;
    while (in.next(line)) {
        const std::string_view body = hex_body(line);
        if (in.number() == 1) {
            count = hex_count(body);
        }
        if (count && in.number() == 1) {
            continue;
        }
        if (is_hex_comment(body)) {
            continue;
        }
        std::array<unsigned char, record_size> rgb{};
        if (hex_colour(body, rgb) == hex_fit::none) {
            set_line_error(p, in.number(), line,
                "expected a colour as six hex digits, RRGGBB, found " + found_line(line));
            return p;
        }
        if (count && colours == *count) {
            set_line_error(p, in.number(), line,
                "more colours than the " + std::to_string(*count) + " that the first line gives: found "
                    + found_line(line));
            return p;
        }
        p.bytes.insert(p.bytes.end(), rgb.begin(), rgb.end());
        ++colours;
    }
    if (count && colours < *count) {
        set_line_error(p, 1, first_line(text),
            "the first line gives " + std::to_string(*count) + " colours, but the list holds only "
                + std::to_string(colours));
    }
    return p;
}

// At most a few lines of title or prose, then a colour a line: red, green
// and blue from 0 to 255, perhaps a running index before them and a name
// after, and comments or blank lines between.
parsed_palette parse_lines(std::string_view text)
{
    lines_fit fit = fit_lines(text);
    parsed_palette p;
    p.bytes = std::move(fit.bytes);
    if (fit.fail_line != 0) {
        set_line_error(p, fit.fail_line, fit.fail_text, std::move(fit.error));
    } else if (fit.first_colour == 0) {
        set_line_error(
            p, 1, first_line(text), "expected a colour, as three numbers from 0 to 255, and found none");
    }
    return p;
}

parsed_palette no_layout(std::string_view text)
{
    parsed_palette p;
    const lines_fit fit = fit_lines(text);
    const hex_start hex = find_hex_start(text);
    if ((fits(fit) || hex.is_hex) && words_by_content(text)) {
        set_line_error(p, 1, first_line(text),
            std::string("the text reads two ways: as 15-bit colour words, or as ")
                + (fits(fit) ? "lines of R G B values" : "a hex list")
                + "; choose one with the format to read it as (words, or " + (fits(fit) ? "lines" : "hex")
                + ")");
    } else if (fits(fit) || hex.is_hex) {
        set_line_error(p, 1, first_line(text),
            std::string("the text fits a palette layout: ")
                + (fits(fit) ? "lines of R G B values" : "a hex list"));
    } else if (fit.first_colour != 0) {
        // It is lines of R G B values from their first until this line.
        set_line_error(p, fit.fail_line, fit.fail_text,
            "the text fits no palette layout: read as lines of R G B values from line "
                + std::to_string(fit.first_colour) + ", " + fit.error);
    } else if (fit.fail_line > hex.fail_line) {
        set_line_error(p, fit.fail_line, fit.fail_text, "the text fits no palette layout: " + fit.error);
    } else if (hex.fail_line != 0) {
        set_line_error(p, hex.fail_line, hex.fail_text,
            "the text fits no palette layout: expected a colour as hex digits, RRGGBB, or as three numbers "
            "from 0 "
            "to 255, found "
                + found_line(hex.fail_text));
    } else {
        set_line_error(p, 1, first_line(text), "the text holds no colours: every line is blank or a comment");
    }
    return p;
}

const kind_descriptor gimp_descriptor{
    "gimp", "a GIMP palette", gimp_kind, nullptr, parse_gimp, nullptr, nullptr, nullptr, gimp_kind, true};
const kind_descriptor jasc_descriptor{
    "jasc", "a JASC palette", jasc_kind, nullptr, parse_jasc, nullptr, nullptr, nullptr, jasc_kind, true};
const kind_descriptor lines_descriptor{"lines", "lines of R G B values", nullptr, nullptr, parse_lines,
    nullptr, nullptr, nullptr, nullptr, true};
const kind_descriptor hex_descriptor{
    "hex", "a hex list", nullptr, nullptr, parse_hex, nullptr, nullptr, nullptr, nullptr, true};
const kind_descriptor text_descriptor{
    "text", "text", nullptr, nullptr, no_layout, nullptr, nullptr, nullptr, nullptr, true};

} // namespace palramp::reading
