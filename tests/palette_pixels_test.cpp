// Images without a colour table, read from their pixels: PNGs of every
// colour type but indexed, at every bit depth, interlaced or not, and BMPs of
// 16, 24 and 32 bits in each layout of their pixels. Every file is written
// here from the colours of its cells: a PNG's IDAT in stored deflate blocks,
// which need no compressor.

#include "palette.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using palramp::pixel_colours;
using bytes = std::vector<unsigned char>;
using colours = std::vector<std::uint32_t>; // 0xRRGGBBAA
using namespace std::string_literals;

// Channels count from the top byte: 0 red, 1 green, 2 blue, 3 alpha. Channel 1 of 0x0C22C8FF is
// shifted down by 16 to give 0x22. The index must stay below 4, or the unsigned shift count wraps.
unsigned channel(std::uint32_t colour, unsigned c)
{
    return colour >> (24U - 8U * c) & 0xFFU;
}

// The samples of a pixel as a PNG of this colour type and depth stores them:
// grey from red; 16 bits with a low byte that must be dropped, not rounded.
std::vector<unsigned> samples(std::uint32_t colour, unsigned type, unsigned depth)
{
    std::vector<unsigned> s;
    // Type 0 is grey, 2 RGB, 4 grey with alpha, and what is left, here 6, RGB with alpha. Grey
    // keeps one sample of the three, so its fixtures need colours whose channels are equal.
    const std::vector<unsigned> order = type == 0 ? std::vector<unsigned>{0}
        : type == 2                               ? std::vector<unsigned>{0, 1, 2}
        : type == 4                               ? std::vector<unsigned>{0, 3}
                                                  : std::vector<unsigned>{0, 1, 2, 3};
    for (const unsigned c : order) {
        const unsigned v = channel(colour, c);
        // At 16 bits 0 is stored as 0x00A5, which rounding would make 1, and a clear pixel's alpha
        // is 0 again only once the low byte is dropped. Below 8 bits the top bits are kept: 0x55
        // at 4 bits is 5.
        s.push_back(depth == 16 ? v << 8U | 0xA5U : v >> (8U - depth));
    }
    return s;
}

// The filtered rows (filter 0) of the pixels at x0 + k dx, y0 + k dy.
std::string rows(const picture& p, unsigned type, unsigned depth, std::size_t x0, std::size_t y0,
    std::size_t dx, std::size_t dy)
{
    std::string out;
    for (std::size_t y = y0; y < p.height; y += dy) {
        // An interlace pass without columns has no rows either, not even filter bytes. A picture 4
        // pixels wide leaves out the second Adam7 pass this way, as that starts at column 4; a
        // pass that starts below the picture does not enter the loop.
        if (x0 >= p.width) {
            break;
        }
        out += '\0';
        // The accumulator starts afresh with the row, since PNG rows begin on a byte boundary.
        unsigned acc = 0;
        unsigned bits = 0;
        for (std::size_t x = x0; x < p.width; x += dx) {
            for (const unsigned s : samples(p.at(x, y), type, depth)) {
                if (depth == 16) {
                    out += static_cast<char>(s >> 8U);
                    out += static_cast<char>(s & 0xFFU);
                    continue;
                }
                // The earlier sample takes the higher bits: at 2 bits, 1, 2, 3, 0 become 0x6C. The
                // depths that get here divide 8, so a byte fills up exactly and the test for 8
                // cannot be stepped over.
                acc = acc << depth | s;
                bits += depth;
                if (bits == 8) {
                    out += static_cast<char>(acc);
                    acc = 0;
                    bits = 0;
                }
            }
        }
        // A last partial byte is shifted up so that its unused bits are the low ones: six 1-bit
        // pixels 000111 become 00011100, 0x1C.
        if (bits != 0) {
            out += static_cast<char>(acc << (8 - bits));
        }
    }
    return out;
}

// IHDR stores the depth before the colour type, the other way round from the parameters here. The
// two zeros after them are the compression and filter methods, and the last byte is 1 for Adam7.
std::string png_header(std::size_t width, std::size_t height, unsigned type, unsigned depth, bool interlaced)
{
    return "\x89PNG\r\n\x1A\n"
        + chunk("IHDR",
            be32(static_cast<std::uint32_t>(width)) + be32(static_cast<std::uint32_t>(height))
                + static_cast<char>(depth) + static_cast<char>(type) + '\0' + '\0'
                + static_cast<char>(interlaced ? 1 : 0));
}

// A PNG of the picture, with these chunks between its header and its pixels.
std::string png(const picture& p, unsigned type, unsigned depth, bool interlaced = false,
    const std::string& before_pixels = "")
{
    std::string data;
    if (interlaced) {
        // First column, first row, column step and row step of the Adam7 passes, in the order that
        // rows takes them. The passes follow one another in a single compressed stream, so their
        // rows are gathered in one string before it is wrapped.
        constexpr std::array<std::array<std::size_t, 4>, 7> passes{{{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8},
            {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
        for (const auto& pass : passes) {
            data += rows(p, type, depth, pass[0], pass[1], pass[2], pass[3]);
        }
    } else {
        data = rows(p, type, depth, 0, 0, 1, 1);
    }
    return png_header(p.width, p.height, type, depth, interlaced) + before_pixels
        + chunk("IDAT", stored(data)) + chunk("IEND", "");
}

bytes rgb_of(const colours& of)
{
    bytes b;
    for (const std::uint32_t c : of) {
        // Clear cells pad a grid and give no colour, so the expected bytes leave them out. Other
        // alphas count as colours and are themselves dropped: 0xFF5E0080 gives FF 5E 00.
        if ((c & 0xFFU) != 0) {
            b.insert(b.end(),
                {static_cast<unsigned char>(c >> 24U), static_cast<unsigned char>(c >> 16U),
                    static_cast<unsigned char>(c >> 8U)});
        }
    }
    return b;
}

// A std::string keeps a NUL behind its last byte, which would hide a read one past the end; in the
// buffer used here such a read leaves the allocation, where a memory checker can see it. The kind
// is left to the content.
palramp::palette_read read(std::string_view file, pixel_colours from = pixel_colours::cells)
{
    // In a buffer of exactly its size, as a file read whole is.
    const std::unique_ptr<char[]> exact(new char[file.size()]);
    std::memcpy(exact.get(), file.data(), file.size());
    return palramp::read_palette({exact.get(), file.size()}, std::nullopt, from);
}

// Levels of grey that `depth` bits hold exactly, as opaque colours.
colours greys(unsigned depth, std::size_t n)
{
    colours c;
    const unsigned most = (1U << depth) - 1;
    for (std::size_t i = 0; i < n; ++i) {
        // 255 is a multiple of 1, 3, 15 and 255, the top levels at 1, 2, 4 and 8 bits, so the
        // division is exact: at 2 bits the levels are 0, 85, 170 and 255. More than 2^depth levels
        // would outgrow the byte and spill into the next channel.
        const unsigned v = static_cast<unsigned>(i) * 255U / most;
        c.push_back(v << 24U | v << 16U | v << 8U | 0xFFU);
    }
    return c;
}

// Six opaque colours, black among them: 0x000000FF is a colour, told from the clear 0x00000000 by
// its alpha alone.
const colours dusk = {0xFF5E00FFU, 0x0C22C8FFU, 0x000000FFU, 0x80FF40FFU, 0xFFFFFFFFU, 0x123456FFU};

struct png_case {
    unsigned type;
    unsigned depth;
};

TEST(PalettePixels, PngsOfEveryColourTypeAndDepthInterlacedOrNot)
{
    // A build without libpng cannot read these pixels, so there is nothing to test; how it refuses
    // a PNG is checked with the damaged images below.
    if (!palramp::reads_png_pixels()) {
        GTEST_SKIP() << "built without libpng";
    }
    // The pairs that PNG allows outside indexed images: grey takes 1 to 16 bits, the other types 8
    // or 16.
    const png_case cases[]
        = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};
    for (const auto& c : cases) {
        // Grey types get levels that their depth holds exactly, so the result can be compared byte
        // for byte. One bit has just two levels; 16 bits borrow the 8-bit ones, and the low byte
        // is added when the samples are written.
        colours of
            = c.type == 0 || c.type == 4 ? greys(c.depth == 16 ? 8 : c.depth, c.depth == 1 ? 2 : 4) : dusk;
        if (c.type == 4 || c.type == 6) {
            of.back() = (of.back() & ~0xFFU) | 0x80U; // half transparent: still a colour
            of.push_back(0x00000000U);                // and a clear cell after them
        }
        for (const bool interlaced : {false, true}) {
            // Cells of 3 pixels over sides that no pass of Adam7 divides.
            const picture p = cells(of.size(), 1, 3, of);
            const palramp::palette_read r = read(png(p, c.type, c.depth, interlaced));
            const std::string what = "colour type " + std::to_string(c.type) + ", " + std::to_string(c.depth)
                + " bits" + (interlaced ? ", interlaced" : "");
            EXPECT_TRUE(r.ok) << what << ": " << r.error;
            EXPECT_EQ(r.kind, palette_kind::palette_image) << what;
            EXPECT_EQ(r.bytes, rgb_of(of)) << what;
            // The clear cell is counted apart in the description: grey with alpha has five cells,
            // told as "4 cells of 3 x 3 pixels, then 1 transparent one".
            const std::size_t clear = c.type == 4 || c.type == 6 ? 1 : 0;
            EXPECT_EQ(r.what,
                "a palette image: " + std::to_string(of.size() - clear) + " cells of 3 x 3 pixels"
                    + (clear != 0 ? ", then 1 transparent one" : ""))
                << what;
        }
    }
}

TEST(PalettePixels, ColourChunksChangeNoSample)
{
    if (!palramp::reads_png_pixels()) {
        GTEST_SKIP() << "built without libpng";
    }
    // An ICC profile starts with its own size, here 0x020C = 524: the 24 bytes written out and 500
    // zeros. A change to either part needs a change to that number.
    const std::string profile = "\0\0\x02\x0C"
                                "lcms\x02\x10\0\0mntrRGB XYZ "s
        + std::string(500, '\0');
    // gAMA holds the exponent times 100000, so 100000 means linear and 45455 is 1 / 2.2. A decoder
    // that applied it would shift the samples away from the colours drawn. An iCCP chunk is a
    // name, its NUL, a compression method of 0 and the compressed profile.
    const std::string colour_chunks[] = {
        chunk("gAMA", be32(100000)),
        chunk("sRGB", "\x01"),
        chunk("cHRM", std::string(32, '\x01')),
        chunk("iCCP", "odd\0\0"s + stored(profile)),
        chunk("gAMA", be32(45455)) + chunk("sRGB", "\0"s) + chunk("iCCP", "odd\0\0"s + stored(profile)),
    };
    const picture p = cells(3, 2, 4, dusk);
    for (const std::string& extra : colour_chunks) {
        for (const unsigned depth : {8U, 16U}) {
            const palramp::palette_read r = read(png(p, 2, depth, false, extra));
            EXPECT_TRUE(r.ok) << r.error;
            // A chunk begins with its 4-byte length, so the four bytes after that are its type,
            // which labels a failure.
            EXPECT_EQ(r.bytes, rgb_of(dusk)) << extra.substr(4, 4) << ", " << depth << " bits";
        }
    }
}

TEST(PalettePixels, ATransparentColourOfTrnsPadsTheGrid)
{
    if (!palramp::reads_png_pixels()) {
        GTEST_SKIP() << "built without libpng";
    }
    // The last two cells are the colour that tRNS makes transparent.
    const colours of = {0xFF0000FFU, 0x00FF00FFU, 0x0000FFFFU, 0x010203FFU, 0x010203FFU};
    // tRNS gives 16 bits to a sample at either depth; for 8-bit pixels the high bytes are 0 and
    // the low ones hold the colour 01 02 03.
    const std::string trns8 = chunk("tRNS", "\0\x01\0\x02\0\x03"s);
    // At 16 bits the whole sample has to match, so the low bytes repeat the 0xA5 that is written
    // into the pixels.
    const std::string trns16 = chunk("tRNS", "\x01\xA5\x02\xA5\x03\xA5"s);
    for (const auto& [depth, trns] : {std::pair{8U, trns8}, std::pair{16U, trns16}}) {
        const palramp::palette_read r = read(png(cells(5, 1, 2, of), 2, depth, false, trns));
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.what, "a palette image: 3 cells of 2 x 2 pixels, then 2 transparent ones") << depth;
        // The last two colours are opaque in the list, where rgb_of would keep them, so the
        // expected three are picked by hand.
        EXPECT_EQ(r.bytes, rgb_of({of[0], of[1], of[2]})) << depth;
    }
}

// 0xRRGGBBAA from 5-bit fields, each as the byte that palramp scales back to
// it, as 16 bits a pixel hold them exactly.
std::uint32_t from_5_bits(unsigned r, unsigned g, unsigned b)
{
    // Uses the library's own widening, so that a test colour and the byte the library makes of the
    // same field agree.
    const auto e
        = [](unsigned k) { return static_cast<std::uint32_t>(palramp::widen_field(static_cast<int>(k))); };
    return e(r) << 24U | e(g) << 16U | e(b) << 8U | 0xFFU;
}

// The colour with its green as a 6-bit field holds it: its top six bits
// repeated.
std::uint32_t with_6_bit_green(std::uint32_t c)
{
    // Green's byte sits in bits 16 to 23, so a shift by 18 leaves its top six. A green of 0x84
    // gives 33, which becomes 33 * 4 + (33 >> 4) = 134, or 0x86.
    const std::uint32_t g = c >> 18U & 63U;
    return (c & ~0xFF0000U) | (g << 2U | g >> 4U) << 16U;
}

// One way to store the pixels, which bmp() turns into a file together with a picture. Masks given
// as {} are four zeros, and a zero mask means that the channel is not stored.
struct bmp_layout {
    const char* what;
    unsigned bits;
    // 0 is uncompressed, 3 is bit fields and 6 is bit fields with alpha.
    std::uint32_t compression;
    std::uint32_t info;                 // the header's size
    std::array<std::uint32_t, 4> masks; // for bit fields: red, green, blue, alpha
    bool top_down;
};

// A BMP of the picture in this layout; the pixels' bytes little-endian.
std::string bmp(const picture& p, const bmp_layout& l)
{
    std::string pixels;
    // A row takes whole 32-bit units: 6 pixels of 24 bits are 144 bits, and (144 + 31) / 32 * 4 =
    // 20 bytes hold their 18.
    const std::size_t stride = (l.bits * p.width + 31) / 32 * 4;
    for (std::size_t row = 0; row < p.height; ++row) {
        // A BMP's rows lie bottom first unless it is top-down, so the picture's last row is then
        // written first.
        const std::size_t y = l.top_down ? row : p.height - 1 - row;
        std::string line;
        for (std::size_t x = 0; x < p.width; ++x) {
            const std::uint32_t c = p.at(x, y);
            std::uint32_t v = 0;
            if (l.compression == 0 && l.bits == 16) {
                // Without masks, 16 bits mean 5-5-5, with red in bits 10 to 14 and the top bit
                // unused.
                v = channel(c, 0) >> 3U << 10U | channel(c, 1) >> 3U << 5U | channel(c, 2) >> 3U;
            } else if (l.compression == 0) {
                // Serves 24 and 32 bits alike: the loop over bytes below writes three or four of
                // them, and the fourth is 0.
                v = channel(c, 0) << 16U | channel(c, 1) << 8U | channel(c, 2);
            } else {
                for (unsigned k = 0; k < 4; ++k) {
                    const std::uint32_t m = l.masks.at(k);
                    // A zero mask has to be skipped, as the search for its lowest set bit would
                    // not find one.
                    if (m == 0) {
                        continue;
                    }
                    unsigned shift = 0;
                    unsigned width = 0;
                    while ((m >> shift & 1U) == 0) {
                        ++shift;
                    }
                    // The bound stops the count at the top of a mask such as 0xFF000000, where the
                    // next shift would be by the type's full width.
                    while (shift + width < 32 && (m >> (shift + width) & 1U) != 0) {
                        ++width;
                    }
                    // The channel's top bits fill the field: mask 0x07E0 has shift 5 and width 6,
                    // so a green of 0x86 becomes 33 << 5 = 0x420. A field wider than 8 bits would
                    // make 8 - width wrap. Of a mask in two runs just the lower one is filled,
                    // enough for a file that must be refused.
                    v |= (channel(c, k) >> (8 - width)) << shift;
                }
            }
            for (unsigned b = 0; b < l.bits / 8; ++b) {
                line += static_cast<char>(v >> (8 * b));
            }
        }
        line.resize(stride, '\0');
        pixels += line;
    }
    // A negative height marks top-down rows: a height of 4 is stored as 0xFFFFFFFC.
    const auto height
        = static_cast<std::uint32_t>(l.top_down ? -static_cast<std::int64_t>(p.height) : p.height);
    // OS/2's first header: 16-bit width and height, the planes and the bits.
    std::string header = l.info == 12 ? le32(12) + le16(static_cast<unsigned>(p.width))
            + le16(static_cast<unsigned>(p.height)) + le16(1) + le16(l.bits)
                                      : le32(l.info) + le32(static_cast<std::uint32_t>(p.width))
            + le32(height) + le16(1) + le16(l.bits) + le32(l.compression)
            + le32(static_cast<std::uint32_t>(pixels.size())) + le32(2835) + le32(2835) + le32(0) + le32(0);
    std::string masks;
    for (const std::uint32_t m : l.masks) {
        masks += le32(m);
    }
    // After a 40-byte header the masks stand outside it, three for compression 3 and four for 6; a
    // longer header has them inside, at its bytes 40 to 55.
    if (l.info == 40 && l.compression == 3) {
        header += masks.substr(0, 12);
    } else if (l.info == 40 && l.compression == 6) {
        header += masks;
    } else if (l.info > 40) {
        // The header must come out as long as it says: 40 + 16 bytes and then filler, 68 bytes of
        // it for a size of 124 and none for 56. A size from 41 to 55 would wrap the subtraction.
        header += masks + std::string(l.info - 56, '\x77');
    }
    // Taken from the header as built, so that masks behind a 40-byte header push the pixels back:
    // they start at 54 without masks and at 66 with three.
    const auto pixels_at = static_cast<std::uint32_t>(14 + header.size());
    return "BM" + le32(static_cast<std::uint32_t>(pixels_at + pixels.size())) + le32(0) + le32(pixels_at)
        + header + pixels;
}

TEST(PalettePixels, BmpsOfEachLayoutOfTheirPixels)
{
    // Colours that 5-bit fields hold exactly, their greens in 6 bits too.
    const colours fives = {from_5_bits(31, 0, 7), from_5_bits(1, 30, 16), from_5_bits(0, 0, 0),
        from_5_bits(9, 1, 27), from_5_bits(31, 31, 31), from_5_bits(4, 0, 2)};
    const std::uint32_t rgb565[4] = {0xF800U, 0x07E0U, 0x001FU, 0};
    const bmp_layout layouts[] = {
        {"24 bits, bottom-up", 24, 0, 40, {}, false},
        {"24 bits, top-down", 24, 0, 40, {}, true},
        {"24 bits, 124-byte header", 24, 0, 124, {}, false},
        {"24 bits, OS/2's 12-byte header", 24, 0, 12, {}, false},
        {"32 bits, uncompressed", 32, 0, 40, {}, false},
        {"16 bits, uncompressed 5-5-5", 16, 0, 40, {}, true},
        {"16 bits, bit fields 5-6-5", 16, 3, 40, {rgb565[0], rgb565[1], rgb565[2], 0}, false},
        {"16 bits, bit fields 5-5-5 in a 56-byte header", 16, 3, 56, {0x7C00U, 0x03E0U, 0x001FU, 0}, false},
        {"32 bits, bit fields of blue, green, red", 32, 3, 40, {0xFF00U, 0xFF0000U, 0xFF000000U, 0}, false},
        {"32 bits, alpha bit fields", 32, 6, 40, {0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U}, false},
        {"32 bits, a 124-byte header with alpha", 32, 3, 124, {0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U}, true},
    };
    for (const auto& l : layouts) {
        colours of = fives;
        // Just the 5-6-5 layout has this green mask; there the greens expected are those that six
        // bits give back.
        if (l.masks[1] == rgb565[1]) {
            for (std::uint32_t& c : of) {
                c = with_6_bit_green(c);
            }
        }
        const bool alpha = l.masks[3] != 0;
        if (alpha) {
            // A partly clear cell still counts as a colour, while the last cell becomes fully
            // clear, so five cells remain and the sixth is padding.
            of[4] = (of[4] & ~0xFFU) | 0x40U;
            of[5] = 0;
        }
        // 3 cells of 2 pixels in a row, whose rows are padded to 4 bytes.
        const palramp::palette_read r = read(bmp(cells(3, 2, 2, of), l));
        EXPECT_TRUE(r.ok) << l.what << ": " << r.error;
        EXPECT_EQ(r.kind, palette_kind::palette_image) << l.what;
        EXPECT_EQ(r.bytes, rgb_of(of)) << l.what;
        EXPECT_EQ(r.what,
            alpha ? "a palette image: 5 cells of 2 x 2 pixels, then 1 transparent one"
                  : "a palette image: 6 cells of 2 x 2 pixels")
            << l.what;
    }
}

// A strip of the 32 levels of each 5-bit channel in 16 bits: every word that
// palramp prints of it carries the level drawn. A 6-bit green is a level of
// 64, which no word holds.
TEST(PalettePixels, A16BitBmpStripGivesBackEveryLevel)
{
    const std::uint32_t rgb555[4] = {0x7C00U, 0x03E0U, 0x001FU, 0};
    const std::uint32_t rgb565[4] = {0xF800U, 0x07E0U, 0x001FU, 0};
    const bmp_layout layouts[] = {
        {"x1R5G5B5", 16, 0, 40, {}, false},
        {"5-5-5 bit fields", 16, 3, 40, {rgb555[0], rgb555[1], rgb555[2], 0}, false},
        {"5-6-5 bit fields", 16, 3, 40, {rgb565[0], rgb565[1], rgb565[2], 0}, false},
    };
    for (const auto& l : layouts) {
        for (const unsigned channel : {0U, 1U, 2U}) {
            if (channel == 1 && l.masks[1] == rgb565[1]) {
                continue;
            }
            colours levels;
            for (unsigned k = 0; k < 32; ++k) {
                levels.push_back(
                    from_5_bits(channel == 0 ? k : 0, channel == 1 ? k : 0, channel == 2 ? k : 0));
            }
            const palramp::palette_read r = read(bmp(cells(32, 1, 1, levels), l));
            // ASSERT stops the test here on a failed read, and the next one on a short result,
            // before the loop below indexes 32 colours of 3 bytes.
            ASSERT_TRUE(r.ok) << l.what << ": " << r.error;
            ASSERT_EQ(r.bytes.size(), 32U * 3) << l.what;
            for (unsigned k = 0; k < 32; ++k) {
                const unsigned char* c = &r.bytes[3 * k];
                // The word has red in its low five bits, then green, then blue, the reverse of the
                // BMP's 5-5-5: level 31 of blue is 31 << 10 = 0x7C00. Here the name channel is the
                // loop's number, not the helper function.
                EXPECT_EQ(palramp::pack_colour_word(c[0], c[1], c[2]), static_cast<int>(k << (channel * 5U)))
                    << l.what << ", channel " << channel << ", level " << k;
            }
        }
    }
}

TEST(PalettePixels, AnAlphaMaskThatLeavesEveryPixelClearIsNoAlpha)
{
    const colours of = {0x102030FFU, 0x405060FFU};
    std::string file = bmp(cells(2, 1, 2, of), {"", 32, 0, 40, {}, false});
    // 32 bits uncompressed leave the fourth byte 0; an alpha mask over it
    // that writers give without filling it.
    const bmp_layout l{"", 32, 3, 124, {0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U}, false};
    const picture p = cells(2, 1, 2, {0x10203000U | 0xFFU, 0x405060FFU});
    std::string with_mask = bmp(p, l);
    // Four pixels of 4 bytes make a row of 16, and alpha, the top byte of a little-endian word, is
    // the fourth of a pixel. This loop clears it in the file's last row and the next loop in the
    // row before, which together are the whole picture.
    for (std::size_t at = with_mask.size() - 16 + 3; at < with_mask.size(); at += 4) {
        with_mask[at] = '\0';
    }
    for (std::size_t at = with_mask.size() - 32 + 3; at < with_mask.size() - 16; at += 4) {
        with_mask[at] = '\0';
    }
    // Obeying the mask would leave the second file without a colour, so both files must give the
    // same two.
    for (const std::string& f : {file, with_mask}) {
        const palramp::palette_read r = read(f);
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, rgb_of(of));
    }
}

TEST(PalettePixels, APictureIsNoPaletteImageButHasDistinctColours)
{
    // 4 x 4 pixels of 3 colours and a clear one, none a cell larger than a pixel.
    const colours c = {0xFF0000FFU, 0x00FF00FFU, 0x0000FFFFU, 0x00000000U};
    picture p{4, 4, {}};
    for (std::size_t i = 0; i < 16; ++i) {
        // The rows come out as 0 3 2 1, 1 0 3 2, 2 1 0 3 and 3 2 1 0, so no two neighbours are
        // alike and the clear pixels lie among the others instead of at the end.
        p.pixels.push_back(c.at((i * 7 + i / 4) % 4));
    }
    // Distinct colours are expected in the order of their first appearance from the top left,
    // clear pixels passed over: red, blue, green. The BMP stores its rows bottom first, so its
    // reader has to give the picture's order, not the file's.
    colours first_seen;
    for (const std::uint32_t px : p.pixels) {
        if ((px & 0xFFU) != 0 && std::find(first_seen.begin(), first_seen.end(), px) == first_seen.end()) {
            first_seen.push_back(px);
        }
    }
    std::vector<std::pair<std::string, std::string>> files
        = {{"a truecolour BMP", bmp(p, {"", 32, 6, 40, {0xFF0000U, 0xFF00U, 0xFFU, 0xFF000000U}, false})}};
    // The names double as the expected description and as the start of the error below. The second
    // PNG adds interlacing and 16-bit samples, which must change neither.
    if (palramp::reads_png_pixels()) {
        files.emplace_back("a truecolour PNG with alpha", png(p, 6, 8));
        files.emplace_back("a truecolour PNG with alpha", png(p, 6, 16, true));
    }
    for (const auto& [what, file] : files) {
        const palramp::palette_read r = read(file);
        EXPECT_FALSE(r.ok) << what;
        EXPECT_EQ(r.kind, palette_kind::palette_image) << what;
        // Refused as a grid, yet marked as able to give its distinct colours, which the second
        // read below then asks for.
        EXPECT_TRUE(r.distinct_readable) << what;
        EXPECT_EQ(r.what, what);
        EXPECT_EQ(r.error,
            what + " of 4 x 4 pixels with 3 colours is no palette image (a grid of one-colour squares)");
        const palramp::palette_read d = read(file, pixel_colours::distinct);
        EXPECT_TRUE(d.ok) << what << ": " << d.error;
        EXPECT_EQ(d.what, "the distinct colours of " + what + " of 4 x 4 pixels");
        EXPECT_EQ(d.bytes, rgb_of(first_seen)) << what;
    }
}

TEST(PalettePixels, DistinctColoursOfAPaletteImageLeaveOutItsRepeats)
{
    const colours of = {0x111111FFU, 0x222222FFU, 0x111111FFU, 0x333333FFU};
    const std::string file = bmp(cells(4, 1, 2, of), {"", 24, 0, 40, {}, false});
    // Cell by cell the repeated 0x111111 stays, four colours in all; the distinct read keeps its
    // first appearance and drops the third cell.
    EXPECT_EQ(read(file).bytes, rgb_of(of));
    EXPECT_EQ(read(file, pixel_colours::distinct).bytes, rgb_of({of[0], of[1], of[3]}));
}

TEST(PalettePixels, DamagedAndHugeImagesAreRefusedBeforeTheirPixels)
{
    const picture p = cells(2, 1, 2, {0x102030FFU, 0x405060FFU});
    // 4 x 2 pixels: rows of 12 bytes, 24 in all, after 54 of headers, which makes the 78 bytes
    // that the first message speaks of.
    const std::string good_bmp = bmp(p, {"", 24, 0, 40, {}, false});
    std::string huge_bmp = good_bmp;
    // Width and height start at 18, after the 14-byte file header and the 4-byte header size. The
    // file is also far too short for 10^10 pixels, so the error expected shows that the limit of
    // 2^25 pixels is checked before the length.
    huge_bmp.replace(18, 8, le32(100000) + le32(100000));
    std::string rle = good_bmp;
    // The compression field is at 14 + 16 = 30.
    rle.replace(30, 4, le32(1));
    // 0xF0F0 is two runs of four bits. The red mask of the next file, 0x1F0000, is a single run,
    // but it lies in bits 16 to 20 of a 16-bit pixel.
    const std::string bad_mask = bmp(p, {"", 16, 3, 40, {0xF0F0U, 0x0F00U, 0x000FU, 0}, false});
    const std::string wide_mask = bmp(p, {"", 16, 3, 40, {0x1F0000U, 0x07E0U, 0x001FU, 0}, false});
    std::string zero_width = good_bmp;
    zero_width.replace(18, 4, le32(0));
    struct refusal {
        const char* what;
        std::string file;
        const char* says;
    };
    std::vector<refusal> cases = {
        {"BMP cut inside its pixels", good_bmp.substr(0, good_bmp.size() - 1),
            "the BMP ends inside its pixels, which need 78 bytes from its start, and it has 77"},
        {"BMP of 10^10 pixels", huge_bmp,
            "a truecolour BMP of 100000 x 100000 pixels is too large to read: more than 33554432 pixels"},
        {"BMP in RLE", rle, "the header gives the compression 1 for 24 bits a pixel"},
        {"BMP mask in two runs", bad_mask,
            "the header's colour mask 0x0000F0F0 is no run of bits within 16 bits"},
        {"BMP mask past its bits", wide_mask, "the header's colour mask 0x001F0000 is no run of bits"},
        {"BMP of no width", zero_width, "the BMP has no pixels: its header gives 0 x 2"},
    };
    if (palramp::reads_png_pixels()) {
        const std::string good_png = png(p, 2, 8);
        std::string bad_crc = good_png;
        // Flips a bit in the third byte of the chunk's data, counted past the four letters of its
        // type, while the stored CRC stays as it was.
        bad_crc[bad_crc.find("IDAT") + 6] ^= 1;
        std::string huge_png = good_png;
        const std::string huge_header = png_header(100000, 100000, 2, 8, false);
        // Both headers have the same length, so the swap moves nothing, and the new one is a whole
        // chunk built by the same helper, so the size is what gets the file refused.
        huge_png.replace(0, huge_header.size(), huge_header);
        const std::string cut = good_png.substr(0, good_png.find("IDAT") + 8);
        cases.push_back({"PNG whose IDAT's CRC is wrong", bad_crc, "libpng cannot decode: IDAT: CRC error"});
        cases.push_back({"PNG cut inside its IDAT", cut, "libpng cannot decode"});
        cases.push_back({"PNG of 10^10 pixels", huge_png,
            "a truecolour PNG of 100000 x 100000 pixels is too large to read: more than 33554432 pixels"});
    } else {
        cases.push_back({"PNG without libpng", png(p, 2, 8),
            "this build cannot read the pixels of a truecolour PNG: it has no PNG decoder (libpng)"});
    }
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.file);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.kind, palette_kind::palette_image) << c.what;
        // Unlike a picture that merely is no grid, these files cannot give their distinct colours
        // either, and no bytes may be left from a partial read.
        EXPECT_FALSE(r.distinct_readable) << c.what;
        EXPECT_TRUE(r.bytes.empty()) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
}

TEST(PalettePixels, ForcedAsAPaletteImage)
{
    const std::string file = bmp(cells(2, 1, 2, {0x102030FFU, 0x405060FFU}), {"", 24, 0, 40, {}, false});
    const palramp::palette_read r = palramp::read_palette(file, palette_kind::palette_image);
    EXPECT_TRUE(r.ok) << r.error;
    // A forced kind is not swapped for the one that the content shows: the text palette is
    // refused, and the error names what it looks like.
    const palramp::palette_read text
        = palramp::read_palette("GIMP Palette\n1 2 3\n", palette_kind::palette_image);
    EXPECT_FALSE(text.ok);
    EXPECT_EQ(text.error,
        "a palette image is a PNG, a GIF, a BMP of 1 to 32 bits, or a truecolour or greyscale TGA, and "
        "this file is none of them (by its content it is a GIMP palette)");
    // Forcing a BMP asks for its colour table, which this 24-bit file does not have; the message
    // points to the kind that has just worked on the same bytes.
    const palramp::palette_read as_bmp = palramp::read_palette(file, palette_kind::bmp);
    EXPECT_FALSE(as_bmp.ok);
    EXPECT_EQ(as_bmp.error,
        "a truecolour BMP holds no colour table: its colours are in its pixels, read as a "
        "palette image");
}

TEST(PalettePixels, PixelsDecodedElsewhere)
{
    // Three cells take the first three of the six colours, which is why three are expected below.
    const picture p = cells(3, 1, 2, dusk);
    // Four bytes a pixel, red first, rows from the top without padding: 6 x 2 pixels make 48
    // bytes.
    bytes rgba;
    for (const std::uint32_t c : p.pixels) {
        for (unsigned k = 0; k < 4; ++k) {
            rgba.push_back(static_cast<unsigned char>(channel(c, k)));
        }
    }
    // Takes pixels already decoded, so it needs no libpng and the test is not skipped. The image's
    // name goes in, but once a grid is found the description speaks of a palette image instead.
    const palramp::palette_read r
        = palramp::read_pixels(rgba.data(), p.width, p.height, "a truecolour PNG", pixel_colours::cells);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.what, "a palette image: 3 cells of 2 x 2 pixels");
    EXPECT_EQ(r.bytes, rgb_of({dusk[0], dusk[1], dusk[2]}));
}

} // namespace
