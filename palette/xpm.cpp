// XPM images: a C array of strings after "/* XPM */", whose first string
// gives the count of colours, each then given by a string of its own; and
// XPM2, the same strings as lines after "! XPM2". Only the colours are read,
// never the pixels, nor whatever follows them.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reading.hpp"
#include "record.hpp"
#include "x11_colours.hpp"

namespace palramp::reading {
namespace {

constexpr std::string_view xpm_magic = "/* XPM */";
constexpr std::string_view xpm2_magic = "! XPM2";

// The text of an XPM and where each of its lines starts, to name the line of
// anything found in it.
class xpm_text {
public:
    explicit xpm_text(std::string_view text)
        : text_(text)
    {
        lines in(text);
        std::string_view line;
        while (in.next(line)) {
            starts_.push_back(static_cast<std::size_t>(line.data() - text.data()));
        }
    }

    [[nodiscard]] std::string_view text() const { return text_; }

    // The number of the line that holds byte `at` (1 for the first), or of
    // the last line when `at` is the end.
    [[nodiscard]] std::size_t line_of(std::size_t at) const
    {
        const auto after = std::upper_bound(starts_.begin(), starts_.end(), at);
        return std::max<std::size_t>(1, static_cast<std::size_t>(after - starts_.begin()));
    }

    [[nodiscard]] std::string_view line(std::size_t number) const
    {
        if (number == 0 || number > starts_.size()) {
            return {};
        }
        return first_line(text_.substr(starts_[number - 1]));
    }

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// A string of the array, as C reads it, and where it starts.
struct xpm_string {
    std::string value;
    std::size_t at = 0;
};

// Reads the array's strings one at a time, past comments, blanks and commas.
class xpm_strings {
public:
    explicit xpm_strings(const xpm_text& t)
        : text_(t.text())
    {
    }

    // Past the declaration up to its "{"; false when there is none.
    bool open()
    {
        while (skip_space_and_comments() && text_[at_] != '{') {
            if (text_[at_] == '"') {
                return false;
            }
            ++at_;
        }
        if (at_ == text_.size()) {
            return false;
        }
        ++at_;
        return true;
    }

    // The next string; nothing at the "}" that ends the array, at the end of
    // the text or at anything else, and then why, with where it is in at().
    std::optional<xpm_string> next(std::string& why)
    {
        while (skip_space_and_comments() && text_[at_] == ',') {
            ++at_;
        }
        if (at_ == text_.size()) {
            why = "the XPM ends";
            return std::nullopt;
        }
        if (text_[at_] == '}') {
            why = "the array ends";
            return std::nullopt;
        }
        if (text_[at_] != '"') {
            why = "expected a string in double quotes";
            return std::nullopt;
        }
        xpm_string s;
        s.at = at_;
        for (++at_; at_ < text_.size() && text_[at_] != '"'; ++at_) {
            if (text_[at_] == '\n' || text_[at_] == '\r') {
                break;
            }
            // An escaped quote or backslash is that character.
            if (text_[at_] == '\\' && at_ + 1 < text_.size() && text_[at_ + 1] != '\n'
                && text_[at_ + 1] != '\r') {
                ++at_;
            }
            s.value += text_[at_];
        }
        if (at_ == text_.size() || text_[at_] != '"') {
            why = at_ == text_.size() ? "the XPM ends inside a string, before its closing double quote"
                                      : "the string has no closing double quote";
            at_ = s.at;
            return std::nullopt;
        }
        ++at_;
        return s;
    }

    [[nodiscard]] std::size_t at() const { return at_; }

private:
    // False at the end of the text; a comment that does not end runs to it.
    bool skip_space_and_comments()
    {
        for (;;) {
            while (at_ < text_.size() && (is_blank(text_[at_]) || text_[at_] == '\n' || text_[at_] == '\r')) {
                ++at_;
            }
            if (text_.substr(at_, 2) == "/*") {
                const std::size_t end = text_.find("*/", at_ + 2);
                at_ = end == std::string_view::npos ? text_.size() : end + 2;
            } else if (text_.substr(at_, 2) == "//") {
                at_ = std::min(text_.size(), text_.find_first_of("\r\n", at_));
            } else {
                return at_ < text_.size();
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// XPM2's strings: its lines after the first, past those that start with
// "!", which are comments.
class xpm2_lines {
public:
    explicit xpm2_lines(const xpm_text& t)
        : text_(t.text())
    {
        skip_line();
    }

    std::optional<xpm_string> next(std::string& why)
    {
        while (at_ < text_.size() && text_[at_] == '!') {
            skip_line();
        }
        if (at_ == text_.size()) {
            why = "the XPM2 ends";
            return std::nullopt;
        }
        xpm_string s{std::string(first_line(text_.substr(at_))), at_};
        skip_line();
        return s;
    }

    [[nodiscard]] std::size_t at() const { return at_; }

private:
    void skip_line()
    {
        const std::size_t end = line_end(text_.substr(at_));
        at_ = end == std::string_view::npos ? text_.size() : at_ + end + 1;
        if (end != std::string_view::npos && at_ < text_.size() && text_[at_ - 1] == '\r'
            && text_[at_] == '\n') {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// The words of s, between blanks.
std::vector<std::string_view> words(std::string_view s)
{
    std::vector<std::string_view> w;
    std::size_t at = 0;
    while (at < s.size()) {
        while (at < s.size() && is_blank(s[at])) {
            ++at;
        }
        const std::size_t start = at;
        while (at < s.size() && !is_blank(s[at])) {
            ++at;
        }
        if (at > start) {
            w.push_back(s.substr(start, at - start));
        }
    }
    return w;
}

// A header field: digits alone, fewer than ten of them.
bool whole_number(std::string_view s, unsigned long& value)
{
    constexpr unsigned long most = 999999999;
    return !s.empty() && decimal(s, value, most) == s.size() && value <= most;
}

bool is_key(std::string_view w)
{
    return w == "c" || w == "m" || w == "g" || w == "g4" || w == "s";
}

// #RGB, #RRGGBB, #RRRGGGBBB or #RRRRGGGGBBBB, as X11 reads them: one digit d
// is d * 17, and of three or four the high byte is kept.
std::optional<std::array<unsigned char, record_size>> hex_colour(std::string_view v)
{
    constexpr std::size_t most_digits = 4;
    if (v.size() < 1 + record_size || v[0] != '#' || (v.size() - 1) % record_size != 0
        || v.size() - 1 > record_size * most_digits) {
        return std::nullopt;
    }
    const std::size_t digits = (v.size() - 1) / record_size;
    std::array<unsigned char, record_size> rgb{};
    for (std::size_t c = 0; c < record_size; ++c) {
        unsigned value = 0;
        for (std::size_t i = 0; i < digits; ++i) {
            const unsigned d = hex_digit(v[1 + c * digits + i]);
            if (d == not_a_digit) {
                return std::nullopt;
            }
            value = value << 4U | d;
        }
        // The bits below the high byte of three digits or four.
        constexpr std::array<unsigned, most_digits + 1> below{0, 0, 0, 4, 8};
        const unsigned byte = digits == 1 ? value * 17 : value >> below.at(digits);
        rgb.at(c) = static_cast<unsigned char>(byte);
    }
    return rgb;
}

bool is_none(std::string_view v)
{
    return v.size() == 4 && (v[0] == 'N' || v[0] == 'n') && (v[1] == 'o' || v[1] == 'O')
        && (v[2] == 'n' || v[2] == 'N') && (v[3] == 'e' || v[3] == 'E');
}

// The file refused for what is wrong on the line that holds byte `at`.
palette_read refused(const xpm_text& text, std::size_t at, std::string error, const char* what)
{
    parsed_palette p;
    const std::size_t number = text.line_of(at);
    set_line_error(p, number, text.line(number), std::move(error));
    palette_read r = read_of(palette_kind::xpm, std::move(p));
    r.what = what;
    return r;
}

// The count of colours and of characters a pixel from the first string,
// "width height colours characters-per-pixel", which may go on with a hot
// spot and XPMEXT; or why not.
std::optional<std::array<unsigned long, 2>> xpm_values(const std::string& values, std::string& why)
{
    const std::vector<std::string_view> v = words(values);
    std::array<unsigned long, 4> numbers{};
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i >= v.size() || !whole_number(v[i], numbers.at(i))) {
            why = "expected width, height, colours and characters a pixel as four numbers, found "
                + quoted(values);
            return std::nullopt;
        }
    }
    if (numbers[2] > most_count || numbers[3] == 0) {
        why = "expected width, height, colours and characters a pixel, found " + quoted(values)
            + (numbers[3] == 0 ? ": a pixel of 0 characters" : ": too many colours");
        return std::nullopt;
    }
    return std::array<unsigned long, 2>{numbers[2], numbers[3]};
}

// The keys that give a colour, in the order a colour display prefers them:
// colour, then grey, then four greys, then monochrome. s gives a symbolic
// name, which is no colour.
constexpr std::array<std::string_view, 4> colour_keys{"c", "g", "g4", "m"};

// The colour of the most preferred key in the words of a colour string after
// its pixel's characters.
std::optional<std::string> key_value(const std::vector<std::string_view>& w, std::string& why)
{
    if (w.empty() || !is_key(w[0])) {
        why = "expected a key (c, m, g4, g or s) and its colour after the pixel's characters, found "
            + (w.empty() ? std::string("nothing") : quoted(w[0]));
        return std::nullopt;
    }
    std::array<std::optional<std::string>, colour_keys.size()> given;
    for (std::size_t i = 0; i < w.size();) {
        const std::string_view key = w[i++];
        std::string value;
        for (; i < w.size() && !is_key(w[i]); ++i) {
            value += (value.empty() ? "" : " ") + std::string(w[i]);
        }
        if (value.empty()) {
            why = "the key " + std::string(key) + " has no colour after it";
            return std::nullopt;
        }
        for (std::size_t k = 0; k < colour_keys.size(); ++k) {
            if (key == colour_keys.at(k)) {
                if (!given.at(k)) {
                    given.at(k) = std::move(value);
                }
                break;
            }
        }
    }
    for (std::optional<std::string>& value : given) {
        if (value) {
            return std::move(value);
        }
    }
    why = "the colour has only a symbolic name (the key s), and no key that gives a colour (c, g, g4 or m)";
    return std::nullopt;
}

// A name as XParseColor compares it with its database: without case or
// blanks.
std::string name_key(std::string_view name)
{
    std::string k;
    for (const char c : name) {
        if (!is_blank(c)) {
            k += ascii_lower(c);
        }
    }
    return k;
}

std::optional<std::array<unsigned char, record_size>> named_colour(std::string_view name)
{
    const std::string k = name_key(name);
    // Pointers, not iterators, which only some standard libraries make pointers.
    const x11_colour* const end = x11_colours.data() + x11_colours.size();
    const x11_colour* const at = std::lower_bound(x11_colours.data(), end, k,
        [](const x11_colour& c, const std::string& n) { return std::string_view(c.name) < n; });
    if (at == end || std::string_view(at->name) != k) {
        return std::nullopt;
    }
    return std::array<unsigned char, record_size>{at->red, at->green, at->blue};
}

// A colour string's colour: nothing for None, or why it cannot be read.
std::optional<std::array<unsigned char, record_size>> xpm_colour(
    const std::string& colour, unsigned long chars, bool& none, std::string& why)
{
    if (colour.size() < chars) {
        why = "expected a colour string of a pixel's " + std::to_string(chars)
            + " characters and its colour, found " + quoted(colour);
        return std::nullopt;
    }
    const std::optional<std::string> c = key_value(words(std::string_view(colour).substr(chars)), why);
    if (!c) {
        return std::nullopt;
    }
    none = is_none(*c);
    if (none) {
        return std::nullopt;
    }
    if (c->front() == '#') {
        const auto rgb = hex_colour(*c);
        if (!rgb) {
            why = "expected the colour as #RGB, #RRGGBB or #RRRRGGGGBBBB, found " + quoted(*c);
        }
        return rgb;
    }
    const auto rgb = named_colour(*c);
    if (!rgb) {
        why = "the colour " + quoted(*c) + " is no X11 colour name: give it as #RRGGBB";
    }
    return rgb;
}

std::string none_warning(std::size_t left_out, std::size_t first)
{
    if (left_out == 1) {
        return "the colour on line " + std::to_string(first)
            + " is None, no colour at all: it is left out, and each colour after it comes one index earlier";
    }
    return std::to_string(left_out) + " colours are None, no colour at all, the first on line "
        + std::to_string(first) + ": they are left out, and the colours after them come earlier";
}

// The colours that the strings after the first `{` give, or why there are none.
template <class strings_of>
palette_read xpm_colours(const xpm_text& text, strings_of& strings, const char* what)
{
    std::string why;
    const std::optional<xpm_string> values = strings.next(why);
    if (!values) {
        return refused(text, strings.at(),
            why + " where the string of width, height, colours and characters a pixel was due", what);
    }
    const auto counts = xpm_values(values->value, why);
    if (!counts) {
        return refused(text, values->at, why, what);
    }
    const auto [count, chars] = *counts;
    palette_read r;
    r.kind = palette_kind::xpm;
    r.what = what;
    std::size_t left_out = 0;
    std::size_t first_none = 0;
    for (unsigned long i = 0; i < count; ++i) {
        const std::optional<xpm_string> s = strings.next(why);
        if (!s) {
            return refused(text, strings.at(),
                why + " after " + std::to_string(i) + " of the " + std::to_string(count)
                    + " colours that line " + std::to_string(text.line_of(values->at)) + " gives",
                what);
        }
        bool none = false;
        const auto rgb = xpm_colour(s->value, chars, none, why);
        if (none) {
            first_none = left_out == 0 ? text.line_of(s->at) : first_none;
            ++left_out;
            continue;
        }
        if (!rgb) {
            return refused(text, s->at, why, what);
        }
        r.bytes.insert(r.bytes.end(), rgb->begin(), rgb->end());
    }
    if (left_out != 0) {
        r.warnings.push_back(none_warning(left_out, first_none));
    }
    r.ok = true;
    return r;
}

bool is_xpm2(std::string_view text)
{
    return trimmed(first_line(text)) == xpm2_magic;
}

} // namespace

// Told by the first line alone: what follows the array, or a comment, may
// hold bytes that no text has, and is never read.
std::optional<found> xpm_kind(std::string_view head, std::uint64_t /*size*/)
{
    const std::string_view text = without_bom(head);
    if (text.substr(0, xpm_magic.size()) == xpm_magic || is_xpm2(text)) {
        return found{palette_kind::xpm, "", ""};
    }
    return std::nullopt;
}

palette_read read_xpm(std::string_view file)
{
    const xpm_text text(without_bom(file));
    if (is_xpm2(text.text())) {
        xpm2_lines lines(text);
        return xpm_colours(text, lines, "an XPM2 image");
    }
    const char* what = kind_what(palette_kind::xpm);
    if (text.text().substr(0, xpm_magic.size()) != xpm_magic) {
        return refused(text, 0,
            "expected /* XPM */ at the start of the first line, found " + quoted(text.line(1)), what);
    }
    xpm_strings strings(text);
    if (!strings.open()) {
        return refused(text, strings.at(),
            std::string("expected the XPM's array of strings, opened by {")
                + (strings.at() == text.text().size() ? ", where the XPM ends" : ""),
            what);
    }
    return xpm_colours(text, strings, what);
}

const kind_descriptor xpm_descriptor{
    "xpm", "an XPM image", xpm_kind, read_xpm, nullptr, nullptr, nullptr, nullptr, xpm_kind, true, true};

} // namespace palramp::reading
