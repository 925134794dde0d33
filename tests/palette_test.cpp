// The page's reading of dropped files: which kind each is, the colours of the
// text palettes, and the line and reason when one does not parse.

#include "palette.hpp"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour_word.hpp"

namespace {

using palramp::palette_kind;

// A colour table of `count` colours (all 0x11) and this transparent index.
std::string table(unsigned count, unsigned transparent, std::size_t records = 256)
{
    std::string t(records * 3, '\x11');
    for (const unsigned v : {count, transparent}) {
        t += static_cast<char>(v >> 8U);
        t += static_cast<char>(v & 0xFFU);
    }
    return t;
}

std::string bmp(char info_size)
{
    std::string b = "BM";
    b += std::string(12, '\0') + info_size + std::string(40, '\0');
    return b;
}

struct kind_case {
    const char* what;
    std::string content;
    palette_kind kind;
};

TEST(Palette, TellsEachKindFromItsContent)
{
    const std::string png_start = "\x89PNG\r\n\x1A\n";
    const kind_case cases[] = {
        {"empty", "", palette_kind::raw},
        {"raw bytes", std::string("\x80\x40\xFF\x00\x00\x00", 6), palette_kind::raw},
        {"PNG", png_start + "\0\0\0\rIHDR", palette_kind::png},
        {"PNG, cut short", png_start.substr(0, 7), palette_kind::raw},
        {"GIF87a", "GIF87a\x10\0", palette_kind::gif},
        {"GIF89a", "GIF89a\x10\0", palette_kind::gif},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF", palette_kind::jpeg},
        {"BMP", bmp(40), palette_kind::bmp},
        {"BMP, OS/2 header", bmp(12), palette_kind::bmp},
        {"colours that start with BM", bmp(41), palette_kind::raw},
        {"GIMP", "GIMP Palette\nName: x\n0 0 0\n", palette_kind::gimp},
        {"GIMP, CR LF and a BOM", "\xEF\xBB\xBFGIMP Palette\r\n0 0 0\r\n", palette_kind::gimp},
        {"GIMP, header only", "GIMP Palette", palette_kind::gimp},
        {"not GIMP", "GIMP Palettes\n0 0 0\n", palette_kind::raw},
        {"JASC", "JASC-PAL\r\n0100\r\n1\r\n0 0 0\r\n", palette_kind::jasc},
        {"hex", "FF0000\n00ff00\n", palette_kind::hex},
        {"hex after comments and blank lines", "; sunset\n\n  ; by hand\n#102030 ; dusk\n",
            palette_kind::hex},
        {"hex without a final line end", "#A0B0C0", palette_kind::hex},
        {"hex after a BOM",
            "\xEF\xBB\xBF"
            "FF0000\n",
            palette_kind::hex},
        {"hex with an error further on", "112233\nxyz\n", palette_kind::hex},
        {"text that is not hex", "hello\n", palette_kind::raw},
        {"only comments", "; nothing\n", palette_kind::raw},
        {"hex digits and a control byte", "112233\n\x01", palette_kind::raw},
        {"colour table", table(16, 0xFFFF), palette_kind::table},
        {"colour table, 256 colours, transparent 255", table(256, 255), palette_kind::table},
        {"no count", table(0, 0), palette_kind::raw},
        {"count too large", table(257, 0), palette_kind::raw},
        {"transparent index past 255", table(16, 256), palette_kind::raw},
        {"a byte short of a table", table(16, 0).substr(1), palette_kind::raw},
        {"a byte past a table", table(16, 0) + '\0', palette_kind::raw},
    };
    for (const auto& c : cases) {
        const std::string_view head = std::string_view(c.content).substr(0, palramp::head_size);
        EXPECT_EQ(palramp::identify(head, c.content.size()), c.kind) << c.what;
    }
}

// Only the head is seen: a long first comment leaves a hex list's first
// colour past it, unseen, and so the file is not taken for one.
TEST(Palette, AHexColourMustBeWholeInTheHead)
{
    const std::string comment = ";" + std::string(palramp::head_size - 4, '-') + "\n";
    const std::string fits = comment.substr(0, comment.size() - 8) + "\n010203\nmore";
    const std::string cut = comment + "010203\n";
    EXPECT_EQ(palramp::identify(std::string_view(fits).substr(0, palramp::head_size), fits.size() + 100),
        palette_kind::hex);
    EXPECT_EQ(palramp::identify(std::string_view(cut).substr(0, palramp::head_size), cut.size()),
        palette_kind::raw);
}

TEST(Palette, ATableUsesItsCountOfColours)
{
    EXPECT_EQ(palramp::table_bytes(table(1, 0)), 3U);
    EXPECT_EQ(palramp::table_bytes(table(32, 0xFFFF)), 96U);
    EXPECT_EQ(palramp::table_bytes(table(256, 7)), 768U);
}

struct parse_case {
    palette_kind kind;
    const char* text;
    std::vector<unsigned char> bytes;
};

TEST(Palette, ReadsTheColoursOfEachTextPalette)
{
    const parse_case cases[] = {
        {palette_kind::gimp,
            "GIMP Palette\nName: Dusk\nColumns: 4\n#\n255   0   0\tRed\n  0 128 255\n\n1 2 3 x y\n",
            {255, 0, 0, 0, 128, 255, 1, 2, 3}},
        {palette_kind::gimp, "GIMP Palette\r\n10 20 30\r\n", {10, 20, 30}},
        {palette_kind::gimp, "GIMP Palette\n", {}},
        {palette_kind::gimp, "\xEF\xBB\xBFGIMP Palette\n7 8 9", {7, 8, 9}},
        {palette_kind::jasc, "JASC-PAL\r\n0100\r\n2\r\n255 255 255\r\n0 0 8\r\n", {255, 255, 255, 0, 0, 8}},
        {palette_kind::jasc, "JASC-PAL\n0100\n1\n1 2 3\n\n", {1, 2, 3}},
        {palette_kind::hex, "FF0000\n#00ff80\n\n; a comment\n  0a0B0c  ; teal\r\n",
            {255, 0, 0, 0, 255, 128, 10, 11, 12}},
        {palette_kind::hex, "#000000", {0, 0, 0}},
        {palette_kind::hex,
            "\xEF\xBB\xBF"
            "0000FF\r\n",
            {0, 0, 255}},
    };
    for (const auto& c : cases) {
        const palramp::parsed_palette p = palramp::parse_text_palette(c.kind, c.text);
        EXPECT_EQ(p.error_line, 0U) << c.text << ": " << p.error;
        EXPECT_EQ(p.bytes, c.bytes) << c.text;
    }
}

struct error_case {
    palette_kind kind;
    const char* text;
    std::size_t line;
    const char* says;
};

TEST(Palette, NamesTheLineAndWhatIsWrongThere)
{
    const error_case cases[] = {
        {palette_kind::gimp, "GIMP Palette\n0 0 0\n10 20\n", 3,
            "three numbers from 0 to 255, found \"10 20\""},
        {palette_kind::gimp, "GIMP Palette\n0 0 0 black\nred 0 0\n", 3, "found \"red 0 0\""},
        {palette_kind::gimp, "GIMP Palette\n1 256 3\n", 2, "the green value is more than 255"},
        {palette_kind::gimp, "GIMP Palette\n1 2 99999999999\n", 2, "the blue value is more than 255"},
        {palette_kind::gimp, "GIMP Palette\n1 2 -3\n", 2, "three numbers"},
        {palette_kind::gimp, "GIMP Palette\n1,2,3\n", 2, "three numbers"},
        {palette_kind::gimp, "0 0 0\n", 1, "expected GIMP Palette on the first line, found \"0 0 0\""},
        {palette_kind::jasc, "JASC-PAL\n0200\n1\n0 0 0\n", 2, "the version 0100"},
        {palette_kind::jasc, "JASC-PAL", 2, "the version 0100"},
        {palette_kind::jasc, "JASC-PAL\n0100\nsixteen\n", 3, "the number of colours"},
        {palette_kind::jasc, "JASC-PAL\n0100\n99999999999999999999\n", 3, "the number of colours"},
        {palette_kind::jasc, "JASC-PAL\n0100\n", 3, "the number of colours on the third line, found the end"},
        {palette_kind::jasc, "JASC-PAL\n0100\n3\n0 0 0\n1 1 1\n", 5, "ends after 2 of the 3 colours"},
        {palette_kind::jasc, "JASC-PAL\n0100\n1\n0 0 0\n1 1 1\n", 5, "more colours than the 1"},
        {palette_kind::jasc, "JASC-PAL\n0100\n1\n0 0 0 black\n", 4, "found \"black\" after them"},
        {palette_kind::jasc, "GIMP Palette\n", 1, "expected JASC-PAL on the first line"},
        {palette_kind::hex, "FF0000\nGG0000\n", 2, "six hex digits, RRGGBB, found \"GG0000\""},
        {palette_kind::hex, "FF0000\n\nFF00\n", 3, "found \"FF00\""},
        {palette_kind::hex, "FF0000\n#FF00000\n", 2, "found \"#FF00000\""},
        {palette_kind::hex, "FF0000\nFF 00 00\n", 2, "six hex digits"},
        {palette_kind::hex, "FF0000\n0x0000FF\n", 2, "six hex digits"},
        {palette_kind::raw, "000000", 1, "not a text palette"},
    };
    for (const auto& c : cases) {
        const palramp::parsed_palette p = palramp::parse_text_palette(c.kind, c.text);
        EXPECT_EQ(p.error_line, c.line) << c.text << ": " << p.error;
        EXPECT_NE(p.error.find(c.says), std::string::npos) << c.text << ": " << p.error;
    }
}

// Every error that names a line quotes that line, in line_text, and in the
// error itself when the line is what is wrong.
struct quote_case {
    const char* what;
    std::string text;
    std::optional<palette_kind> forced;
    std::size_t line;
    const char* line_text;
    bool quoted_in_error;
};

TEST(Palette, AnErrorQuotesTheLineItNames)
{
    const quote_case cases[] = {
        {"JASC count missing after the version", "JASC-PAL\n0100\n", std::nullopt, 3, "", false},
        {"JASC count", "JASC-PAL\n0100\n  x7 \r\n", std::nullopt, 3, "x7", true},
        {"JASC version", "JASC-PAL\n  0101\n", std::nullopt, 2, "0101", true},
        {"JASC too many", "JASC-PAL\n0100\n1\n1 1 1\n2 2 2\n", std::nullopt, 5, "2 2 2", true},
        {"JASC too few", "JASC-PAL\n0100\n3\n1 1 1\n2 2 2\n", std::nullopt, 5, "2 2 2", false},
        {"GIMP", "GIMP Palette\n1 2 3\n\t4 5 x  \n", std::nullopt, 3, "4 5 x", true},
        {"hex", "#102030\n  #10203 \n", std::nullopt, 2, "#10203", true},
        {"forced GIMP", "FF0000\n", palette_kind::gimp, 1, "FF0000", true},
        {"forced hex", "1 2 3\n", palette_kind::hex, 1, "1 2 3", true},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = palramp::read_palette(c.text, c.forced);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what << ": " << r.error;
        EXPECT_EQ(r.line_text, c.line_text) << c.what << ": " << r.error;
        if (c.quoted_in_error) {
            EXPECT_NE(r.error.find(std::string("\"") + c.line_text + "\""), std::string::npos)
                << c.what << ": " << r.error;
        }
    }
}

// The message quotes what it found, but never at length and never with bytes
// that would not print.
TEST(Palette, QuotesShortAndPrintable)
{
    const std::string line = "\x01" + std::string(100, 'z');
    const palramp::parsed_palette p
        = palramp::parse_text_palette(palette_kind::hex, "000000\n" + line + "\n");
    EXPECT_EQ(p.error_line, 2U);
    EXPECT_NE(p.error.find("\"?" + std::string(39, 'z') + "...\""), std::string::npos) << p.error;
    EXPECT_EQ(p.line_text, "?" + std::string(39, 'z') + "...");

    // Whole UTF-8 characters are kept, never cut; a bidirectional override
    // and broken UTF-8 are not.
    const palramp::parsed_palette utf8 = palramp::parse_text_palette(palette_kind::hex,
        "000000\nR\xC3\xB8"
        "d\xE2\x80\xAE\xFF"
            + std::string(34, 'x') + "\xC3\xB8\n");
    EXPECT_EQ(utf8.line_text,
        "R\xC3\xB8"
        "d??"
            + std::string(34, 'x') + "...")
        << utf8.line_text;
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

} // namespace
