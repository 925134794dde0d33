// What the reading of palette files does whatever their kind: which kind each
// is, a kind forced on a file, how much of a file is needed to read it, and
// the fixes of colours saved as 5 or 6 bits. Each format's own reading is
// tested in its own file, palette_png_test.cpp and so on.

#include "palette.hpp"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "colour_word.hpp"
#include "palette_files.hpp"
#include "reading.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

struct kind_case {
    const char* what;
    std::string content;
    palette_kind kind;
};

TEST(Palette, TellsEachKindFromItsContent)
{
    const std::string png_start = png_signature;
    const kind_case cases[] = {
        {"empty", "", palette_kind::raw},
        {"raw bytes", std::string("\x80\x40\xFF\x00\x00\x00", 6), palette_kind::raw},
        {"PNG", png_start + "\0\0\0\rIHDR"s, palette_kind::png},
        {"PNG, cut short in its signature", png_start.substr(0, 5), palette_kind::png},
        {"three bytes of a PNG's signature, too few to tell", png_start.substr(0, 3), palette_kind::raw},
        {"GIF, cut short in its signature", "GIF8", palette_kind::gif},
        {"RIFF, cut short in its header", "RIFF\x10\0\0\0PA", palette_kind::riff},
        {"BMP, cut short in its header", "BM" + le32(1078) + le32(0) + le16(0), palette_kind::bmp},
        {"colours that start with BM and a size too small for one", "BM" + le32(25) + le32(0) + "\0\0"s,
            palette_kind::raw},
        {"colours that start with BM and a size, then colours", "BM" + le32(1078) + "\1\2\3\4\5\6",
            palette_kind::raw},
        {"indexed PNG", indexed_png("\1\2\3"), palette_kind::png},
        {"truecolour PNG", png(ihdr(2) + chunk("IEND", "")), palette_kind::palette_image},
        {"greyscale PNG", png(ihdr(0) + chunk("IEND", "")), palette_kind::palette_image},
        {"PNG whose IHDR is damaged", png(ihdr(2).replace(10, 1, "\x07") + chunk("IEND", "")),
            palette_kind::png},
        {"GIF87a", "GIF87a\x10\0"s, palette_kind::gif},
        {"GIF89a", "GIF89a\x10\0"s, palette_kind::gif},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF"s, palette_kind::no_palette},
        {"colours that start as a JPEG does", "\xFF\xD8\xFF\x10\x20\x30", palette_kind::raw},
        {"BMP", bmp(40), palette_kind::bmp},
        {"BMP, OS/2 header", bmp(12), palette_kind::bmp},
        {"8-bit BMP", bmp_file(8, 1, "\1\2\3\0"s), palette_kind::bmp},
        {"24-bit BMP", bmp_file(24, 0, ""), palette_kind::palette_image},
        {"16-bit BMP", bmp_file(16, 0, ""), palette_kind::palette_image},
        {"BMP, OS/2 header of 16 bytes", bmp(16), palette_kind::bmp},
        {"colours that start with BM", bmp(41) + "\0\0"s, palette_kind::raw},
        {"RIFF palette", riff("\1\2\3\0"s, 1), palette_kind::riff},
        {"WebP", "RIFF" + le32(4) + "WEBPVP8 ", palette_kind::no_palette},
        {"TIFF", "II*\0"s + le32(8) + std::string(8, '\0'), palette_kind::tiff},
        {"big-endian TIFF", "MM\0*"s + be32(8) + std::string(8, '\0'), palette_kind::tiff},
        {"colours that start as a TIFF does", "II*\0"s + le32(101) + "\1", palette_kind::raw},
        {"ICO", std::string("\0\0\1\0\1\0", 6) + std::string(8, '\0') + le32(4) + le32(22) + "abcd",
            palette_kind::ico},
        {"black colours that start as an ICO does", std::string(30, '\0').replace(2, 1, "\1"),
            palette_kind::raw},
        {"QOI", "qoif" + be32(1) + be32(1) + "\3\0"s + std::string(8, '\0'), palette_kind::no_palette},
        {"colours that start as a QOI does", "qoif" + be32(1) + be32(1) + "\7\0\0"s, palette_kind::raw},
        {"SVG", "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n",
            palette_kind::no_palette},
        {"XML", "<?xml version=\"1.0\"?>\n<colours/>\n", palette_kind::no_palette},
        {"XPM", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n",
            palette_kind::xpm},
        {"PPM", "P6\n# by hand\n1 1\n255\n\x01\x02\x03", palette_kind::no_palette},
        {"PBM", "P1 2 1 0 1\n", palette_kind::no_palette},
        {"PAM", "P7\nWIDTH 1\nHEIGHT 1\nDEPTH 3\nMAXVAL 255\nENDHDR\n\1\2\3", palette_kind::no_palette},
        {"colours that start as a PPM does", "P6\x01\x02\x03\x04", palette_kind::raw},
        {"GIMP", "GIMP Palette\nName: x\n0 0 0\n", palette_kind::gimp},
        {"GIMP, CR LF and a BOM", "\xEF\xBB\xBFGIMP Palette\r\n0 0 0\r\n", palette_kind::gimp},
        {"GIMP, header only", "GIMP Palette", palette_kind::gimp},
        {"GIMP, CR line ends", "GIMP Palette\rName: x\r0 0 0\r", palette_kind::gimp},
        {"hex, CR line ends", "FF0000\r00ff00\r", palette_kind::hex},
        {"lines, CR line ends", "255 0 0\r0 255 0\r", palette_kind::lines},
        {"text, CR line ends", "hello\rworld\r", palette_kind::text},
        {"a title that is not GIMP's, then colours", "GIMP Palettes\n0 0 0\n", palette_kind::lines},
        {"JASC", "JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n", palette_kind::jasc},
        {"hex", "FF0000\n00ff00\n", palette_kind::hex},
        {"hex after comments and blank lines", "; sunset\n\n  ; by hand\n#102030 ; dusk\n",
            palette_kind::hex},
        {"hex without a final line end", "#A0B0C0", palette_kind::hex},
        {"hex after a BOM", "\357\273\277FF0000\n", palette_kind::hex},
        {"hex with an error further on", "112233\nxyz\n", palette_kind::hex},
        {"hex, 0x", "0xff0000\n0x00FF00\n", palette_kind::hex},
        {"hex, AARRGGBB", ";paint.net Palette File\n;Colors: 2\nFFFF0000\nFF00FF00\n", palette_kind::hex},
        {"hex after a count", "2\n#ff0000\n#00ff00\n", palette_kind::hex},
        {"hex with names", "#ff0000 red\n#00ff00 green 1.0\n", palette_kind::hex},
        {"bare hex with names", "ff0000 red\n00ff00 green\n", palette_kind::hex},
        {"prose that starts with a hex word", "facade of the house\nwas red\n", palette_kind::text},
        {"lines", "255 0 0\n0 255 0\n", palette_kind::lines},
        {"lines after a title", "KDE RGB Palette\n255 0 0 red\n0 0 255\tblue\n", palette_kind::lines},
        {"lines with a running index", "Palette\n0 255 0 0\n1 0 255 0\n", palette_kind::lines},
        {"lines after 8 lines of prose", repeated("words\n", 8) + "1 2 3\n", palette_kind::lines},
        {"colours after 9 lines of prose", repeated("words\n", 9) + "1 2 3\n", palette_kind::text},
        {"lines, then prose", "1 2 3\n4 5 6\nthe end\n", palette_kind::text},
        {"lines, a value past 255", "1 2 3\n4 5 256\n", palette_kind::text},
        {"text that is not hex", "hello\n", palette_kind::text},
        {"only comments", "; nothing\n", palette_kind::text},
        {"JSON on one line", "{\"colors\":[\"ff0000\"]}", palette_kind::text},
        {"hex digits and a control byte", "112233\n\x01", palette_kind::text},
        {"hex digits and a delete character", "112233\n445566\x7F\n", palette_kind::text},
        {"hex digits and control bytes", "112233\n\x01\x02", palette_kind::raw},
        {"text that is not UTF-8", "caf\xE9\nrouge\n", palette_kind::text},
        {"colour table", table(16, 0xFFFF), palette_kind::table},
        {"colour table, 256 colours, transparent 255", table(256, 255), palette_kind::table},
        {"no count", table(0, 0), palette_kind::no_palette},
        {"count too large", table(257, 0), palette_kind::no_palette},
        {"transparent index past 255", table(16, 256), palette_kind::no_palette},
        {"a byte short of a table", table(16, 0).substr(1), palette_kind::raw},
        {"a byte past a table", table(16, 0) + '\0', palette_kind::no_palette},
    };
    for (const auto& c : cases) {
        const std::string_view head = std::string_view(c.content).substr(0, palramp::head_size);
        EXPECT_EQ(identify(head, c.content.size()), c.kind) << c.what;
        EXPECT_EQ(read(c.content).kind, c.kind) << c.what;
    }
}

struct forced_case {
    const char* what;
    std::string content;
    palette_kind forced;
    bool ok;
    const char* says; // in the error, when not ok
};

TEST(Palette, AForcedKindIsReadAsThatKindOrFails)
{
    const forced_case cases[] = {
        {"a GIMP palette as raw bytes", "GIMP Palette\n", palette_kind::raw, true, ""},
        {"a PNG as raw bytes", indexed_png(dusk), palette_kind::raw, true, ""},
        {"a hex list as GIMP", "#102030\n", palette_kind::gimp, false,
            "expected GIMP Palette on the first line, found \"#102030\" (by its content it is a hex list)"},
        {"a GIF as PNG", gif_screen(dusk) + gif_image("") + ";", palette_kind::png, false,
            "not a PNG: it does not start with the PNG signature (by its content it is a GIF image)"},
        {"a PNG as GIF", indexed_png(dusk), palette_kind::gif, false, "not a GIF"},
        {"raw bytes as BMP", dusk, palette_kind::bmp, false, "not a BMP"},
        {"raw bytes as RIFF", dusk, palette_kind::riff, false, "not a RIFF palette"},
        {"raw bytes as a table", dusk, palette_kind::table, false,
            "not a colour table: one is 772 bytes, and this file has 6 (by its content it is raw bytes)"},
        {"a table whose count is 0 as a table", table(0, 0), palette_kind::table, false,
            "the trailer gives 0 colours, not 1 to 256"},
        {"a table whose transparent index is 256", table(1, 256), palette_kind::table, false,
            "the transparent index 256"},
        {"a truecolour PNG as PNG", png(ihdr(2) + chunk("IEND", "")), palette_kind::png, false,
            "a truecolour PNG holds no colour table: its colours are in its pixels, read as a palette image"},
        {"text as lines", "Colours\n1 2 3\nmore words\n", palette_kind::lines, false, "found \"more words\""},
        {"lines as hex", "1 2 3\n", palette_kind::hex, false, "six hex digits"},
        {"a hex list as lines", "#102030\n", palette_kind::lines, false, "found the hex colour"},
        {"as an image", dusk, palette_kind::no_palette, false, "an image is no kind to read a palette as"},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.content, c.forced);
        EXPECT_EQ(r.kind, c.forced) << c.what;
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        }
    }
    EXPECT_EQ(read("GIMP Palette\n", palette_kind::raw).bytes.size(), 13U);

    // What the content is is said only where it is another kind.
    for (const auto& [content, forced] : {std::pair{"GIMP Palette\n1 2\n"s, palette_kind::gimp},
             std::pair{png(ihdr(3) + chunk("PLTE", "abcd")), palette_kind::png}}) {
        const palramp::palette_read r = read(content, forced);
        EXPECT_FALSE(r.ok) << content;
        EXPECT_EQ(r.error, read(content).error) << content;
        EXPECT_EQ(r.error.find("by its content"), std::string::npos) << r.error;
    }
}

TEST(Palette, SavedAsShiftedAndItsFix)
{
    const unsigned char shifted[] = {0x00, 0x08, 0xF8, 0x80};
    const unsigned char drawn[] = {0x00, 0x09, 0xFF, 0x84};
    EXPECT_TRUE(palramp::saved_as_shifted(palramp::bits_used(shifted, sizeof shifted)));
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(drawn, sizeof drawn)));
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(shifted, 1))) << "all zero";
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(shifted, 0))) << "nothing";

    for (unsigned k = 0; k < 32; ++k) {
        unsigned char byte = static_cast<unsigned char>(k << 3U);
        const int as_saved = palramp::scale_component(byte);
        palramp::fix_shifted(&byte, 1);
        EXPECT_EQ(palramp::scale_component(byte), static_cast<int>(k)) << "field " << k;
        EXPECT_EQ(as_saved, k == 0 ? 0 : static_cast<int>(k) - 1) << "field " << k << " as saved";
    }
}

TEST(Palette, SavedAs6BitAndItsScale)
{
    const unsigned char vga[] = {0, 63, 32, 10};
    const unsigned char dark[] = {0, 31, 20};
    const unsigned char bright[] = {0, 63, 64};
    EXPECT_TRUE(palramp::saved_as_6_bit(palramp::bits_used(vga, sizeof vga)));
    EXPECT_FALSE(palramp::saved_as_6_bit(palramp::bits_used(dark, sizeof dark))) << "none above 31";
    EXPECT_FALSE(palramp::saved_as_6_bit(palramp::bits_used(bright, sizeof bright))) << "one above 63";

    // Multiples of 8 up to 56 with some above 31 fit both: they are 6-bit.
    const unsigned char steps_of_8[] = {0, 8, 40, 56};
    const unsigned both = palramp::bits_used(steps_of_8, sizeof steps_of_8);
    EXPECT_TRUE(palramp::saved_as_6_bit(both));
    EXPECT_FALSE(palramp::saved_as_shifted(both));
    for (unsigned bits = 0; bits < 256; ++bits) {
        EXPECT_FALSE(palramp::saved_as_6_bit(bits) && palramp::saved_as_shifted(bits)) << bits;
    }

    // Spans 0 to 255, and keeps the order of the 64 values.
    int last = -1;
    for (unsigned k = 0; k < 64; ++k) {
        unsigned char byte = static_cast<unsigned char>(k);
        palramp::scale_6_bit(&byte, 1);
        EXPECT_EQ(byte, (k << 2U) | (k >> 4U)) << k;
        EXPECT_GT(static_cast<int>(byte), last) << k;
        last = byte;
    }
    EXPECT_EQ(last, 255);
}

std::uint64_t needed(
    std::string_view start, std::uint64_t size, std::optional<palette_kind> forced = std::nullopt)
{
    return palramp::bytes_needed(exact_copy(start), size, forced);
}

struct needed_case {
    const char* what;
    std::string file;
    std::optional<palette_kind> forced;
    std::uint64_t needed; // 0: the whole file
};

// A file reads the same in part as whole, from the part bytes_needed() says.
TEST(Palette, AFileIsReadNoFurtherThanItsTableButReadsTheSameAsWhole)
{
    const std::string pixels(20000, '\x55');
    const std::string big_png = plain_indexed_png(dusk, pixels);
    const std::string idat = big_png.substr(0, big_png.find("IDAT") + 4);
    const std::string big_text
        = png(3, chunk("zTXt", std::string(9000, 'z')) + chunk("PLTE", dusk) + chunk("IDAT", pixels));
    const std::string gif_local
        = gif_screen(dusk) + gif_control + gif_comment + gif_image(dusk + dusk, pixels);
    const std::string gif_global = gif_screen(dusk) + gif_control + gif_image("", pixels);
    const std::string bmp = bmp_with_pixels(8, 0, repeated(bgr0(dusk), 128), pixels);
    const std::string first_icon = dib(4, 2, bgr0(dusk), std::string(16, '\0'));
    const std::string icon = ico(1, {first_icon, dib(32, 0, "", pixels)});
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
        ASSERT_GT(c.file.size(), palramp::head_size) << c.what;
        const std::uint64_t n = needed_from_head(c.file, c.forced);
        EXPECT_EQ(n, c.needed != 0 ? c.needed : c.file.size()) << c.what;
        const palramp::palette_read whole = read(c.file, c.forced);
        const palramp::palette_read part = read(std::string_view(c.file).substr(0, n), c.forced);
        EXPECT_EQ(part.kind, whole.kind) << c.what;
        EXPECT_EQ(part.ok, whole.ok) << c.what;
        EXPECT_EQ(part.what, whole.what) << c.what;
        EXPECT_EQ(part.bytes, whole.bytes) << c.what;
        EXPECT_EQ(part.error, whole.error) << c.what;
    }
}

TEST(Palette, TheHeadComesFirst)
{
    const std::string big_png = plain_indexed_png(dusk, std::string(20000, '\x55'));
    EXPECT_EQ(needed("", big_png.size()), palramp::head_size);
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 100), big_png.size()), palramp::head_size);
    EXPECT_EQ(needed("", 10), 10U);
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 10), 10), 10U) << "a file as short as its start";
}

} // namespace
