// The reading of BMPs and of the icons and cursors that hold one (a DIB) or
// a PNG: the colour table, in index order, and the refusal of images
// without one and of damage. Every fixture is built here, field by field.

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

// An image that has a colour table must be told from one that has none, which is a palette_image,
// and from raw colours whose first bytes merely look like a header. The near misses matter most:
// they keep plain colour data from being refused as a damaged image.
TEST(PaletteBmp, ToldByItsHeaderOrDirectory)
{
    // The first two contents are both 12 bytes long and differ only in the size field: 1078 is
    // possible, but 25 is one less than a 14-byte file header and the smallest, 12-byte, info
    // header take. The third has colours where the first has zeros. Header sizes 12, 16 and 40
    // make a BMP, 41 does not. The ICO's single entry gives 4 bytes at offset 22, just past the
    // 6-byte directory header and the 16-byte entry, where "abcd" lies; the black colours have the
    // icon's type but a count of 0.
    const std::vector<kind_case> cases{
        {"BMP, cut short in its header", "BM" + le32(1078) + le32(0) + le16(0), palette_kind::bmp},
        {"colours that start with BM and a size too small for one", "BM" + le32(25) + le32(0) + "\0\0"s,
            palette_kind::raw},
        {"colours that start with BM and a size, then colours", "BM" + le32(1078) + "\1\2\3\4\5\6",
            palette_kind::raw},
        {"BMP", bmp(40), palette_kind::bmp},
        {"BMP, OS/2 header", bmp(12), palette_kind::bmp},
        {"8-bit BMP", bmp_file(8, 1, "\1\2\3\0"s), palette_kind::bmp},
        {"24-bit BMP", bmp_file(24, 0, ""), palette_kind::palette_image},
        {"16-bit BMP", bmp_file(16, 0, ""), palette_kind::palette_image},
        {"BMP, OS/2 header of 16 bytes", bmp(16), palette_kind::bmp},
        {"colours that start with BM", bmp(41) + "\0\0"s, palette_kind::raw},
        {"ICO", std::string("\0\0\1\0\1\0", 6) + std::string(8, '\0') + le32(4) + le32(22) + "abcd",
            palette_kind::ico},
        {"black colours that start as an ICO does", std::string(30, '\0').replace(2, 1, "\1"),
            palette_kind::raw},
    };
    check_kinds(cases);
}

TEST(PaletteBmp, ReadsTheTableOfABmpOrOfAnIconsFirstImage)
{
    // Table entries are stored blue, green, red, so 30 20 10 must come out as 10 20 30. They take
    // four bytes, or three after a 12-byte header. A count of 0 means as many as the bits can
    // index, 16 for 4 bits, unless the pixels start sooner: six bytes of table after a 12-byte
    // header are 2 colours, not 256. Literals that hold a zero byte need the s suffix or an
    // explicit length, or they would end at it.
    const std::vector<read_case> cases{
        {"1-bit BMP", bmp_file(1, 0, "\x30\x20\x10\0\x60\x50\x40\0"s), palette_kind::bmp, "a 1-bit BMP",
            dusk_colours},
        {"4-bit BMP of 2 colours in use", bmp_file(4, 2, "\x30\x20\x10\0\x60\x50\x40\0"s), palette_kind::bmp,
            "a 4-bit BMP", dusk_colours},
        {"4-bit BMP, count 0", bmp_file(4, 0, repeated(std::string("\x30\x20\x10\0", 4), 16)),
            palette_kind::bmp, "a 4-bit BMP", as_bytes(repeated("\x10\x20\x30", 16))},
        {"4-bit BMP of all 16 colours in use",
            bmp_file(4, 16, repeated(std::string("\x30\x20\x10\0", 4), 16)), palette_kind::bmp, "a 4-bit BMP",
            as_bytes(repeated("\x10\x20\x30", 16))},
        {"4-bit BMP, OS/2 header of 16 bytes", bmp_file(4, 0, "\x30\x20\x10\0\x60\x50\x40\0"s, 16),
            palette_kind::bmp, "a 4-bit BMP", dusk_colours},
        {"8-bit BMP", bmp_file(8, 2, "\x30\x20\x10\0\x60\x50\x40\0"s), palette_kind::bmp, "an 8-bit BMP",
            dusk_colours},
        {"8-bit BMP, 124-byte header", bmp_file(8, 2, "\x30\x20\x10\0\x60\x50\x40\0"s, 124),
            palette_kind::bmp, "an 8-bit BMP", dusk_colours},
        {"1-bit OS/2 BMP", bmp_file(1, 0, "\x30\x20\x10\x60\x50\x40", 12), palette_kind::bmp, "a 1-bit BMP",
            dusk_colours},
        {"8-bit OS/2 BMP with 2 colours before its pixels", bmp_file(8, 0, "\x30\x20\x10\x60\x50\x40", 12),
            palette_kind::bmp, "an 8-bit BMP", dusk_colours},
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
    };
    check_reads(cases);
}

TEST(PaletteBmp, RefusesImagesWithoutATableAndDamage)
{
    const std::string good_png = plain_indexed_png(dusk);
    std::string bad_crc = good_png;
    // The byte four past the chunk's name is the first of its data. Flipping one bit there leaves
    // the length and the stored CRC alone, so only the CRC check can notice.
    bad_crc[bad_crc.find("PLTE") + 4] ^= 1;
    // Builds the cases where the content alone decides the kind, hence the nullopt. Two of them
    // depend on their numbers. The 8-bit image promises 256 colours, 1024 bytes, but holds 2; the
    // second image's 1100 bytes would supply the rest, so the table must be held to the first
    // image's end and not the file's. "GIF8" read as a little-endian header size is 0x38464947,
    // which is 944130375.
    const auto icon
        = [](const char* what, std::string content, const char* says, const char* found = "an ICO icon") {
              return refusal_case{what, std::move(content), std::nullopt, palette_kind::ico, found, says};
          };
    // With a 40-byte header the table starts at byte 54. Three colours then end at 66, past pixels
    // that start at 62. The 17-colour table is whole, 68 bytes, so only its count is wrong.
    // 0x10002 is 65538, whose low 16 bits are 2, and two entries are present: a reader that kept
    // only those bits would accept it. Cutting at 90 leaves 36 bytes of table, 9 colours of 256.
    // The last case names the kind itself, so the message can add what the content really is.
    const std::vector<refusal_case> cases{
        {"ICO of 32 bits a pixel",
            std::string("\0\0\1\0\1\0", 6) + std::string(8, '\0') + le32(40) + le32(22) + le32(40) + le32(1)
                + le32(2) + le16(1) + le16(32) + std::string(24, '\0'),
            std::nullopt, palette_kind::ico, "an ICO icon",
            "the first image of the icon has 32 bits a pixel, and holds no palette"},
        {"24-bit BMP without its pixels", bmp_file(24, 0, "").substr(0, 54), std::nullopt,
            palette_kind::palette_image, "a truecolour BMP",
            "the BMP ends inside its pixels, which need 58 bytes from its start, and it has 54"},
        {"BMP, cut short in its header", "BM" + le32(1078) + le32(0) + le16(0), std::nullopt,
            palette_kind::bmp, "a BMP image", "a BMP cut short after 12 bytes"},
        {"BMP, more colours in use than 4 bits index", bmp_file(4, 17, std::string(68, '\0')), std::nullopt,
            palette_kind::bmp, "a 4-bit BMP",
            "17 colours in use, more than the 16 that 4 bits a pixel can index"},
        {"BMP, a colours-used field past 65,535", bmp_file(4, 0x10002, std::string(8, '\0')), std::nullopt,
            palette_kind::bmp, "a 4-bit BMP", "65538 colours in use, more than the 16"},
        {"BMP, table cut short", bmp_file(8, 0, std::string(1024, '\0')).substr(0, 90), std::nullopt,
            palette_kind::bmp, "an 8-bit BMP", "the BMP ends inside its colour table of 256 colours"},
        {"BMP, table over its pixels", bmp_file(8, 3, std::string(8, '\0')), std::nullopt, palette_kind::bmp,
            "an 8-bit BMP", "the colour table of 3 colours runs past the start of the pixels, at byte 62"},
        {"BMP, 3 bits a pixel", bmp_file(3, 0, std::string(32, '\0')), std::nullopt, palette_kind::bmp,
            "a BMP image", "3 bits a pixel, which a BMP does not have"},
        {"BMP, header cut short", bmp_file(8, 0, "").substr(0, 40), std::nullopt, palette_kind::bmp,
            "a BMP image", "the BMP ends inside its header"},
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
        {"a PNG read as an icon", good_png, palette_kind::ico, palette_kind::ico, "an ICO icon",
            "not an icon or a cursor: it does not start with a directory of them whose first image is in the "
            "file "
            "(by its content it is a PNG image)"},
    };
    check_refusals(cases);
}

// An icon's directory starts with a reserved word, 0, and its type's high
// byte, 0: with either set, the same bytes are no icon.
TEST(PaletteBmp, AnIconsReservedWordIsZero)
{
    const std::string icon = ico(1, {dib(1, 0, bgr0(dusk), std::string(8, '\0'))});
    // The untouched icon must pass first, or the refusals below would prove nothing about the
    // changed byte.
    EXPECT_EQ(identify(icon), palette_kind::ico);
    // Byte 9 is the reserved byte of the first directory entry, after its width, height and colour
    // count. Byte 2 is left out because it already holds 1, the type of an icon.
    for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{6 + 3}}) {
        std::string other = icon;
        other[at] = '\x01';
        // Only "not an icon" is required here; which other kind the bytes are given is left open.
        EXPECT_NE(identify(other), palette_kind::ico) << at;
        // Asking for an icon by name must not get past the same check.
        const palramp::palette_read r = read(other, palette_kind::ico);
        EXPECT_FALSE(r.ok) << at;
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message and leaves its ending free.
        EXPECT_EQ(r.error.rfind("not an icon or a cursor", 0), 0U) << at << ": " << r.error;
    }
}

} // namespace
