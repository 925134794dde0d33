// The palette reader on any bytes, told from their content and forced as
// every kind: it must not crash or read past its input; what it reads must be
// whole colours, and what it refuses must say why, with no colours; the line
// it names must exist (or be the one after the last) and be the line it
// quotes; identify() must tell a file no longer than its head as the whole
// read does; a file must read the same from the part of it that
// bytes_needed() asks for as whole; and the colours it reads, written out
// again in each text format, must be read back the same and told as that
// format; the mend of 5-bit levels must leave none to mend. The same bytes,
// as the pixels of an image, must be read by the cell finder as its contract
// says.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cells.hpp"
#include "palette.hpp"
#include "reading.hpp"

namespace {

using palramp::palette_kind;

void check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// A running index is told by the first two colours; where the index could
// be a colour's red and every blue an opacity, or the colours greys with a
// fourth value, the reader refuses to choose, so those are written without.
bool with_index(const std::vector<unsigned char>& bytes)
{
    bool all_blue = true;
    bool index_grey = true;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        all_blue = all_blue && bytes[i + 2] == 255;
        index_grey = index_grey && bytes[i] == i / 3 && bytes[i + 1] == i / 3;
    }
    return bytes.size() >= 6 && !all_blue && !index_grey;
}

std::string written_as(palette_kind kind, const std::vector<unsigned char>& bytes)
{
    std::string text;
    const std::size_t colours = bytes.size() / 3;
    const bool indexed = kind == palette_kind::lines && with_index(bytes);
    if (kind == palette_kind::gimp) {
        text = "GIMP Palette\nName: fuzz\n# colours\n";
    } else if (kind == palette_kind::jasc) {
        text = "JASC-PAL\r\n0100\r\n" + std::to_string(colours) + "\r\n";
    } else if (kind == palette_kind::lines) {
        text = "Colours from the fuzzer\n\n";
    } else {
        text = "; colours\n";
    }
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        char line[48];
        if (kind == palette_kind::hex) {
            std::snprintf(
                line, sizeof line, "#%02x%02X%02x ; %zu\n", bytes[i], bytes[i + 1], bytes[i + 2], i);
        } else if (kind == palette_kind::gimp) {
            std::snprintf(line, sizeof line, "%3u %3u\t%u name\r\n", bytes[i], bytes[i + 1], bytes[i + 2]);
        } else if (indexed) {
            std::snprintf(
                line, sizeof line, "%zu %u, %u, %u colour\n", i / 3, bytes[i], bytes[i + 1], bytes[i + 2]);
        } else if (kind == palette_kind::lines) {
            std::snprintf(line, sizeof line, "%u %u %u\r", bytes[i], bytes[i + 1], bytes[i + 2]);
        } else {
            std::snprintf(line, sizeof line, "%u %u %u\r\n", bytes[i], bytes[i + 1], bytes[i + 2]);
        }
        text += line;
    }
    return text;
}

// The text of line `number` (1 for the first), or nothing past the last.
std::optional<std::string_view> nth_line(std::string_view text, std::size_t number)
{
    palramp::reading::lines in(text);
    std::string_view line;
    while (in.next(line)) {
        if (in.number() == number) {
            return line;
        }
    }
    return std::nullopt;
}

void check_read(const palramp::palette_read& r, std::string_view in)
{
    if (r.ok) {
        // Only raw bytes may end in a short colour, which palramp completes.
        check((r.bytes.size() % 3 == 0 || r.kind == palramp::palette_kind::raw) && r.error.empty()
            && r.line == 0 && r.line_text.empty());
    } else {
        check(!r.error.empty() && r.bytes.empty() && !r.what.empty() && r.warnings.empty());
    }
    if (r.line == 0) {
        check(r.line_text.empty());
        return;
    }
    // A line that is missing, such as a JASC palette's second, is named
    // just past the last.
    // UTF-16 text is read, and its lines quoted, as UTF-8.
    const std::optional<std::string> utf8
        = palramp::reading::wide_text(in) ? palramp::reading::utf8_of_utf16(in, true) : std::nullopt;
    const std::string_view text = palramp::reading::without_bom(utf8 ? std::string_view(*utf8) : in);
    const std::optional<std::string_view> line = nth_line(text, r.line);
    check(line ? r.line_text == palramp::reading::shown(palramp::reading::trimmed(*line))
               : r.line_text.empty() && (r.line == 1 || nth_line(text, r.line - 1)));
}

bool same(const palramp::palette_read& a, const palramp::palette_read& b)
{
    return a.kind == b.kind && a.what == b.what && a.bytes == b.bytes && a.ok == b.ok && a.line == b.line
        && a.line_text == b.line_text && a.error == b.error && a.warnings == b.warnings;
}

// As palramp-import reads a regular file: the head, then what bytes_needed()
// asks for, until it has that much. Read from those bytes alone, in a buffer
// of their size, the file must read as it does whole.
void check_read_in_part(
    std::string_view file, std::optional<palette_kind> forced, const palramp::palette_read& whole)
{
    std::uint64_t have = 0;
    for (;;) {
        const std::uint64_t needed
            = palramp::bytes_needed(file.substr(0, static_cast<std::size_t>(have)), file.size(), forced);
        check(needed <= file.size());
        if (needed <= have) {
            have = needed;
            break;
        }
        have = needed;
    }
    if (have == file.size()) {
        return;
    }
    const auto size = static_cast<std::size_t>(have);
    const std::unique_ptr<char[]> part(new char[size]);
    std::memcpy(part.get(), file.data(), size);
    check(same(palramp::read_palette({part.get(), size}, forced), whole));
}

void check_written_back(const std::vector<unsigned char>& read)
{
    // Raw bytes may end in a short colour, which no text format can write. A
    // few dozen colours show every way of writing them; thousands would only
    // slow each run, and so the search.
    constexpr std::size_t most_colours = 64;
    const std::size_t colours = std::min(read.size() / 3, most_colours);
    const std::vector<unsigned char> bytes(
        read.begin(), read.begin() + static_cast<std::ptrdiff_t>(colours * 3));
    for (const palette_kind kind :
        {palette_kind::gimp, palette_kind::jasc, palette_kind::hex, palette_kind::lines}) {
        // JASC declares a count of at least one colour, and lines must have one.
        if (bytes.empty() && kind != palette_kind::gimp) {
            continue;
        }
        const std::string text = written_as(kind, bytes);
        // In a buffer of its own size, as libFuzzer hands over its input.
        const std::unique_ptr<char[]> exact(new char[text.size()]);
        std::memcpy(exact.get(), text.data(), text.size());
        const palramp::palette_read again = palramp::read_palette({exact.get(), text.size()});
        check(again.ok && again.kind == kind && again.bytes == bytes);
    }
}

// Whether pixels a and b are the same colour: both fully transparent, or
// alike in all four bytes.
bool alike(const unsigned char* a, const unsigned char* b)
{
    return (a[3] == 0 && b[3] == 0) || std::memcmp(a, b, 4) == 0;
}

// Whether every cell of side `side` is one colour.
bool tiles(const unsigned char* rgba, std::size_t width, std::size_t height, std::size_t side)
{
    for (std::size_t y = 0; y < height; ++y) {
        for (std::size_t x = 0; x < width; ++x) {
            if (!alike(rgba + (y * width + x) * 4, rgba + (y / side * side * width + x / side * side) * 4)) {
                return false;
            }
        }
    }
    return true;
}

// The input as RGBA pixels, after a byte that gives the width: what the cell
// finder takes for a palette image must be one, of the largest cell that
// tiles it, and the distinct colours must be every colour once.
void check_cells(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return;
    }
    const std::size_t width = data[0] % 16U + 1;
    const std::size_t height = (size - 1) / 4 / width;
    const unsigned char* rgba = data + 1;
    const palramp::cell_grid g = palramp::find_cells(rgba, width, height);
    if (found(g)) {
        const std::size_t side = g.cell;
        check(
            side >= 1 && width % side == 0 && height % side == 0 && (side > 1 || width == 1 || height == 1));
        check(colour_cells(g) + g.empty == width / side * (height / side)
            && g.bytes.size() == 3 * colour_cells(g));
        check(tiles(rgba, width, height, side));
        for (std::size_t larger = 2 * side; larger <= std::min(width, height); larger += side) {
            check(width % larger != 0 || height % larger != 0 || !tiles(rgba, width, height, larger));
        }
    }
    const std::vector<unsigned char> distinct = palramp::distinct_colours(rgba, width, height);
    std::vector<std::uint32_t> seen;
    for (std::size_t i = 0; i < distinct.size(); i += 3) {
        seen.push_back(
            std::uint32_t{distinct[i]} << 16U | std::uint32_t{distinct[i + 1]} << 8U | distinct[i + 2]);
    }
    std::sort(seen.begin(), seen.end());
    check(std::adjacent_find(seen.begin(), seen.end()) == seen.end() && seen.size() <= width * height);
    if (found(g)) {
        check(seen.size() * 2 > colour_cells(g));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    const palette_kind kind = palramp::identify(in.substr(0, palramp::head_size), size);
    if (kind == palette_kind::table) {
        check(palramp::reading::table_bytes(in) <= 768);
    }

    const palramp::palette_read found = palramp::read_palette(in);
    check_read(found, in);
    check_read_in_part(in, std::nullopt, found);
    // With more after it, as the pixels that follow a table, a file no
    // longer than its head is read in part too.
    const std::size_t longer_size = size + palramp::head_size;
    const std::unique_ptr<char[]> longer(new char[longer_size]);
    std::memcpy(longer.get(), in.data(), size);
    std::memset(longer.get() + size, '\x55', palramp::head_size);
    const std::string_view longer_file(longer.get(), longer_size);
    check_read_in_part(longer_file, std::nullopt, palramp::read_palette(longer_file));
    // An indexed image read from its pixels is a palette image, which its
    // start alone does not tell.
    check(size > palramp::head_size || found.kind == kind
        || (found.kind == palette_kind::palette_image && palramp::indexed_image(kind)));
    // A layout without a magic word is told only by parsing as one.
    check(found.ok || (found.kind != palette_kind::lines && found.kind != palette_kind::raw));
    // A reader that streams raw bytes from the head alone streams only these.
    if (palramp::raw_whatever_follows(in.substr(0, palramp::head_size), size)) {
        check(found.kind == palette_kind::raw);
    }
    if (found.kind == palette_kind::raw) {
        check(found.bytes.size() >= size && found.bytes.size() < size + 3
            && std::string_view(reinterpret_cast<const char*>(found.bytes.data()), size) == in);
    }

    // An image read from its pixels gives its distinct colours; any other
    // file is read as it is without the choice.
    const palramp::palette_read distinct
        = palramp::read_palette(in, std::nullopt, palramp::pixel_colours::distinct);
    check_read(distinct, in);
    check(distinct.kind == found.kind || distinct.kind == palette_kind::palette_image);
    if (distinct.kind != palette_kind::palette_image) {
        check(distinct.ok == found.ok && distinct.bytes == found.bytes && distinct.error == found.error);
    } else {
        check(!found.distinct_readable || distinct.ok);
    }
    check_cells(data, size);

    // Every kind, those that cannot be read included.
    for (auto k = static_cast<int>(palette_kind::raw); k <= static_cast<int>(palette_kind::no_palette); ++k) {
        const auto forced = static_cast<palette_kind>(k);
        const palramp::palette_read r = palramp::read_palette(in, forced);
        check_read(r, in);
        check_read_in_part(in, forced, r);
        check(r.kind == forced
            && !(r.ok && (forced == palette_kind::text || forced == palette_kind::no_palette)));
        if (forced == found.kind) {
            check(r.ok == found.ok && r.bytes == found.bytes && r.line == found.line);
        }
        if (forced == palette_kind::table && r.ok) {
            check(r.bytes.size() <= 768);
        }
    }

    if (found.ok) {
        check_written_back(found.bytes);
        const unsigned bits = palramp::bits_used(found.bytes.data(), found.bytes.size());
        check(!(palramp::saved_as_6_bit(bits) && palramp::saved_as_shifted(bits)));
        if (palramp::saved_as_6_bit(bits)) {
            std::vector<unsigned char> scaled = found.bytes;
            palramp::scale_6_bit(scaled.data(), scaled.size());
            for (std::size_t i = 0; i < scaled.size(); ++i) {
                check(found.bytes[i] <= 63 && scaled[i] / 4 == found.bytes[i]);
            }
        }
        // The mend of 5-bit levels keeps every byte's top five bits, gives
        // each back to palramp as that field, and leaves nothing to mend.
        palramp::five_bit_survey before;
        palramp::survey_5_bit(before, found.bytes.data(), found.bytes.size());
        std::vector<unsigned char> mended = found.bytes;
        palramp::fix_5_bit(mended.data(), mended.size());
        palramp::five_bit_survey after;
        palramp::survey_5_bit(after, mended.data(), mended.size());
        check(after.lowered == 0 || !before.all_widened);
        check(!palramp::saved_as_5_bit(after, palramp::bits_used(mended.data(), mended.size())));
        for (std::size_t i = 0; i < mended.size(); ++i) {
            check(mended[i] >> 3U == found.bytes[i] >> 3U);
        }
    }
    return 0;
}
