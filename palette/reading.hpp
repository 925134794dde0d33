#ifndef PALRAMP_PALETTE_READING_HPP
#define PALRAMP_PALETTE_READING_HPP

// What the palette reader's own files share; none of it is its interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "palette.hpp"

namespace palramp::reading {

std::string_view without_bom(std::string_view text);

bool is_blank(char c);

// The bytes of text: no control characters but tabs and line ends.
bool text_bytes(std::string_view text);

// Without blanks around it, nor the CR of a CR LF.
std::string_view trimmed(std::string_view s);

// A line as a message shows it: at most 40 bytes, whole UTF-8 characters,
// a ? for each byte that would not print.
std::string shown(std::string_view line);

// shown(), in double quotes.
std::string quoted(std::string_view line);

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

// Sets p's error about line `number`, whose text is `line`.
void fail(parsed_palette& p, std::size_t number, std::string_view line, std::string error);

// What the start of a file shows it to be, before it is read.
struct found {
    palette_kind kind = palette_kind::raw;
    std::string what;  // for an image, which one
    std::string error; // for an image, why it is no palette
};

// The kinds told by their binary signatures: PNG, GIF, BMP, RIFF palettes,
// and the images that hold no palette.
std::optional<found> binary_kind(std::string_view head, std::uint64_t size);

// GIMP and JASC palettes, told by their first line.
std::optional<palette_kind> magic_text_kind(std::string_view head);

// The text files told by their start that hold no palette: XPM, SVG and
// other XML, and PNM, whose header is text.
std::optional<found> text_image_kind(std::string_view head);

bool is_table(std::string_view head, std::uint64_t size);

// For text with no magic word: lines, hex, or text when it fits neither;
// nothing when it is not text. Only the lines that end in `text` are looked
// at unless it is the whole file.
std::optional<palette_kind> text_layout(std::string_view text, bool whole);

palette_read read_png(std::string_view file);
palette_read read_gif(std::string_view file);
palette_read read_bmp(std::string_view file);
palette_read read_riff(std::string_view file);
palette_read read_table(std::string_view file);

parsed_palette parse_gimp(std::string_view text);
parsed_palette parse_jasc(std::string_view text);
parsed_palette parse_hex(std::string_view text);
parsed_palette parse_lines(std::string_view text);

// Why text fits no layout: its first line that fits none.
parsed_palette no_layout(std::string_view text);

} // namespace palramp::reading

#endif
