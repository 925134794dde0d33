// The reading of palette files: which kind each is, the colours of every kind
// that has them, the refusal of images and text that hold none, and the line
// and reason when one does not parse. Every fixture is built here, byte by
// byte, the PNG CRCs by a CRC-32 of the test's own.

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
using palramp::reading::parsed_palette;

parsed_palette parse(palette_kind kind, std::string_view text)
{
    return palramp::reading::parse_text(kind, exact_copy(text));
}

std::size_t table_bytes(std::string_view table)
{
    return palramp::reading::table_bytes(exact_copy(table));
}

TEST(Palette, TheTestsOwnFixturesAreRight)
{
    // The CRC every PNG ends with.
    EXPECT_EQ(chunk("IEND", ""), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
}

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

// Raw colours can be printable. They stay raw unless they truly are a
// layout: no line ends, no parse, no text.
TEST(Palette, PrintableRawBytesStayRaw)
{
    const std::string cases[] = {
        "ABCDEFGHI",                     // no line end at all
        "!!!~~~   ",                     // blanks and marks
        "12 34 567",                     // digits, past 255, and no line end
        "<?xm((((\x01",                  // almost markup
        "P6 12,;:.",                     // P6 and a space, but no header
        "DeadBeef#",                     // eight hex digits, then more
        std::string(300, 'z'),           // a long run of one colour
        "\t\t\t      ",                  // only blanks
        "FF0000\x7F\x7F\x7F",            // a hex colour, then delete characters
        std::string("0 0 0\n\0\0\0", 9), // a colour line, then black
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c);
        EXPECT_EQ(r.kind, palette_kind::raw) << c;
        EXPECT_TRUE(r.ok) << c;
        EXPECT_EQ(identify(c, c.size()), palette_kind::raw) << c;
    }
}

// A reader that holds only the head of a file may stream it as raw bytes
// only where nothing after the head could make it another kind.
TEST(Palette, RawWhateverFollowsOnlyWhereTheHeadProvesIt)
{
    const std::string text_head
        = repeated("lorem ipsum ", palramp::head_size / 12 + 1).substr(0, palramp::head_size);
    std::string binary_head = text_head;
    for (std::size_t at = 0; at < binary_head.size(); at += 100) {
        binary_head[at] = '\x01';
    }
    constexpr std::uint64_t large = (1U << 20U) * 3;
    const struct {
        const char* what;
        std::string head;
        std::uint64_t size;
        bool raw;
    } cases[] = {
        {"bytes no text has, with more to come", binary_head, large, true},
        {"the same, a byte short of a whole number of colours", binary_head, large - 1, false},
        {"text so far, with more to come", text_head, large, false},
        {"text so far after a BOM, with more to come", "\xEF\xBB\xBF" + text_head, large, false},
        {"the whole of a printable file without line ends", "ABCDEFGHI", 9, true},
        {"the whole of a hex list", "#102030\n", 8, false},
        {"the start of a PNG", png_signature + std::string(8, '\0'), large, false},
        {"the start of a GIMP palette", "GIMP Palette\n\x01", large, false},
        {"the whole of a colour table", table(16, 0xFFFF), palramp::table_size, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palramp::raw_whatever_follows(exact_copy(c.head), c.size), c.raw) << c.what;
    }
}

// Only the head is seen: a long first comment leaves a hex list's first
// colour past it, unseen, and so the file is not taken for one, but for
// text, which is read whole.
TEST(Palette, AHexColourMustBeWholeInTheHead)
{
    const std::string comment = ";" + std::string(palramp::head_size - 4, '-') + "\n";
    const std::string fits = comment.substr(0, comment.size() - 8) + "\n010203\nmore";
    const std::string cut = comment + "010203\n";
    EXPECT_EQ(
        identify(std::string_view(fits).substr(0, palramp::head_size), fits.size() + 100), palette_kind::hex);
    EXPECT_EQ(identify(std::string_view(cut).substr(0, palramp::head_size), cut.size()), palette_kind::text);
    EXPECT_EQ(read(cut).kind, palette_kind::hex);
}

// Lines of values longer than the head are taken for lines from the head;
// a line past it that breaks them is found when the whole file is read.
TEST(Palette, LinesPastTheHeadAreReadWhole)
{
    const std::string good = "Title\n" + repeated("10 20 30 name\n", 400);
    const std::string bad = good + "10 20 300\n";
    ASSERT_GT(bad.size(), palramp::head_size);
    for (const std::string* s : {&good, &bad}) {
        EXPECT_EQ(
            identify(std::string_view(*s).substr(0, palramp::head_size), s->size()), palette_kind::lines);
    }
    EXPECT_TRUE(read(good).ok);
    EXPECT_EQ(read(good).bytes.size(), 1200U);
    const parsed_palette p = parse(palette_kind::lines, bad);
    EXPECT_EQ(p.error_line, 402U);
    EXPECT_EQ(p.line_text, "10 20 300");
    EXPECT_NE(p.error.find("the blue value is more than 255"), std::string::npos) << p.error;
}

TEST(Palette, ATableUsesItsCountOfColours)
{
    EXPECT_EQ(table_bytes(table(1, 0)), 3U);
    EXPECT_EQ(table_bytes(table(32, 0xFFFF)), 96U);
    EXPECT_EQ(table_bytes(table(256, 7)), 768U);
}

struct parse_case {
    palette_kind kind;
    const char* text;
    bytes colours;
};

TEST(Palette, ReadsTheColoursOfEachTextPalette)
{
    const parse_case cases[] = {
        {palette_kind::gimp,
            "GIMP Palette\nName: Dusk\nColumns: 4\n#\n255   0   0\tRed\n  0 128 255\n\n1 2 3 x y\n",
            {255, 0, 0, 0, 128, 255, 1, 2, 3}},
        {palette_kind::gimp, "GIMP Palette\r\n10 20 30\r\n", {10, 20, 30}},
        {palette_kind::gimp, "GIMP Palette\n", {}},
        {palette_kind::gimp, "GIMP Palette\rName: Mac\r10 20 30\tNight\r40 50 60\r",
            {10, 20, 30, 40, 50, 60}},
        {palette_kind::gimp, "GIMP Palette\r\n10 20 30\r40 50 60\n\r70 80 90",
            {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {palette_kind::gimp, "\xEF\xBB\xBFGIMP Palette\n7 8 9", {7, 8, 9}},
        {palette_kind::jasc, "JASC-PAL\r\n0100\r\n2\r\n255 255 255\r\n0 0 8\r\n", {255, 255, 255, 0, 0, 8}},
        {palette_kind::jasc, "JASC-PAL\n0100\n1\n1 2 3\n\n", {1, 2, 3}},
        {palette_kind::jasc, "JASC-PAL\r0100\r1\r1 2 3\r", {1, 2, 3}},
        {palette_kind::hex, "FF0000\n#00ff80\n\n; a comment\n  0a0B0c  ; teal\r\n",
            {255, 0, 0, 0, 255, 128, 10, 11, 12}},
        {palette_kind::hex, "#000000", {0, 0, 0}},
        {palette_kind::hex, "#192939\r#9a9B99\r", {0x19, 0x29, 0x39, 0x9A, 0x9B, 0x99}},
        {palette_kind::hex, "\357\273\277#0000FF\r\n", {0, 0, 255}},
        {palette_kind::hex, "0x102030\n0XA0B0C0\n", {16, 32, 48, 160, 176, 192}},
        {palette_kind::hex, ";paint.net Palette File\n;Colors: 2\r\nFF102030\r\n80A0B0C0\r\n",
            {16, 32, 48, 160, 176, 192}},
        {palette_kind::hex, "0x80102030\n#102030FF ; CSS puts alpha last\n", {16, 32, 48, 16, 32, 48}},
        {palette_kind::hex, "2\n#102030\n#405060\n", {16, 32, 48, 64, 80, 96}},
        {palette_kind::hex, "# dusk\n#102030 Night blue\n#405060, 1.0\n405060\t0.5\n",
            {16, 32, 48, 64, 80, 96, 64, 80, 96}},
        {palette_kind::lines, "255 0 0\n0 128 255\n", {255, 0, 0, 0, 128, 255}},
        {palette_kind::lines, "KDE RGB Palette\n# made by hand\n255 0 0 Red\n  0 128 255\tSky blue\n\n",
            {255, 0, 0, 0, 128, 255}},
        {palette_kind::lines, "Dusk\nA palette of two colours,\nmade by hand.\n\n10, 20, 30\n40,50,60 deep\n",
            {10, 20, 30, 40, 50, 60}},
        {palette_kind::lines, "0 10 20 30\n1 40 50 60 second\n2 70 80 90\n",
            {10, 20, 30, 40, 50, 60, 70, 80, 90}},
        {palette_kind::lines, "1\t10 20 30\n2\t40 50 60\n", {10, 20, 30, 40, 50, 60}},
        {palette_kind::lines, "! comment\n10 20 30 40\n", {10, 20, 30}},
        {palette_kind::lines, "5 10 20 30\n6 40 50 60\n", {5, 10, 20, 6, 40, 50}},
        {palette_kind::lines, "Title\r10 20 30\r40 50 60\r", {10, 20, 30, 40, 50, 60}},
        {palette_kind::lines, "0 10 10 10\n1 0 0 255\n2 0 0 255\n", {10, 10, 10, 0, 0, 255, 0, 0, 255}},
        {palette_kind::lines, "0 5 5 5\n1 5 5 6\n", {5, 5, 5, 5, 5, 6}},
        {palette_kind::lines, "0 0 0 0\n1 1 1 1\n", {0, 0, 0, 1, 1, 1}},
        {palette_kind::lines, "16 colours\n10 20 30\n", {10, 20, 30}},
        {palette_kind::lines, "10 20 30\n# dusk\n; night\n! day\n// noon\n40 50 60\n",
            {10, 20, 30, 40, 50, 60}},
    };
    for (const auto& c : cases) {
        const parsed_palette p = parse(c.kind, c.text);
        EXPECT_EQ(p.error_line, 0U) << c.text << ": " << p.error;
        EXPECT_EQ(p.bytes, c.colours) << c.text;
        // Told from its content, it reads the same.
        read_as_its_kind(c.text, c.text, c.kind, c.colours);
    }
}

struct error_case {
    palette_kind kind;
    std::string text;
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
        {palette_kind::jasc, "JASC-PAL\n0100\n0\n", 3,
            "the number of colours on the third line, found \"0\""},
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
        {palette_kind::hex, "FF0000\n0x00FF\n", 2, "six hex digits"},
        {palette_kind::hex, "FF0000\n#FF0000red\n", 2, "found \"#FF0000red\""},
        {palette_kind::hex, "3\n#102030\n#405060\n", 1,
            "the first line gives 3 colours, but the list holds only 2"},
        {palette_kind::hex, "1\n#102030\n\n#405060\n", 4,
            "more colours than the 1 that the first line gives"},
        {palette_kind::lines, "1 2 3\n4 5 6\nthe end\n", 3, "or a comment, found \"the end\""},
        {palette_kind::lines, "1 2 3\n4 300 6\n", 2, "the green value is more than 255, in \"4 300 6\""},
        {palette_kind::lines, "0 1 2 3\n1 4 5 6\n3 7 8 9\n", 3, "the running index 2 before the colour"},
        {palette_kind::lines, "0 1 2 3\n1 4 5 6\n2 7 8\n", 3, "the running index 2"},
        {palette_kind::lines, "Title\n#102030\n1 2 3\n", 2, "found the hex colour \"#102030\""},
        {palette_kind::lines, repeated("prose\n", 8) + "more prose\n1 2 3\n", 9,
            "after at most 8 lines of title, found \"more prose\""},
        {palette_kind::lines, "just words\n", 1, "and found none"},
        {palette_kind::lines, "10 -20 30\n40 50 60\n", 1, "without a sign or a fraction, in \"10 -20 30\""},
        {palette_kind::lines, "Title\n0.5 0.25 1\n", 2, "without a sign or a fraction"},
        {palette_kind::lines, "Title\n+10 20 30\n", 2, "without a sign or a fraction"},
        {palette_kind::lines, "1 2 3 4 5 6 7 8 9\n", 1, "found 9 numbers in \"1 2 3 4 5 6 7 8 9\""},
        {palette_kind::lines, "10 20 30\n1 2 3 4 5\n", 2, "found 5 numbers"},
        {palette_kind::lines, "Title\n10 20\n30 40 50\n", 2, "found only 2 numbers in \"10 20\""},
        {palette_kind::lines, "0 0 0 255\n1 1 1 255\n2 2 2 255\n", 1,
            "as a running index before red, green and blue, or as red, green and blue before a fourth value "
            "such as an opacity; delete the first column or the fourth"},
        {palette_kind::lines, "0 0 0 10\n1 1 1 20\n", 1, "read two ways"},
        {palette_kind::lines, "1 10 20 255\n2 30 40 255\n", 1, "read two ways"},
        {palette_kind::gimp, "GIMP Palette\r0 0 0\r10 20\r", 3, "found \"10 20\""},
        {palette_kind::hex, "FF0000\rGG0000\r", 2, "found \"GG0000\""},
        {palette_kind::text, "hello\nworld\n", 1, "fits no palette layout: expected a colour"},
        {palette_kind::raw, "000000", 1, "not a text palette"},
    };
    for (const auto& c : cases) {
        const parsed_palette p = parse(c.kind, c.text);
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
        {"hex count", "4\n#102030\n", std::nullopt, 1, "4", false},
        {"lines", "Title\n1 2 3\n4 5 6 seven\n8 9\n", std::nullopt, 4, "8 9", true},
        {"text", "Some notes\nabout colours\n", std::nullopt, 1, "Some notes", true},
        {"text past a colour", "Colours\n1 2 3\nand then words\n", std::nullopt, 3, "and then words", true},
        {"text after a BOM", "\xEF\xBB\xBFSome notes\n", std::nullopt, 1, "Some notes", true},
        {"forced GIMP", "FF0000\n", palette_kind::gimp, 1, "FF0000", true},
        {"forced lines", "FF0000\n", palette_kind::lines, 1, "FF0000", true},
        {"forced hex", "1 2 3\n", palette_kind::hex, 1, "1 2 3", true},
        {"forced text, which fits a layout", "Title\n1 2 3\n", palette_kind::text, 1, "Title", false},
        {"GIMP, a tab between the colour and its name", "GIMP Palette\n4 5\tx\n", std::nullopt, 2, "4 5 x",
            true},
        {"CR line ends", "GIMP Palette\r1 2 3\r4 5 x\r", std::nullopt, 3, "4 5 x", true},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.text, c.forced);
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
    const parsed_palette p = parse(palette_kind::hex, "000000\n" + line + "\n");
    EXPECT_EQ(p.error_line, 2U);
    EXPECT_NE(p.error.find("\"?" + std::string(39, 'z') + "...\""), std::string::npos) << p.error;
    EXPECT_EQ(p.line_text, "?" + std::string(39, 'z') + "...");

    // Whole UTF-8 characters are kept, never cut; a bidirectional override
    // is shown escaped, and broken UTF-8 is not kept.
    const parsed_palette utf8 = parse(palette_kind::hex,
        "000000\nR\xC3\xB8"
        "d\xE2\x80\xAE\xFF"
            + std::string(29, 'x') + "\xC3\xB8\n");
    EXPECT_EQ(utf8.line_text,
        "R\xC3\xB8"
        "d\\u202E?"
            + std::string(29, 'x') + "...")
        << utf8.line_text;
}

// A message keeps to one line and hides nothing: each character that breaks
// a line, reorders the text around it or does not show is written as its
// code point; every other whole character is kept as it is.
TEST(Palette, ShowsCharactersThatBreakOrHideTextEscaped)
{
    const struct {
        const char* what;
        std::string line;
        std::string shown;
    } cases[] = {
        {"line separator",
            "a\xE2\x80\xA8"
            "b",
            "a\\u2028b"},
        {"paragraph separator", "a\xE2\x80\xA9", "a\\u2029"},
        {"next line",
            "a\xC2\x85"
            "b",
            "a\\u0085b"},
        {"another C1 control", "\xC2\x9B", "\\u009B"},
        {"left-to-right mark", "\xE2\x80\x8E", "\\u200E"},
        {"right-to-left mark", "\xE2\x80\x8F", "\\u200F"},
        {"left-to-right embedding", "\xE2\x80\xAA", "\\u202A"},
        {"right-to-left override", "\xE2\x80\xAE", "\\u202E"},
        {"left-to-right isolate", "\xE2\x81\xA6", "\\u2066"},
        {"pop directional isolate", "\xE2\x81\xA9", "\\u2069"},
        {"Arabic letter mark", "\xD8\x9C", "\\u061C"},
        {"byte order mark inside a line", "a\xEF\xBB\xBF", "a\\uFEFF"},
        {"soft hyphen",
            "co\xC2\xAD"
            "op",
            "co\\u00ADop"},
        {"zero width space", "\xE2\x80\x8B", "\\u200B"},
        {"zero width joiner", "\xE2\x80\x8D", "\\u200D"},
        {"word joiner", "\xE2\x81\xA0", "\\u2060"},
        {"invisible plus", "\xE2\x81\xA4", "\\u2064"},
        {"Mongolian vowel separator", "\xE1\xA0\x8E", "\\u180E"},
        {"Arabic number sign", "\xD8\x80", "\\u0600"},
        {"interlinear annotation anchor", "\xEF\xBF\xB9", "\\uFFF9"},
        {"musical symbol begin beam", "\xF0\x9D\x85\xB3", "\\U0001D173"},
        {"language tag", "\xF3\xA0\x80\x81", "\\U000E0001"},
        {"tag letter", "\xF3\xA0\x81\xA1", "\\U000E0061"},
        // Each neighbour of those shows as it is.
        {"no-break space", "\xC2\xA0", "\xC2\xA0"},
        {"o with a stroke",
            "R\xC3\xB8"
            "d",
            "R\xC3\xB8"
            "d"},
        {"hyphenation point", "\xE2\x80\xA7", "\xE2\x80\xA7"},
        {"narrow no-break space", "\xE2\x80\xAF", "\xE2\x80\xAF"},
        {"en quad", "\xE2\x80\x80", "\xE2\x80\x80"},
        {"Arabic comma", "\xD8\x8C", "\xD8\x8C"},
        {"replacement character", "\xEF\xBF\xBD", "\xEF\xBF\xBD"},
        {"an emoji", "\xF0\x9F\x8C\x85", "\xF0\x9F\x8C\x85"},
        // An escape counts for its length, and is never cut.
        {"an escape past 40 bytes", std::string(36, 'x') + "\xE2\x80\xA8", std::string(36, 'x') + "..."},
        {"an escape that fits", std::string(34, 'x') + "\xE2\x80\xA8", std::string(34, 'x') + "\\u2028"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(palramp::reading::shown(c.line), c.shown) << c.what;
    }
    const parsed_palette p = parse(palette_kind::gimp, "GIMP Palette\n1 2\xE2\x80\xA8 3\n");
    EXPECT_NE(p.error.find("\"1 2\\u2028 3\""), std::string::npos) << p.error;
}

TEST(Palette, ReadsTheColoursOfEachBinaryKind)
{
    const std::string dusk = "\x10\x20\x30\x40\x50\x60";
    const bytes dusk_colours{16, 32, 48, 64, 80, 96};
    const read_case cases[] = {
        {"raw bytes", dusk, palette_kind::raw, "raw bytes", dusk_colours},
        {"colour table", dusk + std::string(762, '\x5A') + "\0\x02\xFF\xFF"s, palette_kind::table,
            "a colour table with a trailer", dusk_colours},
        {"indexed PNG", indexed_png(dusk), palette_kind::png, "an indexed PNG", dusk_colours},
        {"indexed PNG of 256 colours", indexed_png(std::string(768, '\x07')), palette_kind::png,
            "an indexed PNG", bytes(768, 7)},
        {"GIF, global table", gif_screen(dusk) + gif_control + gif_image("") + ";", palette_kind::gif,
            "a GIF's global colour table", dusk_colours},
        {"GIF, local table only", gif_screen("") + gif_control + gif_comment + gif_image(dusk) + ";",
            palette_kind::gif, "a GIF's first local colour table", dusk_colours},
        {"GIF, global table of 16 colours", gif_screen(repeated(dusk, 8)) + gif_image("") + ";",
            palette_kind::gif, "a GIF's global colour table", as_bytes(repeated(dusk, 8))},
        {"GIF, local table of 4 colours", gif_screen("") + gif_image(dusk + dusk) + ";", palette_kind::gif,
            "a GIF's first local colour table", as_bytes(dusk + dusk)},
        {"GIF, a local table, which the first image is drawn with, and a global one",
            gif_screen(dusk) + gif_image(std::string(6, '\1')) + ";", palette_kind::gif,
            "a GIF's first local colour table", bytes(6, 1)},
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
        {"indexed PNG of 1 bit, 2 colours",
            png(ihdr(3, 1) + chunk("PLTE", dusk) + chunk("IDAT", "\x78\x9C\x63\x60\x00\x00\x00\x02\x00\x01")
                + chunk("IEND", "")),
            palette_kind::png, "an indexed PNG", dusk_colours},
        {"8-bit BMP", bmp_file(8, 2, "\x30\x20\x10\0\x60\x50\x40\0"s), palette_kind::bmp, "an 8-bit BMP",
            dusk_colours},
        {"8-bit BMP, 124-byte header", bmp_file(8, 2, "\x30\x20\x10\0\x60\x50\x40\0"s, 124),
            palette_kind::bmp, "an 8-bit BMP", dusk_colours},
        {"1-bit OS/2 BMP", bmp_file(1, 0, "\x30\x20\x10\x60\x50\x40", 12), palette_kind::bmp, "a 1-bit BMP",
            dusk_colours},
        {"8-bit OS/2 BMP with 2 colours before its pixels", bmp_file(8, 0, "\x30\x20\x10\x60\x50\x40", 12),
            palette_kind::bmp, "an 8-bit BMP", dusk_colours},
        {"RIFF palette", riff(std::string("\x10\x20\x30\0\x40\x50\x60\x01", 8), 2), palette_kind::riff,
            "a RIFF palette", dusk_colours},
    };
    check_reads(cases);
}

TEST(Palette, RefusesImagesWithoutAPaletteAndDamagedFiles)
{
    const std::string dusk = "\x10\x20\x30\x40\x50\x60";
    const std::string good_png = indexed_png(dusk);
    std::string bad_crc = good_png;
    bad_crc[bad_crc.find("PLTE") + 4] ^= 1;
    std::string bad_text_crc = good_png;
    bad_text_crc[bad_text_crc.find("dusk")] ^= 1;
    const char* png_damage
        = palramp::reads_png_pixels() ? "that libpng cannot decode" : "cannot read the pixels";
    const std::string gif_ok = gif_screen(dusk) + gif_image("") + ";";
    const refusal_case cases[] = {
        // Read from their pixels, which these lack.
        {"truecolour PNG", png(ihdr(2) + chunk("IEND", "")), std::nullopt, palette_kind::palette_image,
            "a truecolour PNG", png_damage},
        {"greyscale PNG with alpha", png(ihdr(4) + chunk("IEND", "")), std::nullopt,
            palette_kind::palette_image, "a greyscale PNG with alpha", png_damage},
        {"truecolour PNG with alpha", png(ihdr(6) + chunk("IEND", "")), std::nullopt,
            palette_kind::palette_image, "a truecolour PNG with alpha", png_damage},
        {"JPEG", "\xFF\xD8\xFF\xE0\0\x10JFIF\0"s, std::nullopt, palette_kind::no_palette, "a JPEG image",
            "a JPEG image holds no palette"},
        {"WebP", "RIFF" + le32(4) + "WEBPVP8 ", std::nullopt, palette_kind::no_palette, "a WebP image",
            "holds no palette"},
        {"RGB TIFF", "II*\0"s + le32(8) + le16(1) + le16(262) + le16(3) + le32(1) + le32(2) + le32(0),
            std::nullopt, palette_kind::no_palette, "a TIFF image", "holds no palette"},
        {"ICO of 32 bits a pixel",
            std::string("\0\0\1\0\1\0", 6) + std::string(8, '\0') + le32(40) + le32(22) + le32(40) + le32(1)
                + le32(2) + le16(1) + le16(32) + std::string(24, '\0'),
            std::nullopt, palette_kind::ico, "an ICO icon",
            "the first image of the icon has 32 bits a pixel, and holds no palette"},
        {"QOI", "qoif" + be32(1) + be32(1) + "\4\1" + std::string(8, '\0'), std::nullopt,
            palette_kind::no_palette, "a QOI image", "holds no palette"},
        {"SVG", "\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", std::nullopt, palette_kind::no_palette,
            "an SVG image", "an SVG image holds no palette"},
        {"XML", "<?xml version=\"1.0\"?>\n<swatches/>\n", std::nullopt, palette_kind::no_palette,
            "an XML file", "an XML file holds no palette that palramp reads"},
        {"PGM", "P5 1 1 255\n\x80", std::nullopt, palette_kind::no_palette, "a PGM image",
            "holds no palette"},
        {"24-bit BMP without its pixels", bmp_file(24, 0, "").substr(0, 54), std::nullopt,
            palette_kind::palette_image, "a truecolour BMP",
            "the BMP ends inside its pixels, which need 58 bytes from its start, and it has 54"},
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
        {"GIF, cut short in its signature", "GIF89", std::nullopt, palette_kind::gif, "a GIF image",
            "a GIF cut short after 5 bytes"},
        {"BMP, cut short in its header", "BM" + le32(1078) + le32(0) + le16(0), std::nullopt,
            palette_kind::bmp, "a BMP image", "a BMP cut short after 12 bytes"},
        {"RIFF, cut short in its header", "RIFF" + le32(100) + "PA", std::nullopt, palette_kind::riff,
            "a RIFF palette", "a RIFF file cut short after 10 bytes"},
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
        {"GIF, table cut short", gif_ok.substr(0, 16), std::nullopt, palette_kind::gif, "a GIF image",
            "the GIF ends inside its global colour table of 2 colours"},
        {"GIF, no table", gif_screen("") + gif_image("") + ";", std::nullopt, palette_kind::gif,
            "a GIF image", "neither a global one nor one for its first image"},
        {"GIF, no image", gif_screen("") + gif_comment + ";", std::nullopt, palette_kind::gif, "a GIF image",
            "before any image, and has no global colour table"},
        {"GIF, extension cut short", gif_screen("") + gif_comment.substr(0, 6), std::nullopt,
            palette_kind::gif, "a GIF image", "the GIF ends inside an extension block"},
        {"GIF, unknown block", gif_screen("") + "\x99", std::nullopt, palette_kind::gif, "a GIF image",
            "a block of the unknown type 0x99 at byte 13"},
        {"GIF, local table cut short", gif_screen("") + gif_image(dusk).substr(0, 13), std::nullopt,
            palette_kind::gif, "a GIF image",
            "the GIF ends inside its first local colour table of 2 colours"},
        {"GIF, screen descriptor cut short", "GIF89a\1\0"s, std::nullopt, palette_kind::gif, "a GIF image",
            "ends inside its logical screen descriptor"},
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
        {"RIFF, version 0x0200", riff("\1\2\3\0"s, 1, 0x0200), std::nullopt, palette_kind::riff,
            "a RIFF palette", "the version 0x0200, not 0x0300"},
        {"RIFF, count past the chunk", riff("\1\2\3\0"s, 2), std::nullopt, palette_kind::riff,
            "a RIFF palette", "gives 2 colours, but holds only 1"},
        {"RIFF, count 0", riff("", 0), std::nullopt, palette_kind::riff, "a RIFF palette",
            "a count of 0 colours"},
        {"RIFF, data chunk cut short", riff("\1\2\3\0\4\5\6\0"s, 2).substr(0, 36), std::nullopt,
            palette_kind::riff, "a RIFF palette",
            "the \"data\" chunk at byte 24 is cut short: it gives 12 bytes, and 4 are left"},
        {"RIFF, no data chunk", "RIFF" + le32(4) + "PAL ", std::nullopt, palette_kind::riff, "a RIFF palette",
            "has no data chunk"},
        {"RIFF, size too small", "RIFF" + le32(2) + "PAL data", std::nullopt, palette_kind::riff,
            "a RIFF palette", "a size of 2 bytes"},
    };
    check_refusals(cases);
}

// Files of other kinds are named, never taken for colours; a signature
// too short to be sure of, unconfirmed, leaves raw colours raw.
TEST(Palette, NamesFilesOfKnownKindsThatHoldNoPalette)
{
    const std::string pad(64, '\x11');
    std::string pe = "MZ" + std::string(0x3A, '\0') + le32(0x40) + "PE\0\0"s + pad;
    std::string mp3_frame = "\xFF\xFB\x90\x00"s + std::string(413, '\x55');
    const std::string truetype = "\0\x01\0\0"s + be16(9) + be16(128) + be16(3) + be16(16) + pad;
    const struct {
        std::string content;
        const char* what; // or nothing for raw bytes
    } cases[] = {
        {"PK\x03\x04"s + pad, "a zip archive"},
        {"\x1F\x8B\x08\0"s + pad, "a gzip file"},
        {"BZh91AY&SY"s + pad, "a bzip2 file"},
        {"\xFD"
         "7zXZ\0"s
                + pad,
            "an xz file"},
        {"\x28\xB5\x2F\xFD"s + pad, "a Zstandard file"},
        {"7z\xBC\xAF\x27\x1C"s + pad, "a 7z archive"},
        {"Rar!\x1A\x07\x01"s + pad, "a RAR archive"},
        {"%PDF-1.7\n" + pad, "a PDF document"},
        {"%!PS-Adobe-3.0\n" + pad, "a PostScript document"},
        {"\x7F"
         "ELF\x02\x01"s
                + pad,
            "an ELF program or library"},
        {pe, "a Windows program or library"},
        {"\xCF\xFA\xED\xFE"s + pad, "a Mach-O program or library"},
        {"\0asm\x01\0\0\0"s + pad, "a WebAssembly module"},
        {"SQLite format 3\0"s + pad, "an SQLite database"},
        {"OggS\0\x02"s + pad, "an Ogg audio or video file"},
        {"fLaC\0"s + pad, "a FLAC audio file"},
        {"RIFF" + le32(100) + "WAVEfmt " + pad, "a WAV audio file"},
        {"RIFF" + le32(100) + "AVI LIST" + pad, "an AVI video"},
        {"RIFF" + le32(100) + "ACON" + pad, "a RIFF file of the form \"ACON\""},
        {"ID3\x03\0\0\0\0\x10\x7F"s + pad, "an MP3 audio file"},
        {mp3_frame + mp3_frame, "an MP3 audio file"},
        {be32(24) + "ftypisom" + pad, "an MP4 or other ISO media file"},
        {truetype, "a TrueType font"},
        {"OTTO\0\x0A"s + pad, "an OpenType font"},
        {"wOF2"s + pad, "a WOFF2 font"},
        {"\xDE\x12\x04\x95"s + pad, "a compiled message catalogue"},
        {"gimp xcf v011\0"s + pad, "a GIMP image (XCF)"},
        {"8BPS\0\x01\0\0\0\0\0\0"s + pad, "a Photoshop image (PSD)"},
        {"DDS |\0\0\0"s + pad, "a DDS texture"},
        {"\xABKTX 11\xBB\r\n\x1A\n"s + pad, "a KTX texture"},
        {"\x76\x2F\x31\x01\x02"s + pad, "an OpenEXR image"},
        // Raw colours that start as one of them does, unconfirmed.
        {"\x1F\x8B\x08\xFF"s + pad, nullptr},
        {"BZh9\x10\x20\x30\x40\x50\x60"s + pad, nullptr},
        {"MZ"s + pad, nullptr},
        {mp3_frame, nullptr},
        {"\0\x01\0\0"s + pad, nullptr},
        {"8BPS\0\x03"s + pad, nullptr},
        {"RIFF" + le32(100) + "\x01\x02\x03\x04" + pad, nullptr},
        {be32(24) + "ftyp\x01\x02\x03\x04" + pad, nullptr},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.content);
        const std::string shown = c.what == nullptr ? "raw bytes" : c.what;
        if (c.what == nullptr) {
            // As a whole number of colours, which raw bytes must be.
            std::string colours = c.content;
            colours.resize((colours.size() + 2) / 3 * 3, '\x11');
            const palramp::palette_read as_raw = read(colours);
            EXPECT_EQ(as_raw.kind, palette_kind::raw) << shown << ": " << as_raw.what;
            EXPECT_TRUE(as_raw.ok) << shown;
            continue;
        }
        EXPECT_EQ(r.kind, palette_kind::no_palette) << shown;
        EXPECT_FALSE(r.ok) << shown;
        EXPECT_EQ(r.what, c.what);
        EXPECT_EQ(r.error, std::string(c.what) + " holds no palette that palramp reads");
        EXPECT_EQ(identify(std::string_view(c.content).substr(0, palramp::head_size), c.content.size()),
            palette_kind::no_palette)
            << shown;
        // Raw bytes can still be asked for.
        EXPECT_TRUE(read(c.content, palette_kind::raw).ok) << shown;
    }
}

// UTF-16 text with its byte-order mark, little- or big-endian.
std::string utf16(std::string_view utf8, bool big_endian = false)
{
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    const auto unit = [&](unsigned u) {
        const char high = static_cast<char>(u >> 8U);
        const char low = static_cast<char>(u & 0xFFU);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        unsigned c = length == 1 ? b : b & (0xFFU >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            c = c << 6U | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
        }
        if (c >= 0x10000) {
            unit(0xD800 + ((c - 0x10000) >> 10U));
            unit(0xDC00 + ((c - 0x10000) & 0x3FFU));
        } else {
            unit(c);
        }
        i += length;
    }
    return out;
}

TEST(Palette, ReadsUtf16TextAsTheSameTextInUtf8)
{
    const std::string gimp = "GIMP Palette\r\nName: R\xC3\xB8"
                             "d \xF0\x9F\x8E\xA8\r\n255 0 0\tR\xC3\xB8"
                             "d\r\n0 0 255\r\n";
    for (const bool big_endian : {false, true}) {
        const std::string file = utf16(gimp, big_endian);
        const palramp::palette_read r = read(file);
        EXPECT_EQ(r.kind, palette_kind::gimp) << big_endian;
        EXPECT_TRUE(r.ok) << r.error;
        EXPECT_EQ(r.bytes, (bytes{255, 0, 0, 0, 0, 255})) << big_endian;
        EXPECT_EQ(read(file, palette_kind::raw).bytes, as_bytes(file)) << "raw bytes are the file's own";
        EXPECT_FALSE(palramp::raw_whatever_follows(exact_copy(file.substr(0, 40)), 1U << 20U));
    }
    // A head that shows no line end yet may be UTF-16 text all the same.
    const std::string long_comment = utf16(";" + std::string(3000, '-') + "\n#102030\n");
    EXPECT_FALSE(palramp::raw_whatever_follows(
        exact_copy(std::string_view(long_comment).substr(0, palramp::head_size)), long_comment.size()));
    EXPECT_EQ(read(long_comment).kind, palette_kind::hex);

    // The line quoted is shown in UTF-8, characters past U+FFFF too.
    EXPECT_EQ(read(utf16("#102030\n\xF0\x9F\x8E\xA8 x\n")).line_text, "\xF0\x9F\x8E\xA8 x");
    // The characters each side of each length of UTF-8 and of the
    // surrogates, and a pair that ends the file, with no line end after it.
    for (const bool big_endian : {false, true}) {
        const std::pair<std::string, std::string> edges[] = {{"\xC2\x80", "\\u0080"},
            {"\xDF\xBF", "\xDF\xBF"}, {"\xE0\xA0\x80", "\xE0\xA0\x80"}, {"\xED\x9F\xBF", "\xED\x9F\xBF"},
            {"\xEE\x80\x80", "\xEE\x80\x80"}, {"\xEF\xBF\xBF", "\xEF\xBF\xBF"},
            {"\xF0\x90\x80\x80", "\xF0\x90\x80\x80"}, {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"}};
        for (const auto& [edge, shown] : edges) {
            const palramp::palette_read r = read(utf16("#102030\nx " + edge, big_endian));
            EXPECT_EQ(r.line, 2U) << shown;
            EXPECT_EQ(r.line_text, "x " + shown) << big_endian << ": " << r.error;
        }
        // The last character of a text without a final line end is read.
        EXPECT_EQ(read(utf16("#102030\n#405060", big_endian)).bytes, (bytes{16, 32, 48, 64, 80, 96}));
    }
    const palramp::palette_read bad = read(utf16("#102030\nR\xC3\xB8"
                                                 "d\n"));
    EXPECT_EQ(bad.kind, palette_kind::hex);
    EXPECT_EQ(bad.line, 2U);
    EXPECT_EQ(bad.line_text,
        "R\xC3\xB8"
        "d");
    EXPECT_NE(bad.error.find("\"R\xC3\xB8"
                             "d\""),
        std::string::npos)
        << bad.error;

    // Lines past the head are seen from a head cut anywhere, even inside a
    // character.
    const std::string long_lines = utf16("Title\n" + repeated("10 20 30 \xF0\x9F\x8E\xA8\n", 400));
    const std::size_t pair = long_lines.rfind("\x3C\xD8", palramp::head_size);
    for (const std::size_t cut : {palramp::head_size, pair + 1, pair + 2, pair + 3}) {
        EXPECT_EQ(
            identify(std::string_view(long_lines).substr(0, cut), long_lines.size()), palette_kind::lines)
            << cut;
    }
    EXPECT_EQ(read(long_lines).bytes.size(), 1200U);

    // Marked text is text, read or refused as damaged naming the byte, never
    // raw colours; so is UTF-16 without a mark, and UTF-32.
    const struct {
        const char* what;
        std::string content;
        palette_kind kind;
        const char* error;
    } others[] = {
        {"a lone low surrogate",
            "\xFF\xFE"
            "1\0 \0\x00\xDC"s,
            palette_kind::text, "the UTF-16 text is damaged at byte 6: half of a surrogate pair, alone"},
        {"a high surrogate that ends the text",
            "\xFF\xFE"
            "1\0 \0\xFF\xDB"s,
            palette_kind::text, "the UTF-16 text is damaged at byte 6: half of a surrogate pair, alone"},
        {"a high surrogate before another",
            "\xFF\xFE"
            "1\0 \0"
            "2\0\x00\xD8\xFF\xDB"s,
            palette_kind::text, "the UTF-16 text is damaged at byte 8: half of a surrogate pair, alone"},
        {"a high surrogate before U+E000",
            "\xFF\xFE"
            "1\0 \0"
            "2\0\x00\xD8\x00\xE0"s,
            palette_kind::text, "the UTF-16 text is damaged at byte 8: half of a surrogate pair, alone"},
        {"the last low surrogate, alone", "\xFE\xFF\0\x31\0 \xDF\xFF"s, palette_kind::text,
            "the UTF-16 text is damaged at byte 6: half of a surrogate pair, alone"},
        {"a surrogate in UTF-32", "\0\0\xFE\xFF\0\0\0A\0\0\xDB\xFF"s, palette_kind::text,
            "the UTF-32 text is damaged at byte 8: half of a surrogate pair, alone"},
        {"an odd byte at the end, as echo >> leaves", utf16("#102030\n") + "\n", palette_kind::text,
            "the UTF-16 text is damaged at byte 18: it ends inside a character, in a byte too few"},
        {"control characters", utf16("10 20 30\n\x01\n"), palette_kind::text, nullptr},
        {"UTF-32", "\xFF\xFE\0\0#\0\0\0"s + std::string("A\0\0\0\n\0\0\0", 8), palette_kind::text, nullptr},
        {"UTF-32 past U+10FFFF", "\0\0\xFE\xFF\0\0\0A\0\x11\0\0"s, palette_kind::text,
            "the UTF-32 text is damaged at byte 8: no character is numbered so high"},
        {"UTF-32 of U+D7FF, before the surrogates", "\0\0\xFE\xFF\0\0\0A\0\0\xD7\xFF"s, palette_kind::text,
            "the text fits no palette layout: expected a colour as hex digits, RRGGBB, or as three numbers "
            "from 0 to 255, found \"A\xED\x9F\xBF\""},
        {"UTF-32 of U+10FFFF, the last", "\0\0\xFE\xFF\0\0\0A\0\x10\xFF\xFF"s, palette_kind::text,
            "the text fits no palette layout: expected a colour as hex digits, RRGGBB, or as three numbers "
            "from 0 to 255, found \"A\xF4\x8F\xBF\xBF\""},
        {"UTF-16 without a mark", std::string("#\0001\0000\0002\0000\0003\0000\0\n\0", 16), palette_kind::hex,
            nullptr},
        {"text that fits no layout", utf16("notes\nmore notes\n"), palette_kind::text, nullptr},
        {"colours after FF FE", "\xFF\xFE\x10\x20\x30\x40"s, palette_kind::raw, nullptr},
    };
    for (const auto& c : others) {
        const palramp::palette_read r = read(c.content);
        EXPECT_EQ(r.kind, c.kind) << c.what;
        if (c.error != nullptr) {
            EXPECT_EQ(r.error, c.error) << c.what;
        }
    }
}

// Text that fits no layout is never read as raw bytes: the first line that
// fits none is named.
TEST(Palette, TextThatFitsNoLayoutNamesItsLine)
{
    const error_case cases[] = {
        {palette_kind::text, "Colours I like\nred and blue\n", 1, "expected a colour as hex digits, RRGGBB"},
        {palette_kind::text, "Colours\n10 20 30\n40 50 60\nand so on\n", 4,
            "read as lines of R G B values from line 2, expected a colour"},
        {palette_kind::text, "10 20 30\n40 50 600\n", 2, "the blue value is more than 255"},
        {palette_kind::text, repeated("Notes\n", 8) + "still notes\n", 9,
            "after at most 8 lines of title, found \"still notes\""},
        {palette_kind::text, "; only\n; comments\n", 1, "holds no colours"},
        {palette_kind::text, "{\"colors\": [\"#ff0000\"]}", 1, "expected a colour"},
        // JSON on one line: text, even where its bytes are a whole number of
        // colours.
        {palette_kind::text, "{}", 1, "found \"{}\""},
        {palette_kind::text, "[]", 1, "found \"[]\""},
        {palette_kind::text, "{ 10 20 30 }", 1, "found \"{ 10 20 30 }\""},
        {palette_kind::text, " [[16, 32, 48]]\n", 1, "found \"[[16, 32, 48]]\""},
        {palette_kind::text, "[{\"r\": 16}]", 1, "found \"[{\"r\": 16}]\""},
        {palette_kind::text, "Title\n#ff0000\n", 2, "found the hex colour \"#ff0000\""},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.text);
        EXPECT_EQ(r.kind, palette_kind::text) << c.text;
        EXPECT_EQ(r.what, "text") << c.text;
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text << ": " << r.error;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.text << ": " << r.error;
        // The page's way in gives the same.
        const parsed_palette p = parse(palette_kind::text, c.text);
        EXPECT_EQ(p.error_line, r.line) << c.text;
        EXPECT_EQ(p.error, r.error) << c.text;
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
    const std::string dusk = "\x10\x20\x30\x40\x50\x60";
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

} // namespace
