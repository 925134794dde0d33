// The kinds that need no library: text a line a colour, Adobe's two binary
// kinds, and the 15-bit words that palramp prints or a ROM holds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "colour_word.hpp"
#include "format.hpp"
#include "reading.hpp"
#include "record.hpp"
#include "writers.hpp"

namespace palramp {
namespace {

// Turns a string of raw three-byte colours into the whole contents of one export kind, and maps
// kinds to and from their names and file extensions. write_palette() picks the writer for a kind,
// and that writer returns either the file's bytes or an error with no bytes. Names and the text
// flag come from one table, indexed by the enum's value and checked at compile time. The functions
// keep no state between calls, but the colours must be a whole number of records, as the loops
// read a full record at each step.
struct kind_row {
    export_kind kind;
    const char* name;
    bool text;
};

// The size comes from export_kinds, so a kind added there without a row here leaves a zeroed row
// with a null name. rows_in_order() then fails the build, since that row's kind reads as gpl.
constexpr std::array<kind_row, export_kinds.size()> kind_rows{
    {{export_kind::gpl, "gpl", true}, {export_kind::jasc, "jasc", true}, {export_kind::hex, "hex", true},
        {export_kind::png, "png", false}, {export_kind::ase, "ase", false}, {export_kind::act, "act", false},
        {export_kind::words, "words", true}, {export_kind::bgr555, "bgr555", false}}};

// row_of() finds a kind's row at its place in the enum.
constexpr bool rows_in_order()
{
    for (std::size_t k = 0; k < kind_rows.size(); ++k) {
        if (kind_rows.at(k).kind != static_cast<export_kind>(k)
            || export_kinds.at(k) != kind_rows.at(k).kind) {
            return false;
        }
    }
    return true;
}
static_assert(rows_in_order(), "kind_rows and export_kinds list the kinds in the enum's order");

const kind_row& row_of(export_kind kind)
{
    // A value past the last row makes at() throw std::out_of_range.
    return kind_rows.at(static_cast<std::size_t>(kind));
}

unsigned byte_of(std::string_view colours, std::size_t at)
{
    // Where char is signed, 0xFF would widen to 4294967295; going through unsigned char keeps it
    // 255.
    return static_cast<unsigned char>(colours[at]);
}

unsigned word_of(std::string_view colours, std::size_t at)
{
    return static_cast<unsigned>(pack_colour_word(static_cast<int>(byte_of(colours, at)),
        static_cast<int>(byte_of(colours, at + 1)), static_cast<int>(byte_of(colours, at + 2))));
}

// The colour at `at` as rrggbb.
std::array<char, 2 * record_size> hex_of(std::string_view colours, std::size_t at)
{
    constexpr std::string_view digits = "0123456789abcdef";
    std::array<char, 2 * record_size> hex{};
    for (std::size_t i = 0; i < record_size; ++i) {
        const unsigned b = byte_of(colours, at + i);
        // The high four bits come first: 0xA7 gives 'a', then '7'.
        hex.at(2 * i) = digits[b >> 4U];
        hex.at(2 * i + 1) = digits[b & 15U];
    }
    return hex;
}

void append_hex(std::string& out, std::string_view colours, std::size_t at)
{
    const std::array<char, 2 * record_size> hex = hex_of(colours, at);
    // The array has no closing NUL, so its length must be passed.
    out.append(hex.data(), hex.size());
}

// A byte in decimal, padded with blanks to `places` where it is shorter.
void append_decimal(std::string& out, unsigned b, int places = 0)
{
    const int digits = b >= 100 ? 3 : b >= 10 ? 2 : 1;
    // The difference is negative for three digits and no padding, 0 - 3, and as a size_t it would
    // ask for an enormous string; max() holds it at 0.
    out.append(static_cast<std::size_t>(std::max(places - digits, 0)), ' ');
    if (b >= 100) {
        out += static_cast<char>('0' + b / 100);
    }
    // The test is on the whole value, not the tens digit, so 205 keeps its middle 0.
    if (b >= 10) {
        out += static_cast<char>('0' + b / 10 % 10);
    }
    out += static_cast<char>('0' + b % 10);
}

void append_big_endian(std::string& out, std::uint32_t value, int bytes)
{
    // Only the low `bytes` bytes are written, the highest of them first, whatever the host's byte
    // order: 34 in 4 bytes is 00 00 00 22. More than 4 bytes would shift a 32-bit value by 32 or
    // more, which is undefined.
    for (int i = bytes - 1; i >= 0; --i) {
        out += static_cast<char>(value >> (8U * static_cast<unsigned>(i)) & 0xFFU);
    }
}

// GIMP pads each value to three places; its reader takes any blanks, and the
// tab before the name.
palette_written write_gpl(std::string_view colours, const export_options& options)
{
    // The name goes in as it is, so it must already be one line, as palette_name_of_file() makes
    // it. The 16 is fixed: options.columns shapes PNGs only.
    std::string out = "GIMP Palette\nName: " + options.name + "\nColumns: 16\n#\n";
    // std::size() of a literal counts its NUL, so this reserves a byte a colour more than the
    // longest line needs.
    out.reserve(out.size() + colours.size() / record_size * std::size("255 255 255\trrggbb\n"));
    for (std::size_t at = 0; at < colours.size(); at += record_size) {
        for (std::size_t i = 0; i < record_size; ++i) {
            append_decimal(out, byte_of(colours, at + i), 3);
            out += i + 1 < record_size ? ' ' : '\t';
        }
        append_hex(out, colours, at);
        out += '\n';
    }
    return {out, {}};
}

// Paint Shop Pro's own files end their lines in CR LF; its count is 1 or more.
palette_written write_jasc(std::string_view colours, const export_options& /*options*/)
{
    if (colours.empty()) {
        return {{}, "no colours to write: a JASC palette holds 1 colour or more"};
    }
    std::string out = "JASC-PAL\r\n0100\r\n" + std::to_string(colours.size() / record_size) + "\r\n";
    out.reserve(out.size() + colours.size() / record_size * std::size("255 255 255\r\n"));
    for (std::size_t at = 0; at < colours.size(); at += record_size) {
        for (std::size_t i = 0; i < record_size; ++i) {
            append_decimal(out, byte_of(colours, at + i));
            out += i + 1 < record_size ? " " : "\r\n";
        }
    }
    return {out, {}};
}

// No colours give an empty file and no error, so success shows in the error being empty, not in
// there being bytes.
palette_written write_hex(std::string_view colours, const export_options& /*options*/)
{
    std::string out;
    out.reserve(colours.size() / record_size * std::size("rrggbb\n"));
    for (std::size_t at = 0; at < colours.size(); at += record_size) {
        append_hex(out, colours, at);
        out += '\n';
    }
    return {out, {}};
}

// Each value a float32 of x/255, which Adobe's x * 255 rounded to nearest
// gives back exactly: the float is within 2^-24 of x/255.
palette_written write_ase(std::string_view colours, const export_options& /*options*/)
{
    constexpr std::uint32_t ase_colour = 0x0001;
    constexpr std::uint32_t normal = 2;
    constexpr std::uint32_t name_units = 7; // the hex and its NUL
    // The bytes that follow the length field: 2 for the name's count, 14 for the name, 4 for the
    // colour model, 12 for three floats and 2 for the colour type, 34 in all. It must change with
    // anything written below it.
    constexpr std::uint32_t entry_size = 2 + 2 * name_units + 4 + 3U * 4 + 2;
    std::string out = "ASEF";
    append_big_endian(out, 0x00010000U, 4); // version 1.0
    append_big_endian(out, static_cast<std::uint32_t>(colours.size() / record_size), 4);
    for (std::size_t at = 0; at < colours.size(); at += record_size) {
        append_big_endian(out, ase_colour, 2);
        append_big_endian(out, entry_size, 4);
        append_big_endian(out, name_units, 2);
        // The name is UTF-16, so each hex digit takes two bytes, the first of them 0.
        for (const char c : hex_of(colours, at)) {
            append_big_endian(out, static_cast<unsigned char>(c), 2);
        }
        append_big_endian(out, 0, 2);
        out += "RGB ";
        for (std::size_t i = 0; i < record_size; ++i) {
            const auto value = static_cast<float>(byte_of(colours, at + i) / 255.0);
            std::uint32_t bits = 0;
            static_assert(sizeof bits == sizeof value, "an IEEE single");
            // Copies the float's bit pattern, which a cast would convert to an integer instead.
            // 255 becomes 1.0, written as 3F 80 00 00.
            std::memcpy(&bits, &value, sizeof bits);
            append_big_endian(out, bits, 4);
        }
        append_big_endian(out, normal, 2);
    }
    return {out, {}};
}

// 256 entries, the unused ones black; fewer colours than that are told by a
// trailer, which readers take to be 1 to 256.
palette_written write_act(std::string_view colours, const export_options& /*options*/)
{
    const std::size_t n = colours.size() / record_size;
    if (n == 0) {
        return {{}, "no colours to write: a colour table holds 1 colour or more"};
    }
    // Must come before the resize below, which would otherwise cut the extra colours off without a
    // word.
    if (n > most_indexed) {
        return {{},
            reading::counted(n, "colour", "colours") + " are more than the 256 that a colour table holds"};
    }
    std::string out(colours);
    out.resize(most_indexed * record_size, '\0');
    // 16 colours give 768 bytes of table, then 00 10 FF FF, 772 in all; a full 256 give the 768
    // alone.
    if (n < most_indexed) {
        constexpr std::uint32_t no_transparent = 0xFFFF;
        append_big_endian(out, static_cast<std::uint32_t>(n), 2);
        append_big_endian(out, no_transparent, 2);
    }
    return {out, {}};
}

// The text palramp prints, by the formatter palramp prints it with.
palette_written write_words(std::string_view colours, const export_options& /*options*/)
{
    // The largest 15-bit word has five digits, and its comma makes six bytes.
    constexpr std::size_t longest = std::size("32767,") - 1;
    const std::size_t records = colours.size() / record_size;
    std::string out(records * longest + text_overhang, '\0');
    const char* end
        = best_formatter()(reinterpret_cast<const unsigned char*>(colours.data()), records, out.data());
    // The buffer was sized for the longest text, so it is cut to where the formatter stopped.
    out.resize(static_cast<std::size_t>(end - out.data()));
    return {out, {}};
}

palette_written write_bgr555(std::string_view colours, const export_options& /*options*/)
{
    std::string out;
    out.reserve(colours.size() / record_size * 2);
    for (std::size_t at = 0; at < colours.size(); at += record_size) {
        const unsigned w = word_of(colours, at);
        // Low byte first: the word 0x7C1F is written as 1F 7C.
        out += static_cast<char>(w & 0xFFU);
        out += static_cast<char>(w >> 8U);
    }
    return {out, {}};
}

} // namespace

const char* export_name(export_kind kind)
{
    return row_of(kind).name;
}

std::optional<export_kind> export_kind_of_name(std::string_view name)
{
    // The match is exact, case included, unlike that of file extensions.
    for (const kind_row& row : kind_rows) {
        if (name == row.name) {
            return row.kind;
        }
    }
    return std::nullopt;
}

std::optional<export_kind> export_kind_of_file(std::string_view file_name)
{
    // Separators are searched for along with the dot, so that in "set.hex/colours" the slash is
    // found last and the directory's dot gives no kind.
    const std::size_t dot = file_name.find_last_of("./\\");
    if (dot == std::string_view::npos || file_name[dot] != '.') {
        return std::nullopt;
    }
    // The dot stays on, as export_extensions has it.
    std::string extension(file_name.substr(dot));
    for (char& c : extension) {
        c = reading::ascii_lower(c);
    }
    for (const auto& [given, kind] : export_extensions) {
        if (extension == given) {
            return kind;
        }
    }
    return std::nullopt;
}

std::string palette_name_of_file(std::string_view leaf)
{
    const std::size_t dot = leaf.rfind('.');
    // "a.b.gpl" gives "a.b", while ".gpl" stays whole because its only dot leads. ".." needs its
    // own test, or it would be cut to ".".
    std::string name(leaf == "." || leaf == ".." || dot == 0 || dot == std::string_view::npos
            ? leaf
            : leaf.substr(0, dot));
    for (char& c : name) {
        c = c == '\r' || c == '\n' ? ' ' : c;
    }
    return name;
}

bool export_is_text(export_kind kind)
{
    return row_of(kind).text;
}

palette_written write_palette(export_kind kind, std::string_view colours, const export_options& options)
{
    // With no default, compilers can warn of an enumerator left out here; only a value that is
    // none of them reaches the error at the end.
    switch (kind) {
    case export_kind::gpl:
        return write_gpl(colours, options);
    case export_kind::jasc:
        return write_jasc(colours, options);
    case export_kind::hex:
        return write_hex(colours, options);
    case export_kind::png:
        // In a build without libpng this returns an error and no bytes, which writes_png() tells
        // beforehand.
        return write_png(colours, options);
    case export_kind::ase:
        return write_ase(colours, options);
    case export_kind::act:
        return write_act(colours, options);
    case export_kind::words:
        return write_words(colours, options);
    case export_kind::bgr555:
        return write_bgr555(colours, options);
    }
    return {{}, "no such kind"};
}

} // namespace palramp
