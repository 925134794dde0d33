#ifndef PALRAMP_PALETTE_HPP
#define PALRAMP_PALETTE_HPP

// The reading of the palette files people have, for the page and for
// palramp-import: which kind of palette a file is, told from its content
// alone, never its name, and its colours as records of three bytes. Every
// file is untrusted, so nothing here assumes a well-formed one: every count,
// length and offset in a file is checked against the file's own size before
// it is used.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "colour_word.hpp"

namespace palramp {

// What a file is. Text is read as one of its layouts only when it truly is
// one; a file that is not text, and no other kind here, is raw bytes when it
// is a whole number of colours. kinds.def lists them, and says what each is.
enum class palette_kind {
#define PALRAMP_KIND(id, listed) id,
#include "kinds.def"
#undef PALRAMP_KIND
};

// How much of the start of a file identify() needs. It holds the whole of a
// colour table, whose trailer is at its end, and the headers of every image
// kind.
inline constexpr std::size_t head_size = 4096;

// 256 records and a trailer: a big-endian colour count and a transparent index.
inline constexpr std::size_t table_size = 772;

// The kind of a file of `size` bytes whose first min(size, head_size) bytes
// are head: what read_palette() finds for the whole file when it is no longer
// than head. Of a longer file's text only the lines that end in head are
// seen, so such a file can be taken for a text layout that a line further on
// breaks; read_palette() then reports that line. Raw bytes are never taken
// for anything else unless their start truly is one.
palette_kind identify(std::string_view head, std::uint64_t size);

// Whether a file of `size` bytes that starts with head is raw bytes whatever
// the rest of it holds: no kind but raw starts so, and head holds a byte that
// no text has, or is the whole file. A reader that holds only the head may
// then stream the file; any other file must be read whole to be told.
bool raw_whatever_follows(std::string_view head, std::uint64_t size);

namespace kinds_listed {

// Each kind's place in --format's list, in the order of the enum.
inline constexpr std::array listed_at{
#define PALRAMP_KIND(id, listed) listed,
#include "kinds.def"
#undef PALRAMP_KIND
};

constexpr std::size_t count()
{
    std::size_t n = 0;
    for (const int at : listed_at) {
        n += at != 0 ? 1 : 0;
    }
    return n;
}

} // namespace kinds_listed

// The kinds that a file can be read as, as --format and FORMAT name them,
// in the order that they list them.
inline constexpr std::array<palette_kind, kinds_listed::count()> readable_kinds = [] {
    std::array<palette_kind, kinds_listed::count()> listed{};
    for (std::size_t k = 0; k < kinds_listed::listed_at.size(); ++k) {
        if (const int at = kinds_listed::listed_at.at(k); at != 0) {
            listed.at(static_cast<std::size_t>(at) - 1) = static_cast<palette_kind>(k);
        }
    }
    return listed;
}();

// Every place in the list holds one kind.
constexpr bool each_listed_once()
{
    for (std::size_t at = 1; at <= readable_kinds.size(); ++at) {
        int kinds = 0;
        for (const int listed : kinds_listed::listed_at) {
            kinds += static_cast<std::size_t>(listed) == at ? 1 : 0;
        }
        if (kinds != 1) {
            return false;
        }
    }
    return true;
}
static_assert(each_listed_once(), "kinds.def gives each place in --format's list to one kind");

// A short lower-case name for scripts: "raw", "gimp", "png", "text",
// "no-palette" and so on.
const char* kind_name(palette_kind kind);

// What a kind is called in a message when the file says no more: "raw
// bytes", "a GIMP palette", "a PNG image".
const char* kind_what(palette_kind kind);

// The kind that kind_name() calls `name`, for a command's --format: only the
// kinds that can be read (not "text" or "no-palette").
std::optional<palette_kind> kind_of_name(std::string_view name);

// The bits set in any of the bytes.
unsigned bits_used(const unsigned char* bytes, std::size_t size);

// Whether bytes with these bits set were written as 6-bit values k, as VGA
// palettes are: all of them 63 or less, and some above 31.
constexpr bool saved_as_6_bit(unsigned bits)
{
    return (bits & ~63U) == 0 && (bits & 32U) != 0;
}

// Whether bytes with these bits set were written as k << 3 from 5-bit fields
// k: all of them multiples of 8, and not all zero. Bytes that fit both this
// and saved_as_6_bit() (multiples of 8 up to 56, some above 31) are taken as
// 6-bit, and this is false for them: read as k << 3 they would be a palette
// of only the darkest 8 of its 32 fields, while a 6-bit palette drawn in
// steps of 8 is common. At most one of the two is ever true.
constexpr bool saved_as_shifted(unsigned bits)
{
    return bits != 0 && (bits & 7U) == 0 && !saved_as_6_bit(bits);
}

// Whether a byte is a 5-bit level k, its top five bits, widened to 8 bits as
// tools widen one: its bits repeated (k << 3 | k >> 2), 255k/31 rounded to
// nearest or down, or up, as palramp needs it.
constexpr bool widened_5_bit(unsigned byte)
{
    const int k = static_cast<int>(byte >> 3U);
    const int b = static_cast<int>(byte);
    return b == (k << 3 | k >> 2) || b == (2 * 255 * k + 31) / (2 * 31) || b == 255 * k / 31
        || b == widen_field(k);
}

// Whether palramp gives a byte back as a field lower than its top five bits:
// every byte below the smallest one of that field.
constexpr bool loses_5_bit_field(unsigned byte)
{
    return static_cast<int>(byte) < widen_field(static_cast<int>(byte >> 3U));
}

// What the bytes of a palette tell of 5-bit colours widened to 8 bits,
// added up a piece at a time, each piece whole colours but perhaps the last.
struct five_bit_survey {
    bool all_widened = true;   // every byte is widened_5_bit()
    std::uint64_t lowered = 0; // colours of which palramp gives a field back lower
};
void survey_5_bit(five_bit_survey& survey, const unsigned char* bytes, std::size_t size);

// Whether colours whose bytes have these bits set and tell this survey were
// 5-bit colours widened so that palramp loses some of their fields. Colours
// saved as k << 3 are saved_as_shifted() instead, whose fix gives the same
// words. Those that fit saved_as_6_bit() too read both ways.
constexpr bool saved_as_5_bit(const five_bit_survey& survey, unsigned bits)
{
    return survey.all_widened && survey.lowered != 0 && !saved_as_shifted(bits);
}

// Turns every widened_5_bit() byte into the byte that palramp scales back to
// its top five bits; any other byte is left as it is.
void fix_5_bit(unsigned char* bytes, std::size_t size);

// Turns every k << 3 into k << 3 | 7, which scales back to k for every field.
void fix_shifted(unsigned char* bytes, std::size_t size);

// Turns every 6-bit k into k << 2 | k >> 4, which spans 0 to 255 as k spans
// 0 to 63.
void scale_6_bit(unsigned char* bytes, std::size_t size);

// Whether colours read as this kind are 15-bit words already, each field
// widened as palramp needs it, which no correction could mend.
constexpr bool reads_words(palette_kind kind)
{
    return kind == palette_kind::words || kind == palette_kind::bgr555;
}

// The corrections above, as a command or a page offers them.
enum class correction { none, fix_shifted, fix_5_bit, scale_6_bit };

// What each correction is called where it is offered, as the subject of a
// sentence: an option ("--fix-5-bit") or a control's label.
struct correction_names {
    std::string fix_shifted;
    std::string fix_5_bit;
    std::string scale_6_bit;
};

// The warnings for colours whose bytes have `bits` set and tell `survey`, as
// read, once `applied` is applied to them: where none was, one for each
// reading of the colours that a correction would mend (a palette that reads
// both as 5-bit and as 6-bit colours gets one that names both, and neither
// is chosen); where one was, whether the colours did not look in need of it.
std::vector<std::string> correction_warnings(
    correction applied, unsigned bits, const five_bit_survey& survey, const correction_names& names);

// A whole file read as a palette.
struct palette_read {
    palette_kind kind = palette_kind::raw;
    std::string what;                 // what was read or found: "a GIMP palette", "a truecolour PNG"
    std::vector<unsigned char> bytes; // three per colour: red, green, blue; empty when not ok
    bool ok = false;                  // bytes holds the file's colours
    std::size_t line = 0;             // for text, the line that error is about: 1 for the first, else 0
    std::string line_text;            // that line as found (trimmed, shortened, printable)
    std::string error;                // why no colours were read, when not ok; it quotes what it found
    // When ok, what the colours leave out of the file, such as an XPM's
    // colour None: a sentence each, without a full stop.
    std::vector<std::string> warnings;
    bool distinct_readable = false; // an image that is no palette image, whose distinct colours can be read
    bool raw_readable = false; // no palette of any kind, but bytes that raw, when forced, reads as colours
};

// Which colours of an image's pixels are read: a palette image's cells, or
// every distinct colour of any image, in order of first appearance. Only
// images without a colour table have them; any other file is read the same
// either way.
enum class pixel_colours { cells, distinct };

// Whether a kind is an image whose pixels are indices into its colour table,
// which is its palette, in index order, whatever colours the pixels use.
bool indexed_image(palette_kind kind);

// The most pixels an image may have to be read: 128 MiB of them decoded.
inline constexpr std::uint64_t most_pixels = std::uint64_t{1} << 25U;

// Why an image that read_palette() calls `what`, of width x height pixels, is
// too large to decode, or nothing: asked before its pixels are allocated.
std::optional<std::string> too_many_pixels(
    const std::string& what, std::uint64_t width, std::uint64_t height);

// The colours of a whole file, as the kind its content shows, or as `forced`,
// which is then the kind reported, and whose error is reported when the file
// is not one (never another kind's reading). Raw bytes are all the file's, as
// they are: a colour cut short is left for palramp to complete.
// An image without a palette, and text that fits no layout, are never ok.
palette_read read_palette(std::string_view file, std::optional<palette_kind> forced = std::nullopt,
    pixel_colours from = pixel_colours::cells);

// The colours of `count` little-endian 15-bit words from byte `offset` of a
// file, or of all the words after it when no count is given; read_palette()
// reads a whole file as bgr555 from its start. An offset or count past the
// end, or an odd byte left over, is refused with the sizes.
palette_read read_bgr555(
    std::string_view file, std::uint64_t offset, std::optional<std::uint64_t> count = std::nullopt);

// Whether read_palette() decodes the pixels of PNGs (with libpng). Where it
// does not, an indexed PNG is its table, any other PNG is refused as a
// palette image, and a caller with a decoder of its own may hand their
// pixels to read_pixels().
bool reads_png_pixels();

// Whether read_palette() decodes the pixels of GIFs (with giflib). Where it
// does not, a GIF is its table, and refused as a palette image.
bool reads_gif_pixels();

// The colours of width x height pixels of RGBA8, row after row from the top,
// decoded from an image that read_palette() calls `what` ("a truecolour
// PNG"), read as palette_kind::palette_image.
palette_read read_pixels(const unsigned char* rgba, std::size_t width, std::size_t height,
    const std::string& what, pixel_colours from);

// How many of the first bytes of a file of `size` bytes, read as `forced` or
// as its content shows, read_palette() needs to read it as it reads the whole
// file, as far as `start`, the first bytes of it, tells: `size` for the whole
// file; a number past start.size() when more must be read before it can tell,
// and asked again. Given those bytes alone, read_palette() finds exactly what
// it finds in the whole file. Only kinds whose colours come before their
// pixels need less than the whole: an icon, and an indexed PNG, GIF or BMP
// read as its table, or as far as its rows show it to be no palette image.
std::uint64_t bytes_needed(std::string_view start, std::uint64_t size,
    std::optional<palette_kind> forced = std::nullopt, pixel_colours from = pixel_colours::cells);

} // namespace palramp

#endif
