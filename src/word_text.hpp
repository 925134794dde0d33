#ifndef PALRAMP_WORD_TEXT_HPP
#define PALRAMP_WORD_TEXT_HPP

#include <array>
#include <cstdint>

namespace palramp {

// The longest text of a word: "32767,".
inline constexpr int word_text_max = 6;

// Two digits per entry, first digit in the low byte.
inline constexpr auto digit_pairs = [] {
    std::array<std::uint16_t, 100> pairs{};
    for (unsigned i = 0; i < pairs.size(); ++i) {
        pairs[i] = static_cast<std::uint16_t>(('0' + i / 10) | ('0' + i % 10) << 8);
    }
    return pairs;
}();

// The length of the text of w (0 to 32767), comma included. Comparisons, not a
// loop: for random colours a branch on the length would be unpredictable.
constexpr int text_size(unsigned w)
{
    return 2 + (w >= 10 ? 1 : 0) + (w >= 100 ? 1 : 0) + (w >= 1000 ? 1 : 0) + (w >= 10000 ? 1 : 0);
}

// The text "0," to "32767," of w held in an integer, so that one 8-byte store
// writes all of it: byte i of the text is bits 8i to 8i+7, and the bytes past
// the text are zero. It is built with five digits, leading zeros included,
// which are then shifted out.
constexpr std::uint64_t text_bytes(unsigned w)
{
    const unsigned rest = w % 10000;
    const std::uint64_t padded = std::uint64_t{'0' + w / 10000} | std::uint64_t{digit_pairs[rest / 100]} << 8U
        | std::uint64_t{digit_pairs[rest % 100]} << 24U | std::uint64_t{','} << 40U;
    return padded >> (8U * static_cast<unsigned>(word_text_max - text_size(w)));
}

} // namespace palramp

#endif
