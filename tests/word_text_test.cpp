#include "word_text.hpp"

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

static_assert(palramp::text_size(0) == 2 && palramp::text_size(32767) == palramp::word_text_max);

std::string text_of(unsigned w)
{
    const std::uint64_t bytes = palramp::text_bytes(w);
    std::string text;
    for (int i = 0; i < palramp::text_size(w); ++i) {
        text += static_cast<char>(bytes >> (8 * i));
    }
    return text;
}

TEST(WordText, EveryWordMatchesPrintf)
{
    for (unsigned w = 0; w < 32768; ++w) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "%d,", static_cast<int>(w));
        ASSERT_EQ(text_of(w), expected) << w;
        // The 8-byte store writes past the text; those bytes must be zero so
        // that nothing but the text is ever visible.
        ASSERT_EQ(palramp::text_bytes(w) >> (8 * palramp::text_size(w)), 0U) << w;
    }
}

} // namespace
