// The reading of the text kinds: GIMP and JASC palettes, hex lists, lines of
// R G B values, XPM images, and any of them in UTF-16; the line and the
// reason when one does not parse, quoted as the line is found.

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

TEST(PaletteText, ToldByTheirMagicWordsOrLines)
{
    // Many rows come in pairs that sit each side of a limit. Eight lines of prose before the first
    // colour are still a title, nine are not. "GIMP Palette" must be the whole first line, so
    // "GIMP Palettes" is a title over lines of values. A bad hex line further on leaves the kind
    // hex, but a bad line of values turns the text to plain text. One byte-order mark is written
    // in octal, because in "\xBFFF0000" the hex escape would swallow the digits after it.
    const std::vector<kind_case> cases{
        {"XPM", "/* XPM */\nstatic char *x[] = {\n\"1 1 1 1\",\n\"a c #FF0000\",\n\"a\"};\n",
            palette_kind::xpm},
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
    };
    // The control-byte rows differ in length as well as in content. "112233", a line end and one
    // control byte make 8 bytes, which is no whole number of three-byte colours, and the row
    // expects text. With two control bytes the content is 9 bytes, three whole colours, and the
    // row expects raw. The delete row is 15 bytes long and still expects text, so length alone
    // does not decide. Keep the byte counts when changing these rows.
    check_kinds(cases);
}

// Only the head is seen: a long first comment leaves a hex list's first
// colour past it, unseen, and so the file is not taken for one, but for
// text, which is read whole.
TEST(PaletteText, AHexColourMustBeWholeInTheHead)
{
    // The comment line comes to head_size - 2 bytes: the semicolon, head_size - 4 dashes and the
    // line end. Whatever follows it therefore has just two bytes left inside the head.
    const std::string comment = ";" + std::string(palramp::head_size - 4, '-') + "\n";
    // Dropping 8 bytes leaves head_size - 10, and the head then takes ten more: a line end, the
    // six digits, their line end and "mo". The colour is seen whole, with its line end, and the
    // head breaks off in the word after it.
    const std::string fits = comment.substr(0, comment.size() - 8) + "\n010203\nmore";
    // Here the head ends after "01", the first two of the six digits, so no whole colour is in
    // sight although the line has begun.
    const std::string cut = comment + "010203\n";
    // The size of the file is handed over apart from the bytes of the head, so it can be larger
    // than the text built here. Adding 100 stands for a file that goes on after what is shown, and
    // the kind must still be hex.
    EXPECT_EQ(
        identify(std::string_view(fits).substr(0, palramp::head_size), fits.size() + 100), palette_kind::hex);
    EXPECT_EQ(identify(std::string_view(cut).substr(0, palramp::head_size), cut.size()), palette_kind::text);
    // The same content given whole is told as hex, while its head alone was told as text. The two
    // answers differ by design, so a caller that has seen just the head cannot take "text" as the
    // last word on the file.
    EXPECT_EQ(read(cut).kind, palette_kind::hex);
}

// Lines of values longer than the head are taken for lines from the head;
// a line past it that breaks them is found when the whole file is read.
TEST(PaletteText, LinesPastTheHeadAreReadWhole)
{
    // The title is 6 bytes and each of the 400 lines is 14, which makes 5606 bytes. That length is
    // what carries the text past the head, so fewer repeats or a shorter name could leave the test
    // with nothing beyond it.
    const std::string good = "Title\n" + repeated("10 20 30 name\n", 400);
    const std::string bad = good + "10 20 300\n";
    // Stops the test if the head ever grows to hold the whole text. The checks below would then be
    // looking at a complete file, and the broken last line would no longer be out of sight of
    // identify.
    ASSERT_GT(bad.size(), palramp::head_size);
    for (const std::string* s : {&good, &bad}) {
        EXPECT_EQ(
            identify(std::string_view(*s).substr(0, palramp::head_size), s->size()), palette_kind::lines);
    }
    EXPECT_TRUE(read(good).ok);
    // 400 lines of three values each give 1200 bytes; the title and the names add none.
    EXPECT_EQ(read(good).bytes.size(), 1200U);
    const parsed_palette p = parse(palette_kind::lines, bad);
    EXPECT_EQ(p.error_line, 402U);
    EXPECT_EQ(p.line_text, "10 20 300");
    EXPECT_NE(p.error.find("the blue value is more than 255"), std::string::npos) << p.error;
}

// One text and the colours it must give, as a flat run of red, green and blue bytes. The text is a
// C string, so a row cannot hold a zero byte: it would end there when it is turned into a view. An
// empty run of colours is a valid expectation, as for a GIMP palette with nothing but its first
// line.
struct parse_case {
    palette_kind kind;
    const char* text;
    bytes colours;
};

TEST(PaletteText, ReadsTheColoursOfEachTextPalette)
{
    // Eight hex digits carry an opacity that is dropped, and the prefix tells where it is:
    // FF102030 and 0x80102030 have it first, #102030FF has it last, and all give 16, 32, 48. With
    // four numbers a line, a first column running 0, 1, 2 or 1, 2 is an index and is dropped. In
    // "5 10 20 30" and "6 40 50 60" the column starts at 5, so it is red and the fourth value
    // goes. "0 0 0 0" and "1 1 1 1" give the same colours either way.
    const std::vector<parse_case> cases{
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
        // The bytes are compared whole, so an extra or missing colour fails as surely as a wrong
        // one. This matters for the rows with an index or a fourth value, where the wrong reading
        // still gives the right number of bytes.
        EXPECT_EQ(p.bytes, c.colours) << c.text;
        // Told from its content, it reads the same.
        read_as_its_kind(c.text, c.text, c.kind, c.colours);
    }
}

// A text that must be refused, shared by the test below and by the one for text that fits no
// layout. The text is a std::string because some rows build it with repeated.
struct error_case {
    palette_kind kind;
    std::string text;
    std::size_t line;
    // A part of the message, looked for with find, so a row fixes the words that matter and leaves
    // the rest free to change.
    const char* says;
};

TEST(PaletteText, NamesTheLineAndWhatIsWrongThere)
{
    const std::vector<error_case> cases{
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
    // With no value the kind is told from the content; with one, the text is read as that kind
    // even where it plainly is another.
    std::optional<palette_kind> forced;
    std::size_t line;
    // The line as it is shown, not as it is stored: blanks at both ends are gone and a tab inside
    // has become a space, so "4 5", a tab and "x" is expected as "4 5 x". It is empty when the
    // line named is past the end of the text, as for a JASC count that is not there.
    const char* line_text;
    // False where the line is named but is not itself at fault, such as the last colour of a JASC
    // list that is too short. The message is then left unchecked; line_text is compared all the
    // same.
    bool quoted_in_error;
};

TEST(PaletteText, AnErrorQuotesTheLineItNames)
{
    const std::vector<quote_case> cases{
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
        // The quotes are part of what is looked for. A short line such as "4" could otherwise be
        // found by chance inside some number of the message.
        if (c.quoted_in_error) {
            EXPECT_NE(r.error.find(std::string("\"") + c.line_text + "\""), std::string::npos)
                << c.what << ": " << r.error;
        }
    }
}

// The message quotes what it found, but never at length and never with bytes
// that would not print.
TEST(PaletteText, QuotesShortAndPrintable)
{
    // 101 bytes, far over the 40 that are shown. The control byte becomes a question mark and
    // counts as one, which leaves room for 39 of the z's before the three dots.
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
TEST(PaletteText, ShowsCharactersThatBreakOrHideTextEscaped)
{
    struct row {
        const char* what;
        std::string line;
        std::string shown;
    };
    const std::vector<row> cases{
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
        // Calls shown by itself, so a failure here points to the escaping and not to a parser or
        // to the way a message is put together.
        EXPECT_EQ(palramp::reading::shown(c.line), c.shown) << c.what;
    }
    // The same escaping seen through a parser. U+2028 must not end the line either: the quote
    // holds what stands on both sides of it, so the text was kept as one line.
    const parsed_palette p = parse(palette_kind::gimp, "GIMP Palette\n1 2\xE2\x80\xA8 3\n");
    EXPECT_NE(p.error.find("\"1 2\\u2028 3\""), std::string::npos) << p.error;
}

// UTF-16 text with its byte-order mark, little- or big-endian.
std::string utf16(std::string_view utf8, bool big_endian = false)
{
    // The byte-order mark is U+FEFF itself, written in the byte order that the units after it use.
    // It counts toward every byte offset that the tests below expect.
    std::string out = big_endian ? "\xFE\xFF" : "\xFF\xFE";
    // Appends one 16-bit unit, high or low byte first. Both the plain characters and the two
    // halves of a pair go through it, so the byte order is settled in this one place.
    const auto unit = [&](unsigned u) {
        const char high = static_cast<char>(u >> 8U);
        const char low = static_cast<char>(u & 0xFFU);
        out += big_endian ? std::string{high, low} : std::string{low, high};
    };
    // Takes one whole character a turn, which is why the step is at the foot of the loop. The
    // input must be well-formed UTF-8: the bytes that a lead byte promises are read without a
    // check that they are there.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        // The mask strips the length bits from the lead byte: 0x1F for two bytes, 0x0F for three
        // and 0x07 for four. Each following byte then adds six bits. F0 9F 8E A8 starts as 0 and
        // goes through 0x1F and 0x7CE to 0x1F3A8.
        unsigned c = length == 1 ? b : b & (0xFFU >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            c = c << 6U | (static_cast<unsigned char>(utf8[i + k]) & 0x3FU);
        }
        // A character past U+FFFF does not fit in one unit and is split in a surrogate pair. For
        // U+1F3A8 the rest after taking off 0x10000 is 0xF3A8. Its upper ten bits are 0x3C and its
        // lower ten 0x3A8, which gives the units D83C and DFA8. The high half has to be written
        // first.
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

TEST(PaletteText, ReadsUtf16TextAsTheSameTextInUtf8)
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
        // Forcing raw switches off the decoding: even the two bytes of the mark are handed back as
        // colour bytes.
        EXPECT_EQ(read(file, palette_kind::raw).bytes, as_bytes(file)) << "raw bytes are the file's own";
        // Asks whether the first 40 bytes already settle that the file is raw, here for a file
        // said to be 1 MiB long. The zero bytes that UTF-16 puts beside plain letters must not be
        // enough for a yes.
        EXPECT_FALSE(palramp::raw_whatever_follows(exact_copy(file.substr(0, 40)), 1U << 20U));
    }
    // A head that shows no line end yet may be UTF-16 text all the same.
    const std::string long_comment = utf16(";" + std::string(3000, '-') + "\n#102030\n");
    // The comment takes 6004 bytes in UTF-16 before its line end, which is past the head. The
    // answer must stay open here, because the whole file turns out to be a hex list just below.
    EXPECT_FALSE(palramp::raw_whatever_follows(
        exact_copy(std::string_view(long_comment).substr(0, palramp::head_size)), long_comment.size()));
    EXPECT_EQ(read(long_comment).kind, palette_kind::hex);

    // The line quoted is shown in UTF-8, characters past U+FFFF too.
    EXPECT_EQ(read(utf16("#102030\n\xF0\x9F\x8E\xA8 x\n")).line_text, "\xF0\x9F\x8E\xA8 x");
    // The characters each side of each length of UTF-8 and of the
    // surrogates, and a pair that ends the file, with no line end after it.
    for (const bool big_endian : {false, true}) {
        // The ends of each range, in order: U+0080 and U+07FF for two bytes, U+0800 and U+D7FF up
        // to the surrogates, U+E000 and U+FFFF after them, then U+10000 and U+10FFFF. The last two
        // become D800 DC00 and DBFF DFFF, the lowest and highest pairs. U+0080 is a control
        // character, so it is the one expected as an escape.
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
    // Finds the last high surrogate, D83C with its low byte first, that starts at or before the
    // end of the head. Cutting 1 byte after it splits that unit, 2 bytes parts the pair between
    // its halves, and 3 bytes splits the low half. In each case the broken end must be put down to
    // the cut and not to damage, and the kind stays lines.
    const std::size_t pair = long_lines.rfind("\x3C\xD8", palramp::head_size);
    for (const std::size_t cut : {palramp::head_size, pair + 1, pair + 2, pair + 3}) {
        EXPECT_EQ(
            identify(std::string_view(long_lines).substr(0, cut), long_lines.size()), palette_kind::lines)
            << cut;
    }
    EXPECT_EQ(read(long_lines).bytes.size(), 1200U);

    // Marked text is text, read or refused as damaged naming the byte, never
    // raw colours; so is UTF-16 without a mark, and UTF-32.
    struct row {
        const char* what;
        // A std::string, not a C string, since the rows are full of zero bytes. They use the s
        // suffix or an explicit length to keep them; built from a plain pointer, the text would
        // stop at the first zero.
        std::string content;
        palette_kind kind;
        // The whole message, compared for equality. A null pointer means that just the kind is
        // checked for that row.
        const char* error;
    };
    // Damage is given as an offset from 0 that includes the mark. In the first row the mark is
    // bytes 0 and 1, "1" and a blank are bytes 2 to 5, and the lone half is at 6. The odd byte
    // sits at 18, after the mark and eight units. A digit right after \0 would be read as part of
    // an octal escape, which is why some literals are split, one digit is written \x31 and the
    // unmarked row uses \000. The last row starts with FF FE too, yet is expected as raw: six
    // bytes, two colours.
    const std::vector<row> others{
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
TEST(PaletteText, TextThatFitsNoLayoutNamesItsLine)
{
    const std::vector<error_case> cases{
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
        // The first and second members are the same text, once as the name of the case and once as
        // the content. The result is kept so that the line can be checked here and the message
        // compared with the other way in.
        const palramp::palette_read r
            = refused_as_its_kind({c.text.c_str(), c.text, std::nullopt, palette_kind::text, "text", c.says});
        EXPECT_EQ(r.line, c.line) << c.text << ": " << r.error;
        // The page's way in gives the same.
        const parsed_palette p = parse(palette_kind::text, c.text);
        EXPECT_EQ(p.error_line, r.line) << c.text;
        EXPECT_EQ(p.error, r.error) << c.text;
    }
}

TEST(PaletteText, ReadsTheColoursOfAnXpm)
{
    // In "#123456789" the digits fall in threes, 123, 456 and 789, and give 0x12, 0x45 and 0x78.
    // The key c wins over g, g over g4 and g4 over m, wherever each stands in the string. Pixel
    // characters are counted off before keys are looked for, so a pixel of two blanks is not
    // skipped as spacing. In the same row the backslash and quote stand for one character, so ."
    // is a two-character pixel and does not end the string.
    const std::vector<read_case> cases{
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
    };
    check_reads(cases);
}

struct xpm_error_case {
    const char* what;
    std::string text;
    std::size_t line;
    // The line of the file as it stands, with the quotes and comma of the array, and not just the
    // string inside them. It is compared for equality.
    const char* line_text;
    const char* says;
};

TEST(PaletteText, AnXpmThatCannotBeReadNamesTheLineAndWhatIsWrong)
{
    const std::vector<xpm_error_case> cases{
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
        const palramp::palette_read r
            = refused_as_its_kind({c.what, c.text, std::nullopt, palette_kind::xpm, "an XPM image", c.says});
        // Two numbers can appear in one refusal: the line named here and, inside the message, the
        // line that gave the number of colours. The first is where to look, the second where the
        // promise was made.
        EXPECT_EQ(r.line, c.line) << c.what << ": " << r.error;
        EXPECT_EQ(r.line_text, c.line_text) << c.what;
        EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    }
    const palramp::palette_read forced = read("#102030\n", palette_kind::xpm);
    EXPECT_EQ(forced.line, 1U);
    // The whole message is compared, since its end is the point: when a forced kind is refused,
    // the message also tells what the content was found to be.
    EXPECT_EQ(forced.error,
        "expected /* XPM */ at the start of the first line, found \"#102030\" (by its content it is a hex "
        "list)");
}

// None is no colour: it is left out, and said to be, with the line it is on.
TEST(PaletteText, AnXpmColourNoneIsLeftOutAndWarnedOf)
{
    struct row {
        std::string text;
        bytes colours;
        // A part of the one warning that the read must give.
        const char* warning;
    };
    // A colour None still counts toward the number that the values give: "2 1 3 1" promises three,
    // three strings are read and two colours come out. Several of them share one warning, which
    // names the line of the first. A palette with nothing but None is read without an error and is
    // empty. The word is taken in any case and under a key other than c, as the row with m shows.
    const std::vector<row> cases{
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
        const palramp::palette_read r
            = read_as_its_kind(c.text.c_str(), c.text, palette_kind::xpm, c.colours);
        EXPECT_TRUE(r.ok) << c.text << ": " << r.error;
        EXPECT_EQ(r.bytes, c.colours) << c.text;
        // An ASSERT and not an EXPECT, because the next line takes the first warning by index.
        // With an empty list that would read past its end; this way the test stops before it.
        ASSERT_EQ(r.warnings.size(), 1U) << c.text;
        EXPECT_NE(r.warnings[0].find(c.warning), std::string::npos) << r.warnings[0];
    }
}

// An XPM is told by its first line: what follows its array is never read.
TEST(PaletteText, ReadsXpmsWhateverFollowsTheirArray)
{
    // Starts after the first line, so that each row can put its own opening and its own comments
    // before the same array.
    const std::string xpm_body
        = "static char *x[] = {\n\"2 1 2 1\",\n\"a c #102030\",\n\"b c #405060\",\n\"ab\"\n};\n";
    const bytes dusk{0x10, 0x20, 0x30, 0x40, 0x50, 0x60};
    // The s suffix keeps the zero byte after the array, which would otherwise end the string
    // there. An XPM2 has neither quotes nor an array: each line is one string, and lines that
    // start with an exclamation mark are comments. The second XPM2 row has no line of pixels at
    // all and is still read, as the colours are complete once the promised two are in.
    const std::vector<read_case> cases{
        {"bytes after the array", "/* XPM */\n" + xpm_body + "\x1A\0\x01\x02"s, palette_kind::xpm,
            "an XPM image", dusk},
        {"control bytes in a comment", "/* XPM */\n/* \x01\x02\x7F */\n" + xpm_body, palette_kind::xpm,
            "an XPM image", dusk},
        {"XPM2", "! XPM2\n2 1 2 1\na c #102030\nb c #405060\nab\n", palette_kind::xpm, "an XPM2 image", dusk},
        {"XPM2 with CR LF and comments",
            "! XPM2\r\n! made by hand\r\n2 1 2 1\r\na c #102030\r\n! blue\r\nb c #405060\r\n",
            palette_kind::xpm, "an XPM2 image", dusk},
    };
    check_reads(cases);
}

TEST(PaletteText, RefusesAnXpm2ByItsOwnName)
{
    const palramp::palette_read r = read("! XPM2\n2 1 2 1\na c #102030\nb c bluish\n");
    EXPECT_EQ(r.kind, palette_kind::xpm);
    EXPECT_FALSE(r.ok);
    // The kind is xpm for both forms, so the name in what is the one thing that tells them apart
    // for the reader of the message.
    EXPECT_EQ(r.what, "an XPM2 image");
    EXPECT_EQ(r.line, 4U);
    EXPECT_EQ(r.line_text, "b c bluish");
    // The values promise two colours and one follows, so the text ends too soon. The message must
    // say XPM2 where the same error in an array says XPM, which shows that the name reaches the
    // errors made while the colours are being counted.
    const palramp::palette_read short_of_colours = read("! XPM2\n1 1 2 1\na c #102030\n");
    EXPECT_EQ(short_of_colours.what, "an XPM2 image");
    EXPECT_NE(short_of_colours.error.find("the XPM2 ends after 1 of the 2 colours that line 2 gives"),
        std::string::npos)
        << short_of_colours.error;
}

} // namespace
