/*
 * Builds the formatters' test inputs and the text expected of them, each record packed by
 * pack_colour_word and printed with a comma after it.
 */
#include "expected.hpp"

#include "colour_word.hpp"

std::string expected_text(const std::string& bytes)
{
    // Positions past the end read as -1, so 4 bytes still give two words, the second from an
    // incomplete record.
    const auto at
        = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : -1; };
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        text += std::to_string(palramp::pack_colour_word(at(i), at(i + 1), at(i + 2))) + ',';
    }
    return text;
}

std::string record_of(unsigned w)
{
    // Adding 30 before dividing by 31 rounds up: k = 1 gives 285 / 31 = 9, k = 31 gives 255.
    const auto byte_for = [](unsigned k) { return static_cast<char>((255 * k + 30) / 31); };
    return {byte_for(w & 31U), byte_for(w >> 5U & 31U), byte_for(w >> 10U)};
}

std::string every_word()
{
    std::string in;
    for (unsigned w = 0; w < palramp::word_count; ++w) {
        in += record_of(w);
    }
    return in;
}
