// The reading of PCX images: the 16 colours of a header's table, or the 256
// after the pixels of an 8-bit one, and the refusal of damage. Every fixture
// is written here, field by field, from the format's published layout.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// A PCX header: the window 0..1 by 0..0, 72 dpi, these bits a pixel and
// planes, and the start of its 16-colour table.
std::string pcx_header(unsigned bits, unsigned planes, const std::string& table = "", unsigned version = 5)
{
    // The header's full 128 bytes, zeroed, with the fields then written by offset. The
    // replacements put in as many bytes as they take out, so nothing behind them moves.
    std::string h(128, '\0');
    h[0] = '\x0A';
    h[1] = static_cast<char>(version);
    h[2] = '\x01';
    h[3] = static_cast<char>(bits);
    // The order is xmin, ymin, xmax, ymax with both ends included, so this window is two pixels in
    // one line.
    h.replace(4, 8, le16(0) + le16(0) + le16(1) + le16(0));
    h.replace(12, 4, le16(72) + le16(72));
    // At most 48 bytes fit here; a longer table would run into the reserved byte at 64 and the
    // planes at 65. The default empty string leaves the table black.
    h.replace(16, table.size(), table);
    h[65] = static_cast<char>(planes);
    h.replace(66, 4, le16(2) + le16(1)); // bytes a line, a colour palette
    return h;
}

// A PCX of this header, a line of pixels run-length coded in each plane,
// and what follows them.
std::string pcx(const std::string& header, const std::string& after = "")
{
    std::string pixels;
    // The count comes from byte 65, so the pixels match the planes that the header declares, and a
    // header passed in must reach that far.
    for (unsigned plane = 0; plane < static_cast<unsigned char>(header[65]); ++plane) {
        // 0xC2 is 0xC0, which marks a run, plus the count 2: the two bytes that the header gives
        // as the length of a plane's line.
        pixels += "\xC2\x00"s; // a run of two zeros
    }
    return header + pixels + after;
}

// 256 colours after the byte that marks them.
std::string vga(const std::string& colours)
{
    // With 768 bytes of colours this makes 769, so the marker's place is known by counting back
    // from the end of the file.
    return '\x0C' + colours;
}

TEST(PalettePcx, ToldFromItsHeader)
{
    const std::string table = counting(768);
    // A valid 1-bit header that the later rows alter in one field or cut short, so that the change
    // alone decides the outcome.
    const std::string mono = pcx_header(1, 1, counting(6));
    // Limits are tried from both sides. With xmax at 1, xmin 1 is still a window one pixel wide,
    // and xmin 2 is none. Cut to 66 bytes the header keeps its planes, cut to 65 it does not, and
    // both count as a PCX. So does an 8-bit file without its palette: the kind is judged apart
    // from whether the colours can be read.
    const std::vector<kind_case> cases{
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
    };
    check_kinds(cases);
}

TEST(PalettePcx, ReadsItsTableInIndexOrder)
{
    const std::string header_table = counting(48);
    // The second argument sets this table apart from the header's, so that a reader taking the
    // wrong one of the two is caught.
    const std::string table = counting(768, 7);
    // Bits times planes give the depth, and the depth the colours taken from the header: 1 bit in
    // 3 planes is 8 colours, 24 bytes; 2 bits in 2 planes is 16 colours, 48 bytes. At 8 bits the
    // marker is counted from the end: the row with 0x0C among its pixels has 128 + 2 + 3 + 769 =
    // 902 bytes, so its marker is at 133, not at 131 or 132, where the pixels hold the same byte.
    const std::vector<read_case> cases{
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
    };
    check_reads(cases);
}

// A 1-bit PCX is black and white to the readers that take it, whatever its
// header's table holds; some writers (Pillow) leave that table's first
// colours black, and so an image read by them alone would be all black.
TEST(PalettePcx, AOneBitPcxWhosePaletteIsEmptyIsBlackAndWhite)
{
    const bytes black_and_white{0, 0, 0, 255, 255, 255};
    // A 1-bit image has two colours, so the first 6 of these 48 bytes count, and they are black.
    // The white ones start at the ninth colour, out of its reach.
    const std::string pillow = std::string(24, '\0') + std::string(24, '\xFF');
    const std::string warning
        = "the header's palette is empty, its two colours both black: read as black and "
          "white, as readers take a 1-bit PCX";
    // Empty means that all six bytes are zero: a single 0x01 in the second colour keeps the table
    // as it is. The rule is for 1 bit, so 1 bit in 4 planes gives its 16 black colours and no
    // warning.
    const std::vector<read_case> cases{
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

TEST(PalettePcx, RefusesImagesWithoutAPaletteAndDamage)
{
    const std::string table = counting(768);
    // 899 bytes: 128 of header, 2 of pixels and 769 of marker and table, which puts the marker at
    // 130.
    const std::string eight_bit = pcx(pcx_header(8, 1), vga(table));
    // Without its last byte the file is searched at 898 - 769 = 129, the 0x00 of the pixel run,
    // hence the 0x00 in the message. With 700 zeros it has 128 + 2 + 700 = 830 bytes, short of the
    // 897 needed. In the last rows the caller asks for PCX, so the error says what keeps the file
    // from being read as one, and there is no falling back to raw bytes.
    const std::vector<refusal_case> cases{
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
    };
    check_refusals(cases);
}

} // namespace
