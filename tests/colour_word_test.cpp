#include "colour_word.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace {

using palramp::pack_colour_word;
using palramp::scale_component;

static_assert(scale_component(-1) == 0, "a missing component is a zero field, not -1");
static_assert(scale_component(254) == 30 && scale_component(255) == 31, "truncation, not rounding");
static_assert(pack_colour_word(0x80, 0x40, 0xFF) == 31983);

struct word_case {
    int r, g, b;
    int word;
};

TEST(ColourWord, TellingCases)
{
    const word_case cases[] = {
        {0, 0, 0, 0},
        {255, 255, 255, 32767},
        {255, 0, 0, 31},
        {0, 255, 0, 992},
        {0, 0, 255, 31744},
        {128, 128, 128, 15855},
        {8, 9, 254, 30752}, // fields 0, 1, 30: truncation at both ends
        {200, -1, -1, 24},  // a record cut short after red
        {10, 20, -1, 65},   // ... and after green
        {-1, -1, -1, 0},
        {124, 131, 247, 15 + (15 << 5) + (30 << 10)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pack_colour_word(c.r, c.g, c.b), c.word) << c.r << ' ' << c.g << ' ' << c.b;
    }
}

TEST(ColourWord, EveryComponentMatchesTheIntegerQuotient)
{
    for (int x = -1; x <= 255; ++x) {
        // C++ integer division truncates toward zero, so -31 / 255 is 0.
        const int expected = 31 * x / 255;
        ASSERT_EQ(scale_component(x), expected) << x;
        for (const int word : {pack_colour_word(x, 0, 0), pack_colour_word(0, x, 0),
                 pack_colour_word(0, 0, x), pack_colour_word(x, x, x)}) {
            ASSERT_GE(word, 0) << x;
            ASSERT_LE(word, 32767) << x;
        }
        EXPECT_EQ(pack_colour_word(x, x, x), expected * (1 + 32 + 1024)) << x;
    }
}

// The smallest byte of field k is ceil(255 k / 31); the byte below it gives
// k - 1. Expansions of a 5-bit field to a byte that the README recommends must
// come back as the same field, and the common k << 3 comes back one darker.
TEST(ColourWord, WhichExpansionsOfAFieldComeBack)
{
    for (int k = 0; k < 32; ++k) {
        const int smallest = (255 * k + 30) / 31;
        EXPECT_EQ(scale_component(smallest), k) << k;
        if (k > 0) {
            EXPECT_EQ(scale_component(smallest - 1), k - 1) << k;
            EXPECT_EQ(scale_component(k << 3), k - 1) << "k << 3, k = " << k;
        }
        EXPECT_EQ(scale_component(k << 3 | 7), k) << "k << 3 | 7, k = " << k;
    }
}

// Repeating the top bits (k << 3 | k >> 2) and rounding 255 k / 31 to nearest
// each lose 15 of the 32 fields: these come back as some other field.
TEST(ColourWord, ExpansionsThatLoseFields)
{
    const auto lost_by = [](int (*expand)(int)) {
        std::vector<int> lost;
        for (int k = 0; k < 32; ++k) {
            if (scale_component(expand(k)) != k) {
                lost.push_back(k);
            }
        }
        return lost;
    };
    EXPECT_EQ(lost_by([](int k) { return k << 3 | k >> 2; }),
        (std::vector<int>{1, 2, 3, 5, 6, 7, 9, 10, 11, 14, 15, 18, 19, 23, 27}));
    EXPECT_EQ(lost_by([](int k) { return (255 * k + 15) / 31; }),
        (std::vector<int>{1, 2, 5, 6, 9, 10, 11, 14, 15, 18, 19, 23, 24, 27, 28}));
}

} // namespace
