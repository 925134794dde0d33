// TGA images: a colour map, in index order, and the refusal of damage to
// it; images without one, told by sizes that account for the whole file and
// read from their pixels as palette images; colour maps of 8-bit grey
// entries; and bytes that start as a TGA's header but are no TGA. Every file
// is written here, field by field, from the format's published layout.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "colour_word.hpp"
#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using palramp::pixel_colours;
using bytes = std::vector<unsigned char>;
using colours = std::vector<std::uint32_t>; // 0xRRGGBBAA
using namespace std::string_literals;

// Index c counts bytes from the most significant: 0 is red, 1 green, 2 blue and 3 alpha. The shift
// is 24 - 8c, so for 0x0C22C8FF and c = 1 it is 16, which leaves 0x0C22, and the mask keeps 0x22.
// c must stay within 0 to 3: at 4 the unsigned subtraction wraps and the shift count is out of
// range.
unsigned channel(std::uint32_t colour, unsigned c)
{
    return colour >> (24U - 8U * c) & 0xFFU;
}

// Chosen through layout::end and acted on at the end of tga(). A footer is what lets a damaged
// header still count as a TGA in the refusal tests below.
enum class after { nothing, footer, extension_and_footer };

// How a TGA holds its pixels, and what follows them.
struct layout {
    // Not explicit, and with defaults for the rarer fields, so that a case in a table can give a
    // layout as a short brace list such as {2, 24, 0}. The arguments are positional: to set
    // raw_packets or end, a case has to spell out the ID field and the map entries before them.
    layout(unsigned type_, unsigned depth_, unsigned descriptor_, std::string id_ = "",
        unsigned map_entries_ = 0, bool raw_packets_ = false, after end_ = after::nothing)
        : type(type_)
        , depth(depth_)
        , descriptor(descriptor_)
        , id(std::move(id_))
        , map_entries(map_entries_)
        , raw_packets(raw_packets_)
        , end(end_)
    {
    }
    // Goes into the header as it is. It also steers the writing of pixels: 3 and 11 make them
    // grey, and 9 and up make tga() pack them into run-length packets.
    unsigned type;
    // Bits a pixel as the header states them. 15 and 16 bits both take two bytes, so the stored
    // size is not simply depth / 8.
    unsigned depth;
    unsigned descriptor; // alpha bits, right to left (0x10), from the top (0x20)
    // Its length goes into one header byte, so it can be at most 255 characters. The bytes
    // themselves follow the header.
    std::string id;
    unsigned map_entries; // a colour map of 24-bit entries that no pixel uses
    bool raw_packets;     // run-length coded without runs
    after end;
};

bool grey(const layout& l)
{
    return l.type == 3 || l.type == 11;
}

// A pixel's bytes: grey from red, 5-bit fields from the top bits with alpha
// as the attribute bit, or blue, green, red and alpha.
std::string pixel(std::uint32_t c, const layout& l)
{
    // The grey level is the red channel alone, so a greyscale case needs colours whose reds tell
    // them apart.
    const unsigned r = channel(c, 0);
    const unsigned a = channel(c, 3);
    if (grey(l)) {
        return l.depth == 8 ? std::string(1, static_cast<char>(r))
                            : std::string{static_cast<char>(r), static_cast<char>(a)};
    }
    // Colours of 8 bits a pixel also come this way and take two bytes each. The refusal cases use
    // that for a truecolour header with a depth that no truecolour TGA has.
    if (l.depth <= 16) {
        // 15 bits leave the top bit clear whatever the alpha is. With 16 bits, alpha shrinks to
        // one bit, so 0x80 and 0xFF are both written as 1.
        const unsigned attribute = l.depth == 16 && a != 0 ? 1 : 0;
        // Shifts bind tighter than |, and r >> 3U << 10U works from left to right: the low three
        // bits are dropped before the field moves into place. For 0xFF5E00FF at 16 bits that is
        // 0x8000 | 31 << 10 | 11 << 5 | 0 = 0xFD60, stored as 60 FD.
        return le16(attribute << 15U | r >> 3U << 10U | channel(c, 1) >> 3U << 5U | channel(c, 2) >> 3U);
    }
    const std::string bgra{static_cast<char>(channel(c, 2)), static_cast<char>(channel(c, 1)),
        static_cast<char>(r), static_cast<char>(a)};
    // Alpha is last, so cutting to depth / 8 bytes drops it for 24 bits (3 bytes) and keeps it for
    // 32 (4 bytes).
    return bgra.substr(0, l.depth / 8);
}

// Run-length packets of the pixels, across the ends of rows as most writers
// make them: a run of each repeated pixel, the others in raw packets.
std::string packets(const std::vector<std::string>& px, bool raw_only)
{
    std::string out;
    std::size_t i = 0;
    // Each pass writes one packet of n pixels from i and moves i past them. n starts at 1, so the
    // loop makes progress, and it stops at 128 because a packet's header byte holds n - 1 in seven
    // bits.
    while (i < px.size()) {
        std::size_t n = 1;
        while (!raw_only && i + n < px.size() && n < 128 && px[i + n] == px[i]) {
            ++n;
        }
        // A pixel without an equal neighbour after it is left to the raw packet below, since a run
        // of one would save nothing. A run stores its pixel once, under a header with the top bit
        // set: three equal pixels give 0x82 and then the pixel.
        if (n > 1) {
            out += static_cast<char>(0x80U | (n - 1));
            out += px[i];
            i += n;
            continue;
        }
        // A raw packet grows until the next pixel starts a run. For A B C C it takes A and B,
        // stops because C equals its successor, and writes 01 A B; the next pass writes 81 C. The
        // test for the last pixel must come before the comparison, which would otherwise read past
        // the end of px. With raw_only, runs do not stop it, and packets fill up to 128 pixels.
        while (i + n < px.size() && n < 128
            && (raw_only || i + n + 1 == px.size() || px[i + n] != px[i + n + 1])) {
            ++n;
        }
        out += static_cast<char>(n - 1);
        for (std::size_t k = i; k < i + n; ++k) {
            out += px[k];
        }
        i += n;
    }
    return out;
}

// The s suffix keeps the final zero byte, which is part of the 18-byte signature; a plain literal
// converted to a string would stop before it.
const std::string signature = "TRUEVISION-XFILE.\0"s;

// A TGA 2.0 file: the footer, after an extension area when asked for.
std::string with_footer(const std::string& file, bool extension = false)
{
    // Two 4-byte offsets of 0 say that there is neither an extension area nor a developer area.
    // With the signature the footer takes 26 bytes, a number that the refusal of cut pixels counts
    // on.
    if (!extension) {
        return file + std::string(8, '\0') + signature;
    }
    // The area states its own length, 495, in its first two bytes, so 493 more complete it. It is
    // appended straight after the file, which is why its offset in the footer is file.size(). The
    // offset of the developer area comes second and is 0.
    const std::string area = le16(495) + std::string(493, '\0');
    return file + area + le32(static_cast<std::uint32_t>(file.size())) + le32(0) + signature;
}

// Writes 18 bytes: three single ones, the colour map's first index, length and entry size (5), the
// origin (4), width and height (4), depth and descriptor. Width and height have 16 bits each, so
// 65535 is the largest that fits. The tests patch fields by offset: 5 is the map's length, 12 the
// width, 14 the height, 16 the depth and 17 the descriptor.
std::string header(const layout& l, std::size_t width, std::size_t height)
{
    const char map_type = l.map_entries != 0 ? '\x01' : '\0';
    // The entry size is 24 bits only when there is a map. Without one, first index, length and
    // entry size must all be 0, and a case below that sets the length alone expects the header to
    // be turned down.
    return std::string{static_cast<char>(l.id.size()), map_type, static_cast<char>(l.type)} + le16(0)
        + le16(l.map_entries) + (l.map_entries != 0 ? '\x18' : '\0') + le16(0) + le16(0)
        + le16(static_cast<unsigned>(width)) + le16(static_cast<unsigned>(height))
        + static_cast<char>(l.depth) + static_cast<char>(l.descriptor);
}

// A TGA of the picture: its pixels in the order that the descriptor gives.
std::string tga(const picture& p, const layout& l)
{
    std::vector<std::string> px;
    for (std::size_t row = 0; row < p.height; ++row) {
        for (std::size_t column = 0; column < p.width; ++column) {
            // row and column count in file order, while x and y are places in the picture. Without
            // bit 0x20 the bottom line is stored first: with 4 rows, row 0 takes y = 3. Bit 0x10
            // mirrors the columns in the same way, so with 6 columns, column 0 takes x = 5.
            const std::size_t y = (l.descriptor & 0x20U) != 0 ? row : p.height - 1 - row;
            const std::size_t x = (l.descriptor & 0x10U) != 0 ? p.width - 1 - column : column;
            px.push_back(pixel(p.at(x, y), l));
        }
    }
    std::string data;
    // Packing works on the finished list of pixels, so the order set above is already in it and a
    // run may cross from one row into the next.
    if (l.type >= 9) {
        data = packets(px, l.raw_packets);
    } else {
        for (const std::string& one : px) {
            data += one;
        }
    }
    // The order is fixed by the format: header, ID field, colour map, pixels. The map's filler has
    // exactly three bytes for each entry that the header counts, because the reader finds the
    // pixels by adding these sizes up.
    const std::string file
        = header(l, p.width, p.height) + l.id + std::string(3 * std::size_t{l.map_entries}, '\x55') + data;
    return l.end == after::nothing ? file : with_footer(file, l.end == after::extension_and_footer);
}

// Gives the bytes that a read should return. Fully transparent colours are left out, so
// dusk_then_clear gives five colours and 15 bytes; 0xFFFFFF80 stays, as its alpha is not 0.
bytes rgb_of(const colours& of)
{
    bytes b;
    for (const std::uint32_t c : of) {
        if ((c & 0xFFU) != 0) {
            b.insert(b.end(),
                {static_cast<unsigned char>(channel(c, 0)), static_cast<unsigned char>(channel(c, 1)),
                    static_cast<unsigned char>(channel(c, 2))});
        }
    }
    return b;
}

// 0xRRGGBBAA from 5-bit fields, each as the byte that palramp scales back to
// it, as 15 and 16 bits a pixel hold them exactly.
std::uint32_t from_5_bits(unsigned r, unsigned g, unsigned b, unsigned alpha = 0xFFU)
{
    // pixel() gets the field back by dropping three bits. Field 16 widens to 132, as the 16-bit
    // map test below expects, and 132 >> 3 is 16 again, so nothing is lost on the way into the
    // file.
    const auto e
        = [](unsigned k) { return static_cast<std::uint32_t>(palramp::widen_field(static_cast<int>(k))); };
    return e(r) << 24U | e(g) << 16U | e(b) << 8U | alpha;
}

// Works on its own copy. It gives the colours to expect where the file has no room for alpha, as
// with 15 bits a pixel.
colours opaque(colours of)
{
    for (std::uint32_t& c : of) {
        c |= 0xFFU;
    }
    return of;
}

// Six colours, one for each cell of a 3 x 2 grid. The variants serve different depths: one ends in
// a half-transparent and a clear cell, and one has the same red, green and blue as dusk with every
// alpha 0, which a reader is expected to take as opaque.
const colours dusk = {0xFF5E00FFU, 0x0C22C8FFU, 0x000000FFU, 0x80FF40FFU, 0xFFFFFFFFU, 0x123456FFU};
const colours dusk_then_clear = {0xFF5E00FFU, 0x0C22C8FFU, 0x000000FFU, 0x80FF40FFU, 0xFFFFFF80U, 0};
const colours dusk_without_alpha
    = {0xFF5E0000U, 0x0C22C800U, 0x00000000U, 0x80FF4000U, 0xFFFFFF00U, 0x12345600U};
const colours greys = {0x000000FFU, 0x333333FFU, 0x666666FFU, 0x999999FFU, 0xCCCCCCFFU, 0xFFFFFFFFU};
const colours greys_then_clear = {0x000000FFU, 0x333333FFU, 0x666666FFU, 0x999999FFU, 0xCCCCCC80U, 0};
// The last colour has alpha 0, so at 16 bits its attribute bit is clear and its cell must come
// back as transparent.
const colours fives = {from_5_bits(31, 0, 7), from_5_bits(1, 30, 16), from_5_bits(0, 0, 0),
    from_5_bits(9, 1, 27), from_5_bits(31, 31, 31), from_5_bits(4, 0, 2, 0)};

// n distinct opaque colours.
colours distinct(std::size_t n)
{
    // n can be at most 64: the last index is then 63 and its red 252, while 64 would push red past
    // a byte and make 255 - i * 4 wrap. Red rises by 4 from colour to colour, so the colours stay
    // distinct when written as grey. The second one is 0x04FB03FF.
    colours of;
    for (std::uint32_t i = 0; i < n; ++i) {
        of.push_back((i * 4) << 24U | (255 - i * 4) << 16U | (i * 3) << 8U | 0xFFU);
    }
    return of;
}

// A palette image of 3 x 2 cells of 2 x 2 pixels, as each TGA holds it.
struct told_case {
    const char* what;
    layout l;
    colours of;
    // Empty means that the colours come back as `of` has them, less the clear ones.
    colours read_as; // when not `of`: the pixels made opaque
};

// The header of a TGA of this type, 1 by 1 pixels of 8 bits, with a colour
// map of `length` entries of `bits` from index `first`, after an ID field of
// `id` bytes.
std::string tga_header(unsigned type, unsigned length, unsigned bits, unsigned first = 0, unsigned id = 0)
{
    // The map type follows from the length, so a header that contradicts itself is made by
    // patching this one with with(). The ID field is given here by length alone; tga() below adds
    // its bytes.
    const unsigned map_type = length == 0 ? 0 : 1;
    return std::string{static_cast<char>(id), static_cast<char>(map_type), static_cast<char>(type)}
    + le16(first) + le16(length) + static_cast<char>(bits) + le16(0) + le16(0) + le16(1) + le16(1) + '\x08'
        + '\x20'; // the first line at the top
}

// A TGA of this header, its ID field, its colour map and one pixel.
std::string tga(const std::string& header, const std::string& map)
{
    // The ID length is read back from the header's first byte, so a patched header still gets a
    // matching field. The cast to unsigned char keeps lengths above 127 from turning negative and
    // then into a huge size. The closing zero byte is the pixel: index 0, or black in a greyscale
    // TGA.
    return header + std::string(static_cast<unsigned char>(header[0]), 'i') + map + '\0';
}

// What ends a TGA 2.0 file: no extension area, no developer area, and the
// signature.
const std::string tga_footer = std::string(8, '\0') + "TRUEVISION-XFILE.\0"s;

// A TGA map entry of 16 bits: the attribute bit, then 5 bits each of red,
// green and blue.
std::string a1r5g5b5(unsigned a, unsigned r, unsigned g, unsigned b)
{
    // The fields are not masked, so each must be at most 31 and the attribute at most 1, or they
    // spill into their neighbours. (0, 1, 16, 30) gives 0x0400 | 0x0200 | 0x1E = 0x061E, stored as
    // 1E 06.
    return le16(a << 15U | r << 10U | g << 5U | b);
}

TEST(PaletteTga, ToldByItsSizesAndReadFromItsPixels)
{
    // The picture has 6 x 4 pixels, so at 24 bits its pixels take 72 bytes and a plain file 90.
    // With the 7-byte ID field and a map of two entries the pixels start at 18 + 7 + 6 = 31 and
    // the file has 103 bytes. The descriptors vary the corner where storage starts, and the
    // expected order of colours stays the same.
    const std::vector<told_case> cases{
        {"32 bits with 8 of alpha, from the bottom, as GIMP exports", {2, 32, 0x08}, dusk_then_clear, {}},
        {"32 bits from the top", {2, 32, 0x28}, dusk_then_clear, {}},
        {"32 bits with 8 of alpha, every alpha 0", {2, 32, 0x08}, dusk_without_alpha, dusk},
        {"24 bits from the bottom right", {2, 24, 0x10}, dusk, {}},
        {"24 bits from the top right, after an ID field and a colour map", {2, 24, 0x30, "palramp", 2}, dusk,
            {}},
        {"16 bits, the attribute bit as alpha", {2, 16, 0x01}, fives, {}},
        {"15 bits", {2, 15, 0x20}, opaque(fives), {}},
        {"greyscale, 8 bits", {3, 8, 0}, greys, {}},
        {"run-length, 24 bits", {10, 24, 0}, dusk, {}},
        {"run-length, 32 bits with alpha, from the top", {10, 32, 0x28}, dusk_then_clear, {}},
        {"run-length, raw packets only", {10, 24, 0x20, "", 0, true}, dusk, {}},
        {"run-length, 16 bits", {10, 16, 0x01}, fives, {}},
        {"run-length greyscale, 16 bits with 8 of alpha", {11, 16, 0x08}, greys_then_clear, {}},
        {"run-length with a footer", {10, 24, 0, "", 0, false, after::footer}, dusk, {}},
        {"run-length with an extension area and a footer",
            {10, 32, 0x08, "", 0, false, after::extension_and_footer}, dusk_then_clear, {}},
    };
    for (const auto& c : cases) {
        const std::string file = tga(cells(3, 2, 2, c.of), c.l);
        // The bytes and the wording must both be judged by what is read, not by what was written:
        // dusk_without_alpha ends in alpha 0, yet six opaque cells are expected.
        const colours& want = c.read_as.empty() ? c.of : c.read_as;
        EXPECT_EQ(identify(file), palette_kind::palette_image) << c.what;
        const palramp::palette_read r = read(file);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.kind, palette_kind::palette_image) << c.what;
        EXPECT_EQ(r.bytes, rgb_of(want)) << c.what;
        EXPECT_EQ(r.what,
            (want.back() & 0xFFU) == 0 ? "a palette image: 5 cells of 2 x 2 pixels, then 1 transparent one"
                                       : "a palette image: 6 cells of 2 x 2 pixels")
            << c.what;
    }
}

// 15 and 16 bits a pixel hold 5-bit fields, which palramp's words are made
// of: each pixel must come back from palramp as the word of its fields.
TEST(PaletteTga, FiveBitPixelsComeBackAsTheirWords)
{
    // The third layout sets the top bit of its pixels while its descriptor declares no alpha bits,
    // and the first declares one. The colours must be the same either way.
    for (const layout& l : {layout{2, 16, 0x21}, layout{2, 15, 0x20}, layout{10, 16, 0x20}}) {
        // A raw packet's header holds the count less one, so 0x1F announces 32 pixels, the full
        // width of the single row.
        std::string row = l.type == 10 ? "\x1F" : ""; // one raw packet of the 32
        for (unsigned k = 0; k < 32; ++k) {
            // The three fields move differently (k up, 31 - k down, k / 2 at half speed), so a
            // swap of channels shows. At 16 bits, pixel 5 is 0x8000 | 5 << 10 | 26 << 5 | 2 =
            // 0x9742; the top bit keeps it from being taken as transparent.
            row += le16((l.depth == 16 ? 1U << 15U : 0U) | k << 10U | (31 - k) << 5U | k / 2);
        }
        const palramp::palette_read r = read(header(l, 32, 1) + row);
        ASSERT_TRUE(r.ok) << r.error;
        // Stops the test unless there are three bytes for each of the 32 pixels, as the loop below
        // indexes up to byte 95.
        ASSERT_EQ(r.bytes.size(), 96U);
        for (unsigned k = 0; k < 32; ++k) {
            // palramp's word has red in the low bits and blue in the high ones, the reverse of the
            // TGA pixel. Pixel 5 must give 5 | 26 << 5 | 2 << 10 = 0xB45.
            EXPECT_EQ(palramp::pack_colour_word(r.bytes[3 * k], r.bytes[3 * k + 1], r.bytes[3 * k + 2]),
                static_cast<int>(k | (31 - k) << 5U | k / 2 << 10U))
                << l.type << ", " << l.depth << " bits, pixel " << k;
        }
    }
}

// netpbm's pamtotga writes a grey image's colour map in entries of 8 bits,
// a grey level each, after an ID field of one byte.
TEST(PaletteTga, MapEntriesOf8BitsAreGreyLevels)
{
    // The map is 00 80 FF, and the three pixels index it as 2, 0, 1. The result must follow the
    // map, not the pixels, so black comes first.
    const std::string mapped = "\x01\x01\x01"s + le16(0) + le16(3) + '\x08' + le16(0) + le16(0) + le16(3)
        + le16(1) + '\x08' + '\0' + 'g' + "\x00\x80\xFF"s;
    // The second file has image type 9 and puts its indexes in one raw packet, whose header 0x02
    // means three pixels. The map before them is the same.
    for (const std::string& file :
        {mapped + "\x02\x00\x01"s, with(mapped, 2, "\x09") + "\x02\x02\x00\x01"s}) {
        EXPECT_EQ(identify(file), palette_kind::tga);
        const palramp::palette_read r = read(file);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.what, "a colour-mapped TGA");
        EXPECT_EQ(r.bytes, (bytes{0, 0, 0, 128, 128, 128, 255, 255, 255}));
    }
}

// Bytes whose first 18 happen to make a truecolour or greyscale TGA's
// header, but whose sizes do not account for the file, or whose header does
// not fit: no TGA, whatever they are.
TEST(PaletteTga, BytesWhoseSizesDoNotAddUpAreNoTga)
{
    const picture p = cells(3, 2, 2, dusk);
    // 18 bytes of header and 24 pixels of 3 bytes make 90 bytes. The packed twin has 12 runs of
    // two pixels at 4 bytes each, so 66 bytes.
    const std::string stored = tga(p, {2, 24, 0});
    const std::string packed = tga(p, {10, 24, 0});
    struct row {
        const char* what;
        std::string file;
    };
    // Without a footer, the sizes have to come out exactly. An ID field of 3 bytes would need 93
    // bytes where there are 90, and 32 bits a pixel would need 114. For the packed file, a height
    // of 3 leaves room for 18 pixels and a height of 5 asks for 30, while the packets hold 24.
    const std::vector<row> cases{
        {"three bytes past the pixels", stored + "\x01\x02\x03"},
        {"three bytes short of them", stored.substr(0, stored.size() - 3)},
        {"an ID field that leaves no room for the pixels", with(stored, 0, "\x03")},
        {"32 bits a pixel over pixels of 24", with(stored, 16, "\x20")},
        {"a colour map's length, with no colour map", with(stored, 5, le16(1))},
        {"alpha bits in 24 bits a pixel", with(stored, 17, "\x08")},
        {"the descriptor's reserved bits", with(stored, 17, "\x40")},
        {"8 bits a pixel in a truecolour TGA", tga(p, {2, 8, 0})},
        {"24 bits a pixel in a greyscale TGA", with(stored, 2, "\x03")},
        {"no width", header({2, 24, 0}, 0, 4)},
        {"run-length packets that end before the file does", packed + "\x01\x02\x03"},
        {"a file that ends inside its packets", packed.substr(0, packed.size() - 3)},
        {"packets of more pixels than the header gives", with(packed, 14, le16(3))},
        {"packets of fewer", with(packed, 14, le16(5))},
    };
    for (const auto& c : cases) {
        const palette_kind kind = identify(c.file);
        EXPECT_NE(kind, palette_kind::palette_image) << c.what;
        EXPECT_NE(kind, palette_kind::tga) << c.what;
        const palramp::palette_read r = read(c.file);
        // What the bytes are taken for instead is left open, but both ways of asking must agree on
        // it, and the description must not mention a TGA.
        EXPECT_EQ(r.kind, kind) << c.what;
        EXPECT_EQ(r.what.find("TGA"), std::string::npos) << c.what << ": " << r.what;
    }
}

TEST(PaletteTga, RefusedByName)
{
    const picture p = cells(3, 2, 2, dusk);
    // Sixteen single-pixel cells in a square, all different. This is expected to be no palette
    // image, although a single row of 32 different pixels is read as one above.
    const picture photo = cells(4, 4, 1, distinct(16));
    const std::string stored = tga(p, {2, 24, 0});
    const std::string packed = tga(p, {10, 24, 0});
    // Several of these headers are the ones that the test above expects to be no TGA. The footer
    // settles that the file is one, so the damage gets named instead. For the pixels cut short, 60
    // bytes are kept and 26 of footer added, which gives the 86 in the message against the 90
    // needed. In the packed file, 30 bytes hold the header and three whole packets, 6 of the 24
    // pixels.
    const std::vector<refusal_case> cases{
        {"a truecolour TGA that is no palette image", tga(photo, {2, 32, 0x08}), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "a truecolour TGA of 4 x 4 pixels with 16 colours is no palette image (a grid of one-colour "
            "squares)"},
        {"a greyscale TGA that is no palette image", tga(photo, {11, 8, 0}), std::nullopt,
            palette_kind::palette_image, "a greyscale TGA",
            "a greyscale TGA of 4 x 4 pixels with 16 colours is no palette image"},
        {"a footer, 8 bits a pixel in a truecolour TGA", with_footer(tga(p, {2, 8, 0})), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "the header gives 8 bits a pixel, not the 15, 16, 24 or 32 of a truecolour TGA"},
        {"a footer, 24 bits a pixel in a greyscale TGA", with_footer(with(stored, 2, "\x03")), std::nullopt,
            palette_kind::palette_image, "a greyscale TGA",
            "the header gives 24 bits a pixel, not the 8 or 16 of a greyscale TGA"},
        {"a footer, a colour map's length with no colour map", with_footer(with(stored, 5, le16(1))),
            std::nullopt, palette_kind::palette_image, "a truecolour TGA",
            "the header gives no colour map, but a colour map's first index, length or entry size"},
        {"a footer, alpha bits in 24 bits a pixel", with_footer(with(stored, 17, "\x08")), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "the header's image descriptor gives 8 bits of alpha, more than the 0 that 24 bits a pixel leave "
            "beside the colour"},
        {"a footer, its pixels cut short", with_footer(stored.substr(0, 60)), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "the TGA ends inside its pixels, which need 90 bytes from its start, and it has 86"},
        {"a footer, its packets cut short", with_footer(packed.substr(0, 30)), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "the TGA ends inside its run-length packets, after"},
        {"a footer, its colour map past its end", with_footer(header({2, 24, 0, "", 300}, 1, 1)),
            std::nullopt, palette_kind::palette_image, "a truecolour TGA",
            "the TGA ends inside its colour map of 300 colours"},
        {"a footer, too many pixels", with_footer(header({2, 24, 0}, 65535, 65535)), std::nullopt,
            palette_kind::palette_image, "a truecolour TGA",
            "a truecolour TGA of 65535 x 65535 pixels is too large to read"},
        {"a truecolour TGA as TGA", stored, palette_kind::tga, palette_kind::tga, "a truecolour TGA",
            "a truecolour TGA holds no colour table: its colours are in its pixels, read as a palette image"},
        {"a colour-mapped TGA as a palette image", tga(p, {1, 8, 0, "", 6}), palette_kind::palette_image,
            palette_kind::palette_image, "a palette image",
            "a palette image is a PNG, a GIF, a BMP of 1 to 32 bits, or a truecolour or greyscale TGA, and "
            "this file is none of them"},
    };
    check_refusals(cases);
    // An image that is no palette image still has its distinct colours.
    const palramp::palette_read all
        = palramp::read_palette(exact_copy(cases[0].content), std::nullopt, pixel_colours::distinct);
    EXPECT_TRUE(read(cases[0].content).distinct_readable);
    EXPECT_TRUE(all.ok) << all.error;
    EXPECT_EQ(all.what, "the distinct colours of a truecolour TGA of 4 x 4 pixels");
    EXPECT_EQ(all.bytes, rgb_of(distinct(16)));
}

// A TGA longer than the head that identify() sees: told from the head by
// its sizes when it is uncompressed, and by its packets so far and the size
// of the rest when they are run-length. A reader that holds the head alone
// must read any such file whole, which tells it.
TEST(PaletteTga, AHeadThatMayBeATgaIsReadWhole)
{
    // 64 x 64 pixels, 4096 in all. Uncompressed at 32 bits the file has 18 + 16384 bytes. In raw
    // packets at 24 bits it has 18 + 32 x 385 = 12338 bytes, since the 4096 pixels fill 32 packets
    // of 128.
    const picture p = cells(8, 8, 8, distinct(64));
    const std::string stored = tga(p, {2, 32, 0x08});
    const std::string packed = tga(p, {10, 24, 0, "", 0, true});
    // Without this the head could be the whole of the packed file, and the cases would no longer
    // tell a guess from the head apart from a full read.
    ASSERT_GT(packed.size(), palramp::head_size);
    struct row {
        const char* what;
        std::string file;
        // The two answers may differ: a packed file cut after the head still looks right from the
        // head, and the full read finds that pixels are missing.
        bool told_from_head;
        bool read_whole;
    };
    // The size bounds decide the last two cases. A height of 8192 asks for 524288 pixels, which
    // take at least 4096 runs of 4 bytes, or 16384 bytes, more than the file has. In the other
    // direction, 4096 pixels take at most 4 bytes each as packets of one, again 16384 bytes, and
    // 40000 more bytes exceed that.
    const std::vector<row> cases{
        {"uncompressed", stored, true, true},
        {"uncompressed, cut short", stored.substr(0, stored.size() - 4), false, false},
        {"run-length", packed, true, true},
        {"run-length, cut short past the head", packed.substr(0, packed.size() - 3), true, false},
        {"run-length, more pixels than the rest of the file can hold", with(packed, 14, le16(8192)), false,
            false},
        {"run-length, more bytes after the head than its pixels can take",
            packed + std::string(40000, '\x01'), false, false},
    };
    for (const auto& c : cases) {
        const std::string_view head = std::string_view(c.file).substr(0, palramp::head_size);
        // Expected for the damaged files too: none of these may be streamed as raw bytes on the
        // strength of the head.
        EXPECT_FALSE(palramp::raw_whatever_follows(exact_copy(head), c.file.size())) << c.what;
        EXPECT_EQ(identify(c.file) == palette_kind::palette_image, c.told_from_head) << c.what;
        const palramp::palette_read r = read(c.file);
        EXPECT_EQ(r.kind == palette_kind::palette_image, c.read_whole) << c.what;
        if (c.read_whole) {
            EXPECT_EQ(r.what, "a palette image: 64 cells of 8 x 8 pixels") << c.what;
            EXPECT_EQ(r.bytes, rgb_of(distinct(64))) << c.what;
        }
    }
}

TEST(PaletteTga, ToldByItsHeaderAndColourMap)
{
    const std::string mapped = tga_header(1, 2, 24);
    // A colour-mapped TGA is told by a header whose fields fit together, so bytes after its map do
    // no harm and a cut map still counts. A truecolour header of 8 bits a pixel does not fit, and
    // only the footer makes it a TGA. Entries from index 255 fail because 255 + 2 = 257 is more
    // than 8 bits can index. The map type is patched with "\x00"s, as a plain "\x00" would convert
    // to an empty string.
    const std::vector<kind_case> cases{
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
    };
    check_kinds(cases);
}

TEST(PaletteTga, ReadsItsColourMapInIndexOrder)
{
    // Stands in for the colours of the same name above within this test. In hexadecimal it is 10
    // 20 30 and 40 50 60, so the maps below store 30 20 10 and 60 50 40.
    const bytes dusk{16, 32, 48, 64, 80, 96};
    // Alpha and attribute bits of map entries must not matter: the second 32-bit entry has alpha 0
    // and still gives its colour. A first index of 16 adds no filler for indexes 0 to 15. The map
    // of 300 entries needs 16-bit pixels to be indexed, and it is read although a single byte
    // follows it.
    const std::vector<read_case> cases{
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
    };
    check_reads(cases);
}

TEST(PaletteTga, RefusesAColourMapThatIsDamaged)
{
    const std::string mapped = tga_header(1, 2, 24);
    // Two things lead to a named refusal: a footer, or the caller asking for a TGA. Where the
    // content is something else, the message also says what it is. The GIMP palette gives colour
    // map type 73 because its second byte is the letter I, and the 17 counted bytes are one short
    // of a header.
    const std::vector<refusal_case> cases{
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
    };
    check_refusals(cases);
}

// A 16-bit entry holds 5-bit fields, which palramp's words are made of:
// each must come back from palramp as the field it was.
TEST(PaletteTga, FiveBitMapEntriesComeBackAsTheirFields)
{
    std::string map;
    for (unsigned k = 0; k < 32; ++k) {
        // The attribute bit alternates with k so that a reader that let it into the red field, or
        // dropped entries by it, would fail here.
        map += a1r5g5b5(k & 1U, k, 31 - k, k / 2);
    }
    const palramp::palette_read r = read(tga(tga_header(1, 32, 16), map));
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.bytes.size(), 96U);
    for (unsigned k = 0; k < 32; ++k) {
        // Scaling down must undo the widening exactly. Entry 4 has the fields 4, 27 and 2, and
        // those same numbers must come back from its three bytes.
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k]), static_cast<int>(k)) << "red " << k;
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k + 1]), static_cast<int>(31 - k))
            << "green " << 31 - k;
        EXPECT_EQ(palramp::scale_component(r.bytes[3 * k + 2]), static_cast<int>(k / 2)) << "blue " << k / 2;
    }
}

// A reader that holds only the head of a file streams it as raw bytes only
// where the footer at its end, unseen, could not make it a TGA.
TEST(PaletteTga, AHeadThatMayBeAColourMappedTgaIsReadWhole)
{
    // The file has 19 + 5001 + 26 = 5046 bytes, and the footer that makes it a TGA is at the very
    // end, out of the head's sight.
    const std::string truecolour = tga(tga_header(2, 0, 0), "") + std::string(5001, '\x01') + tga_footer;
    // A width of 0 rules out a TGA by the header alone, but a footer could still make this a
    // damaged one, so the head must not settle it.
    const std::string no_width
        = with(tga(tga_header(1, 2, 24), counting(6)), 12, le16(0)) + std::string(5000, '\x01');
    const std::string binary = counting(5001, 2);
    struct row {
        const char* what;
        std::string file;
        bool raw;
    };
    // The truecolour start is expected to stay open at 4500 bytes and to be raw at 99, where the
    // head is the whole file and shows that no footer follows. The last case is raw at any length,
    // because a footer does not make a TGA of bytes that do not start as one.
    const std::vector<row> cases{
        {"a truecolour TGA with a footer", truecolour, false},
        {"the start of a truecolour TGA without one", truecolour.substr(0, 4500), false},
        {"a colour-mapped TGA of no width", no_width, false},
        {"the whole of the start of a truecolour TGA", truecolour.substr(0, 99), true},
        {"bytes that are no TGA's start", binary, true},
    };
    for (const auto& c : cases) {
        const std::string_view head = std::string_view(c.file).substr(0, palramp::head_size);
        EXPECT_EQ(palramp::raw_whatever_follows(exact_copy(head), c.file.size()), c.raw) << c.what;
    }
    // The head alone gives raw here, so a caller that trusted it would stream a TGA as colours.
    // That is why raw_whatever_follows() has to say no for this file, and the full read then finds
    // the footer.
    EXPECT_EQ(identify(truecolour), palette_kind::raw) << "the head alone";
    EXPECT_EQ(read(truecolour).kind, palette_kind::palette_image) << "the whole file";
}

} // namespace
