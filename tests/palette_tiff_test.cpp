// The reading of palette TIFFs: the ColorMap of the first image, of either
// byte order, and the refusal of TIFFs without one and of damage to the IFD.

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

// The same 16 bytes, a header with its IFD at byte 8 and then zeros, are told as a TIFF here and
// refused further down for an IFD of no entries. The header settles the kind, and damage to the
// IFD is found later, on reading.
TEST(PaletteTiff, ToldByItsHeader)
{
    // The s suffix keeps the NUL inside each signature; made from a plain literal, the string
    // would end at that NUL. The last case is 9 bytes long, the size of three RGB colours, and the
    // IFD offset it would give, 101, points past its end.
    const std::vector<kind_case> cases{
        {"TIFF", "II*\0"s + le32(8) + std::string(8, '\0'), palette_kind::tiff},
        {"big-endian TIFF", "MM\0*"s + be32(8) + std::string(8, '\0'), palette_kind::tiff},
        {"colours that start as a TIFF does", "II*\0"s + le32(101) + "\1", palette_kind::raw},
    };
    check_kinds(cases);
}

TEST(PaletteTiff, ReadsTheColorMapOfItsFirstImage)
{
    // Twelve different bytes make four colours, so swapped channels or entries would show. Times
    // 256 they tell the high byte of a value from a division by 257: 250 * 256 = 64000 has the
    // high byte 250, but 64000 / 257 is about 249.03.
    const bytes four{1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252};
    // Built by hand to put the ColorMap first: 8 bytes of header, then 12 values of 2 bytes, which
    // puts the IFD at byte 32. Each entry is a tag, a type, a count and 4 bytes of value. A lone
    // big-endian SHORT fills the first two of those 4 bytes, so be16(0) pads it; the 24 bytes of
    // the ColorMap don't fit there, so its entry gives their offset, 8.
    const std::string tiff_last_ifd = "MM\0*"s + be32(8 + 24) + colour_map(true, 2, four, 256) + be16(3)
        + be16(258) + be16(short_type) + be32(1) + be16(2) + be16(0) + be16(262) + be16(short_type) + be32(1)
        + be16(3) + be16(0) + be16(320) + be16(short_type) + be32(12) + be32(8) + be32(0);
    // A ColorMap holds 3 * 2^bits SHORTs, so 1 bit gives the count 6. Where fewer colours are
    // given than the bits allow, the rest of the map is read as well, hence padded(). Three
    // BitsPerSample SHORTs take 6 bytes, too many for the entry's 4, so they stand at data_at(3)
    // with the ColorMap 6 bytes further on. Of their values 1, 8 and 8 the first one counts: the
    // result is a palette of 1 bit.
    const std::vector<read_case> cases{
        {"little-endian TIFF of 1 bit, each byte widened as b * 257", palette_tiff(false, 1, dusk_colours),
            palette_kind::tiff, "a palette TIFF", dusk_colours},
        {"big-endian TIFF of 2 bits, each byte widened as b * 256", palette_tiff(true, 2, four, 256),
            palette_kind::tiff, "a palette TIFF", four},
        {"TIFF of 4 bits", palette_tiff(false, 4, four), palette_kind::tiff, "a palette TIFF",
            padded(four, 4)},
        {"big-endian TIFF of 8 bits", palette_tiff(true, 8, four), palette_kind::tiff, "a palette TIFF",
            padded(four, 8)},
        {"TIFF without BitsPerSample, which is then 1",
            tiff(false, {{262, short_type, 1, 3}, {320, short_type, 6, data_at(2)}},
                colour_map(false, 1, dusk_colours, 257)),
            palette_kind::tiff, "a palette TIFF", dusk_colours},
        {"TIFF whose BitsPerSample and photometric are LONGs",
            tiff(false, {{258, long_type, 1, 1}, {262, long_type, 1, 3}, {320, short_type, 6, data_at(3)}},
                colour_map(false, 1, dusk_colours, 257)),
            palette_kind::tiff, "a palette TIFF", dusk_colours},
        {"TIFF whose BitsPerSample of three samples is at an offset",
            tiff(false,
                {{258, short_type, 3, data_at(3)}, {262, short_type, 1, 3},
                    {320, short_type, 6, data_at(3) + 6}},
                le16(1) + le16(8) + le16(8) + colour_map(false, 1, dusk_colours, 257)),
            palette_kind::tiff, "a palette TIFF", dusk_colours},
        {"TIFF whose IFD comes after its ColorMap", tiff_last_ifd, palette_kind::tiff, "a palette TIFF",
            four},
    };
    check_reads(cases);
}

// A ColorMap whose every value is below 256 holds the 8-bit values
// themselves, as some writers store them: libtiff reads it so, and says so.
TEST(PaletteTiff, AColorMapOf8BitValuesIsReadAsLibtiffReadsIt)
{
    // Ends in 255, the greatest value that still passes for 8-bit. Multiplied by 1, the bytes go
    // into the map as they are; read as 16-bit values, each would have a high byte of 0.
    const bytes bright{1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 255};
    std::string one_256 = palette_tiff(false, 2, bright, 1);
    // The map stores all reds, then all greens, then all blues, so its last two bytes are the blue
    // of the last entry. This turns 255 into 256, and that one value makes the whole map 16-bit:
    // 256 gives the byte 1, and the others, all below 256, give 0.
    one_256.replace(one_256.size() - 2, 2, le16(256)); // the last entry's blue
    const std::string warning
        = "the ColorMap holds 8-bit values where 16-bit ones belong; read as 8-bit, as libtiff does";
    // The warning is expected just where the choice changes the colours. A map of zeros also has
    // every value below 256, but it is black under both readings, so its list of warnings is
    // empty.
    const std::vector<read_case> cases{
        {"2 bits, 8-bit values up to 255", palette_tiff(false, 2, bright, 1), palette_kind::tiff, nullptr,
            bright, {warning}},
        {"big-endian, 8 bits, 8-bit values", palette_tiff(true, 8, bright, 1), palette_kind::tiff, nullptr,
            padded(bright, 8), {warning}},
        {"one value of 256, in an entry past the colours: 16-bit", one_256, palette_kind::tiff, nullptr,
            {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {}},
        {"nothing but black, which reads the same either way", palette_tiff(false, 1, {}, 1),
            palette_kind::tiff, nullptr, padded({}, 1), {}},
    };
    check_reads(cases);
}

TEST(PaletteTiff, RefusesImagesWithoutAPaletteAndDamage)
{
    // An image of 8 bits a pixel whose photometric is p, with no ColorMap. Photometric 3 marks a
    // palette image; 1, 2 and 5 are kinds that have none.
    const auto photometric = [](unsigned p) {
        return tiff(false, {{258, short_type, 1, 8}, {262, short_type, 1, p}}, "");
    };
    // 86 bytes in all: 8 of header, 2 for the count of entries, 4 entries of 12, 4 for the link to
    // the next IFD, then the ColorMap of 24 bytes from byte 62. The cases that cut it or splice it
    // rely on this layout, as do the numbers in their messages.
    const std::string good_tiff = palette_tiff(false, 2, dusk_colours);
    // With no kind forced, a sound TIFF of another photometric is told as no_palette, not as tiff.
    const auto image = [](const char* what, std::string content, const char* says) {
        return refusal_case{
            what, std::move(content), std::nullopt, palette_kind::no_palette, "a TIFF image", says};
    };
    // Damage leaves the kind at tiff. What the file is found to be depends on how far the reading
    // got: "a TIFF image" until a photometric of 3 has been read, and "a palette TIFF" for faults
    // in BitsPerSample or ColorMap, which are met after it.
    const auto tiff_damage = [](const char* what, std::string content, const char* found, const char* says) {
        return refusal_case{what, std::move(content), std::nullopt, palette_kind::tiff, found, says};
    };
    // Numbers in the messages follow from the bytes. In the case of 9 entries, 30 bytes are left
    // after the count: two entries of 12 and half of a third, so the file "ends after 2". The file
    // cut by one byte has 85, while its map would run to 62 + 24 = 86. Forcing the kind to tiff
    // leaves an RGB image refused with the same words, but its kind is then tiff.
    const std::vector<refusal_case> cases{
        image("RGB TIFF", photometric(2), "a TIFF image holds no palette: save it as an indexed (8-bit) PNG"),
        image("greyscale TIFF, black is zero", photometric(1), "a TIFF image holds no palette"),
        image("CMYK TIFF", photometric(5), "a TIFF image holds no palette"),
        image("BigTIFF", "II+\0\x08\0\0\0"s + std::string(8, '\0'), "a TIFF image holds no palette"),
        // Its IFD past the head, where only the whole file shows what it is:
        // its head alone is told as a TIFF.
        {"RGB TIFF whose IFD is after its pixels",
            "II*\0"s + le32(8 + 5000) + std::string(5000, '\x7F') + le16(1) + le16(262) + le16(short_type)
                + le32(1) + le32(2) + le32(0),
            std::nullopt, palette_kind::no_palette, "a TIFF image", "a TIFF image holds no palette",
            /* told_from_head */ false},
        {"RGB TIFF read as a TIFF", photometric(2), palette_kind::tiff, palette_kind::tiff, "a TIFF image",
            "a TIFF image holds no palette"},
        {"TIFF whose IFD is past its end", "II*\0"s + le32(500) + std::string(8, '\0'), palette_kind::tiff,
            palette_kind::tiff, "a TIFF image",
            "the first IFD is at byte 500, which is not between the header and"},
        tiff_damage("TIFF whose IFD gives more entries than the file holds",
            good_tiff.substr(0, 8) + le16(9) + good_tiff.substr(10, 30), "a TIFF image",
            "the first IFD gives 9 entries, and the file ends after 2"),
        tiff_damage("TIFF whose IFD has no entries", "II*\0"s + le32(8) + std::string(8, '\0'),
            "a TIFF image", "the first IFD has no entries"),
        tiff_damage("TIFF without a photometric", tiff(false, {{258, short_type, 1, 8}}, ""), "a TIFF image",
            "the first IFD has no PhotometricInterpretation (tag 262)"),
        tiff_damage("TIFF whose photometric is text", tiff(false, {{262, 2, 2, 3}}, ""), "a TIFF image",
            "the PhotometricInterpretation (tag 262) has the type 2, not SHORT (3) or LONG (4)"),
        tiff_damage("palette TIFF of 16 bits",
            tiff(false, {{258, short_type, 1, 16}, {262, short_type, 1, 3}}, ""), "a palette TIFF",
            "the BitsPerSample (tag 258) is 16: palramp reads palette TIFFs of 1 to 8 bits a pixel"),
        tiff_damage("palette TIFF of 0 bits",
            tiff(false, {{258, short_type, 1, 0}, {262, short_type, 1, 3}}, ""), "a palette TIFF",
            "the BitsPerSample (tag 258) is 0"),
        tiff_damage("palette TIFF whose BitsPerSample values are past its end",
            tiff(false, {{258, short_type, 3, 4000}, {262, short_type, 1, 3}}, ""), "a palette TIFF",
            "the BitsPerSample (tag 258)'s values are at byte 4000, past the end of the file"),
        tiff_damage("palette TIFF without a ColorMap", tiff(false, {{262, short_type, 1, 3}}, ""),
            "a palette TIFF", "the palette TIFF has no ColorMap (tag 320)"),
        tiff_damage("palette TIFF whose ColorMap is LONGs",
            tiff(false, {{262, short_type, 1, 3}, {320, long_type, 6, data_at(2)}}, std::string(24, '\0')),
            "a palette TIFF", "the ColorMap (tag 320) has the type 4, not SHORT (3)"),
        tiff_damage("palette TIFF of 2 bits whose ColorMap holds the values of 1",
            tiff(false, {{258, short_type, 1, 2}, {262, short_type, 1, 3}, {320, short_type, 6, data_at(3)}},
                colour_map(false, 1, dusk_colours, 257)),
            "a palette TIFF",
            "the ColorMap (tag 320) holds 6 values, not the 12 (3 * 2^2) that 2 bits a pixel give"),
        tiff_damage("palette TIFF cut short inside its ColorMap", good_tiff.substr(0, good_tiff.size() - 1),
            "a palette TIFF",
            "the ColorMap (tag 320) of 24 bytes at byte 62 runs past the end of the file, 85 bytes"),
        {"a GIMP palette read as a TIFF", "GIMP Palette\n1 2 3\n", palette_kind::tiff, palette_kind::tiff,
            "a TIFF image",
            "not a TIFF: it does not start with II*\\0 or MM\\0* (by its content it is a GIMP palette)"},
        {"RGB TIFF", "II*\0"s + le32(8) + le16(1) + le16(262) + le16(3) + le32(1) + le32(2) + le32(0),
            std::nullopt, palette_kind::no_palette, "a TIFF image", "holds no palette"},
    };
    check_refusals(cases);
}

} // namespace
