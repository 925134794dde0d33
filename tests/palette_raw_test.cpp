// Raw bytes by content only where they can be a colour table: no kind claims
// them, they are no text, and they are a whole number of colours. Text of
// any encoding is text, read or refused as such, never colours.

#include "palette.hpp"

#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using bytes = std::vector<unsigned char>;

std::string random_bytes(std::mt19937& random, std::size_t size, int most = 255)
{
    std::string s(size, '\0');
    for (char& c : s) {
        c = static_cast<char>(std::uniform_int_distribution<int>(0, most)(random));
    }
    return s;
}

TEST(PaletteRaw, ToldWhereNoKindClaimsThem)
{
    const std::vector<kind_case> cases{
        {"empty", "", palette_kind::raw},
        {"raw bytes", std::string("\x80\x40\xFF\x00\x00\x00", 6), palette_kind::raw},
    };
    check_kinds(cases);
}

TEST(PaletteRaw, ColourTablesOfEveryShapeStayRaw)
{
    std::mt19937 random(28);
    std::vector<std::string> tables;
    for (int n = 0; n < 3000; ++n) {
        const std::size_t colours = std::uniform_int_distribution<std::size_t>(1, 256)(random);
        std::string t = random_bytes(random, 3 * colours);
        switch (n % 3) {
        case 1: // 6-bit values, as VGA palettes hold them
            for (char& c : t) {
                c = static_cast<char>(static_cast<unsigned char>(c) & 63U);
            }
            break;
        case 2: // saved as k << 3
            for (char& c : t) {
                c = static_cast<char>(static_cast<unsigned char>(c) & 0xF8U);
            }
            break;
        default:
            break;
        }
        tables.push_back(t);
    }
    std::string grey;
    std::string printable_greys;
    for (int v = 0; v < 256; ++v) {
        grey.append(3, static_cast<char>(v));
        if (v >= ' ' && v < 0x7F) {
            printable_greys.append(3, static_cast<char>(v));
        }
    }
    tables.push_back(grey);
    tables.push_back(printable_greys);
    int refused = 0;
    for (const std::string& t : tables) {
        const palramp::palette_read r = read(t);
        if (r.kind != palette_kind::raw || !r.ok) {
            ++refused;
            ADD_FAILURE() << t.size() << " bytes, read as " << r.what << ": " << r.error;
        }
    }
    EXPECT_EQ(refused, 0);

    // A large one, whose head alone tells that it is raw whatever follows.
    const std::string large = random_bytes(random, 3 << 20U);
    EXPECT_TRUE(palramp::raw_whatever_follows(exact_copy(large.substr(0, palramp::head_size)), large.size()));
    EXPECT_EQ(read(large).kind, palette_kind::raw);
}

TEST(PaletteRaw, WhatCannotBeAColourTableIsRefusedSayingWhy)
{
    std::mt19937 random(7);
    const std::string odd = random_bytes(random, 4156);
    const std::vector<refusal_case> cases{
        {"no whole number of colours", odd, std::nullopt, palette_kind::no_palette, nullptr,
            "4156 bytes are no whole number of colours, so no raw palette"},
        {"a colour and a byte", "\x80\x40\xFF\x10", std::nullopt, palette_kind::no_palette, nullptr,
            "4 bytes are no whole number of colours, so no raw palette"},
        {"Latin-1 text",
            "Couleurs pr\xE9"
            "f\xE9r\xE9"
            "es\nrouge, vert\n",
            std::nullopt, palette_kind::text, nullptr, "the text fits no palette layout"},
        {"text with form feeds", "page one\n\fpage two\n\fend\n", std::nullopt, palette_kind::text, nullptr,
            "the text fits no palette layout"},
        {"text with the odd control byte", "a note\x1B[0m for later\n", std::nullopt, palette_kind::text,
            nullptr, "the text fits no palette layout"},
        {"text with no line end", "some notes on a colour", std::nullopt, palette_kind::text, nullptr,
            "the text fits no palette layout"},
        {"text ended by a DOS ^Z", "notes for the palette\r\n\x1A", std::nullopt, palette_kind::text, nullptr,
            "the text fits no palette layout"},
        {"data of dates and values, no hex list", "891101 00 1.00 14\n891102 00 1.00 15\n", std::nullopt,
            palette_kind::text, nullptr, "the text fits no palette layout"},
    };
    for (const refusal_case& c : cases) {
        const palramp::palette_read r = refused_as_its_kind(c);
        EXPECT_TRUE(r.raw_readable) << c.what;
        // Its error starts so.
        EXPECT_EQ(r.error.rfind(c.says, 0), 0U) << c.what << ": " << r.error;
        // Asked for, raw bytes are the file's own, a colour cut short too.
        const palramp::palette_read raw = read(c.content, palette_kind::raw);
        EXPECT_TRUE(raw.ok) << c.what;
        EXPECT_EQ(std::string(raw.bytes.begin(), raw.bytes.end()), c.content) << c.what;
    }
    // A head of text is no proof of raw bytes, nor of a whole number of colours.
    EXPECT_FALSE(palramp::raw_whatever_follows(exact_copy(odd.substr(0, palramp::head_size)), odd.size()));
}

TEST(PaletteRaw, ReadsRawBytesAsTheyAre)
{
    const std::vector<read_case> cases{
        {"raw bytes", dusk, palette_kind::raw, "raw bytes", dusk_colours},
    };
    check_reads(cases);
}

// Raw colours can be printable. They stay raw unless they truly are a
// layout: no line ends, no parse, no text.
TEST(PaletteRaw, PrintableRawBytesStayRaw)
{
    const std::vector<std::string> cases{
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
TEST(PaletteRaw, RawWhateverFollowsOnlyWhereTheHeadProvesIt)
{
    const std::string text_head
        = repeated("lorem ipsum ", palramp::head_size / 12 + 1).substr(0, palramp::head_size);
    std::string binary_head = text_head;
    for (std::size_t at = 0; at < binary_head.size(); at += 100) {
        binary_head[at] = '\x01';
    }
    constexpr std::uint64_t large = (1U << 20U) * 3;
    struct row {
        const char* what;
        std::string head;
        std::uint64_t size;
        bool raw;
    };
    const std::vector<row> cases{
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

} // namespace
