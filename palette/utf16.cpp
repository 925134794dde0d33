// Text saved as UTF-16, as Windows editors save "Unicode" text, or as UTF-32,
// read as the same text in UTF-8 would be, so that every text kind and every
// message quoting a line works on it unchanged.
//
// A mark alone does not make a file text: raw colours may start with the
// bytes FF FE. Its first characters must be plain text too, and then the
// file is text, read or refused as damaged text, never raw colours.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reading.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::uint32_t high_surrogates = 0xD800;
constexpr std::uint32_t low_surrogates = 0xDC00;
constexpr std::uint32_t past_surrogates = 0xE000;
constexpr std::uint32_t past_unicode = 0x110000;

void append_utf8(std::string& s, std::uint32_t c)
{
    const auto byte = [&](std::uint32_t b) { s += static_cast<char>(b); };
    if (c < 0x80) {
        byte(c);
    } else if (c < 0x800) {
        byte(0xC0 | c >> 6U);
        byte(0x80 | (c & 0x3FU));
    } else if (c < 0x10000) {
        byte(0xE0 | c >> 12U);
        byte(0x80 | (c >> 6U & 0x3FU));
        byte(0x80 | (c & 0x3FU));
    } else {
        byte(0xF0 | c >> 18U);
        byte(0x80 | (c >> 12U & 0x3FU));
        byte(0x80 | (c >> 6U & 0x3FU));
        byte(0x80 | (c & 0x3FU));
    }
}

struct encoding {
    const char* name = nullptr; // none: not wide text
    std::size_t unit = 2;       // bytes a code unit
    bool big_endian = false;
    std::size_t mark = 0; // bytes of its mark at the start
};

std::uint32_t unit_at(std::string_view file, std::size_t at, const encoding& e)
{
    std::uint32_t u = 0;
    for (std::size_t i = 0; i < e.unit; ++i) {
        const std::size_t from = e.big_endian ? i : e.unit - 1 - i;
        u = u << 8U | byte_at(file, at + from);
    }
    return u;
}

bool plain_character(std::uint32_t c)
{
    return c == '\t' || c == '\n' || c == '\r' || (c >= ' ' && c < 0x7F);
}

// The first characters after the mark: three of the first four plain text,
// which random colours after FF FE almost never are. Nothing after the mark
// is an empty text.
bool starts_as_text(std::string_view file, const encoding& e)
{
    constexpr std::size_t looked_at = 4;
    std::size_t units = 0;
    std::size_t plain = 0;
    for (std::size_t at = e.mark; units < looked_at && file.size() - at >= e.unit; at += e.unit, ++units) {
        plain += plain_character(unit_at(file, at, e)) ? 1 : 0;
    }
    return units == 0 || plain + 1 >= std::max<std::size_t>(units, 2);
}

// UTF-16 without a mark: every other byte zero, the others plain text.
bool unmarked_utf16(std::string_view head, bool big_endian)
{
    constexpr std::size_t least_characters = 4;
    const std::size_t units = head.size() / 2;
    if (units < least_characters) {
        return false;
    }
    for (std::size_t i = 0; i < units; ++i) {
        const unsigned zero = byte_at(head, 2 * i + (big_endian ? 0 : 1));
        const unsigned other = byte_at(head, 2 * i + (big_endian ? 1 : 0));
        if (zero != 0 || !plain_character(other)) {
            return false;
        }
    }
    return true;
}

encoding encoding_of(std::string_view head)
{
    encoding e;
    if (head.substr(0, 4) == "\xFF\xFE\0\0"sv) {
        e = {"UTF-32", 4, false, 4};
    } else if (head.substr(0, 4) == "\0\0\xFE\xFF"sv) {
        e = {"UTF-32", 4, true, 4};
    } else if (head.substr(0, 2) == "\xFF\xFE"sv) {
        e = {"UTF-16", 2, false, 2};
    } else if (head.substr(0, 2) == "\xFE\xFF"sv) {
        e = {"UTF-16", 2, true, 2};
    } else {
        for (const bool big_endian : {false, true}) {
            if (unmarked_utf16(head.substr(0, head_size), big_endian)) {
                return {"UTF-16", 2, big_endian, 0};
            }
        }
        return {};
    }
    return e;
}

// Why a code unit is no character where it stands, or nothing; a high
// surrogate of UTF-16 needs the unit after it to tell.
const char* unit_problem(std::uint32_t c, const encoding& e)
{
    if (c >= past_unicode) {
        return "no character is numbered so high";
    }
    const bool high = c >= high_surrogates && c < low_surrogates;
    if ((c >= low_surrogates && c < past_surrogates) || (high && e.unit == 4)) {
        return "half of a surrogate pair, alone";
    }
    if (c == 0 && e.mark == 0) {
        return "a NUL character";
    }
    return nullptr;
}

// The text in UTF-8, or why it is damaged. Of a head (not `whole`), a
// character cut at its end is left out.
std::optional<std::string> decoded(std::string_view file, const encoding& e, bool whole, std::string& damage)
{
    const auto at_byte = [&](std::size_t at, const char* what) {
        damage
            = std::string("the ") + e.name + " text is damaged at byte " + std::to_string(at) + ": " + what;
        return std::nullopt;
    };
    std::string text = "\xEF\xBB\xBF"; // the mark, as UTF-8 text may start
    std::size_t at = e.mark;
    for (; file.size() - at >= e.unit; at += e.unit) {
        std::uint32_t c = unit_at(file, at, e);
        if (const char* problem = unit_problem(c, e)) {
            return at_byte(at, problem);
        }
        if (c >= high_surrogates && c < low_surrogates) {
            if (file.size() - at < 4) {
                if (!whole) {
                    break; // cut inside the pair, which is the end of a head only
                }
                return at_byte(at, "half of a surrogate pair, alone");
            }
            const std::uint32_t low = unit_at(file, at + 2, e);
            if (low < low_surrogates || low >= past_surrogates) {
                return at_byte(at, "half of a surrogate pair, alone");
            }
            c = 0x10000 + ((c - high_surrogates) << 10U) + (low - low_surrogates);
            at += 2;
        }
        append_utf8(text, c);
    }
    if (whole && at != file.size()) {
        return at_byte(at, "it ends inside a character, in a byte too few");
    }
    return text;
}

} // namespace

std::optional<std::string> utf8_of_utf16(std::string_view file, bool whole)
{
    const encoding e = encoding_of(file);
    std::string damage;
    return e.name == nullptr ? std::nullopt : decoded(file, e, whole, damage);
}

bool wide_text(std::string_view head)
{
    const encoding e = encoding_of(head);
    return e.name != nullptr && (e.mark == 0 || starts_as_text(head, e));
}

std::optional<std::string> wide_text_damage(std::string_view file)
{
    const encoding e = encoding_of(file);
    std::string damage;
    if (!wide_text(file) || decoded(file, e, true, damage)) {
        return std::nullopt;
    }
    return damage;
}

} // namespace palramp::reading
