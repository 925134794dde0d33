// The reading of the images that carry a palette of their own: palette
// TIFFs, icons and cursors, XPM images, the table a GIF's first image is
// drawn with; and how far into a file the reading needs to look. Every
// fixture is built here, byte by byte, from each format's layout.

#include "palette.hpp"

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

// A row gives a description, the file's bytes, the kind and the wording expected for it, and the
// colours as one flat run of red, green and blue. A new format variant needs a row here and no new
// test code. Several rows hold damage placed after the colour table on purpose, so a reader that
// goes on into the pixels fails them.
TEST(PaletteImages, ReadsTheColoursOfEachKindInIndexOrder)
{
    // Four colours fill a 2-bit ColorMap exactly, as 2^2 = 4; the 4-bit and 8-bit rows expect the
    // same four through padded(). The values near 250 show that widening and narrowing lose
    // nothing at the top: 250 * 257 is 0xFAFA and 250 * 256 is 0xFA00, and the high byte of both
    // is 250. Scaling down by 257 and cutting off the fraction would give 249 for the second.
    const bytes four{1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 252};
    // Here the order is header, ColorMap, IFD, so a reader must follow offsets and not expect the
    // table behind the directory. The map takes 3 * 4 values of 2 bytes, 24 in all, which puts the
    // IFD at 8 + 24 = 32 and the map itself at 8. In a big-endian file a SHORT sits in the first
    // two bytes of the 4-byte value field, hence the be16(0) after each. The s suffix keeps the
    // NUL in the header, where a plain literal would end.
    const std::string tiff_last_ifd = "MM\0*"s + be32(8 + 24) + colour_map(true, 2, four, 256) + be16(3)
        + be16(258) + be16(short_type) + be32(1) + be16(2) + be16(0) + be16(262) + be16(short_type) + be32(1)
        + be16(3) + be16(0) + be16(320) + be16(short_type) + be32(12) + be32(8) + be32(0);
    // An icon that gives 0 colours in use has 2^bits of them: 2 at 1 bit, 256 at 8. The cut PNG
    // keeps the 8-byte signature, 25 bytes of IHDR, 18 of PLTE (12 around 6 bytes of colour) and
    // 10 of the next chunk, so the table is whole and the pixels are not. In the XPM row for grey
    // displays, pixel a takes g #102030 over g4 and m, b takes g4 #405060 over m, c has just m
    // white, and d takes c #FF0000 over the rest.
    const read_case cases[] = {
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
        {"icon of 1 bit", ico(1, {dib(1, 0, bgr0(dusk), std::string(8, '\0'))}), palette_kind::ico,
            "an ICO icon", dusk_colours},
        {"icon of 4 bits, 2 colours in use", ico(1, {dib(4, 2, bgr0(dusk), std::string(16, '\0'))}),
            palette_kind::ico, "an ICO icon", dusk_colours},
        {"icon of 8 bits, all 256", ico(1, {dib(8, 0, repeated(bgr0(dusk), 128))}), palette_kind::ico,
            "an ICO icon", as_bytes(repeated(dusk, 128))},
        {"cursor of 1 bit", ico(2, {dib(1, 0, bgr0(dusk))}), palette_kind::ico, "a CUR cursor", dusk_colours},
        {"icon whose first image is an indexed PNG", ico(1, {plain_indexed_png(dusk)}), palette_kind::ico,
            "an ICO icon", dusk_colours},
        {"icon whose second image has more bits: only the first is read",
            ico(1, {dib(1, 0, bgr0(dusk)), dib(32, 0, "", std::string(8, '\x7F'))}), palette_kind::ico,
            "an ICO icon", dusk_colours},
        {"XPM of #RRGGBB colours", xpm("2 1 2 1", {"a c #102030", "b c #405060"}, "\"ab\""),
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"XPM on one line", "/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #FF0000\", \"a\"};\n",
            palette_kind::xpm, "an XPM image", {255, 0, 0}},
        {"XPM of #RGB, #RRRGGGBBB and #RRRRGGGGBBBB colours, taking each digit d as d * 17 and else the high "
         "byte",
            xpm("3 1 3 1", {"a c #1aF", "b c #123456789", "c c #FFFF00008080"}), palette_kind::xpm,
            "an XPM image", {0x11, 0xAA, 0xFF, 0x12, 0x45, 0x78, 0xFF, 0x00, 0x80}},
        {"XPM whose colour strings give other keys before and after c",
            xpm("2 1 2 1", {"a m black c #102030 s background", "b g4 #000 g gray50 c #405060"}),
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"XPM of X11 colour names, of any case and spacing",
            xpm("4 1 4 1", {"a c black", "b c Gray50", "c c light Slate  blue", "d c dark sea green 4"}),
            palette_kind::xpm, "an XPM image", {0, 0, 0, 127, 127, 127, 132, 112, 255, 105, 139, 105}},
        {"XPM whose colours are given for grey or mono displays only: c, else g, else g4, else m",
            xpm("4 1 4 1",
                {"a m white g4 #888 g #102030", "b m black g4 #405060", "c s mask m white",
                    "d m black c #FF0000 g #00FF00"}),
            palette_kind::xpm, "an XPM image", {16, 32, 48, 64, 80, 96, 255, 255, 255, 255, 0, 0}},
        {"XPM whose colours end in blanks", xpm("2 1 2 1", {"a c #102030 ", "b c #405060\t"}),
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"XPM whose comment opens as /*/, which does not close it",
            "/* XPM */\nstatic char *x[] = {\n\"2 1 2 1\", /*/ \"x c #FFFFFF\", */ \"a c #102030\",\n"
            "\"b c #405060\",\n\"ab\"\n};\n",
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"XPM of 2 characters a pixel, one of them blank", xpm("2 1 2 2", {"  c #102030", ".\\\" c #405060"}),
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"XPM with CR LF, a BOM, and comments between its strings",
            "\xEF\xBB\xBF/* XPM */\r\nstatic const char * const x[] = {\r\n\"1 1 2 1 0 0 XPMEXT\", // hot "
            "spot\r\n"
            "/* a */ \"a c #102030\" /* b */ , \"b c #405060\",\r\n\"a\"};\r\n",
            palette_kind::xpm, "an XPM image", dusk_colours},
        {"GIF whose first image has a local table, and a global one",
            gif_screen(dusk) + gif_image(dusk + dusk) + ";", palette_kind::gif,
            "a GIF's first local colour table", as_bytes(dusk + dusk)},
        {"GIF whose first image has none, after extensions",
            gif_screen(dusk) + gif_control + gif_comment + gif_image("") + gif_image(dusk + dusk) + ";",
            palette_kind::gif, "a GIF's global colour table", dusk_colours},
        {"GIF of a global table and no image", gif_screen(dusk) + gif_comment + ";", palette_kind::gif,
            "a GIF's global colour table", dusk_colours},
        {"GIF whose pixels after its first image's table are damaged, and not read",
            gif_screen("") + gif_image(dusk, "\x02\xFF"), palette_kind::gif,
            "a GIF's first local colour table", dusk_colours},
        {"PNG whose pixels are damaged, and not read", plain_indexed_png(dusk, "\xFF\xFF"), palette_kind::png,
            "an indexed PNG", dusk_colours},
        {"PNG that ends inside its pixels", plain_indexed_png(dusk).substr(0, 8 + 25 + 18 + 10),
            palette_kind::png, "an indexed PNG", dusk_colours},
    };
    check_reads(cases);
}

// A ColorMap whose every value is below 256 holds the 8-bit values
// themselves, as some writers store them: libtiff reads it so, and says so.
TEST(PaletteImages, ATiffColorMapOf8BitValuesIsReadAsLibtiffReadsIt)
{
    // The highest value is 255, the last one that still counts as 8-bit. Together with one_256
    // below it pins the limit from both sides.
    const bytes bright{1, 2, 3, 4, 5, 6, 7, 8, 9, 250, 251, 255};
    // A factor of 1 stores each byte b as the 16-bit value b, which is what a writer of 8-bit
    // values leaves in the file.
    std::string one_256 = palette_tiff(false, 2, bright, 1);
    // A ColorMap holds all its reds, then all greens, then all blues, so the last two bytes of
    // this file are the blue of the highest index. With 256 there, the whole map counts as 16-bit
    // and each value gives its high byte: 251 becomes 0 and 256 becomes 1, which is the row of
    // eleven zeros and a 1 expected below.
    one_256.replace(one_256.size() - 2, 2, le16(256)); // the last entry's blue
    const std::string warning
        = "the ColorMap holds 8-bit values where 16-bit ones belong; read as 8-bit, as libtiff does";
    // The last member lists the warnings expected. The two 8-bit maps give the warning once each;
    // the map with a 256 gives none, and neither does the black one, since zeros come out as zeros
    // by both readings and there is nothing to tell the user.
    const read_case cases[] = {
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

// Two outcomes are kept apart. An image that is sound but has no palette is of the kind
// no_palette, while one whose structure is wrong keeps the kind of its format. The texts expected
// carry offsets and counts worked out from the fixtures, so a change to a fixture's layout changes
// them too.
TEST(PaletteImages, RefusesImagesWithoutAPaletteAndDamageNamingWhatIsWrong)
{
    // Tag 262 decides whether a TIFF has a palette: 3 is a palette image, while 1 is greyscale, 2
    // is RGB and 5 is CMYK. No ColorMap is put in, as none is needed to refuse these.
    const auto photometric = [](unsigned p) {
        return tiff(false, {{258, short_type, 1, 8}, {262, short_type, 1, p}}, "");
    };
    // This has four IFD entries, so the ColorMap starts at 8 + 2 + 4 * 12 + 4 = 62 and the file is
    // 62 + 24 = 86 bytes long. Cutting one byte gives the 85 in the message below. Cutting it to
    // 40 bytes leaves 30 after the entry count, which is two whole entries of 12 and half of a
    // third.
    const std::string good_tiff = palette_tiff(false, 2, dusk_colours);
    const std::string good_png = plain_indexed_png(dusk);
    std::string bad_crc = good_png;
    // Flips the lowest bit of the first palette byte, just past the chunk's type, and leaves the
    // stored CRC as it was. The chunk's length and structure stay right, so the checksum alone can
    // show the damage.
    bad_crc[bad_crc.find("PLTE") + 4] ^= 1;
    // For TIFFs recognised by their content, with no kind forced, that turn out to hold no
    // palette.
    const auto image = [](const char* what, std::string content, const char* says) {
        return refusal_case{
            what, std::move(content), std::nullopt, palette_kind::no_palette, "a TIFF image", says};
    };
    // The wording expected in found depends on how far the reading got. Until the photometric is
    // known to be 3 the file is "a TIFF image"; faults met after that, in BitsPerSample or the
    // ColorMap, are reported for "a palette TIFF".
    const auto tiff_damage = [](const char* what, std::string content, const char* found, const char* says) {
        return refusal_case{what, std::move(content), std::nullopt, palette_kind::tiff, found, says};
    };
    // The parameter found comes last so that it can have a default; the cursor row alone overrides
    // it. Icons and cursors share one kind and differ just in this wording.
    const auto icon
        = [](const char* what, std::string content, const char* says, const char* found = "an ICO icon") {
              return refusal_case{what, std::move(content), std::nullopt, palette_kind::ico, found, says};
          };
    // Some numbers in the messages come from the bytes: "GIF8" read as a little-endian size is
    // 0x38464947, or 944130375. An icon with one image has it at 6 + 16 = 22. The 0x99 follows 6
    // bytes of signature, 7 of screen descriptor and 6 of global table, so it is at byte 19. In
    // the icon whose table runs on, 256 colours need 1024 bytes, which the second image's 1100
    // could supply; the refusal shows that the first image's own end is the limit.
    const refusal_case cases[] = {
        image("RGB TIFF", photometric(2), "a TIFF image holds no palette: save it as an indexed (8-bit) PNG"),
        image("greyscale TIFF, black is zero", photometric(1), "a TIFF image holds no palette"),
        image("CMYK TIFF", photometric(5), "a TIFF image holds no palette"),
        image("BigTIFF", "II+\0\x08\0\0\0"s + std::string(8, '\0'), "a TIFF image holds no palette"),
        // Its IFD past the head, where only the whole file shows what it is.
        // Its head shows a TIFF, whose IFD is past it: only the whole file is
        // seen to hold no palette.
        {"RGB TIFF whose IFD is after its pixels",
            "II*\0"s + le32(8 + 5000) + std::string(5000, '\x7F') + le16(1) + le16(262) + le16(short_type)
                + le32(1) + le32(2) + le32(0),
            std::nullopt, palette_kind::no_palette, "a TIFF image", "a TIFF image holds no palette",
            refused_too::whole},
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
        icon("icon of 32 bits a pixel", ico(1, {dib(32, 0, "", std::string(8, '\x7F'))}),
            "the first image of the icon has 32 bits a pixel, and holds no palette"),
        icon("cursor of 24 bits a pixel", ico(2, {dib(24, 0, "", std::string(8, '\x7F'))}),
            "the first image of the cursor has 24 bits a pixel, and holds no palette", "a CUR cursor"),
        icon("icon whose first image is a truecolour PNG", ico(1, {png(2, chunk("IEND", ""))}),
            "the first image of the icon is a truecolour PNG, and holds no palette"),
        icon("icon whose first image is a damaged PNG", ico(1, {bad_crc}),
            "the first image of the icon, a PNG at byte 22: the CRC of the PLTE chunk is wrong: the file is "
            "damaged"),
        icon("icon whose table runs past its first image, into the second",
            ico(1, {dib(8, 0, bgr0(dusk)), dib(32, 0, "", std::string(1100, '\x7F'))}),
            "the first image of the icon ends inside its colour table of 256 colours"),
        icon("icon of 4 bits and 17 colours in use", ico(1, {dib(4, 17, std::string(68, '\0'))}),
            "the header of the first image of the icon gives 17 colours in use, more than the 16 that 4 "
            "bits"),
        icon("icon of 3 bits a pixel", ico(1, {dib(3, 0, std::string(32, '\0'))}),
            "the header of the first image of the icon gives 3 bits a pixel, which a BMP does not have"),
        icon("icon whose first image is neither a PNG nor a BMP", ico(1, {"GIF89a" + std::string(40, '\0')}),
            "the header of the first image of the icon gives its size as 944130375 bytes, which no BMP "
            "header has"),
        icon("icon whose first image ends inside its header", ico(1, {dib(1, 0, "").substr(0, 20)}),
            "the first image of the icon ends inside its header"),
        {"a GIMP palette read as a TIFF", "GIMP Palette\n1 2 3\n", palette_kind::tiff, palette_kind::tiff,
            "a TIFF image",
            "not a TIFF: it does not start with II*\\0 or MM\\0* (by its content it is a GIMP palette)"},
        {"a PNG read as an icon", good_png, palette_kind::ico, palette_kind::ico, "an ICO icon",
            "not an icon or a cursor: it does not start with a directory of them whose first image is in the "
            "file "
            "(by its content it is a PNG image)"},
        {"GIF that ends before its first image", gif_screen(dusk) + gif_control, std::nullopt,
            palette_kind::gif, "a GIF image", "the GIF ends before its first image"},
        {"GIF whose first image descriptor is cut short", gif_screen(dusk) + gif_image("").substr(0, 9),
            std::nullopt, palette_kind::gif, "a GIF image", "the GIF ends inside its first image descriptor"},
        {"GIF of a global table and a damaged block before its first image", gif_screen(dusk) + "\x99",
            std::nullopt, palette_kind::gif, "a GIF image", "a block of the unknown type 0x99 at byte 19"},
        {"GIF whose first image's table is cut short",
            gif_screen(dusk) + gif_image(dusk + dusk).substr(0, 16), std::nullopt, palette_kind::gif,
            "a GIF image", "the GIF ends inside its first local colour table of 4"},
    };
    check_refusals(cases);
}

// An icon's directory starts with a reserved word, 0, and its type's high
// byte, 0: with either set, the same bytes are no icon.
TEST(PaletteImages, AnIconsReservedWordIsZero)
{
    // The unchanged icon must be recognised first; otherwise the checks in the loop would pass for
    // a fixture that was never an icon.
    const std::string icon = ico(1, {dib(1, 0, bgr0(dusk), std::string(8, '\0'))});
    EXPECT_EQ(identify(icon), palette_kind::ico);
    // Bytes 0 and 1 are the reserved word, and 3 is the high byte of the type, which a 1 turns
    // from 1 into 257. Byte 6 + 3 is the reserved byte of the first directory entry, after the 6
    // bytes of header and the entry's width, height and colour count.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6 + 3}}) {
        std::string other = icon;
        other[at] = '\x01';
        EXPECT_NE(identify(other), palette_kind::ico) << at;
        // Forcing the kind must not get round the check on the directory: the same bytes are
        // refused here as well.
        const palramp::palette_read r = read(other, palette_kind::ico);
        EXPECT_FALSE(r.ok) << at;
        // Compares the start of the message alone, since the text goes on after it and may add
        // what the content looks like.
        EXPECT_EQ(r.error.rfind("not an icon or a cursor", 0), 0U) << at << ": " << r.error;
    }
}

// One XPM that is recognised and then refused, with the place and the wording that the error must
// give.
struct xpm_error_case {
    const char* what;
    std::string text;
    std::size_t line;
    // The line as it stands in the file, with its quotes, comma or backslash but without the line
    // break.
    const char* line_text;
    // A part of the message, enough to tell this error from the others; the full text may be
    // longer.
    const char* says;
};

TEST(PaletteImages, AnXpmThatCannotBeReadNamesTheLineAndWhatIsWrong)
{
    // A string may not run over a line end, with or without a backslash before it, and the error
    // then names the line where the string opened. When the file itself ends too soon, the line
    // named is the last one with text, not the empty one after the final line break. The counts in
    // the messages are of colours read in full: with 3 announced and 2 present the array ends
    // "after 2 of the 3", and an error in the first colour string says 0.
    const xpm_error_case cases[] = {
        {"a colour by no X11 name", xpm("2 1 2 1", {"a c #102030", "b c reddish"}), 6, "\"b c reddish\",",
            "the colour \"reddish\" is no X11 colour name: give it as #RRGGBB"},
        {"a colour by no X11 name of two words", xpm("1 1 1 1", {"a s sky c light bleu"}), 5,
            "\"a s sky c light bleu\",", "the colour \"light bleu\" is no X11 colour name"},
        {"a grey past X11's", xpm("1 1 1 1", {"a c gray101"}), 5, "\"a c gray101\",",
            "the colour \"gray101\" is no X11 colour name"},
        {"a grey key's colour by no X11 name", xpm("1 1 1 1", {"a g greyish m white"}), 5,
            "\"a g greyish m white\",", "the colour \"greyish\" is no X11 colour name"},
        {"only a symbolic key", xpm("1 1 1 1", {"a s background"}), 5, "\"a s background\",",
            "the colour has only a symbolic name (the key s), and no key that gives a colour (c, g, g4 or "
            "m)"},
        {"a key without a colour", xpm("1 1 1 1", {"a c"}), 5, "\"a c\",",
            "the key c has no colour after it"},
        {"no key", xpm("1 1 1 1", {"a #102030"}), 5, "\"a #102030\",",
            "expected a key (c, m, g4, g or s) and its colour after the pixel's characters, found "
            "\"#102030\""},
        {"a colour of five digits", xpm("1 1 1 1", {"a c #12345"}), 5, "\"a c #12345\",",
            "expected the colour as #RGB, #RRGGBB or #RRRRGGGGBBBB, found \"#12345\""},
        {"a colour string shorter than a pixel", xpm("1 1 1 3", {"ab"}), 5, "\"ab\",",
            "expected a colour string of a pixel's 3 characters and its colour, found \"ab\""},
        {"fewer colours than it gives",
            "/* XPM */\nstatic char *x[] = {\n\"1 1 3 1\",\n\"a c #102030\",\n\"b c #405060\"\n};\n", 6, "};",
            "the array ends after 2 of the 3 colours that line 3 gives"},
        {"the file ends among its colours",
            "/* XPM */\nstatic char *x[] = {\n\"1 1 3 1\",\n\"a c #102030\",\n", 4, "\"a c #102030\",",
            "the XPM ends after 1 of the 3 colours that line 3 gives"},
        {"a string without its closing quote", xpm("1 1 1 1", {"a c #102030\n"}), 5, "\"a c #102030",
            "the string has no closing double quote after 0 of the 1 colours that line 4 gives"},
        {"a colour of a bare #", xpm("1 1 1 1", {"a c #"}), 5, "\"a c #\",",
            "expected the colour as #RGB, #RRGGBB or #RRRRGGGGBBBB, found \"#\""},
        {"a string that a backslash goes on past its line end", xpm("1 1 1 1", {"a c #102030\\\n"}), 5,
            "\"a c #102030\\", "the string has no closing double quote after 0 of the 1 colours"},
        {"a string cut after a backslash at the end of the file",
            "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #102030\\", 4, "\"a c #102030\\",
            "the XPM ends inside a string, before its closing double quote after 0 of the 1 colours"},
        {"values that are not numbers", xpm("1 1 x 1", {"a c #102030"}), 4, "\"1 1 x 1\",",
            "expected width, height, colours and characters a pixel as four numbers, found \"1 1 x 1\""},
        {"values of three numbers", xpm("1 1 1", {"a c #102030"}), 4, "\"1 1 1\",", "as four numbers"},
        {"a pixel of no characters", xpm("1 1 1 0", {"c #102030"}), 4, "\"1 1 1 0\",",
            "a pixel of 0 characters"},
        {"something other than a string", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\nred,\n};\n", 4,
            "red,", "expected a string in double quotes after 0 of the 1 colours"},
        {"no array", "/* XPM */\nnothing else\n", 2, "nothing else",
            "expected the XPM's array of strings, opened by {"},
        {"no values", "/* XPM */\nstatic char *x[] = {\n};\n", 3, "};",
            "the array ends where the string of width, height, colours and characters a pixel was due"},
    };
    for (const auto& c : cases) {
        // Each text starts with the XPM comment, and that settles the kind; damage further on must
        // not make it pass for some other text format.
        EXPECT_EQ(identify(c.text), palette_kind::xpm) << c.what;
        const palramp::palette_read r = read(c.text);
        EXPECT_EQ(r.kind, palette_kind::xpm) << c.what;
        EXPECT_EQ(r.what, "an XPM image") << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        // No part of a palette comes back with an error, even when colours before the bad line
        // were read well, as in the row that ends after 2 of 3.
        EXPECT_TRUE(r.bytes.empty()) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what << ": " << r.error;
        EXPECT_EQ(r.line_text, c.line_text) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
    // Without the XPM comment the content would be taken for a hex list, so the kind has to be
    // forced to reach this error. The message must then say both what was expected and what the
    // bytes look like.
    const palramp::palette_read forced = read("#102030\n", palette_kind::xpm);
    EXPECT_EQ(forced.line, 1U);
    EXPECT_EQ(forced.error,
        "expected /* XPM */ at the start of the first line, found \"#102030\" (by its content it is a hex "
        "list)");
}

// None is no colour: it is left out, and said to be, with the line it is on.
TEST(PaletteImages, AnXpmColourNoneIsLeftOutAndWarnedOf)
{
    // The pixel's own character may be a blank, so in "  c None" the first blank is the pixel and
    // the second divides it from the key. The rows cover None in three spellings, None reached
    // through the key m when no better key is given, and an image with no other colour, which is
    // still read successfully and gives an empty palette. In the first row #102030 is the second
    // colour of the file and lands at index 0.
    const struct {
        std::string text;
        bytes colours;
        const char* warning;
    } cases[] = {
        {xpm("2 1 3 1", {"  c None", "a c #102030", "b c #405060"}), dusk_colours,
            "the colour on line 5 is None, no colour at all: it is left out, and each colour after it comes "
            "one index "
            "earlier"},
        {xpm("2 1 4 1", {"a c #102030", "  s mask c none", "b c #405060", "c c NONE"}), dusk_colours,
            "2 colours are None, no colour at all, the first on line 6: they are left out, and the colours "
            "after them "
            "come earlier"},
        {xpm("1 1 1 1", {"  c None"}), {}, "the colour on line 5 is None"},
        {xpm("2 1 3 1", {"a c #102030", "  m None s mask", "b c #405060"}), dusk_colours,
            "the colour on line 6 is None"},
    };
    for (const auto& c : cases) {
        // These rows have no description, so the XPM text itself serves as the name in a failure.
        const palramp::palette_read r
            = read_as_its_kind(c.text.c_str(), c.text, palette_kind::xpm, c.colours);
        EXPECT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.bytes, c.colours) << c.text;
        // It has to be an ASSERT, because the next line indexes warnings[0]. Two colours of None
        // still give a single warning, which counts them and names the line of the first.
        ASSERT_EQ(r.warnings.size(), 1U) << c.text;
        EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
    }
}

// The start of a file and its full size go in separately, as they do for a caller that has read a
// part so far; the answer may therefore be more than start holds.
std::uint64_t needed(
    std::string_view start, std::uint64_t size, std::optional<palette_kind> forced = std::nullopt)
{
    return palramp::bytes_needed(exact_copy(start), size, forced);
}

// A file, the kind it is forced to, if any, and the number of leading bytes that must be enough to
// read it.
struct needed_case {
    const char* what;
    std::string file;
    std::optional<palette_kind> forced;
    std::uint64_t needed; // 0: the whole file
};

// A file reads the same in part as whole, from the part bytes_needed() says.
TEST(PaletteImages, AFileIsReadNoFurtherThanItsTableButReadsTheSameAsWhole)
{
    // Long enough to make a file bigger than the head, so that stopping before the pixels gives a
    // number clearly different from the file's size.
    const std::string pixels(20000, '\x55');
    const std::string big_png = plain_indexed_png(dusk, pixels);
    // The part up to and including the type of the first pixel chunk. Once that type is seen no
    // PLTE can follow, so the table is settled without the pixel data.
    const std::string idat = big_png.substr(0, big_png.find("IDAT") + 4);
    // The 9000 bytes of zTXt push PLTE past the head, so the first look at the file cannot settle
    // the answer and more has to be asked for. Cut to 5000 bytes, the same file ends inside that
    // chunk.
    const std::string big_text
        = png(3, chunk("zTXt", std::string(9000, 'z')) + chunk("PLTE", dusk) + chunk("IDAT", pixels));
    // The two extensions before the image make the reader step over blocks to reach the
    // descriptor. The pixels come last, so the file's size less theirs is the offset where the
    // table ends.
    const std::string gif_local
        = gif_screen(dusk) + gif_control + gif_comment + gif_image(dusk + dusk, pixels);
    // The global table is known early, but the reading still has to reach the first image
    // descriptor: a local table there would take its place.
    const std::string gif_global = gif_screen(dusk) + gif_control + gif_image("", pixels);
    const std::string bmp = bmp_with_pixels(8, 0, repeated(bgr0(dusk), 128), pixels);
    const std::string first_icon = dib(4, 2, bgr0(dusk), std::string(16, '\0'));
    // The second image is the large one. The part needed is 6 bytes of header, two directory
    // entries of 16 and the first image, and nothing of the second.
    const std::string icon = ico(1, {first_icon, dib(32, 0, "", pixels)});
    // A 0 stands where no early end can be relied on: a PNG that never shows an IDAT or IEND, a
    // file forced to a kind it is not, a truecolour PNG, a TIFF, whose offsets may point anywhere,
    // and raw bytes, where all of them are data. In the BMP with 2 colours in use the sum is 14
    // bytes of file header, 40 of info header, 8 of table and 4 for one stored row.
    const needed_case cases[] = {
        {"an indexed PNG: up to the type of its IDAT", big_png, std::nullopt, idat.size()},
        {"an indexed PNG read as a PNG", big_png, palette_kind::png, idat.size()},
        {"an indexed PNG whose table is past the head", big_text, std::nullopt, big_text.find("IDAT") + 4},
        {"an indexed PNG without IDAT or IEND: all of it",
            png(3, chunk("PLTE", dusk) + chunk("tEXt", pixels)), std::nullopt, 0},
        {"an indexed PNG whose IDAT runs past its end", big_png.substr(0, 8000), std::nullopt, idat.size()},
        {"a PNG that ends inside a chunk before its pixels", big_text.substr(0, 5000), std::nullopt, 0},
        {"a PNG read as raw bytes: all of it", big_png, palette_kind::raw, 0},
        {"a PNG read as a GIF: all of it", big_png, palette_kind::gif, 0},
        {"a truecolour PNG: all of it", png(2, chunk("IDAT", pixels)), std::nullopt, 0},
        // giflib reads the code size that starts the pixels with the descriptor.
        {"a GIF: up to its first image's own table", gif_local, std::nullopt,
            gif_local.size() - pixels.size() + (palramp::reads_gif_pixels() ? 1 : 0)},
        {"a GIF whose first image has no table: up to its descriptor", gif_global, std::nullopt,
            gif_global.size() - pixels.size() + (palramp::reads_gif_pixels() ? 1 : 0)},
        {"a GIF whose extension runs past its end",
            gif_screen(dusk) + "\x21\xFE\xFF" + pixels.substr(0, 200) + pixels, std::nullopt, 0},
        {"a BMP: up to its two rows of one colour, which are no palette image", bmp, std::nullopt,
            bmp.size() - pixels.size() + 8},
        {"a BMP of 2 colours in use, whose pixels are past them: up to its first row stored",
            bmp_with_pixels(8, 2, bgr0(dusk), pixels), std::nullopt, 14 + 40 + 8 + 4},
        {"an icon: its directory and its first image", icon, std::nullopt, 6 + 2 * 16 + first_icon.size()},
        {"a palette TIFF: all of it", palette_tiff(false, 2, dusk_colours) + pixels, std::nullopt, 0},
        {"an XPM: all of it", xpm("1 1 1 1", {"a c #102030"}, "\"" + pixels + "\""), std::nullopt, 0},
        {"raw bytes: all of them", "\x01" + pixels, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // A file no longer than the head would be asked for whole at once, and its row would prove
        // nothing about where the reading stops.
        ASSERT_GT(c.file.size(), palramp::head_size) << c.what;
        const std::uint64_t n = needed_from_head(c.file, c.forced);
        // The 0 of a row is turned into the file's real size here, so bytes_needed() itself has to
        // answer with the full length and not with 0.
        EXPECT_EQ(n, c.needed != 0 ? c.needed : c.file.size()) << c.what;
        const palramp::palette_read whole = read(c.file, c.forced);
        // Cuts the file to exactly the number of bytes asked for and reads it again. If that
        // number were too small, the part would give an error or other colours; the comparisons
        // below hold for refusals as well, whose messages must not change because of the cut.
        const palramp::palette_read part = read(std::string_view(c.file).substr(0, n), c.forced);
        EXPECT_EQ(part.kind, whole.kind) << c.what;
        EXPECT_EQ(part.ok, whole.ok) << c.what;
        EXPECT_EQ(part.what, whole.what) << c.what;
        EXPECT_EQ(part.bytes, whole.bytes) << c.what;
        EXPECT_EQ(part.error, whole.error) << c.what;
    }
}

TEST(PaletteImages, TheHeadComesFirst)
{
    const std::string big_png = plain_indexed_png(dusk, std::string(20000, '\x55'));
    EXPECT_EQ(needed("", big_png.size()), palramp::head_size);
    // The first 100 bytes already hold this PNG's table and the type of its IDAT, yet the answer
    // is still the full head: a start shorter than that is not judged.
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 100), big_png.size()), palramp::head_size);
    // The head is limited to the file's size, so a file of 10 bytes is asked for 10 and not for
    // bytes that it does not have.
    EXPECT_EQ(needed("", 10), 10U);
    // The answer equals what is already there, which tells a caller that there is nothing more to
    // read.
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 10), 10), 10U) << "a file as short as its start";
}

} // namespace
