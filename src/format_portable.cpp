// The formatter for any processor: table lookups, one store per word.

#include <array>
#include <cstdint>
#include <utility>

#include "colour_word.hpp"
#include "kernels.hpp"
#include "word_text.hpp"

namespace palramp {
namespace {

// Each component's contribution to the word, in place: a missing component
// adds nothing, so the word is the sum (and the bitwise or) of the three.
using part_table = std::array<std::uint16_t, 256>;
constexpr part_table part_of(int component)
{
    part_table t{};
    for (int x = 0; x < 256; ++x) {
        const auto only = [&](int c) { return c == component ? x : -1; };
        t[static_cast<std::size_t>(x)]
            = static_cast<std::uint16_t>(pack_colour_word(only(0), only(1), only(2)));
    }
    return t;
}
constexpr part_table red = part_of(0);
constexpr part_table green = part_of(1);
constexpr part_table blue = part_of(2);

static_assert((red[0x80] | green[0x40] | blue[0xFF]) == pack_colour_word(0x80, 0x40, 0xFF));

// Every word's text. Looking one up costs a fraction of formatting it, and
// the 256 KiB table stays in the second-level cache. The length is computed,
// not stored: the next store's address must not wait for a table load.
//
// The table is built a row at a time, each row a constant evaluation of its
// own: the whole table in one would need most of clang's default limit on the
// steps of an evaluation, and far more than MSVC's.
constexpr unsigned row_words = 256;
using text_row = std::array<std::uint64_t, row_words>;

template <unsigned R>
inline constexpr text_row row = [] {
    text_row t{};
    for (unsigned i = 0; i < row_words; ++i) {
        t[i] = text_bytes(R * row_words + i);
    }
    return t;
}();

template <unsigned... R>
constexpr std::array<text_row, sizeof...(R)> rows(std::integer_sequence<unsigned, R...> /*unused*/)
{
    return {row<R>...};
}
constexpr auto texts = rows(std::make_integer_sequence<unsigned, word_count / row_words>{});

static_assert(texts[31983 / row_words][31983 % row_words] == text_bytes(31983));

// Byte by byte, so that the order is right on any machine; compilers merge
// these into a single store.
inline void store(char* to, std::uint64_t bytes)
{
    to[0] = static_cast<char>(bytes);
    to[1] = static_cast<char>(bytes >> 8U);
    to[2] = static_cast<char>(bytes >> 16U);
    to[3] = static_cast<char>(bytes >> 24U);
    to[4] = static_cast<char>(bytes >> 32U);
    to[5] = static_cast<char>(bytes >> 40U);
    to[6] = static_cast<char>(bytes >> 48U);
    to[7] = static_cast<char>(bytes >> 56U);
}

} // namespace

// Shaped so that each record costs a handful of instructions: table lookups
// instead of arithmetic, one unconditional store per word, no branch on the
// data.
char* format_records_portable(const unsigned char* in, std::size_t records, char* text)
{
    for (std::size_t i = 0; i < records; ++i, in += record_size) {
        const unsigned word = red[in[0]] | green[in[1]] | blue[in[2]];
        store(text, texts[word / row_words][word % row_words]);
        text += text_size(word);
    }
    return text;
}

} // namespace palramp
