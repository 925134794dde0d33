// PCX images: the 16-colour table in the header, for 1 to 4 bits a pixel,
// or the 256-colour table after the pixels, for 8 bits in one plane; and
// the PCX images of more bits, which hold none.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

constexpr std::size_t pcx_header = 128;
constexpr unsigned pcx_manufacturer = 0x0A;
constexpr std::size_t pcx_bits_at = 3;
constexpr std::size_t pcx_window_at = 4; // xmin, ymin, xmax, ymax
constexpr std::size_t pcx_table_at = 16; // 16 colours of R G B
constexpr std::size_t pcx_reserved_at = 64;
constexpr std::size_t pcx_planes_at = 65;
// The fields that tell a PCX from other bytes end with the planes.
constexpr std::size_t pcx_told_by = pcx_planes_at + 1;
constexpr unsigned pcx_vga_marker = 0x0C;
constexpr std::size_t pcx_vga_size = 1 + 256 * record_size; // the marker and 256 colours

// Why the header's fields are no PCX's, or nothing when they are one's:
// those of them that `head` holds, which is at least the first four bytes,
// and all of them from pcx_told_by bytes.
std::string pcx_header_error(std::string_view head)
{
    const unsigned version = byte_at(head, 1);
    if (version != 0 && (version < 2 || version > 5)) {
        return "the header gives the version " + std::to_string(version) + ", not 0, 2, 3, 4 or 5";
    }
    if (byte_at(head, 2) != 1) {
        return "the header gives the encoding " + std::to_string(byte_at(head, 2)) + ", not 1 (run-length)";
    }
    const unsigned bits = byte_at(head, pcx_bits_at);
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8) {
        return "the header gives " + std::to_string(bits) + " bits a pixel, not 1, 2, 4 or 8";
    }
    if (head.size() < pcx_window_at + 8) {
        return {};
    }
    const unsigned xmin = little_endian16(head, pcx_window_at);
    const unsigned ymin = little_endian16(head, pcx_window_at + 2);
    const unsigned xmax = little_endian16(head, pcx_window_at + 4);
    const unsigned ymax = little_endian16(head, pcx_window_at + 6);
    if (xmin > xmax || ymin > ymax) {
        return "the header gives a window from (" + std::to_string(xmin) + ", " + std::to_string(ymin)
            + ") to (" + std::to_string(xmax) + ", " + std::to_string(ymax)
            + "), which ends before it starts";
    }
    if (head.size() <= pcx_reserved_at) {
        return {};
    }
    if (byte_at(head, pcx_reserved_at) != 0) {
        return "the header's reserved byte 64 is " + hex_number(byte_at(head, pcx_reserved_at), 2)
            + ", not 0";
    }
    if (head.size() <= pcx_planes_at) {
        return {};
    }
    const unsigned planes = byte_at(head, pcx_planes_at);
    if (planes < 1 || planes > 4) {
        return "the header gives " + std::to_string(planes) + " colour planes, not 1 to 4";
    }
    return {};
}

bool is_pcx(std::string_view head)
{
    return head.size() >= pcx_told_by && byte_at(head, 0) == pcx_manufacturer
        && pcx_header_error(head).empty();
}

// The PCX images whose bits and planes give no palette: more than 4 bits a
// pixel in all, but for 8 bits in one plane.
std::optional<std::string> pcx_without_palette(std::string_view head)
{
    const unsigned bits = byte_at(head, pcx_bits_at);
    const unsigned planes = byte_at(head, pcx_planes_at);
    if (bits * planes <= 4 || (bits == 8 && planes == 1)) {
        return std::nullopt;
    }
    if (bits == 8) {
        return "a truecolour PCX";
    }
    return "a PCX of " + std::to_string(bits) + " bits a pixel in " + std::to_string(planes) + " planes";
}

std::string pcx_what(unsigned bits)
{
    return of_bits(bits, "PCX");
}

constexpr std::size_t pcx_line_at = 66; // bytes a line in each plane
constexpr unsigned pcx_run = 0xC0;      // the top two bits set: a count in the rest, then the byte repeated
constexpr unsigned pcx_run_count = 0x3F;

// Whether the run-length pixels of a PCX of 8 bits in one plane, rows of
// bytes a line decoded, end before `end`: where the 256-colour palette is.
// A file cut short inside its pixels ends 769 bytes later than the pixels
// do, whatever byte 769 before its end is.
bool pixels_end_before(std::string_view file, std::size_t end)
{
    const std::uint64_t rows = std::uint64_t{little_endian16(file, pcx_window_at + 6)}
        - little_endian16(file, pcx_window_at + 2) + 1;
    std::uint64_t left = rows * little_endian16(file, pcx_line_at);
    std::size_t at = pcx_header;
    while (left > 0 && at < end) {
        const unsigned b = byte_at(file, at);
        if (b < pcx_run) {
            --left;
            ++at;
            continue;
        }
        if (end - at < 2) {
            return false;
        }
        left -= std::min<std::uint64_t>(left, b & pcx_run_count);
        at += 2;
    }
    return left == 0;
}

// A 1-bit PCX whose header's two colours are both black, as some writers
// (Pillow) leave them: black and white, as readers take every 1-bit PCX,
// rather than an image all black.
palette_read empty_mono_table()
{
    using namespace std::string_view_literals;
    palette_read r = colours(palette_kind::pcx, pcx_what(1), "\0\0\0\xFF\xFF\xFF"sv, record_size, {0, 1, 2});
    r.warnings.emplace_back("the header's palette is empty, its two colours both black: read as black and "
                            "white, as readers take a 1-bit PCX");
    return r;
}

} // namespace

// Four bytes tell a PCX: its manufacturer, one of five versions, its one
// encoding and one of four depths; raw colours rarely start so, and the
// fields after them, where the file holds them, must be right too.
std::optional<std::string> pcx_cut_short(std::string_view file)
{
    if (file.size() < 4 || file.size() >= pcx_told_by || byte_at(file, 0) != pcx_manufacturer
        || !pcx_header_error(file).empty()) {
        return std::nullopt;
    }
    return "a PCX cut short after " + std::to_string(file.size()) + " bytes";
}

std::optional<found> pcx_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (!is_pcx(head)) {
        return std::nullopt;
    }
    if (const auto what = pcx_without_palette(head)) {
        return as_found(image(*what));
    }
    return found{palette_kind::pcx, "", ""};
}

palette_read read_pcx(std::string_view file)
{
    if (file.empty() || byte_at(file, 0) != pcx_manufacturer) {
        return refusal(palette_kind::pcx, "not a PCX: it does not start with the byte 0x0A");
    }
    const auto inside_header = [&] {
        return refusal(palette_kind::pcx,
            "the PCX ends inside its 128-byte header, after " + std::to_string(file.size()) + " bytes");
    };
    if (file.size() < pcx_told_by) {
        return inside_header();
    }
    std::string error = pcx_header_error(file);
    if (!error.empty()) {
        return refusal(palette_kind::pcx, "not a PCX: " + error);
    }
    // Told as identify() tells it, from the header's fields alone.
    if (const auto what = pcx_without_palette(file)) {
        return image(*what);
    }
    if (file.size() < pcx_header) {
        return inside_header();
    }
    const unsigned bits = byte_at(file, pcx_bits_at) * byte_at(file, pcx_planes_at);
    if (bits != 8) {
        const std::size_t count = std::size_t{1} << bits;
        const std::string_view table = file.substr(pcx_table_at, count * record_size);
        if (bits == 1 && table.find_first_not_of('\0') == std::string_view::npos) {
            return empty_mono_table();
        }
        return colours(palette_kind::pcx, pcx_what(bits), table, record_size, {0, 1, 2});
    }
    if (file.size() < pcx_header + pcx_vga_size) {
        return refusal(palette_kind::pcx, pcx_what(bits),
            "the PCX ends before its 256-colour palette: it has " + std::to_string(file.size())
                + " bytes, fewer than the 128 of its header and the 769 of the palette");
    }
    const std::size_t marker_at = file.size() - pcx_vga_size;
    if (byte_at(file, marker_at) != pcx_vga_marker) {
        return refusal(palette_kind::pcx, pcx_what(bits),
            "the PCX has no 256-colour palette at its end: the byte 769 bytes before the end is "
                + hex_number(byte_at(file, marker_at), 2)
                + ", not the 0x0C that starts one, so the file is damaged or cut short");
    }
    // A palette saved as a PCX may hold no pixels at all.
    if (marker_at != pcx_header && !pixels_end_before(file, marker_at)) {
        return refusal(palette_kind::pcx, pcx_what(bits),
            "the PCX is cut short: its pixels, as many as its header gives, run into the 769 bytes at its "
            "end, where its 256-colour palette should be");
    }
    return colours(palette_kind::pcx, pcx_what(bits), file.substr(marker_at + 1), record_size, {0, 1, 2});
}

const kind_descriptor pcx_descriptor{
    "pcx", "a PCX image", pcx_kind, read_pcx, nullptr, nullptr, nullptr, pcx_cut_short, nullptr, false, true};

} // namespace palramp::reading
