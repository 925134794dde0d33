#ifndef PALRAMP_PALETTE_READING_HPP
#define PALRAMP_PALETTE_READING_HPP

// What the palette reader's own files share; none of it is its interface.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "palette.hpp"

namespace palramp::reading {

inline constexpr unsigned most_byte = 255;

inline unsigned byte_at(std::string_view s, std::size_t at)
{
    return static_cast<unsigned char>(s[at]);
}

using palramp::kind_what;

struct parsed_palette {
    std::vector<unsigned char> bytes; // three per colour: red, green, blue
    std::size_t error_line = 0;       // 1 for the first line; 0 when it parsed
    std::string error;                // what is wrong on that line
    std::string line_text;            // that line as found (trimmed, shortened, printable)
};

// A parsed palette as read_palette() gives it, read as `kind`: its colours,
// or the line it failed on.
palette_read read_of(palette_kind kind, parsed_palette p);

// The colours of a text palette of this kind: gimp, jasc, hex or lines. For
// kind text it gives the error that read_palette() gives: the first line
// that fits no layout, and why. On an error the bytes are those read before it.
parsed_palette parse_text(palette_kind kind, std::string_view text);

// The bytes in use of a colour table: its count of records.
std::size_t table_bytes(std::string_view table);

std::string_view without_bom(std::string_view text);

// Text saved as UTF-16 or UTF-32 after its byte-order mark, or as UTF-16
// without one whose every other byte is zero, as the same text in UTF-8
// after UTF-8's mark; nothing for any other file, or damaged text. Of a head
// (not `whole`) a character cut at its end is left out. Whether a file is
// such text at all, wide_text() tells.
std::optional<std::string> utf8_of_utf16(std::string_view file, bool whole);

// Whether a file that starts so is UTF-16 or UTF-32 text, whole or damaged:
// its mark and plain text after it, or UTF-16 without a mark.
bool wide_text(std::string_view head);

// Why a whole file of wide_text() cannot be read as text, naming the byte;
// nothing when it can, or is none.
std::optional<std::string> wide_text_damage(std::string_view file);

// The largest count or running index a text reads: far past any palette's,
// and far below any overflow.
inline constexpr unsigned long most_count = 1UL << 24U;

// The decimal digits that s starts with, and their value in `value`.
// Numbers larger than `most` are kept as most + 1, so that no run of digits
// can overflow.
std::size_t decimal(std::string_view s, unsigned long& value, unsigned long most);

// The value of a hex digit, or not_a_digit.
inline constexpr unsigned not_a_digit = 16;
unsigned hex_digit(char c);

bool is_blank(char c);

inline bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// White space as C's isspace() has it in the C locale, whatever the locale.
inline bool is_space(char c)
{
    return is_blank(c) || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// c in lower case, where it is an ASCII letter: names compared without
// case are compared so, whatever the locale.
inline char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The bytes of text: no control characters but tabs and line ends.
bool text_bytes(std::string_view text);

// Without blanks around it.
std::string_view trimmed(std::string_view s);

// A line as a message shows it: at most 40 bytes, whole UTF-8 characters,
// a tab as a space, a ? for each other byte that would not print, and each
// character that would break the line or hide text, such as U+2028 or a
// bidirectional override, as its code point (\u2028).
std::string shown(std::string_view line);

// shown(), in double quotes.
std::string quoted(std::string_view line);

// A count as a message gives it: "1 colour", "3 colours".
inline std::string counted(std::uint64_t n, std::string_view one, std::string_view many)
{
    return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

// Where the first line of text ends: at a LF, a CR LF or a CR alone, as
// editors of every system save them; npos when it does not end.
std::size_t line_end(std::string_view text);

// The first line of text, without its line end.
std::string_view first_line(std::string_view text);

// The lines of text; the last one may end without a line end.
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
        const std::size_t end = line_end(rest_);
        line = rest_.substr(0, end);
        std::size_t past = end == std::string_view::npos ? rest_.size() : end + 1;
        if (past < rest_.size() && rest_[end] == '\r' && rest_[past] == '\n') {
            ++past;
        }
        rest_.remove_prefix(past);
        ++number_;
        return true;
    }
    [[nodiscard]] std::size_t number() const { return number_; }

private:
    std::string_view rest_;
    std::size_t number_ = 0;
};

// Sets p's error about line `number`, whose text is `line`.
void set_line_error(parsed_palette& p, std::size_t number, std::string_view line, std::string error);

// What the start of a file shows it to be, before it is read.
struct found {
    palette_kind kind = palette_kind::raw;
    std::string what;          // for an image, which one
    std::string error;         // for an image, why it is no palette
    bool raw_readable = false; // bytes that only a reading forced as raw takes for colours
};

// Bytes that no kind claims and that are no text, but that are no whole
// number of colours either: not raw bytes unless they are read as raw.
found no_whole_colours(std::uint64_t size);

// Each kind's test of a file's start: the kind it shows, or for an image
// that holds no palette, which image and why, or nothing when the file is
// not that kind. `head` is the first min(size, head_size) bytes of a file of
// `size` bytes. palette.cpp's table of the kinds tries them in its order.
std::optional<found> png_kind(std::string_view head, std::uint64_t size);
std::optional<found> gif_kind(std::string_view head, std::uint64_t size);
std::optional<found> bmp_kind(std::string_view head, std::uint64_t size);
std::optional<found> riff_kind(std::string_view head, std::uint64_t size);
std::optional<found> pcx_kind(std::string_view head, std::uint64_t size);
std::optional<found> tga_kind(std::string_view head, std::uint64_t size);
std::optional<found> iff_kind(std::string_view head, std::uint64_t size);
std::optional<found> tiff_kind(std::string_view head, std::uint64_t size);
std::optional<found> ico_kind(std::string_view head, std::uint64_t size);
std::optional<found> ase_kind(std::string_view head, std::uint64_t size);
std::optional<found> aco_kind(std::string_view head, std::uint64_t size);
std::optional<found> aseprite_kind(std::string_view head, std::uint64_t size);
std::optional<found> table_kind(std::string_view head, std::uint64_t size);

// Whether the rest of a file longer than head could make it a TGA, which
// tga_kind() cannot see: the footer at its end, or the end of run-length
// packets that run past head.
bool tga_footer_may_decide(std::string_view head, std::uint64_t size);

struct image_pixels;

// The pixels of a truecolour or greyscale TGA that tga_kind() has told as a
// palette image, called `what` ("a truecolour TGA"), from any of its four
// origins: 15 and 16 bits as 5-bit fields widened, and alpha only where the
// header gives alpha bits and some pixel's alpha is not 0.
image_pixels tga_pixels(std::string_view file, const std::string& what);

// GIMP and JASC palettes, told by their first line.
std::optional<found> gimp_kind(std::string_view head, std::uint64_t size);
std::optional<found> jasc_kind(std::string_view head, std::uint64_t size);

// XPM images, told by their first comment.
std::optional<found> xpm_kind(std::string_view head, std::uint64_t size);

// The text files told by their start that hold no palette: SVG and other
// XML, and PNM, whose header is text.
std::optional<found> text_image_kind(std::string_view head, std::uint64_t size);

// Whether bytes are text, UTF-8 or of a single-byte encoding: no NUL, at
// most the odd control byte, nearly all ASCII unless UTF-8, and lines, or
// words without a line end. A final ^Z is dropped from a whole file. Only
// the first head_size bytes are weighed, so that a head that reads as no
// text tells that the whole file is none.
bool reads_as_text(std::string_view text, bool whole);

// For text with no magic word: lines, hex, or text when it fits neither;
// nothing when it is not text. Only the lines that end in `text` are looked
// at unless it is the whole file.
std::optional<palette_kind> text_layout(std::string_view text, bool whole);

// Why a whole file that ends inside a kind's signature is that kind cut
// short, or nothing: for the kinds whose signature is long enough to tell.
std::optional<std::string> png_cut_short(std::string_view file);
std::optional<std::string> gif_cut_short(std::string_view file);
std::optional<std::string> bmp_cut_short(std::string_view file);
std::optional<std::string> riff_cut_short(std::string_view file);
std::optional<std::string> iff_cut_short(std::string_view file);
std::optional<std::string> tiff_cut_short(std::string_view file);
std::optional<std::string> pcx_cut_short(std::string_view file);
std::optional<std::string> ase_cut_short(std::string_view file);

class file_view;

// Each binary kind's reading of a whole file.
palette_read read_png(std::string_view file);
palette_read read_gif(std::string_view file);
palette_read read_bmp(std::string_view file);
palette_read read_riff(std::string_view file);
palette_read read_pcx(std::string_view file);
palette_read read_tga(std::string_view file);
palette_read read_iff(std::string_view file);
palette_read read_table(std::string_view file);
palette_read read_ase(std::string_view file);
palette_read read_aco(std::string_view file);
palette_read read_aseprite(std::string_view file);
palette_read read_tiff(std::string_view file);
palette_read read_ico(std::string_view file);
palette_read read_xpm(std::string_view file);

// The readings of the kinds that need only the start of a file, through a
// view of as much of it as is at hand; they throw more_needed when that is
// too little.
palette_read read_png(const file_view& file);
palette_read read_gif(const file_view& file);
palette_read read_bmp(const file_view& file);
palette_read read_ico(const file_view& file);

// The colour table of a BMP info header and what follows it (a DIB) at byte
// `at` of file, for read_bmp() and the icons that hold one. `name` is what
// messages call it ("the BMP"), and `header` its header ("the header"). The
// table ends before pixels_at, when the file says where its pixels start.
// The result is `what`, or when that is empty, what the bits make it: "an
// 8-bit BMP".
struct dib_reading {
    palette_kind kind = palette_kind::bmp;
    std::string what;
    std::string name;
    std::string header;
    std::optional<std::uint32_t> pixels_at;
};
palette_read read_dib(const file_view& file, std::size_t at, const dib_reading& how);

// A truecolour or grey PNG, a BMP of 16, 24 or 32 bits, or a truecolour or
// greyscale TGA, read from its pixels; any other file refused.
palette_read read_palette_image(std::string_view file, pixel_colours from);

// An indexed PNG, GIF or BMP of `kind` read from its pixels: its cells, when
// it is a palette image, or its distinct colours; or a refusal when they
// cannot be decoded; nothing when it is no palette image, or this build has
// no decoder for it, and its table is its colours.
std::optional<palette_read> read_drawn(std::string_view file, palette_kind kind, pixel_colours from);

// How much of a file whose start is `start` read_drawn() needs: a number
// past start.size() when it must see more to tell, nothing when it needs the
// whole file. Its table may need more.
std::optional<std::uint64_t> drawn_needed(std::string_view start, palette_kind kind, pixel_colours from);

// An image's pixels, decoded as RGBA8, or why they could not be.
struct image_pixels {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<unsigned char> rgba;
    std::string error;
};

// The pixels of a BMP of 16, 24 or 32 bits, uncompressed or in bit fields.
image_pixels bmp_pixels(std::string_view file, const std::string& what);

parsed_palette parse_gimp(std::string_view text);
parsed_palette parse_jasc(std::string_view text);
parsed_palette parse_hex(std::string_view text);
parsed_palette parse_lines(std::string_view text);

// Whether text is 15-bit words as palramp prints them (decimal, each followed
// by a comma), or four-digit hex words after 0x or $, and nothing else but
// white space.
bool words_by_content(std::string_view text);

// Any list of 15-bit words, in decimal or hex, apart by commas or white
// space, perhaps after assembler directives or in a C array's initializer.
palette_read read_words(std::string_view text);

// A whole file of little-endian words.
palette_read read_bgr555_file(std::string_view file);

// Why text fits no layout: its first line that fits none.
parsed_palette no_layout(std::string_view text);

// How a kind is told and read. Each kind's file defines its own, as
// id_descriptor for the id that kinds.def gives it, and palette.cpp tries and
// reads them in that list's order.
using start_test = std::optional<found> (*)(std::string_view head, std::uint64_t size);
using whole_reading = palette_read (*)(std::string_view file);
using text_parse = parsed_palette (*)(std::string_view text);
using pixel_reading = palette_read (*)(std::string_view file, pixel_colours from);
using part_reading = palette_read (*)(const file_view& file);
using signature_cut = std::optional<std::string> (*)(std::string_view file);

struct kind_descriptor {
    const char* name = nullptr;     // for scripts, and --format
    const char* what = nullptr;     // in a message, when the file says no more
    start_test test = nullptr;      // how a file's start shows the kind; none for those told by their lines
    whole_reading read = nullptr;   // how a whole file is read, if it is binary
    text_parse parse = nullptr;     // how it is read, if it is text
    pixel_reading pixels = nullptr; // how it is read, if its colours are its pixels'
    part_reading part = nullptr;    // how it is read from its start alone, when it needs no more
    signature_cut cut = nullptr;    // why a whole file that ends inside its signature is one cut short
    start_test text_test = nullptr; // how text converted from UTF-16 shows the kind, if it can
    bool reads_text = false;        // it reads text, and so refuses damaged UTF-16 text as such
    bool indexed = false;           // an image whose pixels index its table, which is its palette
};

#define PALRAMP_KIND(id, listed) extern const kind_descriptor id##_descriptor;
#include "kinds.def"
#undef PALRAMP_KIND

// Images, other files that hold no palette, and the text images: one kind,
// named by what each test finds.
std::optional<found> no_palette_kind(std::string_view head, std::uint64_t size);

} // namespace palramp::reading

#endif
