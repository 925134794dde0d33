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

using palette_files::exact_copy;
using palette_files::read;
using palette_files::refusal_case;
using palette_files::refused_as_its_kind;
using palramp::palette_kind;

std::string random_bytes(std::mt19937& random, std::size_t size, int most = 255)
{
    std::string s(size, '\0');
    for (char& c : s) {
        c = static_cast<char>(std::uniform_int_distribution<int>(0, most)(random));
    }
    return s;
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
    const refusal_case cases[] = {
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

} // namespace
