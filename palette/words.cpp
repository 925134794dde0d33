// 15-bit colour words read back as colours: the text that palramp prints,
// lists of words in decimal or hex as C arrays and assembler listings hold
// them, and the little-endian words of a ROM, a save state or a dump of
// colour memory. Every field is widened to the byte that palramp scales back
// to it, so that palramp prints the same words again.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binary.hpp"
#include "colour_word.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr unsigned long most_word = 0xFFFF;
constexpr unsigned long top_bit = 0x8000;
constexpr std::size_t word_bytes = 2;
constexpr std::size_t hex_word_digits = 4;

// The colours of words, and how many of them had bit 15 set, which no
// 15-bit colour has room for.
struct word_colours {
    std::vector<unsigned char> bytes;
    std::uint64_t top_bit_set = 0;
};

void add(word_colours& w, unsigned long word)
{
    w.top_bit_set += (word & top_bit) != 0 ? 1 : 0;
    const std::array<unsigned char, record_size> rgb
        = widened_fields(static_cast<unsigned>(word), 0, unsigned{blue_shift});
    w.bytes.insert(w.bytes.end(), rgb.begin(), rgb.end());
}

palette_read colours_of(palette_kind kind, word_colours w)
{
    palette_read r;
    r.kind = kind;
    r.what = kind_what(kind);
    r.bytes = std::move(w.bytes);
    r.ok = true;
    if (w.top_bit_set != 0) {
        r.warnings.push_back(std::to_string(w.top_bit_set)
            + (w.top_bit_set == 1 ? " word has" : " words have")
            + " bit 15 set, which no 15-bit colour has room for; it is cleared");
    }
    return r;
}

// What parts words: blanks and line ends.
bool is_line_space(char c)
{
    return is_blank(c) || c == '\r' || c == '\n';
}

std::string_view without_space(std::string_view s)
{
    while (!s.empty() && is_line_space(s.front())) {
        s.remove_prefix(1);
    }
    return s;
}

// The hex digits that s starts with.
std::size_t hex_digits(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && hex_digit(s[n]) != not_a_digit) {
        ++n;
    }
    return n;
}

unsigned long hex_value(std::string_view digits)
{
    unsigned long v = 0;
    for (const char c : digits) {
        v = std::min(v << 4U | hex_digit(c), most_word + 1);
    }
    return v;
}

// ---- Words told by their content

// palramp's own text: decimal words, each followed by a comma.
bool decimal_words(std::string_view text)
{
    std::size_t words = 0;
    for (text = without_space(text); !text.empty(); text = without_space(text)) {
        unsigned long value = 0;
        const std::size_t digits = decimal(text, value, most_word);
        if (digits == 0 || value > most_word || (digits > 1 && text.front() == '0')) {
            return false;
        }
        text = without_space(text.substr(digits));
        if (text.empty() || text.front() != ',') {
            return false;
        }
        text.remove_prefix(1);
        ++words;
    }
    return words != 0;
}

// Four hex digits after 0x or $ on every word, apart by commas or white space.
bool prefixed_hex_words(std::string_view text)
{
    std::size_t words = 0;
    bool comma_allowed = false;
    for (text = without_space(text); !text.empty(); text = without_space(text)) {
        if (text.front() == ',' && comma_allowed) {
            text.remove_prefix(1);
            comma_allowed = false;
            continue;
        }
        const std::size_t prefix = text.substr(0, 2) == "0x"sv || text.substr(0, 2) == "0X"sv ? 2
            : text.front() == '$'                                                             ? 1
                                                                                              : 0;
        const std::string_view rest = text.substr(prefix);
        if (prefix == 0 || hex_digits(rest) != hex_word_digits
            || (rest.size() > hex_word_digits && !is_line_space(rest[hex_word_digits])
                && rest[hex_word_digits] != ',')) {
            return false;
        }
        text = rest.substr(hex_word_digits);
        comma_allowed = true;
        ++words;
    }
    return words != 0;
}

// ---- Any list of words, as --format=words reads it

bool is_identifier_start(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '.';
}

bool is_identifier(char c)
{
    return is_identifier_start(c) || is_digit(c) || c == '$';
}

std::size_t identifier_length(std::string_view s)
{
    if (s.empty() || !is_identifier_start(s.front())) {
        return 0;
    }
    std::size_t n = 1;
    while (n < s.size() && is_identifier(s[n])) {
        ++n;
    }
    return n;
}

bool same_ignoring_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The assemblers' directives that emit 16-bit values.
bool is_word_directive(std::string_view name)
{
    constexpr std::array<std::string_view, 6> directives{".hword", ".2byte", ".short", "dw", ".dw", "dcw"};
    return std::any_of(directives.begin(), directives.end(),
        [name](std::string_view d) { return same_ignoring_case(name, d); });
}

// What a C declaration may hold before its "=": names, array bounds,
// pointers, and attributes such as __attribute__((aligned(4))).
bool is_declaration(std::string_view s)
{
    constexpr std::string_view also = "[]*(),\"";
    bool named = false;
    for (const char c : s) {
        if (is_identifier(c)) {
            named = true;
        } else if (!is_blank(c) && also.find(c) == std::string_view::npos) {
            return false;
        }
    }
    return named;
}

// The assemblers' directives that place data rather than emit it, which a
// listing of words holds around them.
bool is_placing_directive(std::string_view name)
{
    constexpr std::array<std::string_view, 12> directives{".section", ".align", ".balign", ".p2align",
        ".global", ".globl", ".hidden", ".type", ".size", ".text", ".data", ".rodata"};
    return std::any_of(directives.begin(), directives.end(),
        [name](std::string_view d) { return same_ignoring_case(name, d); });
}

// Where a word ends: at white space, a separator or a comment.
std::size_t token_length(std::string_view s)
{
    std::size_t n = 0;
    while (n < s.size() && !is_line_space(s[n]) && s[n] != ',' && s[n] != '}' && s[n] != ';'
        && s.substr(n, 2) != "/*"sv && s.substr(n, 2) != "//"sv) {
        ++n;
    }
    return n;
}

// The value of a word in decimal, 0x or $ hex, or hex with an h after it;
// past 65535 as 65536. Nothing when it is no number.
std::optional<unsigned long> word_value(std::string_view token)
{
    std::string_view digits;
    if (token.substr(0, 2) == "0x"sv || token.substr(0, 2) == "0X"sv) {
        digits = token.substr(2);
    } else if (token.front() == '$') {
        digits = token.substr(1);
    } else if (token.size() > 1 && (token.back() == 'h' || token.back() == 'H')) {
        digits = token.substr(0, token.size() - 1);
    } else {
        unsigned long value = 0;
        if (decimal(token, value, most_word) != token.size()) {
            return std::nullopt;
        }
        return value;
    }
    if (digits.empty() || hex_digits(digits) != digits.size()) {
        return std::nullopt;
    }
    return hex_value(digits);
}

// A label and a directive at the start of a line outside braces; a line of
// a directive that emits no words is skipped whole.
void skip_line_start(std::string_view& rest)
{
    std::size_t n = identifier_length(rest);
    if (n != 0 && n < rest.size() && rest[n] == ':') {
        rest = trimmed(rest.substr(n + 1));
        n = identifier_length(rest);
    }
    if (n == 0 || (n < rest.size() && !is_line_space(rest[n]))) {
        return;
    }
    if (is_word_directive(rest.substr(0, n))) {
        rest = trimmed(rest.substr(n));
    } else if (is_placing_directive(rest.substr(0, n))) {
        rest = {};
    }
}

// Where a C array's braces are: none yet, after its "=", within them, past them.
enum class braces { none, declared, open, closed };

class word_list {
public:
    explicit word_list(std::string_view text)
        : in_(text)
        , text_(text)
    {
    }

    // The words of the whole text, or the line it fails on.
    bool read(word_colours& w, parsed_palette& p)
    {
        std::string_view line;
        while (in_.next(line)) {
            if (!read_line(line, w, p)) {
                return false;
            }
        }
        if (comment_line_ != 0) {
            set_line_error(p, comment_line_, comment_text_, "a comment that starts here never ends");
        } else if (braces_ == braces::declared || braces_ == braces::open) {
            set_line_error(p, brace_line_, brace_text_,
                braces_ == braces::declared ? "expected the { of the array's initializer after its ="
                                            : "the array's { has no } after it");
        } else if (w.bytes.empty()) {
            set_line_error(p, 1, first_line(text_), "expected 15-bit words, and found none");
        }
        return p.error_line == 0;
    }

private:
    bool fail(parsed_palette& p, std::string_view line, std::string why)
    {
        set_line_error(p, in_.number(), line, std::move(why));
        return false;
    }

    // Skips a comment at the start of rest; false when there is none.
    bool comment(std::string_view& rest, std::string_view line)
    {
        if (comment_line_ != 0) {
            const std::size_t end = rest.find("*/");
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
            if (end != std::string_view::npos) {
                comment_line_ = 0;
            }
            return true;
        }
        if (rest.substr(0, 2) == "/*"sv) {
            comment_line_ = in_.number();
            comment_text_ = line;
            rest.remove_prefix(2);
            return true;
        }
        // An assembler's comment (ARM's start with @), or what follows a C
        // array's last };.
        if (rest.substr(0, 2) == "//"sv || rest.front() == ';' || rest.front() == '@') {
            rest = {};
            return true;
        }
        return false;
    }

    bool separator(std::string_view& rest, std::string_view line, parsed_palette& p)
    {
        const char c = rest.front();
        rest.remove_prefix(1);
        if (c == ',') {
            if (!after_word_) {
                return fail(p, line, "expected a word before the comma, in " + quoted(trimmed(line)));
            }
            after_word_ = false;
            return true;
        }
        if (c == '{' && braces_ == braces::declared) {
            braces_ = braces::open;
            brace_line_ = in_.number();
            brace_text_ = line;
            return true;
        }
        if (c == '}' && braces_ == braces::open) {
            braces_ = braces::closed;
            return true;
        }
        return fail(p, line,
            std::string("expected a word, found a ") + c + " where none belongs, in "
                + quoted(trimmed(line)));
    }

    bool word(std::string_view& rest, std::string_view line, word_colours& w, parsed_palette& p)
    {
        const std::size_t n = token_length(rest);
        const std::string_view token = rest.substr(0, n);
        rest.remove_prefix(n);
        const std::optional<unsigned long> value = word_value(token);
        if (!value) {
            return fail(p, line,
                "expected a 16-bit word, in decimal or in hex (0x7FFF, $7FFF or 7FFFh), found "
                    + quoted(token));
        }
        if (*value > most_word) {
            return fail(
                p, line, "the word " + quoted(token) + " is more than 65535, the largest 16-bit word");
        }
        if (token.size() > 1 && token.front() == '0' && is_digit(token[1]) && token.back() != 'h'
            && token.back() != 'H') {
            return fail(p, line,
                "the word " + quoted(token)
                    + " has a leading zero, which C reads as octal; write it without");
        }
        add(w, *value);
        after_word_ = true;
        return true;
    }

    // A label, a directive or a C array's declaration up to its "=", at
    // the start of a line outside braces.
    bool line_start(std::string_view& rest, std::string_view line, const word_colours& w, parsed_palette& p)
    {
        skip_line_start(rest);
        const std::size_t equals = rest.find('=');
        if (equals == std::string_view::npos || !is_declaration(rest.substr(0, equals))) {
            return true;
        }
        if (!w.bytes.empty()) {
            return fail(
                p, line, "expected only words, found a declaration after them, " + quoted(trimmed(line)));
        }
        braces_ = braces::declared;
        brace_line_ = in_.number();
        brace_text_ = line;
        rest = rest.substr(equals + 1);
        return true;
    }

    bool read_line(std::string_view line, word_colours& w, parsed_palette& p)
    {
        std::string_view rest = trimmed(line);
        bool first = true;
        while (!(rest = without_space(rest)).empty()) {
            if (comment(rest, line)) {
                continue;
            }
            if (braces_ == braces::closed) {
                return fail(p, line, "expected nothing after the array's }, found " + quoted(rest));
            }
            if (first && braces_ == braces::none) {
                first = false;
                if (!line_start(rest, line, w, p)) {
                    return false;
                }
                continue;
            }
            first = false;
            if (braces_ == braces::declared && rest.front() != '{') {
                return fail(p, line, "expected the { of the array's initializer, found " + quoted(rest));
            }
            const char c = rest.front();
            if (c == ',' || c == '{' || c == '}') {
                if (!separator(rest, line, p)) {
                    return false;
                }
            } else if (!word(rest, line, w, p)) {
                return false;
            }
        }
        return true;
    }

    lines in_;
    std::string_view text_;
    braces braces_ = braces::none;
    bool after_word_ = false;
    std::size_t comment_line_ = 0; // where a /* comment began that has not ended
    std::string_view comment_text_;
    std::size_t brace_line_ = 0; // where the array's = or { is
    std::string_view brace_text_;
};

} // namespace

bool words_by_content(std::string_view text)
{
    return decimal_words(text) || prefixed_hex_words(text);
}

palette_read read_words(std::string_view text)
{
    text = without_bom(text);
    word_colours w;
    parsed_palette p;
    word_list list(text);
    if (!list.read(w, p)) {
        return reading::read_of(palette_kind::words, std::move(p));
    }
    return colours_of(palette_kind::words, std::move(w));
}

palette_read read_bgr555_file(std::string_view file)
{
    return read_bgr555(file, 0, std::nullopt);
}

} // namespace palramp::reading

namespace palramp {

palette_read read_bgr555(std::string_view file, std::uint64_t offset, std::optional<std::uint64_t> count)
{
    using reading::refusal;
    const std::uint64_t size = file.size();
    const std::string of_file = " in the file of " + std::to_string(size) + " bytes";
    if (offset > size) {
        return refusal(
            palette_kind::bgr555, "the offset " + std::to_string(offset) + " is past the end" + of_file);
    }
    const std::uint64_t left = size - offset;
    if (count && *count > left / reading::word_bytes) {
        return refusal(palette_kind::bgr555,
            std::to_string(*count) + " words from the offset " + std::to_string(offset) + " need "
                + (*count > UINT64_MAX / reading::word_bytes ? "more than 2^64"
                                                             : std::to_string(*count * reading::word_bytes))
                + " bytes, but only " + std::to_string(left) + " are left after it" + of_file);
    }
    if (!count && left % reading::word_bytes != 0) {
        return refusal(palette_kind::bgr555,
            "an odd number of bytes, " + std::to_string(left) + ", is left after the offset "
                + std::to_string(offset) + of_file + ", which is no whole number of 16-bit words");
    }
    const std::uint64_t words = count ? *count : left / reading::word_bytes;
    reading::word_colours w;
    w.bytes.reserve(static_cast<std::size_t>(words) * record_size);
    for (std::uint64_t i = 0; i < words; ++i) {
        add(w, reading::little_endian16(file, static_cast<std::size_t>(offset + i * reading::word_bytes)));
    }
    return reading::colours_of(palette_kind::bgr555, std::move(w));
}

namespace reading {

// Told by their content among the text layouts; bgr555 only when asked for.
const kind_descriptor words_descriptor{
    "words", "15-bit colour words", nullptr, read_words, nullptr, nullptr, nullptr, nullptr, nullptr, true};
const kind_descriptor bgr555_descriptor{
    "bgr555", "little-endian 15-bit colour words", nullptr, read_bgr555_file};

} // namespace reading
} // namespace palramp
