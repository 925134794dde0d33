// 15-bit colours read in exactly: 5-bit fields widened so that palramp gives
// them back, palettes of 5-bit levels widened the lossy ways found and
// mended, and words read back as text and as little-endian values.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "colour_word.hpp"
#include "palette_files.hpp"

namespace {

using palette_files::exact_copy;
using palette_files::read;
using palette_files::read_as_its_kind;
using palramp::palette_kind;
using bytes = std::vector<unsigned char>;

// Every field, through its widening and palramp's scaling, is itself, and
// the widening is the smallest byte that is.
constexpr bool widening_survives()
{
    for (int k = 0; k < 32; ++k) {
        // Level 1 shows the rule: its byte is 9, because 8 already scales down to level 0.
        const int b = palramp::widen_field(k);
        // Level 0 is left out of the second check, as no byte lies below 0.
        if (palramp::scale_component(b) != k || (k > 0 && palramp::scale_component(b - 1) == k)) {
            return false;
        }
    }
    return true;
}
// Evaluated by the compiler, so a change to widen_field or scale_component that breaks the round
// trip stops the build. Both must stay constexpr for this.
static_assert(widening_survives());

// Packs each R, G, B triple into the 15-bit word palramp would write, so the tests can compare
// words instead of widened bytes.
std::vector<int> words_of(const bytes& b)
{
    std::vector<int> w;
    // Testing i + 2 against the size, rather than subtracting from the size, keeps an empty
    // palette from wrapping round to a huge bound. An unfinished triple at the end is left out.
    for (std::size_t i = 0; i + 2 < b.size(); i += 3) {
        w.push_back(palramp::pack_colour_word(b[i], b[i + 1], b[i + 2]));
    }
    return w;
}

// The words from first up to, but not including, end, low byte first: 31 and 32 give the single
// word 1F 00. The end may be at most 65536, as a larger word would lose its upper bits.
std::string little_endian(unsigned first, unsigned end)
{
    std::string s;
    for (unsigned w = first; w < end; ++w) {
        s += static_cast<char>(w & 0xFFU);
        s += static_cast<char>(w >> 8U);
    }
    return s;
}

TEST(PaletteWords, EveryWordReadBackGivesTheSameWord)
{
    std::string text;
    std::vector<int> all;
    for (int w = 0; w < static_cast<int>(palramp::word_count); ++w) {
        // A comma follows the last word too, as in palramp's own output.
        text += std::to_string(w) + ",";
        all.push_back(w);
    }
    // No kind is forced, so the text must also be told as words by its content.
    const palramp::palette_read as_text = read(text);
    EXPECT_EQ(as_text.kind, palette_kind::words) << as_text.error;
    EXPECT_EQ(words_of(as_text.bytes), all);
    EXPECT_TRUE(as_text.warnings.empty());

    // Here the kind has to be named, because bare little-endian words are never told by content.
    const palramp::palette_read as_values = read(little_endian(0, palramp::word_count), palette_kind::bgr555);
    EXPECT_TRUE(as_values.ok) << as_values.error;
    EXPECT_EQ(words_of(as_values.bytes), all);

    // Bit 15 is no part of a colour: the upper half gives the lower again.
    const palramp::palette_read upper
        = read(little_endian(palramp::word_count, 2 * palramp::word_count), palette_kind::bgr555);
    // The word 0x8000 + w must come back as w, so the colours are those of the lower half in the
    // same order.
    EXPECT_EQ(words_of(upper.bytes), all);
    // One warning carries the count of all the words concerned, instead of a warning for each.
    EXPECT_EQ(upper.warnings,
        std::vector<std::string>{
            "32768 words have bit 15 set, which no 15-bit colour has room for; it is cleared"});
}

// Without a forced kind, the text has to be told as words by its content; otherwise it is read as
// the kind given.
struct words_case {
    const char* what;
    std::string text;
    std::optional<palette_kind> forced;
    std::vector<int> words;
};

TEST(PaletteWords, ReadsWordsAsTextInEveryNotation)
{
    // Red is in the lowest field: 31 is full red, 992 (31 << 5) full green and 31744 (31 << 10)
    // full blue. The last case must be forced, since "10,20,30," could as well be one line of R G
    // B values.
    const std::vector<words_case> cases{
        {"palramp's output", "31983,7,0,32767,", std::nullopt, {31983, 7, 0, 32767}},
        {"with a final newline, over lines", "31983, 7,\r\n0 ,32767,\n", std::nullopt, {31983, 7, 0, 32767}},
        {"prefixed hex", "0x7FFF 0x001f,\n$03E0, $7C00\n", std::nullopt, {32767, 31, 992, 31744}},
        {"a C array",
            "/* level 1 */\nstatic const unsigned short pal[4] = {\n    0x7FFF, 31, // white, red\n"
            "    $3E0, 7C00h /* blue */ };\n",
            palette_kind::words, {32767, 31, 992, 31744}},
        {"assembler directives",
            "palette:\n  .hword 0x7FFF, 0x001F\n\t.2byte 992 ; green\n  dw 7C00h\nend: .SHORT 0\n  DCW 1\n",
            palette_kind::words, {32767, 31, 992, 31744, 0, 1}},
        {"a C array with attributes",
            "const unsigned short pal[2] __attribute__((aligned(4))) "
            "__attribute__((visibility(\"hidden\")))=\n"
            "{\n\t0x0000,0x7FFF,\n};\n",
            palette_kind::words, {0, 32767}},
        {"ARM assembler with its comments and placing directives",
            "@ palette\n\t.section .rodata\n\t.align\t2\n\t.global pal\t\t@ 4 bytes\n\t.hidden pal\npal:\n"
            "\t.hword 0x0000,0x7FFF\n",
            palette_kind::words, {0, 32767}},
        {"bare words apart by blanks", "1 2\t3\n\n4", palette_kind::words, {1, 2, 3, 4}},
        {"palramp's output forced", "10,20,30,", palette_kind::words, {10, 20, 30}},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.text, c.forced);
        EXPECT_TRUE(r.ok) << c.what << ": " << r.error;
        EXPECT_EQ(r.kind, palette_kind::words) << c.what;
        EXPECT_EQ(words_of(r.bytes), c.words) << c.what;
        // A forced text has already been read with its kind named. One told by its content goes on
        // to read_as_its_kind, along with the bytes it has just given.
        if (!c.forced) {
            read_as_its_kind(c.what, c.text, palette_kind::words, r.bytes);
        }
    }
}

// The line counts from 1 and is the one where the trouble starts: a comment that never ends is
// reported at its opening, not at the end of the text.
struct words_refusal {
    std::string text;
    std::optional<palette_kind> forced;
    std::size_t line;
    std::string error;
};

TEST(PaletteWords, RefusesWhatIsNoWordNamingItsLine)
{
    const std::vector<words_refusal> cases{
        {"10,20,30,\n", std::nullopt, 1,
            "the text reads two ways: as 15-bit colour words, or as lines of R G B values; choose one with "
            "the format to read it as (words, or lines)"},
        {"1, 2,\n3, 70000\n", palette_kind::words, 2,
            "the word \"70000\" is more than 65535, the largest 16-bit word"},
        {"1, 2,\n  0x7FFF, red\n", palette_kind::words, 2,
            "expected a 16-bit word, in decimal or in hex (0x7FFF, $7FFF or 7FFFh), found \"red\""},
        {"1, 010\n", palette_kind::words, 1,
            "the word \"010\" has a leading zero, which C reads as octal; write it without"},
        {"1,, 2\n", palette_kind::words, 1, "expected a word before the comma, in \"1,, 2\""},
        {"x[] = { 1, 2\n", palette_kind::words, 1, "the array's { has no } after it"},
        {"x[] = 1, 2\n", palette_kind::words, 1, "expected the { of the array's initializer, found \"1, 2\""},
        {"1\n/* 2\n", palette_kind::words, 2, "a comment that starts here never ends"},
        {"1 2 }\n", palette_kind::words, 1, "expected a word, found a } where none belongs, in \"1 2 }\""},
        {"x[] = { 1 } 2\n", palette_kind::words, 1, "expected nothing after the array's }, found \"2\""},
        {"; none\n\n", palette_kind::words, 1, "expected 15-bit words, and found none"},
        {"1\n.word 0x7FFF7FFF\n", palette_kind::words, 2,
            "expected a 16-bit word, in decimal or in hex (0x7FFF, $7FFF or 7FFFh), found \".word\""},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = read(c.text, c.forced);
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.line, c.line) << c.text;
        // Compares just the start of the message, so a case may leave out what follows.
        EXPECT_EQ(r.error.substr(0, c.error.size()), c.error) << c.text;
    }
}

// The offset counts bytes, but the count is in words of two bytes. Without a count, the reading
// goes on to the end of the file.
struct bgr555_case {
    std::uint64_t offset;
    std::optional<std::uint64_t> count;
    std::vector<int> words; // when read
    std::string error;      // when refused
};

TEST(PaletteWords, ReadsLittleEndianWordsAtAnOffset)
{
    // A header of 3 bytes, then the words 0x7FFF, 0x001F and 0x03E0.
    const std::string rom
        = "HDR" + little_endian(0x7FFF, 0x8000) + little_endian(31, 32) + little_endian(992, 993);
    // The file has 9 bytes. An offset of 9 is exactly its end and reads no words without an error,
    // while 10 is past it. From offset 5, 4 bytes are left and 3 words need 6. From offset 0, all
    // 9 are left, an odd number.
    const bgr555_case cases[] = {
        {3, std::nullopt, {32767, 31, 992}, ""},
        {3, 2, {32767, 31}, ""},
        {9, std::nullopt, {}, ""},
        {3, 0, {}, ""},
        {10, std::nullopt, {}, "the offset 10 is past the end in the file of 9 bytes"},
        {5, 3, {},
            "3 words from the offset 5 need 6 bytes, but only 4 are left after it in the file of 9 bytes"},
        {0, std::nullopt, {},
            "an odd number of bytes, 9, is left after the offset 0 in the file of 9 bytes, which is no whole "
            "number of 16-bit words"},
    };
    for (const auto& c : cases) {
        const palramp::palette_read r = palramp::read_bgr555(exact_copy(rom), c.offset, c.count);
        // Success is expected wherever no error is given, so the two cases that read no words at
        // all must still be ok.
        EXPECT_EQ(r.ok, c.error.empty()) << c.offset;
        EXPECT_EQ(r.error, c.error) << c.offset;
        EXPECT_EQ(words_of(r.bytes), c.words) << c.offset;
        // Checked for refused reads as well: the kind is set even when no words are.
        EXPECT_EQ(r.kind, palette_kind::bgr555);
    }
    // Never told by content: little-endian words are any bytes at all.
    EXPECT_EQ(palramp::identify(little_endian(0, 63), 126), palette_kind::raw);
}

// The ways tools widen a 5-bit level k to 8 bits.
const struct {
    const char* what;
    // Rounding to nearest adds half the divisor first: (2 * 255k + 31) / 62 takes level 3 to 25,
    // where rounding down gives 24.
    std::function<int(int)> widen;
    // Rounded down, 30 levels are lowered, because 255k/31 is whole just at 0 and 31; in between,
    // the byte falls short of its level, as with level 1, which becomes 8 where palramp needs 9.
    int lowered; // of the 32 levels, how many palramp gives back a field lower
} widenings[] = {
    {"k << 3 | k >> 2", [](int k) { return k << 3 | k >> 2; }, 15},
    {"255k/31 rounded", [](int k) { return (2 * 255 * k + 31) / 62; }, 15},
    {"255k/31 rounded down", [](int k) { return 255 * k / 31; }, 30},
};

// 32 greys, one for each level, with the same byte in all three channels, so every level passes
// through every field of the word.
bytes greys(const std::function<int(int)>& widen)
{
    bytes b;
    for (int k = 0; k < 32; ++k) {
        b.insert(b.end(), 3, static_cast<unsigned char>(widen(k)));
    }
    return b;
}

palramp::five_bit_survey survey(const bytes& b)
{
    palramp::five_bit_survey s;
    palramp::survey_5_bit(s, b.data(), b.size());
    return s;
}

// Judges a palette as a whole, from two findings over the same bytes: the survey of levels and the
// bits in use.
bool saved_as_5_bit(const bytes& b)
{
    return palramp::saved_as_5_bit(survey(b), palramp::bits_used(b.data(), b.size()));
}

TEST(PaletteWords, FindsAndMendsTheLevelsOfEveryLossyWidening)
{
    std::vector<int> levels;
    for (int k = 0; k < 32; ++k) {
        // Multiplying by 1 + 32 + 1024 = 1057 copies k into all three fields without a carry, as k
        // is below 32: level 2 gives 2114 and level 31 gives 32767.
        levels.push_back(k * (1 + (1 << palramp::green_shift) + (1 << palramp::blue_shift)));
    }
    for (const auto& w : widenings) {
        bytes b = greys(w.widen);
        // Has to come before the mend, which changes the bytes in place. A level counts once here,
        // though it stands in three bytes.
        EXPECT_EQ(survey(b).lowered, static_cast<std::uint64_t>(w.lowered)) << w.what;
        EXPECT_TRUE(saved_as_5_bit(b)) << w.what;
        palramp::fix_5_bit(b.data(), b.size());
        EXPECT_EQ(words_of(b), levels) << w.what;
        // Once mended, the palette must no longer be taken for a lossy one, or the warning would
        // come back on the fixed colours.
        EXPECT_FALSE(saved_as_5_bit(b)) << w.what;
    }
    // Widened as palramp needs, nothing is lost; saved as k << 3, the
    // shifted warning and fix are the ones that apply.
    EXPECT_FALSE(saved_as_5_bit(greys(palramp::widen_field)));
    const bytes shifted = greys([](int k) { return k << 3; });
    EXPECT_FALSE(saved_as_5_bit(shifted));
    EXPECT_TRUE(palramp::saved_as_shifted(palramp::bits_used(shifted.data(), shifted.size())));
    // Levels 0 to 7, repeated: 6-bit values as well, and both are named.
    const bytes dark = {0, 0, 8, 33, 41, 49, 57, 16, 24};
    // Level 4 widens to 4 << 3 | 1 = 33 and level 7 to 57, so every byte is below 64, within the
    // range of 6 bits.
    EXPECT_TRUE(saved_as_5_bit(dark));
    EXPECT_TRUE(palramp::saved_as_6_bit(palramp::bits_used(dark.data(), dark.size())));
    // The mend leaves a byte of no level alone, where it would move a field.
    bytes mixed = {8, 128, 255};
    // 8 is level 1 and becomes 9, and 255 is already right for level 31. 128 lies between level
    // 15, at 123, and level 16, at 131 or 132, so it belongs to neither.
    palramp::fix_5_bit(mixed.data(), mixed.size());
    EXPECT_EQ(mixed, (bytes{9, 128, 255}));
}

TEST(PaletteWords, OrdinaryPalettesAreNotTakenForWidenedLevels)
{
    std::vector<bytes> palettes;
    bytes web;
    // The index is read as three digits in base 6, each times 51: i = 40 has the digits 1, 0 and 4
    // and gives 51, 0, 204.
    for (int i = 0; i < 216; ++i) {
        web.insert(web.end(),
            {static_cast<unsigned char>(i / 36 * 51), static_cast<unsigned char>(i / 6 % 6 * 51),
                static_cast<unsigned char>(i % 6 * 51)});
    }
    palettes.push_back(web);
    // xterm's 256 colours: 16 of the system, a cube of 6 levels, 24 greys.
    bytes xterm = {0, 0, 0, 205, 0, 0, 0, 205, 0, 205, 205, 0, 0, 0, 238, 205, 0, 205, 0, 205, 205, 229, 229,
        229, 127, 127, 127, 255, 0, 0, 0, 255, 0, 255, 255, 0, 92, 92, 255, 255, 0, 255, 0, 255, 255, 255,
        255, 255};
    const int cube[6] = {0, 95, 135, 175, 215, 255};
    for (int i = 0; i < 216; ++i) {
        xterm.insert(xterm.end(),
            {static_cast<unsigned char>(cube[i / 36]), static_cast<unsigned char>(cube[i / 6 % 6]),
                static_cast<unsigned char>(cube[i % 6])});
    }
    bytes ramp;
    // Fills two palettes at once. The ramp gets all 256 greys and so holds every byte value; xterm
    // gets its last 24, from 8 to 238 in steps of 10, which completes its 16 + 216 + 24 = 256
    // colours.
    for (int i = 0; i < 256; ++i) {
        ramp.insert(ramp.end(), 3, static_cast<unsigned char>(i));
        if (i < 24) {
            xterm.insert(xterm.end(), 3, static_cast<unsigned char>(8 + 10 * i));
        }
    }
    palettes.push_back(xterm);
    palettes.push_back(ramp);
    // The fixed seed gives the same generator sequence on every run, so a failure can be repeated
    // with the same standard library; the distributions may map that sequence differently in
    // another.
    std::mt19937 random(27);
    for (int n = 0; n < 3000; ++n) {
        // Sizes of 4 to 256 colours, always whole triples.
        bytes b(3 * std::uniform_int_distribution<std::size_t>(4, 256)(random));
        for (unsigned char& v : b) {
            // Drawn as int and then narrowed, since the standard doesn't allow a character type
            // for this distribution.
            v = static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(random));
        }
        palettes.push_back(b);
    }
    // Counts over all 3003 palettes, so a failure tells how many were wrongly taken, not just that
    // one was.
    int taken = 0;
    for (const bytes& b : palettes) {
        taken += saved_as_5_bit(b) ? 1 : 0;
    }
    EXPECT_EQ(taken, 0);
}

} // namespace
