// Text saved as UTF-16, as Windows editors save "Unicode" text, read as the
// same text in UTF-8 would be, so that every text kind and every message
// quoting a line works on it unchanged.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "reading.hpp"

namespace palramp::reading {
namespace {

constexpr std::uint32_t high_surrogates = 0xD800;
constexpr std::uint32_t low_surrogates = 0xDC00;
constexpr std::uint32_t past_surrogates = 0xE000;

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

} // namespace

std::optional<std::string> utf8_of_utf16(std::string_view file, bool whole)
{
    bool big_endian = false;
    if (file.substr(0, 2) == "\xFE\xFF") {
        big_endian = true;
    } else if (file.substr(0, 2) != "\xFF\xFE" || file.substr(0, 4) == std::string_view("\xFF\xFE\0\0", 4)) {
        // Without its mark, or with UTF-32's, it is not this.
        return std::nullopt;
    }
    const auto unit = [&](std::size_t at) {
        const unsigned first = byte_at(file, at);
        const unsigned second = byte_at(file, at + 1);
        return static_cast<std::uint32_t>(big_endian ? first << 8U | second : second << 8U | first);
    };
    std::string text = "\xEF\xBB\xBF"; // the mark, as UTF-8 text may start
    std::size_t at = 2;
    for (; file.size() - at >= 2; at += 2) {
        std::uint32_t c = unit(at);
        if (c >= low_surrogates && c < past_surrogates) {
            return std::nullopt;
        }
        if (c >= high_surrogates && c < low_surrogates) {
            if (file.size() - at < 4) {
                break; // cut inside the pair, which is the end of a head only
            }
            const std::uint32_t low = unit(at + 2);
            if (low < low_surrogates || low >= past_surrogates) {
                return std::nullopt;
            }
            c = 0x10000 + ((c - high_surrogates) << 10U) + (low - low_surrogates);
            at += 2;
        }
        append_utf8(text, c);
    }
    if (whole && at != file.size()) {
        return std::nullopt;
    }
    return text;
}

} // namespace palramp::reading
