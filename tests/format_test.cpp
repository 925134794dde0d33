// The portable and the vector formatter, each against text built without
// either: every word, every count of records left over after the vector
// groups, and nothing written past the room a text buffer keeps for it.

#include "format.hpp"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "streams.hpp"
#include "word_text.hpp"

namespace {

using palramp::formatter;

// 32768 records, one for each word in order: each field k comes from the
// smallest byte that scales to it.
std::string every_word()
{
    const auto byte_for = [](unsigned k) { return static_cast<char>((255 * k + 30) / 31); };
    std::string in;
    for (unsigned w = 0; w < 32768; ++w) {
        in += byte_for(w & 31U);
        in += byte_for(w >> 5U & 31U);
        in += byte_for(w >> 10U);
    }
    return in;
}

// The formatters may store past the end of the text they write, but never
// more than text_overhang bytes past it.
std::string format_with(formatter format, const std::string& in)
{
    const std::size_t records = in.size() / palramp::record_size;
    const std::size_t room = streams::expected_text(in).size() + palramp::text_overhang;
    constexpr char untouched = '\x5a';
    std::vector<char> text(room + 64, untouched);
    const char* const begin = text.data();
    const char* const end = format(reinterpret_cast<const unsigned char*>(in.data()), records, text.data());
    for (std::size_t i = room; i < text.size(); ++i) {
        EXPECT_EQ(text[i], untouched) << "written past the room at " << i;
    }
    return std::string(begin, end);
}

std::vector<std::pair<const char*, formatter>> formatters()
{
    std::vector<std::pair<const char*, formatter>> f{{"portable", palramp::format_records_portable}};
    if (palramp::best_formatter() == palramp::format_records_vector) {
        f.emplace_back("vector", palramp::format_records_vector);
    }
    return f;
}

TEST(Format, EveryWordComesOutExactly)
{
    const std::string in = every_word();
    const std::string expected = streams::expected_text(in);
    ASSERT_EQ(expected.substr(0, 8), "0,1,2,3,");
    for (const auto& [name, format] : formatters()) {
        EXPECT_TRUE(format_with(format, in) == expected) << name;
    }
}

TEST(Format, AnyNumberOfRecordsLeftOver)
{
    std::mt19937 gen(3);
    for (std::size_t records = 0; records <= 70; ++records) {
        // Random colours, and black, whose short words leave the longest
        // overhang after the last store.
        std::string random(3 * records, '\0');
        for (auto& c : random) {
            c = static_cast<char>(gen());
        }
        for (const std::string& in : {random, std::string(3 * records, '\0')}) {
            const std::string expected = streams::expected_text(in);
            for (const auto& [name, format] : formatters()) {
                EXPECT_EQ(format_with(format, in), expected) << name << ", " << records << " records";
            }
        }
    }
}

} // namespace
