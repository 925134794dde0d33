// The palette reader's image kinds that hold a colour table in a layout of
// their own: PCX, TGA and IFF. Every fixture is written here, field by
// field, from each format's published layout.

#include "palette.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "colour_word.hpp"
#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// n bytes counting up from `first`, as distinct colours.
std::string counting(std::size_t n, unsigned first = 1)
{
    // The cast to char keeps the low eight bits, so the count wraps from 255 to 0. Counting in
    // threes from 1 still gives 256 different colours before any repeats, since 3 and 256 share no
    // factor: counting(768) holds 256 distinct colours, while in counting(900) colour 256 equals
    // colour 0 again.
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(first + i);
    }
    return s;
}

// Swaps the first and third byte of each group of three, so that the expected colours of a long
// TGA map can be derived from the same string that fills the map. One or two bytes left over at
// the end are dropped.
bytes bgr_to_rgb(std::string_view s)
{
    bytes b;
    for (std::size_t at = 0; at + 3 <= s.size(); at += 3) {
        b.insert(b.end(),
            {static_cast<unsigned char>(s[at + 2]), static_cast<unsigned char>(s[at + 1]),
                static_cast<unsigned char>(s[at])});
    }
    return b;
}

// Overwrites part.size() bytes from `at` in its own copy of the string, so the caller's fixture
// stays as it was and the length is unchanged as long as the part fits. A zero byte has to be
// passed as "\x00"s: a plain "\x00" literal becomes an empty view and would replace nothing.
std::string with(std::string s, std::size_t at, std::string_view part)
{
    return s.replace(at, part.size(), part);
}

// A PCX header: the window 0..1 by 0..0, 72 dpi, these bits a pixel and
// planes, and the start of its 16-colour table.
std::string pcx_header(unsigned bits, unsigned planes, const std::string& table = "", unsigned version = 5)
{
    // Everything not set below stays zero, including the reserved byte at 64 and the filler after
    // byte 69. The tests patch fields by these fixed offsets through with(), so the layout must
    // not move.
    std::string h(128, '\0');
    h[0] = '\x0A';
    h[1] = static_cast<char>(version);
    h[2] = '\x01';
    h[3] = static_cast<char>(bits);
    // The four words are xmin, ymin, xmax and ymax at offsets 4, 6, 8 and 10. Both ends count, so
    // 0..1 by 0..0 is two pixels on one line. Patching xmin to 1 leaves a valid window one pixel
    // wide, while 2 puts it past xmax.
    h.replace(4, 8, le16(0) + le16(0) + le16(1) + le16(0));
    h.replace(12, 4, le16(72) + le16(72));
    // The table may hold at most 48 bytes: 16 + 48 = 64, and one byte more would run into the
    // reserved byte and then the plane count. A shorter one fills only the first colours and
    // leaves the rest black; the default empty one leaves all 16 black.
    h.replace(16, table.size(), table);
    h[65] = static_cast<char>(planes);
    h.replace(66, 4, le16(2) + le16(1)); // bytes a line, a colour palette
    return h;
}

// A PCX of this header, a line of pixels run-length coded in each plane,
// and what follows them.
std::string pcx(const std::string& header, const std::string& after = "")
{
    // The plane count is read back from the header rather than passed in, so a header changed by
    // with() still gets pixels to match. The header must therefore reach at least byte 65.
    std::string pixels;
    for (unsigned plane = 0; plane < static_cast<unsigned char>(header[65]); ++plane) {
        // In PCX run-length coding a byte with its top two bits set is a count in its low six
        // bits: 0xC2 is 0xC0 + 2, and the next byte is the value repeated. The run fills the 2
        // bytes a line that the header gives. The s suffix keeps the zero byte, which a plain
        // literal would lose. A one-plane file is thus 128 + 2 = 130 bytes before what follows.
        pixels += "\xC2\x00"s; // a run of two zeros
    }
    return header + pixels + after;
}

// 256 colours after the byte that marks them.
std::string vga(const std::string& colours)
{
    // With 768 bytes of colours this makes the 769 bytes that close an 8-bit PCX, so the marker
    // stands 769 bytes before the end of the file, provided nothing is added after it.
    return '\x0C' + colours;
}

// The header of a TGA of this type, 1 by 1 pixels of 8 bits, with a colour
// map of `length` entries of `bits` from index `first`, after an ID field of
// `id` bytes.
std::string tga_header(unsigned type, unsigned length, unsigned bits, unsigned first = 0, unsigned id = 0)
{
    // The colour map type follows from the length: no entries means no map. Headers in which the
    // two disagree, such as a mapped image with map type 0, are made by patching byte 1 or byte 5
    // afterwards.
    const unsigned map_type = length == 0 ? 0 : 1;
    // The fields add up to 18 bytes, and the tests patch them by offset: 0 ID length, 1 map type,
    // 2 image type, 3 first index, 5 map length, 7 bits an entry, 8 and 10 the origin, 12 width,
    // 14 height, 16 bits a pixel, 17 descriptor. The braces make a string of three characters,
    // even when they are zero.
    return std::string{static_cast<char>(id), static_cast<char>(map_type), static_cast<char>(type)}
    + le16(first) + le16(length) + static_cast<char>(bits) + le16(0) + le16(0) + le16(1) + le16(1) + '\x08'
        + '\x20'; // the first line at the top
}

// A TGA of this header, its ID field, its colour map and one pixel.
std::string tga(const std::string& header, const std::string& map)
{
    // The ID field's length comes from the header's first byte, cast to unsigned so that lengths
    // above 127 don't turn negative. The pixel is a single zero byte, even where a case sets 16
    // bits a pixel. With two 24-bit entries and no ID field the file is 18 + 6 + 1 = 25 bytes.
    return header + std::string(static_cast<unsigned char>(header[0]), 'i') + map + '\0';
}

// What ends a TGA 2.0 file: no extension area, no developer area, and the
// signature.
const std::string tga_footer = std::string(8, '\0') + "TRUEVISION-XFILE.\0"s;

// An IFF chunk: its id, its size, its data and, after an odd size, the byte
// that pads it to an even one.
std::string iff_chunk(const std::string& id, const std::string& data)
{
    // The size field counts the data alone, neither the 8 bytes of id and size nor the pad byte.
    // "odd" is stored with size 3 but takes 8 + 3 + 1 = 12 bytes, and the next chunk starts after
    // the pad.
    return id + be32(static_cast<std::uint32_t>(data.size())) + data + std::string(data.size() % 2, '\0');
}

// A FORM of this type that holds these chunks.
std::string iff_form(const std::string& type, const std::string& chunks)
{
    // The FORM's size counts the four bytes of its type and all its chunks with their pads, but
    // not the word FORM or the size itself, so it is 8 less than the length of the file. The first
    // chunk starts at byte 12.
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}

// The bitmap header of an image of 1 by 1 pixels in this many planes.
std::string bmhd(unsigned planes)
{
    // The data is 20 bytes, so the whole chunk is 28. Coming first in its FORM it covers bytes 12
    // to 39, and the next chunk starts at byte 40, the position that the expected error messages
    // name. Changing its size would shift them and the cut points of the shortened fixtures.
    return iff_chunk("BMHD",
        be16(1) + be16(1) + be16(0) + be16(0) + static_cast<char>(planes) + std::string(3, '\0') + be16(0)
            + "\x0A\x0B" + be16(1) + be16(1));
}

// An image of this type: its bitmap header, the chunks given, then its
// pixels.
std::string iff_image(const std::string& type, const std::string& chunks, unsigned planes = 8)
{
    // BODY comes last, so a reader that stops at the pixels has already passed every chunk given
    // here. Its two bytes are a token amount that doesn't depend on the plane count. With a CMAP
    // of 6 bytes, CMAP takes bytes 40 to 53, BODY's header 54 to 61, and its data 62 and 63.
    return iff_form(type, bmhd(planes) + chunks + iff_chunk("BODY", std::string(2, '\x01')));
}

// A TGA map entry of 16 bits: the attribute bit, then 5 bits each of red,
// green and blue.
std::string a1r5g5b5(unsigned a, unsigned r, unsigned g, unsigned b)
{
    // Each colour field must be 31 or less, or it would spill into its neighbour. The fields 0, 1,
    // 16, 30 give 1024 + 512 + 30 = 1566, or 0x061E, stored low byte first as 1E 06.
    return le16(a << 15U | r << 10U | g << 5U | b);
}

// One row of the table below: `what` labels a failure, and `kind` is the answer expected both from
// identify() and from read().
struct kind_case {
    const char* what;
    std::string content;
    palette_kind kind;
};

// Many of the raw cases take a header that is accepted elsewhere in the table and spoil a single
// field, so the changed answer can be put down to that field. When adding one, keep the rest of
// the header valid, or the case no longer shows which check turned it away.
TEST(PaletteFormats, TellsEachKindFromItsContent)
{
    const std::string table = counting(768);
    // The base of the spoiled PCX cases, used without pixels there. Its first two colours are 1 2
    // 3 and 4 5 6, so the rule for a 1-bit PCX with two black colours doesn't come into play.
    const std::string mono = pcx_header(1, 1, counting(6));
    // The base of the spoiled TGA cases: 2 entries of 24 bits, so a whole map is 6 bytes and a cut
    // at byte 23 falls inside it, after 5 of them.
    const std::string mapped = tga_header(1, 2, 24);
    // Put before the CMAP, this moves it from byte 40 to 40 + 8 + 5000 = 5048, so that it can be
    // found only by following the chunk sizes beyond the start of the file.
    const std::string long_chunk = iff_chunk("ANNO", std::string(5000, 'a'));
    // Two things decide the harder cases. A TGA footer makes a truecolour or greyscale header
    // count as an image, where the same header without it is raw bytes; yet a colour map type of 2
    // stays raw even with a footer. And a file cut short keeps its kind if enough of the header is
    // left: a PCX cut at 65 bytes is still a PCX. For the index limit, 2 entries from index 255
    // would need 257 places, one more than 8 bits can address.
    const kind_case cases[] = {
        {"PCX, 1 bit", pcx(mono), palette_kind::pcx},
        {"PCX, 4 bits in 1 plane, version 0", pcx(pcx_header(4, 1, counting(48), 0)), palette_kind::pcx},
        {"PCX, 1 bit in 4 planes, version 2", pcx(pcx_header(1, 4, counting(48), 2)), palette_kind::pcx},
        {"PCX, 8 bits", pcx(pcx_header(8, 1), vga(table)), palette_kind::pcx},
        {"PCX, 8 bits, longer than the head", pcx(pcx_header(8, 1), std::string(5000, '\0') + vga(table)),
            palette_kind::pcx},
        {"PCX, 8 bits, its palette missing", pcx(pcx_header(8, 1)), palette_kind::pcx},
        {"PCX, its header cut short after the planes", mono.substr(0, 66), palette_kind::pcx},
        {"PCX, 24 bits", pcx(pcx_header(8, 3)), palette_kind::no_palette},
        {"PCX, 32 bits", pcx(pcx_header(8, 4)), palette_kind::no_palette},
        {"PCX, 2 bits in 3 planes", pcx(pcx_header(2, 3)), palette_kind::no_palette},
        {"PCX, its header cut short before the planes", mono.substr(0, 65), palette_kind::pcx},
        {"colours that start as a PCX, version 1", with(mono, 1, "\x01"), palette_kind::raw},
        {"colours that start as a PCX, version 6", with(mono, 1, "\x06"), palette_kind::raw},
        {"colours that start as a PCX, encoding 0", with(mono, 2, "\x00"s), palette_kind::raw},
        {"colours that start as a PCX, 3 bits", with(mono, 3, "\x03"), palette_kind::raw},
        {"colours that start as a PCX, 0 planes", with(mono, 65, "\x00"s), palette_kind::raw},
        {"colours that start as a PCX, 5 planes", with(mono, 65, "\x05"), palette_kind::raw},
        {"PCX, a window one pixel wide", with(mono, 4, le16(1)), palette_kind::pcx},
        {"colours that start as a PCX, xmin past xmax", with(mono, 4, le16(2)), palette_kind::raw},
        {"colours that start as a PCX, ymin past ymax", with(mono, 6, le16(1)), palette_kind::raw},
        {"colours that start as a PCX, reserved byte set", with(mono, 64, "\x01"), palette_kind::raw},
        {"TGA, colour-mapped", tga(mapped, counting(6)), palette_kind::tga},
        {"TGA, colour-mapped, run-length", tga(tga_header(9, 2, 24), counting(6)), palette_kind::tga},
        {"TGA, 16-bit pixels and map", tga(with(tga_header(1, 300, 16), 16, "\x10"), counting(600)),
            palette_kind::tga},
        {"TGA, an ID field", tga(tga_header(1, 2, 24, 0, 7), counting(6)), palette_kind::tga},
        {"TGA, a footer", tga(mapped, counting(6)) + tga_footer, palette_kind::tga},
        {"TGA, longer than the head", tga(tga_header(1, 2, 24), counting(6)) + std::string(5000, '\0'),
            palette_kind::tga},
        {"TGA, truecolour, a footer", tga(tga_header(2, 0, 0), "") + tga_footer, palette_kind::palette_image},
        {"TGA, greyscale, run-length, a footer", tga(tga_header(11, 0, 0), "") + tga_footer,
            palette_kind::palette_image},
        {"TGA, colour-mapped, a footer, entries of 8 bits",
            tga(with(mapped, 7, "\x08"), counting(2)) + tga_footer, palette_kind::tga},
        {"colours that start as a TGA's header, short of its end", mapped.substr(0, 17), palette_kind::raw},
        {"colours that start as a truecolour TGA", tga(tga_header(2, 0, 0), ""), palette_kind::raw},
        {"colours that end as a TGA does, with no TGA's colour map type",
            tga(with(tga_header(2, 0, 0), 1, "\x02"), "") + tga_footer, palette_kind::raw},
        {"colours that start as a truecolour TGA with a colour map", tga(tga_header(2, 2, 24), counting(6)),
            palette_kind::raw},
        {"colours that start as a TGA, no colour map", tga(with(mapped, 1, "\x00"s), counting(6)),
            palette_kind::raw},
        {"colours that start as a TGA, image type 5", tga(with(mapped, 2, "\x05"), counting(6)),
            palette_kind::raw},
        {"TGA, colour-mapped, entries of 8 bits", tga(with(mapped, 7, "\x08"), counting(2)),
            palette_kind::tga},
        {"colours that start as a TGA, no entries", tga(with(mapped, 5, le16(0)), ""), palette_kind::raw},
        {"colours that start as a TGA, pixels of 4 bits", tga(with(mapped, 16, "\x04"), counting(6)),
            palette_kind::raw},
        {"colours that start as a TGA, more entries than 8 bits index",
            tga(tga_header(1, 2, 24, 255), counting(6)), palette_kind::raw},
        {"colours that start as a TGA, no width", tga(with(mapped, 12, le16(0)), counting(6)),
            palette_kind::raw},
        {"colours that start as a TGA, no height", tga(with(mapped, 14, le16(0)), counting(6)),
            palette_kind::raw},
        {"colours that start as a TGA, reserved bits set", tga(with(mapped, 17, "\x60"), counting(6)),
            palette_kind::raw},
        {"TGA, cut short in its map", tga(mapped, counting(6)).substr(0, 23), palette_kind::tga},
        {"TGA, cut short in its ID field", tga(tga_header(1, 2, 24, 0, 40), ""), palette_kind::tga},
        {"IFF ILBM", iff_image("ILBM", iff_chunk("CMAP", counting(6))), palette_kind::iff},
        {"IFF PBM", iff_image("PBM ", iff_chunk("CMAP", counting(6))), palette_kind::iff},
        {"IFF ILBM, its CMAP past the head", iff_image("ILBM", long_chunk + iff_chunk("CMAP", counting(6))),
            palette_kind::iff},
        {"IFF ILBM, 24 bits, no CMAP", iff_image("ILBM", "", 24), palette_kind::no_palette},
        {"IFF ILBM, no CMAP and no pixels", iff_form("ILBM", bmhd(24)), palette_kind::no_palette},
        {"IFF ILBM, cut short before its CMAP",
            iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 40), palette_kind::iff},
        {"IFF, cut short in its type", "FORM" + be32(100) + "IL", palette_kind::iff},
        {"IFF, cut short in its size", "FORM\0\0"s, palette_kind::iff},
        {"IFF sound", iff_form("8SVX", iff_chunk("VHDR", std::string(20, '\0'))), palette_kind::no_palette},
        {"colours that start with FORM and a size, then no image's type", "FORM" + be32(100) + "8S",
            palette_kind::raw},
        {"text that starts with FORM", "FORMULA\n", palette_kind::text},
        {"lines after a title of FORM", "FORM\n1 2 3\n", palette_kind::lines},
    };
    for (const auto& c : cases) {
        // Raw bytes are a whole number of colours, or no palette at all.
        std::string content = c.content;
        // Integer division drops the one or two bytes over, so 128 bytes become 126. This must not
        // eat into a footer: the one raw case that has one is 18 + 1 + 26 = 45 bytes, already a
        // multiple of 3, so its signature stays whole. A new raw case with a footer needs the same
        // care.
        if (c.kind == palette_kind::raw) {
            content.resize(content.size() / 3 * 3);
        }
        // Identifying and reading are separate calls, so both are checked: a kind that one finds
        // and the other doesn't would show here, labelled with the case's name.
        EXPECT_EQ(identify(content), c.kind) << c.what;
        EXPECT_EQ(read(content).kind, c.kind) << c.what;
    }
}

TEST(PaletteFormats, ReadsTheColoursInIndexOrder)
{
    // 16 colours, the full header table. A PCX uses the first 2 to the power of bits times planes:
    // 1 bit takes 2 colours or 6 bytes, 2 bits 12 bytes, 1 bit in 3 planes 24 bytes, and 4 bits
    // all 48, however the bits are split over planes.
    const std::string header_table = counting(48);
    // Starts at 7 where the header's table starts at 1, so an 8-bit PCX read from the wrong table
    // gives different colours and fails.
    const std::string table = counting(768, 7);
    // In hexadecimal 10 20 30 and 40 50 60. The TGA fixtures store these as 30 20 10 and 60 50 40,
    // so a reader that forgets to swap blue and red fails. The 32-bit case adds a fourth byte of
    // FF and then 00, and expects the same colours for both.
    const bytes dusk{16, 32, 48, 64, 80, 96};
    // Five-bit TGA fields are expected as v * 255 / 31 rounded up: 1 gives 8.2 and so 9, 16 gives
    // 132, 30 gives 247. The attribute bit changes nothing. Of the 8-bit PCX cases, one puts 0x0C
    // bytes just before the marker, so the table has to be found by counting back from the end,
    // not by searching. In the ILBM cases 0x8004 contains neither 0x800 (HAM) nor 0x80 (EHB), so 6
    // planes with 32 colours are read as they stand; without a CAMG the same image is taken for
    // EHB and refused.
    const read_case cases[] = {
        {"PCX, 1 bit", pcx(pcx_header(1, 1, header_table)), palette_kind::pcx, "a 1-bit PCX",
            as_bytes(header_table.substr(0, 6))},
        {"PCX, 2 bits", pcx(pcx_header(2, 1, header_table)), palette_kind::pcx, "a 2-bit PCX",
            as_bytes(header_table.substr(0, 12))},
        {"PCX, 1 bit in 2 planes", pcx(pcx_header(1, 2, header_table)), palette_kind::pcx, "a 2-bit PCX",
            as_bytes(header_table.substr(0, 12))},
        {"PCX, 1 bit in 3 planes", pcx(pcx_header(1, 3, header_table)), palette_kind::pcx, "a 3-bit PCX",
            as_bytes(header_table.substr(0, 24))},
        {"PCX, 4 bits", pcx(pcx_header(4, 1, header_table)), palette_kind::pcx, "a 4-bit PCX",
            as_bytes(header_table)},
        {"PCX, 2 bits in 2 planes", pcx(pcx_header(2, 2, header_table)), palette_kind::pcx, "a 4-bit PCX",
            as_bytes(header_table)},
        {"PCX, 1 bit in 4 planes", pcx(pcx_header(1, 4, header_table)), palette_kind::pcx, "a 4-bit PCX",
            as_bytes(header_table)},
        {"PCX, 8 bits: the table at the end, not the header's",
            pcx(pcx_header(8, 1, header_table), vga(table)), palette_kind::pcx, "an 8-bit PCX",
            as_bytes(table)},
        {"PCX, 8 bits, a 0x0C among the pixels before the table",
            pcx(pcx_header(8, 1), "\xC1\x0C\x0C" + vga(table)), palette_kind::pcx, "an 8-bit PCX",
            as_bytes(table)},
        {"PCX, 8 bits, nothing but the header and the table", pcx_header(8, 1) + vga(table),
            palette_kind::pcx, "an 8-bit PCX", as_bytes(table)},
        {"TGA, entries of 24 bits, B G R", tga(tga_header(1, 2, 24), "\x30\x20\x10\x60\x50\x40"),
            palette_kind::tga, "a colour-mapped TGA", dusk},
        {"TGA, entries of 32 bits, B G R A", tga(tga_header(1, 2, 32), "\x30\x20\x10\xFF\x60\x50\x40\x00"s),
            palette_kind::tga, "a colour-mapped TGA", dusk},
        {"TGA, entries of 16 bits",
            tga(tga_header(1, 4, 16),
                a1r5g5b5(1, 31, 0, 0) + a1r5g5b5(0, 0, 31, 0) + a1r5g5b5(1, 0, 0, 31)
                    + a1r5g5b5(0, 1, 16, 30)),
            palette_kind::tga, "a colour-mapped TGA", {255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 132, 247}},
        {"TGA, entries of 15 bits", tga(tga_header(1, 2, 15), a1r5g5b5(0, 2, 3, 4) + a1r5g5b5(1, 31, 31, 31)),
            palette_kind::tga, "a colour-mapped TGA", {17, 25, 33, 255, 255, 255}},
        {"TGA, a map from index 16: its entries as stored, the first for index 16",
            tga(tga_header(1, 2, 24, 16), "\x30\x20\x10\x60\x50\x40"), palette_kind::tga,
            "a colour-mapped TGA", dusk},
        {"TGA, the map after an ID field", tga(tga_header(1, 2, 24, 0, 5), "\x30\x20\x10\x60\x50\x40"),
            palette_kind::tga, "a colour-mapped TGA", dusk},
        {"TGA, run-length, a footer", tga(tga_header(9, 2, 24), "\x30\x20\x10\x60\x50\x40") + tga_footer,
            palette_kind::tga, "a colour-mapped TGA", dusk},
        {"TGA, entries of 8 bits, a footer: grey levels",
            tga(with(tga_header(1, 2, 24), 7, "\x08"), counting(2)) + tga_footer, palette_kind::tga,
            "a colour-mapped TGA", {1, 1, 1, 2, 2, 2}},
        {"TGA, greyscale, a footer: its one pixel", tga(tga_header(3, 0, 0), "") + tga_footer,
            palette_kind::palette_image, "a palette image: 1 cell of 1 pixel", {0, 0, 0}},
        {"TGA, 16-bit pixels, 300 entries", tga(with(tga_header(1, 300, 24), 16, "\x10"), counting(900)),
            palette_kind::tga, "a colour-mapped TGA", bgr_to_rgb(counting(900))},
        {"IFF ILBM", iff_image("ILBM", iff_chunk("CMAP", counting(96))), palette_kind::iff,
            "an IFF ILBM image", as_bytes(counting(96))},
        {"IFF PBM", iff_image("PBM ", iff_chunk("CMAP", counting(768))), palette_kind::iff,
            "an IFF PBM image", as_bytes(counting(768))},
        {"IFF ILBM, its CMAP after chunks of odd sizes, padded",
            iff_image("ILBM",
                iff_chunk("ANNO", "odd") + iff_chunk("CAMG", be32(0)) + iff_chunk("CMAP", counting(9))),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(9))},
        {"IFF ILBM, its pixels cut short", iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 63),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(6))},
        {"IFF ILBM, 6 planes and 32 colours, and a CAMG of hires and lace, neither HAM nor EHB",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x8004)) + iff_chunk("CMAP", counting(96)), 6),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(96))},
        {"IFF ILBM, 6 planes and 64 colours", iff_image("ILBM", iff_chunk("CMAP", counting(192)), 6),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(192))},
        {"IFF PBM, a CAMG with the flag of HAM, which only bitplanes have",
            iff_image("PBM ", iff_chunk("CAMG", be32(0x800)) + iff_chunk("CMAP", counting(6))),
            palette_kind::iff, "an IFF PBM image", as_bytes(counting(6))},
        {"IFF ILBM, a chunk cut short after its CMAP, where a CAMG would be",
            iff_form("ILBM", bmhd(6) + iff_chunk("CMAP", counting(6)) + "CAMG" + be32(4)), palette_kind::iff,
            "an IFF ILBM image", as_bytes(counting(6))},
    };
    check_reads(cases);
}

// A 1-bit PCX is black and white to the readers that take it, whatever its
// header's table holds; some writers (Pillow) leave that table's first
// colours black, and so an image read by them alone would be all black.
TEST(PaletteFormats, AOneBitPcxWhosePaletteIsEmptyIsBlackAndWhite)
{
    // The two colours expected in place of the header's own, in index order: 0 is black, 1 is
    // white.
    const bytes black_and_white{0, 0, 0, 255, 255, 255};
    // 24 zero bytes and 24 of 0xFF fill the 48-byte table exactly. It isn't empty as a whole, but
    // a 1-bit image uses only its first two colours, and both are black, so it must be treated
    // like a table of zeros.
    const std::string pillow = std::string(24, '\0') + std::string(24, '\xFF');
    const std::string warning
        = "the header's palette is empty, its two colours both black: read as black and "
          "white, as readers take a 1-bit PCX";
    // The last two rows mark the limits of the rule. One colour that isn't black, even 1 0 0,
    // keeps the table as stored, with no warning. With 1 bit in 4 planes there are 16 colours, and
    // an all-black table is returned as its 48 zero bytes.
    const read_case cases[] = {
        {"a table of nothing but zeros", pcx(pcx_header(1, 1)), palette_kind::pcx, nullptr, black_and_white,
            {warning}},
        {"Pillow's table: 8 black colours, then 8 white", pcx(pcx_header(1, 1, pillow, 2)), palette_kind::pcx,
            nullptr, black_and_white, {warning}},
        {"black, then a colour", pcx(pcx_header(1, 1, "\0\0\0\x01\0\0"s)), palette_kind::pcx, nullptr,
            {0, 0, 0, 1, 0, 0}, {}},
        {"4 bits, a table of nothing but zeros: as it is", pcx(pcx_header(1, 4)), palette_kind::pcx, nullptr,
            bytes(48, 0), {}},
    };
    check_reads(cases);
}

// Each row gives the content, the kind asked for, or nullopt to let the content decide, then the
// kind, description and error text expected. Some texts are only part of a message, as in "holds
// no palette". Asking for a kind by name leads to errors that spell out why the content isn't that
// kind, for bytes that would otherwise pass as raw.
TEST(PaletteFormats, RefusesImagesWithoutAPaletteAndDamagedFiles)
{
    const std::string table = counting(768);
    // 128 + 2 + 769 = 899 bytes, with the marker at byte 130. Cut by one byte, the file has 898,
    // and counting back 769 lands on byte 129, the zero of the pixel run. That is why the message
    // for the shortened table reports 0x00.
    const std::string eight_bit = pcx(pcx_header(8, 1), vga(table));
    // Spoiled in one field and given a footer, this header is refused as a damaged TGA with the
    // field named, whereas without the footer such bytes could pass for raw colours.
    const std::string mapped = tga_header(1, 2, 24);
    // Has no BODY chunk. The FORM's size is 4 + 28 + 14 = 46 and the file 54 bytes. Cut at 40 it
    // ends cleanly after the bitmap header; cut at 44 it ends between the next chunk's id and its
    // size, which gives a different message.
    const std::string cmap_of_dusk = iff_form("ILBM", bmhd(8) + iff_chunk("CMAP", counting(6)));
    // The IFF positions follow from the CMAP at byte 40, its data at 48. Cutting the file at 51,
    // or setting the FORM's size to 43, which also ends at 8 + 43 = 51, leaves 3 of its 6 bytes.
    // In the unpadded case the data of ANNO ends at 51, so the C of CMAP is skipped as the pad;
    // the id read at 52 is MAP and a zero byte, shown as "MAP?". The type 73 reported for the GIMP
    // palette is the letter I, its second byte.
    const refusal_case cases[] = {
        {"PCX, 24 bits", pcx(pcx_header(8, 3)), std::nullopt, palette_kind::no_palette, "a truecolour PCX",
            "a truecolour PCX holds no palette: save it as an indexed (8-bit) PNG, or export its palette"},
        {"PCX, 32 bits", pcx(pcx_header(8, 4)), std::nullopt, palette_kind::no_palette, "a truecolour PCX",
            "holds no palette"},
        {"PCX, 4 bits in 2 planes", pcx(pcx_header(4, 2)), std::nullopt, palette_kind::no_palette,
            "a PCX of 4 bits a pixel in 2 planes", "a PCX of 4 bits a pixel in 2 planes holds no palette"},
        {"PCX, 8 bits, its table's marker missing", with(eight_bit, eight_bit.size() - 769, "\x0B"),
            std::nullopt, palette_kind::pcx, "an 8-bit PCX",
            "no 256-colour palette at its end: the byte 769 bytes before the end is 0x0B, not the 0x0C"},
        {"PCX, 8 bits, its table cut short", eight_bit.substr(0, eight_bit.size() - 1), std::nullopt,
            palette_kind::pcx, "an 8-bit PCX", "the byte 769 bytes before the end is 0x00, not the 0x0C"},
        {"PCX, 8 bits, too short for a table", pcx(pcx_header(8, 1), std::string(700, '\0')), std::nullopt,
            palette_kind::pcx, "an 8-bit PCX",
            "the PCX ends before its 256-colour palette: it has 830 bytes, fewer than the 128 of its header "
            "and the 769 of the palette"},
        {"PCX, its header cut short", pcx_header(4, 1).substr(0, 127), std::nullopt, palette_kind::pcx,
            "a PCX image", "the PCX ends inside its 128-byte header, after 127 bytes"},
        {"raw bytes as PCX", "\x10\x20\x30", palette_kind::pcx, palette_kind::pcx, "a PCX image",
            "not a PCX: it does not start with the byte 0x0A (by its content it is raw bytes)"},
        {"0x0A and raw bytes as PCX", "\x0A\x20\x30", palette_kind::pcx, palette_kind::pcx, "a PCX image",
            "the PCX ends inside its 128-byte header, after 3 bytes"},
        {"a PCX of version 1 as PCX", with(pcx(pcx_header(4, 1)), 1, "\x01"), palette_kind::pcx,
            palette_kind::pcx, "a PCX image",
            "not a PCX: the header gives the version 1, not 0, 2, 3, 4 or 5"},
        {"a PCX of 5 planes as PCX", pcx(pcx_header(1, 5)), palette_kind::pcx, palette_kind::pcx,
            "a PCX image", "the header gives 5 colour planes, not 1 to 4"},
        {"TGA, truecolour, a footer", tga(tga_header(2, 0, 0), "") + tga_footer, std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "the header gives 8 bits a pixel, not the 15, 16, 24 or 32 of a truecolour TGA"},
        {"TGA, truecolour, run-length, without a footer, as TGA", tga(tga_header(10, 0, 0), ""),
            palette_kind::tga, palette_kind::tga, "a truecolour TGA",
            "a truecolour TGA holds no colour table: its colours are in its pixels, read as a palette image"},
        {"TGA, a footer, no colour map", tga(with(mapped, 1, "\x00"s), "") + tga_footer, std::nullopt,
            palette_kind::tga, "a colour-mapped TGA",
            "the header gives the colour map type 0, not the 1 of a colour map, which a colour-mapped TGA "
            "must "
            "have"},
        {"TGA, a footer, no entries", tga(with(mapped, 5, le16(0)), "") + tga_footer, std::nullopt,
            palette_kind::tga, "a colour-mapped TGA", "the header gives a colour map of 0 entries"},
        {"TGA, a footer, pixels of 24 bits", tga(with(mapped, 16, "\x18"), counting(6)) + tga_footer,
            std::nullopt, palette_kind::tga, "a colour-mapped TGA",
            "the header gives 24 bits a pixel, not the 8 or 16 of a colour-mapped TGA"},
        {"TGA, a footer, more entries than 8 bits index",
            tga(tga_header(1, 2, 24, 255), counting(6)) + tga_footer, std::nullopt, palette_kind::tga,
            "a colour-mapped TGA",
            "the colour map's 2 entries from index 255 run past the 256 that 8 bits a pixel can index"},
        {"TGA, a footer, no height", tga(with(mapped, 14, le16(0)), counting(6)) + tga_footer, std::nullopt,
            palette_kind::tga, "a colour-mapped TGA", "the header gives an image of 1 by 0 pixels"},
        {"TGA, a footer, reserved bits set", tga(with(mapped, 17, "\x80"), counting(6)) + tga_footer,
            std::nullopt, palette_kind::tga, "a colour-mapped TGA",
            "the header's image descriptor is 0x80, whose bits 6 and 7, which must be 0, are set"},
        {"TGA, a footer, a map longer than the file", tga(tga_header(1, 256, 24), counting(6)) + tga_footer,
            std::nullopt, palette_kind::tga, "a colour-mapped TGA",
            "the TGA ends inside its colour map of 256 colours"},
        {"TGA, its map cut short, as TGA", tga(tga_header(1, 256, 24), counting(6)), palette_kind::tga,
            palette_kind::tga, "a colour-mapped TGA", "the TGA ends inside its colour map of 256 colours"},
        {"TGA, its ID field cut short, as TGA", tga_header(1, 2, 24, 0, 40) + "abc", palette_kind::tga,
            palette_kind::tga, "a colour-mapped TGA", "the TGA ends inside its ID field of 40 bytes"},
        {"raw bytes as TGA", counting(17), palette_kind::tga, palette_kind::tga, "a TGA image",
            "the file is too short for a TGA: it has 17 bytes, fewer than the 18 of a TGA's header (by its "
            "content "
            "it is raw bytes)"},
        {"a GIMP palette as TGA", "GIMP Palette\n1 2 3\n4 5 6\n", palette_kind::tga, palette_kind::tga,
            "a TGA image",
            "not a TGA: the header gives the colour map type 73, not 0 or 1 (by its content it is"},
        {"a TGA of image type 5 as TGA", tga(with(mapped, 2, "\x05"), counting(6)), palette_kind::tga,
            palette_kind::tga, "a TGA image",
            "not a TGA: the header gives the image type 5, not 1, 2, 3, 9, 10 or 11"},
        {"IFF ILBM, 24 bits, no CMAP", iff_image("ILBM", "", 24), std::nullopt, palette_kind::no_palette,
            "an IFF ILBM image without a CMAP chunk",
            "an IFF ILBM image without a CMAP chunk holds no palette: save it as an indexed (8-bit) PNG, or "
            "export "
            "its palette"},
        {"IFF PBM, no CMAP", iff_image("PBM ", ""), std::nullopt, palette_kind::no_palette,
            "an IFF PBM image without a CMAP chunk", "holds no palette"},
        {"IFF ILBM, 24 bits, no CMAP, its pixels cut short", iff_image("ILBM", "", 24).substr(0, 49),
            std::nullopt, palette_kind::no_palette, "an IFF ILBM image without a CMAP chunk",
            "holds no palette"},
        {"IFF ILBM, HAM6",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x800)) + iff_chunk("CMAP", counting(48)), 6),
            std::nullopt, palette_kind::iff, "a HAM6 ILBM",
            "a HAM6 ILBM's pixels are not its CMAP's colours: each either takes a CMAP colour or changes "
            "the red, green or blue of the pixel to its left (hold-and-modify)"},
        {"IFF ILBM, HAM8, its CAMG after its CMAP, as IFF",
            iff_image("ILBM", iff_chunk("CMAP", counting(192)) + iff_chunk("CAMG", be32(0x8804))),
            palette_kind::iff, palette_kind::iff, "a HAM8 ILBM",
            "a HAM8 ILBM's pixels are not its CMAP's colours"},
        {"IFF ILBM, EHB",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x80)) + iff_chunk("CMAP", counting(192)), 6),
            std::nullopt, palette_kind::iff, "an EHB ILBM",
            "an EHB ILBM's pixels are not its CMAP's colours: its 64 colours are the CMAP's first 32 and "
            "those at half brightness (extra half-brite)"},
        {"IFF ILBM, EHB without a CAMG: 6 planes and 32 colours",
            iff_image("ILBM", iff_chunk("CMAP", counting(96)), 6), std::nullopt, palette_kind::iff,
            "an EHB ILBM", "an EHB ILBM's pixels are not its CMAP's colours"},
        {"IFF ILBM, a CMAP after its pixels, unread",
            iff_form("ILBM", bmhd(8) + iff_chunk("BODY", "\x01\x01") + iff_chunk("CMAP", counting(6))),
            std::nullopt, palette_kind::no_palette, "an IFF ILBM image without a CMAP chunk",
            "holds no palette"},
        {"IFF ILBM, its CMAP cut short", iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 51),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the \"CMAP\" chunk at byte 40 is cut short: it gives 6 bytes, and 3 are left"},
        {"IFF ILBM, its CMAP past its FORM's end",
            with(iff_image("ILBM", iff_chunk("CMAP", counting(6))), 4, be32(43)), std::nullopt,
            palette_kind::iff, "an IFF ILBM image",
            "the \"CMAP\" chunk at byte 40 is cut short: it gives 6 bytes, and 3 are left"},
        {"IFF ILBM, cut short after a chunk", cmap_of_dusk.substr(0, 40), std::nullopt, palette_kind::iff,
            "an IFF ILBM image",
            "the file ends after 40 bytes, before a CMAP or a BODY chunk, though its FORM gives a size of 46 "
            "bytes: it is cut short"},
        {"IFF ILBM, cut short inside a chunk's id and size", cmap_of_dusk.substr(0, 44), std::nullopt,
            palette_kind::iff, "an IFF ILBM image", "the chunk at byte 40 is cut short inside its header"},
        {"IFF ILBM, a FORM that ends inside a chunk's id and size", iff_form("ILBM", bmhd(8) + "CMAP"),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the chunk at byte 40 is cut short inside its header"},
        {"IFF ILBM, a chunk of an odd size without its pad byte",
            iff_form("ILBM", bmhd(8) + "ANNO" + be32(3) + "odd" + iff_chunk("CMAP", counting(6))),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the chunk at byte 52 has the id \"MAP?\", which is not four printable characters: the file is "
            "damaged"},
        {"IFF ILBM, a CMAP of 4 bytes", iff_image("ILBM", iff_chunk("CMAP", counting(4))), std::nullopt,
            palette_kind::iff, "an IFF ILBM image",
            "the CMAP chunk holds 4 bytes, not a whole number of colours of 3 bytes: the file is damaged"},
        {"IFF ILBM, an empty CMAP", iff_image("ILBM", iff_chunk("CMAP", "")), std::nullopt, palette_kind::iff,
            "an IFF ILBM image", "the CMAP chunk holds 0 bytes"},
        {"IFF ILBM, a FORM too small for its type", with(iff_form("ILBM", bmhd(8)), 4, be32(2)), std::nullopt,
            palette_kind::iff, "an IFF ILBM image", "the FORM gives a size of 2 bytes, too few for its type"},
        {"IFF ILBM, a FORM of nothing but its type, as IFF", iff_form("ILBM", ""), palette_kind::iff,
            palette_kind::iff, "an IFF ILBM image without a CMAP chunk", "holds no palette"},
        {"IFF, cut short in its type", "FORM" + be32(100) + "PB", std::nullopt, palette_kind::iff,
            "an IFF image", "an IFF image cut short after 10 bytes"},
        {"raw bytes as IFF", counting(30), palette_kind::iff, palette_kind::iff, "an IFF image",
            "not an IFF image: it does not start with FORM, a size, and ILBM or PBM (by its content it is "
            "raw "
            "bytes)"},
    };
    check_refusals(cases);
}

// An ILBM's CAMG may come after its CMAP, and past the head: the file is
// read as far as its pixels, and the mode that the CAMG gives is seen.
TEST(PaletteFormats, ACamgAfterTheCmapIsReadToo)
{
    // CMAP is at byte 40, ANNO at 96, CAMG at 5104 and BODY at 5116. The 0x800 in the CAMG with 6
    // planes makes it HAM6. Stopping at the CMAP would return its 16 colours as an ordinary
    // palette.
    const std::string ham = iff_image("ILBM",
        iff_chunk("CMAP", counting(48)) + iff_chunk("ANNO", std::string(5000, 'a'))
            + iff_chunk("CAMG", be32(0x800)),
        6);
    // Works from the head and the file's full size, as a caller would that has not yet loaded the
    // rest, and gets back how many bytes to load.
    const std::uint64_t n
        = palramp::bytes_needed(exact_copy(std::string_view(ham).substr(0, palramp::head_size)), ham.size());
    // At least 5116 bytes, which takes in the whole CAMG. The test stops here otherwise, since
    // reading a shorter prefix would say nothing about the mode.
    ASSERT_GE(n, ham.find("BODY"));
    // Reads only the n bytes asked for, not the whole file, so this also shows that the number
    // from bytes_needed() is enough for read() to reach the right answer.
    EXPECT_EQ(read(std::string_view(ham).substr(0, n)).what, "a HAM6 ILBM");
}

// A 16-bit entry holds 5-bit fields, which palramp's words are made of:
// each must come back from palramp as the field it was.
TEST(PaletteFormats, FiveBitEntriesComeBackAsTheirFields)
{
    std::string map;
    // Red runs up through all 32 values while green runs down through them, so both channels meet
    // every field, and a swap of the two shows at once. Blue takes 0 to 15, each twice. The
    // attribute bit alternates, to show that it doesn't leak into red, the field next to it.
    for (unsigned k = 0; k < 32; ++k) {
        map += a1r5g5b5(k & 1U, k, 31 - k, k / 2);
    }
    const palramp::palette_read r = read(tga(tga_header(1, 32, 16), map));
    // Both checks end the test on failure, because the loop below indexes the result: 32 entries
    // of 3 bytes are 96.
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bytes.size(), 96U);
    for (unsigned k = 0; k < 32; ++k) {
        // The way back depends on how the reader widened the field. Red 1 is read as 9, and 9 * 31
        // / 255 is 1.09; had it been 8, the result would be 0.97, which falls to 0 if rounded
        // down. Changing the rounding on either side can break this.
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k]), static_cast<int>(k)) << "red " << k;
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k + 1]), static_cast<int>(31 - k))
            << "green " << 31 - k;
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k + 2]), static_cast<int>(k / 2)) << "blue " << k / 2;
    }
}

// A reader that holds only the head of a file streams it as raw bytes only
// where the footer at its end, unseen, could not make it a TGA.
TEST(PaletteFormats, AHeadThatMayBeATgaIsReadWhole)
{
    // 18 + 1 + 5001 + 26 = 5046 bytes, a multiple of 3. The length thus fits raw colours, and only
    // the footer, which lies beyond the head, tells the file apart from them.
    const std::string truecolour = tga(tga_header(2, 0, 0), "") + std::string(5001, '\x01') + tga_footer;
    // A width of 0 makes the header fail as a TGA on its own, but a footer could still turn the
    // file into a damaged TGA instead of raw bytes. The length, 25 + 5000 = 5025, is again a
    // multiple of 3.
    const std::string no_width
        = with(tga(tga_header(1, 2, 24), counting(6)), 12, le16(0)) + std::string(5000, '\x01');
    // Counting from 2 makes the second byte 3, which is no TGA colour map type, so a footer could
    // not change the answer.
    const std::string binary = counting(5001, 2);
    // `raw` is what raw_whatever_follows() should say: true only if the file can be streamed as
    // raw bytes without seeing its end. The 4500-byte start has no footer, yet expects false, as
    // the head can't show that. The 99-byte start expects true: all of it is in view, and there is
    // no footer.
    const struct {
        const char* what;
        std::string file;
        bool raw;
    } cases[] = {
        {"a truecolour TGA with a footer", truecolour, false},
        {"the start of a truecolour TGA without one", truecolour.substr(0, 4500), false},
        {"a colour-mapped TGA of no width", no_width, false},
        {"the whole of the start of a truecolour TGA", truecolour.substr(0, 99), true},
        {"bytes that are no TGA's start", binary, true},
    };
    for (const auto& c : cases) {
        // For a file shorter than head_size, substr() stops at its end, so the head is then the
        // whole file.
        const std::string_view head = std::string_view(c.file).substr(0, palramp::head_size);
        // The full size goes in with the head, since that is what tells a complete short file from
        // the beginning of a longer one.
        EXPECT_EQ(palramp::raw_whatever_follows(exact_copy(head), c.file.size()), c.raw) << c.what;
    }
    // These two lines show why the check above matters. For the same file, identifying gives raw
    // bytes and reading it whole gives a palette image, so a caller that trusted the first answer
    // and streamed the file would turn its header and footer into colours.
    EXPECT_EQ(identify(truecolour), palette_kind::raw) << "the head alone";
    EXPECT_EQ(read(truecolour).kind, palette_kind::palette_image) << "the whole file";
}

} // namespace
