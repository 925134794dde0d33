#ifndef PALRAMP_WRITERS_HPP
#define PALRAMP_WRITERS_HPP

// The writing of palette files from raw colours, three bytes each (red,
// green, blue), for palramp-export and the page: each kind's bytes, whole,
// with no I/O, so that what palramp-import reads back is the same colours.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace palramp {

enum class export_kind { gpl, jasc, hex, png, ase, act, words, bgr555 };

// What the kinds are called, for --to, in the order --help lists them.
inline constexpr std::array export_kinds{export_kind::gpl, export_kind::jasc, export_kind::hex,
    export_kind::png, export_kind::ase, export_kind::act, export_kind::words, export_kind::bgr555};

const char* export_name(export_kind kind);
std::optional<export_kind> export_kind_of_name(std::string_view name);

// The extensions that give a kind, in lower case.
inline constexpr std::array<std::pair<std::string_view, export_kind>, 9> export_extensions{
    {{".gpl", export_kind::gpl}, {".pal", export_kind::jasc}, {".hex", export_kind::hex},
        {".png", export_kind::png}, {".ase", export_kind::ase}, {".act", export_kind::act},
        {".txt", export_kind::words}, {".gbapal", export_kind::bgr555}, {".bin", export_kind::bgr555}}};

// The kind that a file name's extension gives, whatever its case.
std::optional<export_kind> export_kind_of_file(std::string_view file_name);

// Whether the kind is text, which a terminal may show.
bool export_is_text(export_kind kind);

// The most colours that an indexed PNG's table and a colour table hold.
inline constexpr std::size_t most_indexed = 256;

// The largest cell side and the most columns that --cell and --columns take,
// which hold the largest PNG to 64 Ki pixels a side.
inline constexpr unsigned most_cell = 256;
inline constexpr unsigned most_columns = 256;

// A GIMP palette's Name: for a file called `leaf` (no directory): the leaf
// without its extension, as std::filesystem's stem() gives it, with each line
// end a blank, which the one line of Name: cannot hold.
std::string palette_name_of_file(std::string_view leaf);

struct export_options {
    std::string name = "palramp"; // a GIMP palette's Name:, one line
    unsigned cell = 8;            // a PNG's cell side, 1 to most_cell
    unsigned columns = 16;        // a PNG's cells a row, 1 to most_columns
};

// A file's bytes, or why the colours cannot be one of its kind.
struct palette_written {
    std::string bytes;
    std::string error; // empty when written
};

// The colours, a whole number of records, as a file of the kind.
palette_written write_palette(export_kind kind, std::string_view colours, const export_options& options);

// Whether write_palette() writes PNGs, which it does with libpng.
bool writes_png();

// A PNG of one cell a colour, cell k drawn with index k; the empty cells of
// a short last row are one fully transparent entry after the colours. Only
// where writes_png().
palette_written write_png(std::string_view colours, const export_options& options);

} // namespace palramp

#endif
