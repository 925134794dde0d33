// The reading of PNGs: an indexed PNG's PLTE chunk, in index order, and the
// refusal of damage to its chunks, which names the chunk; a PNG without a
// table is read from its pixels, as palette_pixels_test.cpp tests. Every
// fixture is built here, byte by byte, the CRCs by a CRC-32 of the test's own.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// A kind is told from the start of the file. Five bytes of the signature are enough for PNG and
// three are not. After that the IHDR decides: colour type 3 stays a PNG with a table, while types
// 2 and 0 become images whose pixels are the source. An IHDR that is cut off or fails its CRC is
// not believed, and the kind stays PNG.
TEST(PalettePng, ToldByItsSignatureAndHeader)
{
    const std::string png_start = png_signature;
    // The s suffix keeps the zero bytes of the IHDR length, where a plain literal would end at the
    // first. In the damaged case, byte 10 of the chunk is the third data byte, after 4 of length
    // and 4 of type, so it falls in the width. The colour type still says 2, but the CRC no longer
    // matches.
    const std::vector<kind_case> cases{
        {"PNG", png_start + "\0\0\0\rIHDR"s, palette_kind::png},
        {"PNG, cut short in its signature", png_start.substr(0, 5), palette_kind::png},
        {"three bytes of a PNG's signature, too few to tell", png_start.substr(0, 3), palette_kind::raw},
        {"indexed PNG", indexed_png("\1\2\3"), palette_kind::png},
        {"truecolour PNG", png(ihdr(2) + chunk("IEND", "")), palette_kind::palette_image},
        {"greyscale PNG", png(ihdr(0) + chunk("IEND", "")), palette_kind::palette_image},
        {"PNG whose IHDR is damaged", png(ihdr(2).replace(10, 1, "\x07") + chunk("IEND", "")),
            palette_kind::png},
    };
    check_kinds(cases);
}

// Checks the helper against a known value, since a wrong CRC in it would spoil each fixture built
// with chunk(). The length of 12 is given because the literal starts with zero bytes: 4 of length,
// 4 of type, no data, 4 of CRC.
TEST(PalettePng, TheTestsOwnCrcIsRight)
{
    // The CRC every PNG ends with.
    EXPECT_EQ(chunk("IEND", ""), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

TEST(PalettePng, ReadsItsTableInIndexOrder)
{
    // 768 bytes are 256 colours of 3 bytes, the most that 8 bits can index; 1 bit allows 2, just
    // what dusk's 6 bytes hold. The last case keeps the signature (8), IHDR (25), PLTE (12 + 6)
    // and 10 bytes of the IDAT: its length, its type and 2 bytes of data. The table is complete by
    // then, so the cut does not matter.
    const std::vector<read_case> cases{
        {"indexed PNG", indexed_png(dusk), palette_kind::png, "an indexed PNG", dusk_colours},
        {"indexed PNG of 256 colours", indexed_png(std::string(768, '\x07')), palette_kind::png,
            "an indexed PNG", bytes(768, 7)},
        {"indexed PNG of 1 bit, 2 colours",
            png(ihdr(3, 1) + chunk("PLTE", dusk) + chunk("IDAT", "\x78\x9C\x63\x60\x00\x00\x00\x02\x00\x01"s)
                + chunk("IEND", "")),
            palette_kind::png, "an indexed PNG", dusk_colours},
        {"PNG whose pixels are damaged, and not read", plain_indexed_png(dusk, "\xFF\xFF"), palette_kind::png,
            "an indexed PNG", dusk_colours},
        {"PNG that ends inside its pixels", plain_indexed_png(dusk).substr(0, 8 + 25 + 18 + 10),
            palette_kind::png, "an indexed PNG", dusk_colours},
    };
    check_reads(cases);
}

TEST(PalettePng, RefusesImagesWithoutATableAndDamage)
{
    const std::string good_png = indexed_png(dusk);
    // Flips one bit in the first data byte, just past the four letters of the type. Length and
    // stored CRC stay as they were, so only the CRC check can notice.
    std::string bad_crc = good_png;
    bad_crc[bad_crc.find("PLTE") + 4] ^= 1;
    // The same flip inside the tEXt chunk: the colours are intact, yet the file must be refused.
    std::string bad_text_crc = good_png;
    bad_text_crc[bad_text_crc.find("dusk")] ^= 1;
    // The expected words depend on whether the library can read PNG pixels, so the test holds
    // either way.
    const char* png_damage
        = palramp::reads_png_pixels() ? "that libpng cannot decode" : "cannot read the pixels";
    // The description is "an indexed PNG" only once a sound IHDR has given colour type 3; before
    // that it is "a PNG image". The length of 4294967295 is the largest 32 bits hold: adding the
    // chunk's other 12 bytes in 32 bits would wrap to 11. The second PLTE starts at byte 51, which
    // is 8 + 25 + 18. "PL\x01" and "Ex" are separate literals because the E would otherwise be
    // read as a hex digit of the escape.
    const std::vector<refusal_case> cases{
        // Read from their pixels, which these lack.
        {"truecolour PNG", png(ihdr(2) + chunk("IEND", "")), std::nullopt, palette_kind::palette_image,
            "a truecolour PNG", png_damage},
        {"greyscale PNG with alpha", png(ihdr(4) + chunk("IEND", "")), std::nullopt,
            palette_kind::palette_image, "a greyscale PNG with alpha", png_damage},
        {"truecolour PNG with alpha", png(ihdr(6) + chunk("IEND", "")), std::nullopt,
            palette_kind::palette_image, "a truecolour PNG with alpha", png_damage},
        {"PNG, bad CRC", bad_crc, std::nullopt, palette_kind::png, "an indexed PNG",
            "the CRC of the PLTE chunk is wrong: the file is damaged"},
        {"PNG, bad IHDR CRC", png(ihdr(3).replace(10, 1, "\x02") + chunk("PLTE", dusk)), std::nullopt,
            palette_kind::png, "a PNG image", "the CRC of the IHDR chunk is wrong"},
        {"PNG, PLTE cut short", good_png.substr(0, good_png.find("PLTE") + 7), std::nullopt,
            palette_kind::png, "an indexed PNG", "the PLTE chunk is cut short: it gives a length of 6 bytes"},
        {"PNG, a chunk of 4 GiB", png(ihdr(3) + "\xFF\xFF\xFF\xFFPLTE" + dusk), std::nullopt,
            palette_kind::png, "an indexed PNG",
            "the PLTE chunk is cut short: it gives a length of 4294967295 bytes"},
        {"PNG, its signature only", png_signature, std::nullopt, palette_kind::png, "a PNG image",
            "the PNG ends after its signature"},
        {"PNG, no PLTE", png(ihdr(3) + chunk("IDAT", "x") + chunk("IEND", "")), std::nullopt,
            palette_kind::png, "an indexed PNG", "no PLTE chunk before its IDAT chunk"},
        {"PNG, PLTE of 4 bytes", png(ihdr(3) + chunk("PLTE", "abcd")), std::nullopt, palette_kind::png,
            "an indexed PNG", "the PLTE chunk holds 4 bytes"},
        {"PNG, PLTE of 257 colours", png(ihdr(3) + chunk("PLTE", std::string(771, 'a'))), std::nullopt,
            palette_kind::png, "an indexed PNG",
            "the PLTE chunk holds 257 colours, more than the 256 that 8 bits a pixel can index"},
        {"PNG, PLTE of 3 colours at 1 bit", png(ihdr(3, 1) + chunk("PLTE", dusk + "abc")), std::nullopt,
            palette_kind::png, "an indexed PNG",
            "holds 3 colours, more than the 2 that 1 bits a pixel can index: the file is damaged"},
        {"PNG, two PLTEs", png(ihdr(3) + chunk("PLTE", dusk) + chunk("PLTE", dusk) + chunk("IEND", "")),
            std::nullopt, palette_kind::png, "an indexed PNG",
            "has a second PLTE chunk, at byte 51: the file is damaged"},
        {"PNG, a damaged chunk after PLTE",
            png(ihdr(3) + chunk("PLTE", dusk) + chunk("tIME", "1234567").replace(10, 1, "x")
                + chunk("IEND", "")),
            std::nullopt, palette_kind::png, "an indexed PNG", "the CRC of the tIME chunk is wrong"},
        {"PNG, a damaged chunk that is not critical", bad_text_crc, std::nullopt, palette_kind::png,
            "an indexed PNG", "the CRC of the tEXt chunk is wrong: the file is damaged"},
        {"PNG, cut short in its signature", png_signature.substr(0, 5), std::nullopt, palette_kind::png,
            "a PNG image", "a PNG cut short after 5 bytes"},
        {"PNG, a chunk type that is no type",
            png(ihdr(3) + be32(1)
                + "PL\x01"
                  "Ex"
                + be32(0)),
            std::nullopt, palette_kind::png, "an indexed PNG", "which is not four letters"},
        {"PNG, IHDR not first", png(chunk("PLTE", dusk)), std::nullopt, palette_kind::png, "a PNG image",
            "the first chunk is \"PLTE\", not IHDR"},
        {"PNG, colour type 5", png(ihdr(5) + chunk("PLTE", dusk)), std::nullopt, palette_kind::png,
            "a PNG image", "colour type 5, which PNG does not have"},
        {"PNG, 16-bit indexed", png(ihdr(3, 16) + chunk("PLTE", dusk)), std::nullopt, palette_kind::png,
            "an indexed PNG", "16 bits a pixel"},
    };
    check_refusals(cases);
}

} // namespace
