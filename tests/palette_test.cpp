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

// One file, the kind forced on it and the outcome. `says` is looked for anywhere in the error, so
// a case need quote only the part that matters to it.
struct forced_case {
    const char* what;
    std::string content;
    palette_kind forced;
    bool ok;
    const char* says; // in the error, when not ok
};

TEST(Palette, AForcedKindIsReadAsThatKindOrFails)
{
    // Forcing raw accepts any content, even 13 bytes that are not whole colours, which unforced
    // raw bytes must be. The other kinds must still find their own format, and where the content
    // is plainly of another kind, the error adds which one.
    const std::vector<forced_case> cases{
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
        // The kind reported is the one asked for, even when the reading fails; what the content
        // looks like goes into the error alone.
        EXPECT_EQ(r.kind, c.forced) << c.what;
        EXPECT_EQ(r.ok, c.ok) << c.what << ": " << r.error;
        if (!c.ok) {
            EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
        }
    }
    // The 12 letters and the newline: nothing is dropped to make whole colours of three bytes.
    EXPECT_EQ(read("GIMP Palette\n", palette_kind::raw).bytes.size(), 13U);

    // What the content is is said only where it is another kind.
    for (const auto& [content, forced] : {std::pair{"GIMP Palette\n1 2\n"s, palette_kind::gimp},
             std::pair{png(ihdr(3) + chunk("PLTE", "abcd")), palette_kind::png}}) {
        const palramp::palette_read r = read(content, forced);
        EXPECT_FALSE(r.ok) << content;
        // Forcing the kind that the content already has must change nothing in the error. The GIMP
        // colour has two numbers of its three, and the PLTE has 4 bytes, no multiple of 3, so both
        // fail either way.
        EXPECT_EQ(r.error, read(content).error) << content;
        EXPECT_EQ(r.error.find("by its content"), std::string::npos) << r.error;
    }
}

TEST(Palette, SavedAsShiftedAndItsFix)
{
    // Each value is a multiple of 8, as a 5-bit field shifted up by 3 is. In `drawn` every value
    // but 0 has one of the low three bits set.
    const unsigned char shifted[] = {0x00, 0x08, 0xF8, 0x80};
    const unsigned char drawn[] = {0x00, 0x09, 0xFF, 0x84};
    EXPECT_TRUE(palramp::saved_as_shifted(palramp::bits_used(shifted, sizeof shifted)));
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(drawn, sizeof drawn)));
    // A length of 1 takes in the 0x00 alone. Zeros have clear low bits too, but they are no sign
    // of shifting, so black must not count as one.
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(shifted, 1))) << "all zero";
    EXPECT_FALSE(palramp::saved_as_shifted(palramp::bits_used(shifted, 0))) << "nothing";

    for (unsigned k = 0; k < 32; ++k) {
        unsigned char byte = static_cast<unsigned char>(k << 3U);
        // Taken before the fix, which changes the byte in place. As saved, field 1 is the byte 8
        // and scales to 0, and field 31 is 248 and scales to 30: each but 0 comes out one step too
        // dark. After the fix each must scale back to its own field.
        const int as_saved = palramp::scale_component(byte);
        palramp::fix_shifted(&byte, 1);
        EXPECT_EQ(palramp::scale_component(byte), static_cast<int>(k)) << "field " << k;
        EXPECT_EQ(as_saved, k == 0 ? 0 : static_cast<int>(k) - 1) << "field " << k << " as saved";
    }
}

TEST(Palette, SavedAs6BitAndItsScale)
{
    // Some value must be above 31, and none above 63. Values that stop at 31 are refused, as
    // nothing in them needs a sixth bit.
    const unsigned char vga[] = {0, 63, 32, 10};
    const unsigned char dark[] = {0, 31, 20};
    const unsigned char bright[] = {0, 63, 64};
    EXPECT_TRUE(palramp::saved_as_6_bit(palramp::bits_used(vga, sizeof vga)));
    EXPECT_FALSE(palramp::saved_as_6_bit(palramp::bits_used(dark, sizeof dark))) << "none above 31";
    EXPECT_FALSE(palramp::saved_as_6_bit(palramp::bits_used(bright, sizeof bright))) << "one above 63";

    // Multiples of 8 up to 56 with some above 31 fit both: they are 6-bit.
    const unsigned char steps_of_8[] = {0, 8, 40, 56};
    // Together these use the bits 0x38: the low three are clear, as in shifted colours, and 0x20
    // is set with nothing above it, as in 6-bit ones.
    const unsigned both = palramp::bits_used(steps_of_8, sizeof steps_of_8);
    EXPECT_TRUE(palramp::saved_as_6_bit(both));
    EXPECT_FALSE(palramp::saved_as_shifted(both));
    // Tries every set of bits that a byte can use. As no set answers to both, a caller may ask the
    // two questions in either order.
    for (unsigned bits = 0; bits < 256; ++bits) {
        EXPECT_FALSE(palramp::saved_as_6_bit(bits) && palramp::saved_as_shifted(bits)) << bits;
    }

    // Spans 0 to 255, and keeps the order of the 64 values.
    int last = -1;
    // The top two bits are repeated below the six: 63 becomes 252 + 3 = 255, and 32 becomes 128 +
    // 2 = 130. Each result must be strictly above the last, so no two values merge; starting from
    // -1 lets the first, 0, pass.
    for (unsigned k = 0; k < 64; ++k) {
        unsigned char byte = static_cast<unsigned char>(k);
        palramp::scale_6_bit(&byte, 1);
        EXPECT_EQ(byte, (k << 2U) | (k >> 4U)) << k;
        EXPECT_GT(static_cast<int>(byte), last) << k;
        last = byte;
    }
    EXPECT_EQ(last, 255);
}

// `start` is the part of the file at hand and `size` the length of the whole, which may be far
// greater. The answer is a length counted from the start of the file, not a number of further
// bytes.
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
    // Long enough that the file goes on well past its head, so that reading only a part makes a
    // difference.
    const std::string pixels(20000, '\x55');
    const std::string big_png = plain_indexed_png(dusk, pixels);
    const std::string idat = big_png.substr(0, big_png.find("IDAT") + 4);
    // The 9000 bytes of text push the PLTE past the head, so the table cannot be found in the
    // first part read. Its first 5000 bytes, used below, end inside that text.
    const std::string big_text
        = png(3, chunk("zTXt", std::string(9000, 'z')) + chunk("PLTE", dusk) + chunk("IDAT", pixels));
    const std::string gif_local
        = gif_screen(dusk) + gif_control + gif_comment + gif_image(dusk + dusk, pixels);
    const std::string gif_global = gif_screen(dusk) + gif_control + gif_image("", pixels);
    const std::string bmp = bmp_with_pixels(8, 0, repeated(bgr0(dusk), 128), pixels);
    const std::string first_icon = dib(4, 2, bgr0(dusk), std::string(16, '\0'));
    // The small image comes first and the large one second, so a reader that went on to the second
    // would ask for far more.
    const std::string icon = ico(1, {first_icon, dib(32, 0, "", pixels)});
    // Worked for the BMP of 2 colours: headers of 14 and 40 bytes, two colours of 4 bytes each,
    // then 4 bytes for the first row stored, 66 in all. The icon needs 6 bytes, 16 for each of its
    // two directory entries, and its first image.
    const std::vector<needed_case> cases{
        {"an indexed PNG: up to the type of its IDAT", big_png, std::nullopt, idat.size()},
        {"an indexed PNG read as a PNG", big_png, palette_kind::png, idat.size()},
        {"an indexed PNG whose table is past the head", big_text, std::nullopt, big_text.find("IDAT") + 4},
        {"an indexed PNG without IDAT or IEND: all of it",
            png(3, chunk("PLTE", dusk) + chunk("tEXt", pixels)), std::nullopt, 0},
        {"an indexed PNG whose IDAT runs past its end", big_png.substr(0, 8000), std::nullopt, idat.size()},
        {"a PNG that ends inside a chunk before its pixels", big_text.substr(0, 5000), std::nullopt, 0},
        // Forced, so that no pixel decoder asks for the rest: where the file ends decides what its
        // reading finds, and only all of it shows where that is.
        {"a PNG that ends inside a chunk before its pixels, read as a PNG", big_text.substr(0, 5000),
            palette_kind::png, 0},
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
        {"a GIF whose extension runs past its end, read as a GIF",
            gif_screen(dusk) + "\x21\xFE\xFF" + pixels.substr(0, 200) + pixels, palette_kind::gif, 0},
        {"a BMP: up to its two rows of one colour, which are no palette image", bmp, std::nullopt,
            bmp.size() - pixels.size() + 8},
        {"a BMP of 3 bits a pixel, which no BMP has: its header, though the bits come first",
            bmp_with_pixels(3, 0, "", pixels), std::nullopt, 14 + 40},
        {"a BMP of 2 colours in use, whose pixels are past them: up to its first row stored",
            bmp_with_pixels(8, 2, bgr0(dusk), pixels), std::nullopt, 14 + 40 + 8 + 4},
        {"an icon: its directory and its first image", icon, std::nullopt, 6 + 2 * 16 + first_icon.size()},
        {"a palette TIFF: all of it", palette_tiff(false, 2, dusk_colours) + pixels, std::nullopt, 0},
        {"an XPM: all of it", xpm("1 1 1 1", {"a c #102030"}, "\"" + pixels + "\""), std::nullopt, 0},
        {"raw bytes: all of them", "\x01" + pixels, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        // A shorter file would be asked for whole whatever its kind, and would prove nothing about
        // where the reading stops.
        ASSERT_GT(c.file.size(), palramp::head_size) << c.what;
        const std::uint64_t n = needed_from_head(c.file, c.forced);
        EXPECT_EQ(n, c.needed != 0 ? c.needed : c.file.size()) << c.what;
        const palramp::palette_read whole = read(c.file, c.forced);
        // The part is read with the same forced kind as the whole, and the errors are compared
        // too: a file that fails must fail with the same words, not with a complaint that it is
        // cut short.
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
    // With nothing or only 100 bytes at hand, the head is asked for before any format is looked
    // into. It is never asked for past the end of the file, hence 10 for a file of 10 bytes.
    EXPECT_EQ(needed("", big_png.size()), palramp::head_size);
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 100), big_png.size()), palramp::head_size);
    EXPECT_EQ(needed("", 10), 10U);
    EXPECT_EQ(needed(std::string_view(big_png).substr(0, 10), 10), 10U) << "a file as short as its start";
}

// Its reading asks for what it has yet to read, a chunk at a time: all of a
// long chunk before the table, the length and type after it, the PLTE, then
// the type of the chunk after it, where the table's chunks end; no more.
TEST(Palette, APngIsAskedForAChunkAtATimeUpToItsPixels)
{
    const std::string text = chunk("zTXt", std::string(9000, 'z'));
    const std::string file = png(3, text + chunk("PLTE", dusk) + chunk("IDAT", std::string(20000, '\x55')));
    // The PNG signature takes 8 bytes and the IHDR chunk 25: 13 of data and 12 of length, type and
    // checksum. The text adds 9012, so it ends at byte 9045.
    const std::size_t text_end = 8 + 25 + text.size();
    const std::size_t plte_end = text_end + 12 + dusk.size();
    // Pairs of bytes at hand and bytes then asked for, each answer being the next pair's start:
    // 9045, 9053, 9063, 9071. The last pair asks for no more than it has, which is how a reader
    // knows to stop.
    const std::size_t asks[][2] = {
        {palramp::head_size, text_end},
        {text_end, text_end + 8},
        {text_end + 8, plte_end},
        {plte_end, plte_end + 8},
        {plte_end + 8, plte_end + 8},
    };
    for (const auto& [have, asked] : asks) {
        EXPECT_EQ(needed(std::string_view(file).substr(0, have), file.size(), palette_kind::png), asked)
            << "with " << have << " bytes at hand";
    }
}

} // namespace
