// Indexed images read from their pixels: a palette strip saved with its
// table sorted, padded or led by a transparent entry still gives its cells
// in the order they are drawn, while a sprite keeps its table. PNGs are
// written here with stored deflate blocks, BMPs as they are stored.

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
using palramp::pixel_colours;
using colours = std::vector<std::uint32_t>; // 0xRRGGBBAA

// Pixels and table entries are matched on all 32 bits, so a picture and the table it is written
// through must use the same value for a colour, opacity included.
constexpr std::uint32_t red = 0xFF0000FFU;
constexpr std::uint32_t green = 0x00FF00FFU;
constexpr std::uint32_t blue = 0x0000FFFFU;
constexpr std::uint32_t slate = 0x123456FFU;
// Alpha 0 marks the transparent entry. indexed_png carries it into tRNS and indexed_gif into a
// graphic control extension, while indexed_bmp drops alpha.
constexpr std::uint32_t clear = 0;

std::size_t index_of(const colours& table, std::uint32_t colour)
{
    // The first match wins, so a table that repeats a colour, as the padded ones repeat opaque
    // black, yields its lowest index.
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] == colour) {
            return i;
        }
    }
    // A picture colour missing from the table is a mistake in the test's data: it fails the test
    // without stopping it, and index 0 lets the file still be built.
    ADD_FAILURE() << "no entry for " << colour;
    return 0;
}

// The rows of the picture as indices into the table, `depth` bits each,
// each row after `lead` and padded to `align` bytes; from the bottom up
// when asked, as a BMP stores them.
std::string index_rows(const picture& p, const colours& table, unsigned depth, const std::string& lead,
    std::size_t align, bool bottom_up = false)
{
    // Pixels are packed from the high bits down, as PNG and BMP want them. At depth 2, the indices
    // 3, 2, 1, 0 take acc through 3, 14 and 57 to 228, the byte 0xE4. The depth must divide 8, or
    // bits would step over 8 and no byte would be written there; an index too large for the depth
    // would spill into the pixel before it.
    std::string out;
    for (std::size_t r = 0; r < p.height; ++r) {
        // With bottom_up, the first row written is row height - 1 and the last is row 0.
        const std::size_t y = bottom_up ? p.height - 1 - r : r;
        std::string row = lead;
        unsigned acc = 0;
        unsigned bits = 0;
        for (std::size_t x = 0; x < p.width; ++x) {
            acc = acc << depth | static_cast<unsigned>(index_of(table, p.at(x, y)));
            bits += depth;
            if (bits == 8) {
                row += static_cast<char>(acc);
                acc = 0;
                bits = 0;
            }
        }
        // A row that ends inside a byte has its pixels moved to the high bits. Three 1-bit pixels
        // 1, 1, 0 leave acc at 6, which is shifted by 5 to 0xC0. Each row starts on a byte of its
        // own, so no bits carry over to the next.
        if (bits != 0) {
            row += static_cast<char>(acc << (8 - bits));
        }
        // The lead is left out of the count, so it doesn't shift the padding. A 3-byte row aligned
        // to 4 gets one zero; an align of 1 adds none.
        while ((row.size() - lead.size()) % align != 0) {
            row += '\0';
        }
        out += row;
    }
    return out;
}

// An indexed PNG of the picture through this table, its alphas in tRNS
// where any is not opaque.
std::string indexed_png(const picture& p, const colours& table, unsigned depth = 8)
{
    std::string plte;
    std::string trns;
    // One entry that isn't opaque is enough for a tRNS chunk, which then gives an alpha for the
    // whole table: 00 FF FF FF FF for a clear entry before four opaque ones. An opaque table gets
    // no such chunk.
    bool translucent = false;
    for (const std::uint32_t c : table) {
        plte += std::string{
            static_cast<char>(c >> 24U), static_cast<char>(c >> 16U), static_cast<char>(c >> 8U)};
        trns += static_cast<char>(c & 0xFFU);
        translucent = translucent || (c & 0xFFU) != 0xFFU;
    }
    // After the size and depth comes colour type 3, indices into a palette; the three zeros are
    // deflate, the standard filter method and no interlacing.
    const std::string ihdr = be32(static_cast<std::uint32_t>(p.width))
        + be32(static_cast<std::uint32_t>(p.height)) + static_cast<char>(depth) + '\x03' + '\0' + '\0' + '\0';
    // PNG requires PLTE before tRNS, and both before IDAT. The single zero byte that leads each
    // row is its filter type, none, so the indices stand in the data as they are.
    return png_signature + chunk("IHDR", ihdr) + chunk("PLTE", plte)
        + (translucent ? chunk("tRNS", trns) : "")
        + chunk("IDAT", stored(index_rows(p, table, depth, std::string(1, '\0'), 1))) + chunk("IEND", "");
}

// A BMP of the picture through this table: 40-byte header, B G R 0 entries.
std::string indexed_bmp(const picture& p, const colours& table, unsigned depth, bool top_down = false)
{
    std::string entries;
    for (const std::uint32_t c : table) {
        entries += std::string{
            static_cast<char>(c >> 8U), static_cast<char>(c >> 16U), static_cast<char>(c >> 24U), '\0'};
    }
    // BMP rows are padded to 4 bytes, and they run from the bottom up unless the header's height
    // is negative, so this flag and the height written below must agree.
    const std::string pixels = index_rows(p, table, depth, "", 4, !top_down);
    const auto height = static_cast<std::uint32_t>(p.height);
    // A top-down BMP stores its height negated, here in two's complement: 3 becomes 0xFFFFFFFD.
    // The table's size is written as the count of colours used, since a zero there would mean a
    // full table, 256 entries at 8 bits.
    const std::string info = le32(40) + le32(static_cast<std::uint32_t>(p.width))
        + le32(top_down ? ~height + 1 : height) + le16(1) + le16(depth) + le32(0)
        + le32(static_cast<std::uint32_t>(pixels.size())) + le32(0) + le32(0)
        + le32(static_cast<std::uint32_t>(table.size())) + le32(0);
    // The pixels follow the 14-byte file header, the 40-byte info header and 4 bytes an entry:
    // with four entries they start at byte 70.
    const auto pixels_at = static_cast<std::uint32_t>(14 + info.size() + entries.size());
    return "BM" + le32(static_cast<std::uint32_t>(pixels_at + pixels.size())) + le32(0) + le32(pixels_at)
        + info + entries + pixels;
}

// GIF's LZW codes for indices, each pixel a code of its own: a clear code
// before the table would grow a code wider, so that no compressor is needed.
std::string lzw_literals(const std::vector<std::size_t>& indices, unsigned min_size)
{
    // The codes below clear are the pixels themselves, clear + 1 ends the data, and a decoder's
    // own entries start at clear + 2. min_size must be at least 2: at 1, run would be 0 and the
    // remainder below would divide by zero.
    const unsigned clear = 1U << min_size;
    const unsigned width = min_size + 1;
    // A decoder adds an entry for each code after the first that follows a clear. With min_size 2,
    // codes are 3 bits wide and the free ones start at 6: two pixels add entry 6 alone, while a
    // third would add 7, fill the 3-bit range and widen the next code to 4 bits.
    const std::size_t run = clear - 2;
    std::string bytes;
    std::uint32_t acc = 0;
    unsigned bits = 0;
    // Codes are packed from the low bits up, the reverse of index_rows. Codes 4, 3, 3 of 3 bits
    // each give 4 + 24 + 192 = 220, so the byte 0xDC goes out and one bit waits for the next code.
    const auto put = [&](unsigned code) {
        acc |= code << bits;
        bits += width;
        for (; bits >= 8; bits -= 8, acc >>= 8U) {
            bytes += static_cast<char>(acc & 0xFFU);
        }
    };
    for (std::size_t i = 0; i < indices.size(); ++i) {
        // This holds at index 0 too, so a stream with pixels opens with a clear code.
        if (i % run == 0) {
            put(clear);
        }
        put(static_cast<unsigned>(indices[i]));
    }
    put(clear + 1);
    // The end code may stop inside a byte; the unused high bits stay zero.
    if (bits != 0) {
        bytes += static_cast<char>(acc & 0xFFU);
    }
    // The data is led by the minimum code size, then cut into blocks of at most 255 bytes, the
    // most that a one-byte length can give. A block of length zero ends it.
    std::string blocks(1, static_cast<char>(min_size));
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::string block = bytes.substr(at, 255);
        blocks += static_cast<char>(block.size()) + block;
    }
    return blocks + '\0';
}

// A GIF of the picture through this global table (a power of two entries),
// its transparent entry, if any, given by a graphic control extension.
std::string indexed_gif(const picture& p, const colours& table)
{
    std::string entries;
    std::optional<std::size_t> transparent;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const std::uint32_t c = table[i];
        entries += std::string{
            static_cast<char>(c >> 24U), static_cast<char>(c >> 16U), static_cast<char>(c >> 8U)};
        if ((c & 0xFFU) == 0) {
            // GIF allows one transparent index, so if several entries had alpha 0 the last would
            // be named.
            transparent = i;
        }
    }
    std::vector<std::size_t> indices;
    for (const std::uint32_t c : p.pixels) {
        indices.push_back(index_of(table, c));
    }
    // GIF's smallest code size is 2, even for a table of two colours. From there it grows until it
    // covers the table: 4 entries stay at 2, 8 entries take 3.
    unsigned min_size = 2;
    while ((std::size_t{1} << min_size) < table.size()) {
        ++min_size;
    }
    const std::string size = le16(static_cast<unsigned>(p.width)) + le16(static_cast<unsigned>(p.height));
    // The length 6 is given because the literal holds zero bytes, at which a plain C string would
    // end. Flag 01 says that a transparent index follows the two delay bytes; the last zero closes
    // the extension.
    const std::string control = transparent
        ? std::string("\x21\xF9\x04\x01\0\0", 6) + static_cast<char>(*transparent) + '\0'
        : std::string();
    // The image covers the whole screen from 0, 0, and the zero after its size means no local
    // table and no interlacing, so the indices refer to the global table.
    return "GIF89a" + size + gif_packed(table.size()) + '\0' + '\0' + entries + control + '\x2C' + le16(0)
        + le16(0) + size + '\0' + lzw_literals(indices, min_size) + ';';
}

// The bytes a read is expected to give: red, green and blue, without the alpha.
std::vector<unsigned char> rgb(const colours& of)
{
    std::vector<unsigned char> b;
    for (const std::uint32_t c : of) {
        b.insert(b.end(),
            {static_cast<unsigned char>(c >> 24U), static_cast<unsigned char>(c >> 16U),
                static_cast<unsigned char>(c >> 8U)});
    }
    return b;
}

// Two colours in columns 2 pixels wide: no grid fits sides of 3 x 2.
picture sprite()
{
    // Green is drawn first, so the distinct colours come as green, red, while the tables in the
    // tests put red first. The order of the result thus shows whether pixels or table were read.
    return picture{3, 2, {green, green, red, green, green, red}};
}

// Whether this build decodes the file's pixels: libpng for a PNG, giflib
// for a GIF.
bool decodes(const std::string& file)
{
    // A PNG's name stands after its signature's first byte, hence the offset of 1. BMPs need no
    // outside decoder, so their cases run in every build.
    return file.substr(1, 3) == "PNG" ? palramp::reads_png_pixels()
        : file.substr(0, 3) == "GIF"  ? palramp::reads_gif_pixels()
                                      : true;
}

// One file, how it is asked for, and what must come back. No forced kind leaves the reader to
// identify the file; read_as is compared with the result's description in full, not as a part of
// it.
struct drawn_case {
    const char* what;
    std::string file;
    std::optional<palette_kind> forced;
    pixel_colours from;
    palette_kind kind;
    std::string read_as;
    colours gives;
};

TEST(PaletteDrawn, AnIndexedPaletteImageGivesItsCellsInTheOrderTheyAreDrawn)
{
    const colours four = {red, green, blue, slate};
    const picture strip = cells(4, 1, 8, four);
    // The reverse of the drawn order, so that a read of the table can't pass for a read of the
    // cells.
    const colours sorted = {slate, blue, green, red};
    colours padded = four;
    // The first four entries are already in the drawn order; the 252 opaque blacks after them are
    // used by no pixel and must not appear in the result.
    padded.resize(256, 0x000000FFU);
    const colours led_by_clear = {clear, slate, blue, green, red};
    const drawn_case cases[] = {
        {"a strip whose table is sorted", indexed_png(strip, sorted), std::nullopt, pixel_colours::cells,
            palette_kind::palette_image, "a palette image: 4 cells of 8 x 8 pixels", four},
        {"a table padded to 256 entries", indexed_png(strip, padded), std::nullopt, pixel_colours::cells,
            palette_kind::palette_image, "a palette image: 4 cells of 8 x 8 pixels", four},
        {"a transparent entry first, its cells padding the grid",
            indexed_png(cells(3, 2, 4, four), led_by_clear), std::nullopt, pixel_colours::cells,
            palette_kind::palette_image, "a palette image: 4 cells of 4 x 4 pixels, then 2 transparent ones",
            four},
        {"1 bit a pixel", indexed_png(cells(2, 1, 4, {red, blue}), {blue, red}, 1), std::nullopt,
            pixel_colours::cells, palette_kind::palette_image, "a palette image: 2 cells of 4 x 4 pixels",
            {red, blue}},
        {"a strip of one-pixel cells", indexed_png(cells(4, 1, 1, four), sorted, 2), std::nullopt,
            pixel_colours::cells, palette_kind::palette_image, "a palette image: 4 cells of 1 pixel", four},
        {"an 8-bit BMP strip, stored from the bottom", indexed_bmp(cells(2, 2, 2, four), sorted, 8),
            std::nullopt, pixel_colours::cells, palette_kind::palette_image,
            "a palette image: 4 cells of 2 x 2 pixels", four},
        {"a 4-bit BMP strip, stored from the top", indexed_bmp(cells(4, 1, 3, four), sorted, 4, true),
            std::nullopt, pixel_colours::cells, palette_kind::palette_image,
            "a palette image: 4 cells of 3 x 3 pixels", four},
        {"a GIF strip whose table is sorted", indexed_gif(strip, sorted), std::nullopt, pixel_colours::cells,
            palette_kind::palette_image, "a palette image: 4 cells of 8 x 8 pixels", four},
        {"a GIF's transparent entry first, its cells padding the grid",
            indexed_gif(cells(3, 2, 4, four),
                {clear, slate, blue, green, red, 0x000000FFU, 0x000000FFU, 0x000000FFU}),
            std::nullopt, pixel_colours::cells, palette_kind::palette_image,
            "a palette image: 4 cells of 4 x 4 pixels, then 2 transparent ones", four},
        {"a GIF strip read as a GIF", indexed_gif(strip, sorted), palette_kind::gif, pixel_colours::cells,
            palette_kind::gif, "a GIF's global colour table", sorted},
        {"the distinct colours of a GIF sprite", indexed_gif(sprite(), {red, blue, green, slate}),
            std::nullopt, pixel_colours::distinct, palette_kind::palette_image,
            "the distinct colours of a GIF of 3 x 2 pixels", {green, red}},
        // As their own kind, their tables.
        {"a strip read as a PNG", indexed_png(strip, sorted), palette_kind::png, pixel_colours::cells,
            palette_kind::png, "an indexed PNG", sorted},
        {"a strip read as a BMP", indexed_bmp(cells(2, 2, 2, four), sorted, 8), palette_kind::bmp,
            pixel_colours::cells, palette_kind::bmp, "an 8-bit BMP", sorted},
        {"a strip read as a palette image", indexed_png(strip, sorted), palette_kind::palette_image,
            pixel_colours::cells, palette_kind::palette_image, "a palette image: 4 cells of 8 x 8 pixels",
            four},
        // A sprite keeps its table; its distinct colours are had by asking.
        {"an indexed sprite", indexed_png(sprite(), {red, green}), std::nullopt, pixel_colours::cells,
            palette_kind::png, "an indexed PNG", {red, green}},
        {"an indexed BMP sprite", indexed_bmp(sprite(), {red, green}, 8), std::nullopt, pixel_colours::cells,
            palette_kind::bmp, "an 8-bit BMP", {red, green}},
        {"the distinct colours of an indexed sprite", indexed_png(sprite(), {red, blue, green}), std::nullopt,
            pixel_colours::distinct, palette_kind::palette_image,
            "the distinct colours of an indexed PNG of 3 x 2 pixels", {green, red}},
        {"the distinct colours of a BMP sprite", indexed_bmp(sprite(), {red, blue, green}, 4), std::nullopt,
            pixel_colours::distinct, palette_kind::palette_image,
            "the distinct colours of an indexed BMP of 3 x 2 pixels", {green, red}},
    };
    for (const auto& c : cases) {
        // A build without libpng or giflib passes over the files whose pixels it can't decode, and
        // still checks the others.
        if (!decodes(c.file)) {
            continue;
        }
        const palramp::palette_read r = palramp::read_palette(exact_copy(c.file), c.forced, c.from);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.kind, c.kind) << c.what;
        EXPECT_EQ(r.what, c.read_as) << c.what;
        EXPECT_EQ(r.bytes, rgb(c.gives)) << c.what;
    }
}

TEST(PaletteDrawn, RefusalsOfAnIndexedImagesPixels)
{
    const std::string strip
        = indexed_png(cells(4, 1, 8, {red, green, blue, slate}), {slate, blue, green, red});
    // The cut at 200 bytes from the chunk's name leaves header and table whole. The 32 x 8 strip
    // has 8 rows of 33 bytes, 264 in all, so the data ends before the last rows.
    const std::size_t idat = strip.find("IDAT");
    const struct {
        const char* what;
        std::string file;
        std::optional<palette_kind> forced;
        std::string says;
    } cases[] = {
        {"a strip cut inside its pixels", strip.substr(0, idat + 200), std::nullopt,
            "an indexed PNG that libpng cannot decode"},
        {"a sprite read as a palette image", indexed_png(sprite(), {red, green}), palette_kind::palette_image,
            "an indexed PNG of 3 x 2 pixels with 2 colours is no palette image (a grid of one-colour "
            "squares)"},
        {"a BMP sprite read as a palette image", indexed_bmp(sprite(), {red, green}, 1),
            palette_kind::palette_image, "an indexed BMP of 3 x 2 pixels with 2 colours is no palette image"},
    };
    for (const auto& c : cases) {
        if (!decodes(c.file)) {
            continue;
        }
        const palramp::palette_read r = palramp::read_palette(exact_copy(c.file), c.forced);
        EXPECT_FALSE(r.ok) << c.what;
        // The expected text need only occur within the error, so a case may give just its telling
        // part.
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
}

// A large sprite sheet is read no further than the rows that show it to be
// no grid, and reads the same from them as whole.
TEST(PaletteDrawn, ASpriteSheetIsReadOnlyToTheRowsThatShowItToBeNoGrid)
{
    picture sheet{256, 1024, {}};
    for (std::size_t y = 0; y < sheet.height; ++y) {
        for (std::size_t x = 0; x < sheet.width; ++x) {
            // The first row starts red, green, green, blue: its first run is one pixel wide, so no
            // larger cell fits, and the top rows already rule out a grid.
            sheet.pixels.push_back((x * 7 + y * 3) % 5 == 0 ? red : (x + y) % 3 == 0 ? blue : green);
        }
    }
    const colours table = {red, green, blue};
    // A GIF table must have a power of two entries, so slate fills the fourth place. No pixel uses
    // it, yet it's expected in the result, because a sprite gives its table.
    const colours four = {red, green, blue, slate};
    for (const std::string& file : {indexed_png(sheet, table), indexed_bmp(sheet, table, 8, true),
             indexed_bmp(sheet, table, 8), indexed_gif(sheet, four)}) {
        if (!decodes(file)) {
            continue;
        }
        const std::uint64_t n = needed_from_head(file);
        // The bound leaves room for the headers, the table and some rows. For the BMPs, 66 bytes
        // before 262144 of pixels, it is 16388 bytes, about 64 of the 1024 rows.
        EXPECT_LT(n, file.size() / 16) << file.substr(0, 4);
        // Exactly the bytes asked for are read, so too small an answer would show as a result that
        // differs from the whole file's.
        const palramp::palette_read part = read(std::string_view(file).substr(0, n));
        const palramp::palette_read whole = read(file);
        EXPECT_TRUE(whole.ok) << whole.error;
        EXPECT_EQ(part.bytes, whole.bytes);
        EXPECT_EQ(whole.bytes, rgb(file.substr(0, 3) == "GIF" ? four : table));
        // Its distinct colours need every pixel.
        EXPECT_EQ(needed_from_head(file, std::nullopt, pixel_colours::distinct), file.size());
    }
}

} // namespace
