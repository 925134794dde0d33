#include "convert.hpp"

#include <array>
#include <cstdint>

#include "colour_word.hpp"
#include "word_text.hpp"

namespace palramp {
namespace {

constexpr std::size_t record_size = 3;

// A missing component is read as -1, which scales to the same zero field as a
// 0 byte, so a short last record can be padded with zero bytes.
static_assert(scale_component(-1) == scale_component(0));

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
constexpr auto texts = [] {
    std::array<std::uint64_t, 1U << 15U> t{};
    for (unsigned w = 0; w < t.size(); ++w) {
        t[w] = text_bytes(w);
    }
    return t;
}();

// Each text is stored with one 8-byte write of which only the first size bytes
// count, so the text buffer has room for the overhang after the last word.
constexpr std::size_t store_size = sizeof(std::uint64_t);
constexpr std::size_t text_capacity = records_per_chunk * word_text_max + (store_size - word_text_max);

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

// The hot loop, shaped so that each record costs a handful of instructions:
// table lookups instead of arithmetic, one unconditional store per word, no
// stdio call and no branch on the data. The text goes to a buffer that is
// written with one call per chunk. Returns the end of the text.
char* format_records(const unsigned char* in, std::size_t records, char* text)
{
    for (std::size_t i = 0; i < records; ++i, in += record_size) {
        const unsigned word = red[in[0]] | green[in[1]] | blue[in[2]];
        store(text, texts[word]);
        text += text_size(word);
    }
    return text;
}

} // namespace

bool convert(std::FILE* f, std::FILE* out)
{
    std::array<unsigned char, chunk_bytes> in{};
    std::array<char, text_capacity> text{};
    for (;;) {
        // fread returns less than asked for only at the end of the input or on
        // a read error, and a chunk is a whole number of records, so only the
        // last chunk can end inside a record.
        std::size_t n = std::fread(in.data(), 1, in.size(), f);
        while (n % record_size != 0) {
            in[n++] = 0;
        }
        const char* end = format_records(in.data(), n / record_size, text.data());
        const auto size = static_cast<std::size_t>(end - text.data());
        if (std::fwrite(text.data(), 1, size, out) != size) {
            return false;
        }
        if (n < in.size()) {
            break;
        }
    }
    return std::ferror(f) == 0;
}

int run(std::FILE* f, std::FILE* out)
{
    bool ok = convert(f, out);
    // A read error must not pass as a clean end of input, and a close can fail
    // on its own. The last words can sit in out's buffer, so only the flush
    // tells whether they were written at all.
    ok = std::fclose(f) == 0 && ok;
    ok = std::fflush(out) == 0 && std::ferror(out) == 0 && ok;
    return ok ? status_ok : status_failed;
}

} // namespace palramp
