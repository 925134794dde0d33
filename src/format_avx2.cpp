// The formatter for x86-64 processors with AVX2: thirty-two records at a
// time, the SSSE3 kernel's work done in both 128-bit halves of each register
// at once. Built only where the compiler has the intrinsics and the processor
// check; the dispatch runs it only where the processor and the operating
// system say it can.

#include <array>
#include <cstdint>

#include <immintrin.h>

#include "colour_word.hpp"
#include "kernels.hpp"
#include "vector_tables.hpp"
#include "word_text.hpp"

#define PALRAMP_AVX2_TARGET __attribute__((target("avx2")))

namespace palramp {
namespace {

using vector::gather;
using vector::lane_records;
using vector::lanes;
using vector::pack;
using vector::scale_factor;
using vector::tenth_factor;

// The shuffle of a register of two pairs of texts, pack[low] for the low half
// and pack[high] for the high one, at index 25 low + high: one 32-byte load
// where two loads and a lane insert took a slot on the shuffle pipes.
constexpr std::size_t shape_count = pack.size();
inline constexpr std::array<std::array<lanes, 2>, shape_count* shape_count> pack_both = [] {
    std::array<std::array<lanes, 2>, shape_count * shape_count> p{};
    for (std::size_t low = 0; low < shape_count; ++low) {
        for (std::size_t high = 0; high < shape_count; ++high) {
            p[shape_count * low + high] = {pack[low], pack[high]};
        }
    }
    return p;
}();

// Bytes 0 and 6 of a shuffle in pack tell its shape: they are za and
// 8 + za + zb. Two bytes a half keep the proof within MSVC's limit on the
// steps of a constant evaluation.
constexpr bool pack_both_pairs_every_two_shapes()
{
    for (std::size_t low = 0; low < shape_count; ++low) {
        for (std::size_t high = 0; high < shape_count; ++high) {
            const auto& p = pack_both[shape_count * low + high];
            for (const std::size_t at : {std::size_t{0}, std::size_t{6}}) {
                if (p[0][at] != pack[low][at] || p[1][at] != pack[high][at]) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(pack[5 * 2 + 3][0] == 2 && pack[5 * 2 + 3][6] == 8 + 2 + 3);
static_assert(pack_both_pairs_every_two_shapes());

// Records 0-15 go into the low half of each register, 16-31 into the high one.
constexpr std::size_t group = 2 * lane_records;

PALRAMP_AVX2_TARGET inline __m128i load16(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

PALRAMP_AVX2_TARGET inline __m256i halves(const void* low, const void* high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load16(low)), load16(high), 1);
}

PALRAMP_AVX2_TARGET inline __m256i both_halves(const lanes& m)
{
    return _mm256_broadcastsi128_si256(load16(m.data()));
}

// The 48 bytes of sixteen records in each half.
struct block {
    __m256i a, b, c;
};

// Component c (0 red, 1 green, 2 blue) of each of the thirty-two records.
PALRAMP_AVX2_TARGET inline __m256i component(const block& in, std::size_t c)
{
    const auto& m = gather[c];
    return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(in.a, both_halves(m[0])),
                               _mm256_shuffle_epi8(in.b, both_halves(m[1]))),
        _mm256_shuffle_epi8(in.c, both_halves(m[2])));
}

// The words of sixteen records from their components, one per 16-bit lane.
PALRAMP_AVX2_TARGET inline __m256i words(__m256i r, __m256i g, __m256i b)
{
    const __m256i scale = _mm256_set1_epi16(static_cast<short>(scale_factor));
    const __m256i fr = _mm256_mulhi_epu16(r, scale);
    const __m256i fg = _mm256_slli_epi16(_mm256_mulhi_epu16(g, scale), green_shift);
    const __m256i fb = _mm256_slli_epi16(_mm256_mulhi_epu16(b, scale), blue_shift);
    return _mm256_or_si256(fr, _mm256_or_si256(fg, fb));
}

PALRAMP_AVX2_TARGET inline __m256i div10(__m256i x)
{
    return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(tenth_factor))), 3);
}

// The character of the digit x - 10 q, where q is x / 10.
PALRAMP_AVX2_TARGET inline __m256i digit(__m256i x, __m256i q)
{
    return _mm256_add_epi16(
        _mm256_sub_epi16(x, _mm256_mullo_epi16(q, _mm256_set1_epi16(10))), _mm256_set1_epi16('0'));
}

// Sixteen words as four registers of pairs of padded texts, "ddddd," in bytes
// 0-5 and 8-13 of each half: register k holds words 2k and 2k + 1 of each
// half. Pair k of the low half has the shape sk (5 za + zb, from the leading
// zeros of the two) and the length of lane k of sizes, pair k of the high half
// the shape hk and the length of lane 4 + k; shapes[k] is 25 sk + hk.
struct texts16 {
    __m256i p0, p1, p2, p3;
    std::array<std::int32_t, 4> shapes;
    __m256i sizes;
};

// _mm256_madd_epi16 multiplies the two 16-bit lanes of each 32-bit lane, here
// the zeros za and zb of a pair, by the low and the high half of a 32-bit
// constant and adds the two products.
constexpr std::int32_t pair_weights(std::uint16_t za_weight, std::uint16_t zb_weight)
{
    return static_cast<std::int32_t>(std::uint32_t{zb_weight} << 16U | za_weight);
}
// 25 sk + hk, with sk and hk each 5 za + zb: 125 za + 25 zb from the low half,
// 5 za + zb from the high one.
constexpr std::int32_t low_shape_weights = pair_weights(125, 25);
constexpr std::int32_t high_shape_weights = pair_weights(5, 1);
static_assert(low_shape_weights == 0x0019007D && high_shape_weights == 0x00010005);
static_assert(shape_count == 25);

PALRAMP_AVX2_TARGET inline texts16 format16(__m256i w)
{
    const __m256i q1 = div10(w);
    const __m256i q2 = div10(q1);
    const __m256i q3 = div10(q2);
    const __m256i q4 = div10(q3);
    // Two characters per 16-bit lane, the first in the low byte.
    const __m256i c01
        = _mm256_or_si256(_mm256_add_epi16(q4, _mm256_set1_epi16('0')), _mm256_slli_epi16(digit(q3, q4), 8));
    const __m256i c23 = _mm256_or_si256(digit(q2, q3), _mm256_slli_epi16(digit(q1, q2), 8));
    const __m256i c45 = _mm256_or_si256(digit(w, q1), _mm256_set1_epi16(static_cast<short>(',' << 8)));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c0123lo = _mm256_unpacklo_epi16(c01, c23);
    const __m256i c0123hi = _mm256_unpackhi_epi16(c01, c23);
    const __m256i c45lo = _mm256_unpacklo_epi16(c45, zero);
    const __m256i c45hi = _mm256_unpackhi_epi16(c45, zero);

    // Leading zeros: one for each of 10000, 1000, 100 and 10 that w is below.
    __m256i z = zero;
    for (const std::int16_t limit :
        {std::int16_t{10000}, std::int16_t{1000}, std::int16_t{100}, std::int16_t{10}}) {
        z = _mm256_sub_epi16(z, _mm256_cmpgt_epi16(_mm256_set1_epi16(limit), w));
    }
    texts16 t{_mm256_unpacklo_epi32(c0123lo, c45lo), _mm256_unpackhi_epi32(c0123lo, c45lo),
        _mm256_unpacklo_epi32(c0123hi, c45hi), _mm256_unpackhi_epi32(c0123hi, c45hi), {},
        _mm256_sub_epi32(
            _mm256_set1_epi32(2 * word_text_max), _mm256_madd_epi16(z, _mm256_set1_epi32(0x00010001)))};
    // The swap of the halves brings the high half's zeros under the low
    // half's; the high half of the sum is not used.
    const __m256i shape = _mm256_add_epi32(_mm256_madd_epi16(z, _mm256_set1_epi32(low_shape_weights)),
        _mm256_madd_epi16(_mm256_permute2x128_si256(z, z, 1), _mm256_set1_epi32(high_shape_weights)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.shapes.data()), _mm256_castsi256_si128(shape));
    return t;
}

// The texts of sixteen words packed, each register's two halves in one
// shuffle: pair k of the low half, then pair k of the high half.
struct packed16 {
    __m256i p0, p1, p2, p3;
};

PALRAMP_AVX2_TARGET inline __m256i pack_pairs(__m256i pairs, std::int32_t shapes)
{
    return _mm256_shuffle_epi8(pairs,
        _mm256_loadu_si256(
            reinterpret_cast<const __m256i*>(pack_both[static_cast<std::size_t>(shapes)].data())));
}

PALRAMP_AVX2_TARGET inline packed16 packed(const texts16& t)
{
    return {pack_pairs(t.p0, t.shapes[0]), pack_pairs(t.p1, t.shapes[1]), pack_pairs(t.p2, t.shapes[2]),
        pack_pairs(t.p3, t.shapes[3])};
}

// Store k of a set of eight, whose sizes are held one per byte. Each store
// writes 16 bytes and the text moves on only by the pair's length, so the
// next store overwrites the rest: the stores must go in the order of the text.
PALRAMP_AVX2_TARGET inline char* put(char* text, __m128i pair, std::uint64_t sizes, unsigned k)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(text), pair);
    return text + (sizes >> (8 * k) & 0xFFU);
}

// The eight texts in the low halves of p, in order, pair k from register k;
// put_high, those in the high halves.
PALRAMP_AVX2_TARGET inline char* put_low(char* text, const packed16& p, std::uint64_t sizes)
{
    text = put(text, _mm256_castsi256_si128(p.p0), sizes, 0);
    text = put(text, _mm256_castsi256_si128(p.p1), sizes, 1);
    text = put(text, _mm256_castsi256_si128(p.p2), sizes, 2);
    return put(text, _mm256_castsi256_si128(p.p3), sizes, 3);
}

PALRAMP_AVX2_TARGET inline char* put_high(char* text, const packed16& p, std::uint64_t sizes)
{
    text = put(text, _mm256_extracti128_si256(p.p0, 1), sizes, 0);
    text = put(text, _mm256_extracti128_si256(p.p1, 1), sizes, 1);
    text = put(text, _mm256_extracti128_si256(p.p2, 1), sizes, 2);
    return put(text, _mm256_extracti128_si256(p.p3, 1), sizes, 3);
}

} // namespace

// Unpacking the components to 16 bits splits each half in two, so the first
// texts hold records 0-7 and 16-23, the second 8-15 and 24-31; they are
// stored in record order. Where a chunk ends in fewer than thirty-two
// records, the portable loop does the rest.
PALRAMP_AVX2_TARGET char* format_records_avx2(const unsigned char* in, std::size_t records, char* text)
{
    constexpr std::size_t half = lane_records * record_size;
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + group <= records; i += group, in += group * record_size) {
        const block b{
            halves(in, in + half), halves(in + 16, in + half + 16), halves(in + 32, in + half + 32)};
        const __m256i r = component(b, 0);
        const __m256i g = component(b, 1);
        const __m256i bl = component(b, 2);
        const texts16 first = format16(words(
            _mm256_unpacklo_epi8(r, zero), _mm256_unpacklo_epi8(g, zero), _mm256_unpacklo_epi8(bl, zero)));
        const texts16 second = format16(words(
            _mm256_unpackhi_epi8(r, zero), _mm256_unpackhi_epi8(g, zero), _mm256_unpackhi_epi8(bl, zero)));
        // The sizes of the low halves' texts in the order they are stored,
        // one per byte, then those of the high halves: two moves to scalar
        // registers instead of one for each.
        const __m256i sizes = _mm256_packus_epi16(_mm256_packs_epi32(first.sizes, second.sizes), zero);
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(sizes)));
        const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(sizes, 1)));
        const packed16 p1 = packed(first);
        const packed16 p2 = packed(second);
        // In record order: first holds records 0-7 in its low half and 16-23
        // in its high one, second 8-15 and 24-31, so both low halves go
        // before both high ones. Each of low and high holds the four sizes of
        // first's pairs, then second's.
        text = put_low(text, p1, low);          // records 0-7
        text = put_low(text, p2, low >> 32U);   // records 8-15
        text = put_high(text, p1, high);        // records 16-23
        text = put_high(text, p2, high >> 32U); // records 24-31
    }
    return format_records_portable(in, records - i, text);
}

bool avx2_supported()
{
    return static_cast<bool>(__builtin_cpu_supports("avx2"));
}

} // namespace palramp
