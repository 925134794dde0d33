// The formatter for x86-64 processors with SSSE3: sixteen records at a time.
// Built only where the compiler has the intrinsics and the processor check;
// the dispatch runs it only where the processor says it has SSSE3.

#include <array>
#include <cstdint>

#include <tmmintrin.h>

// On x86-64 only these functions use SSSE3, and the processor is asked at run
// time. In WebAssembly the same intrinsics become 128-bit SIMD instructions,
// which every browser that runs the page has.
#ifdef __EMSCRIPTEN__
#define PALRAMP_SSSE3_TARGET
#else
#define PALRAMP_SSSE3_TARGET __attribute__((target("ssse3")))
#endif

#include "colour_word.hpp"
#include "kernels.hpp"
#include "vector_tables.hpp"
#include "word_text.hpp"

namespace palramp {
namespace {

using vector::gather;
using vector::lane_records;
using vector::pack;
using vector::scale_factor;
using vector::tenth_factor;

PALRAMP_SSSE3_TARGET inline __m128i load(const void* at)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(at));
}

PALRAMP_SSSE3_TARGET inline void store16(char* at, __m128i x)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), x);
}

// The 48 bytes of sixteen records.
struct block {
    __m128i a, b, c;
};

// Component c (0 red, 1 green, 2 blue) of each of the sixteen records.
PALRAMP_SSSE3_TARGET inline __m128i component(const block& in, std::size_t c)
{
    const auto& m = gather[c];
    return _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(in.a, load(m[0].data())), _mm_shuffle_epi8(in.b, load(m[1].data()))),
        _mm_shuffle_epi8(in.c, load(m[2].data())));
}

// The words of eight records from their components, one per 16-bit lane.
PALRAMP_SSSE3_TARGET inline __m128i words(__m128i r, __m128i g, __m128i b)
{
    const __m128i scale = _mm_set1_epi16(static_cast<short>(scale_factor));
    const __m128i fr = _mm_mulhi_epu16(r, scale);
    const __m128i fg = _mm_slli_epi16(_mm_mulhi_epu16(g, scale), green_shift);
    const __m128i fb = _mm_slli_epi16(_mm_mulhi_epu16(b, scale), blue_shift);
    return _mm_or_si128(fr, _mm_or_si128(fg, fb));
}

PALRAMP_SSSE3_TARGET inline __m128i div10(__m128i x)
{
    return _mm_srli_epi16(_mm_mulhi_epu16(x, _mm_set1_epi16(static_cast<short>(tenth_factor))), 3);
}

// Eight words as four pairs of padded texts, "ddddd," in bytes 0-5 and 8-13
// of each register, with, for each pair, its shape (5 za + zb, from the
// leading zeros of the two) and the length of the two texts together.
struct texts8 {
    __m128i p0, p1, p2, p3;
    std::array<std::int32_t, 4> shapes;
    std::array<std::int32_t, 4> sizes;
};

PALRAMP_SSSE3_TARGET inline texts8 format8(__m128i w)
{
    const __m128i q1 = div10(w);
    const __m128i q2 = div10(q1);
    const __m128i q3 = div10(q2);
    const __m128i q4 = div10(q3);
    const auto digit = [](__m128i x, __m128i q) {
        return _mm_add_epi16(_mm_sub_epi16(x, _mm_mullo_epi16(q, _mm_set1_epi16(10))), _mm_set1_epi16('0'));
    };
    // Two characters per 16-bit lane, the first in the low byte.
    const __m128i c01
        = _mm_or_si128(_mm_add_epi16(q4, _mm_set1_epi16('0')), _mm_slli_epi16(digit(q3, q4), 8));
    const __m128i c23 = _mm_or_si128(digit(q2, q3), _mm_slli_epi16(digit(q1, q2), 8));
    const __m128i c45 = _mm_or_si128(digit(w, q1), _mm_set1_epi16(static_cast<short>(',' << 8)));
    const __m128i zero = _mm_setzero_si128();
    const __m128i c0123lo = _mm_unpacklo_epi16(c01, c23);
    const __m128i c0123hi = _mm_unpackhi_epi16(c01, c23);
    const __m128i c45lo = _mm_unpacklo_epi16(c45, zero);
    const __m128i c45hi = _mm_unpackhi_epi16(c45, zero);

    // Leading zeros: one for each of 10000, 1000, 100 and 10 that w is below.
    __m128i z = zero;
    for (const std::int16_t limit :
        {std::int16_t{10000}, std::int16_t{1000}, std::int16_t{100}, std::int16_t{10}}) {
        z = _mm_sub_epi16(z, _mm_cmplt_epi16(w, _mm_set1_epi16(limit)));
    }
    texts8 t{_mm_unpacklo_epi32(c0123lo, c45lo), _mm_unpackhi_epi32(c0123lo, c45lo),
        _mm_unpacklo_epi32(c0123hi, c45hi), _mm_unpackhi_epi32(c0123hi, c45hi), {}, {}};
    const __m128i shape = _mm_madd_epi16(z, _mm_set1_epi32(0x00010005));
    const __m128i size
        = _mm_sub_epi32(_mm_set1_epi32(2 * word_text_max), _mm_madd_epi16(z, _mm_set1_epi32(0x00010001)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.shapes.data()), shape);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(t.sizes.data()), size);
    return t;
}

PALRAMP_SSSE3_TARGET inline char* put(char* text, __m128i pair, std::int32_t shape, std::int32_t size)
{
    store16(text, _mm_shuffle_epi8(pair, load(pack[static_cast<std::size_t>(shape)].data())));
    return text + size;
}

PALRAMP_SSSE3_TARGET inline char* put(char* text, const texts8& t)
{
    text = put(text, t.p0, t.shapes[0], t.sizes[0]);
    text = put(text, t.p1, t.shapes[1], t.sizes[1]);
    text = put(text, t.p2, t.shapes[2], t.sizes[2]);
    return put(text, t.p3, t.shapes[3], t.sizes[3]);
}

} // namespace

// The portable loop's work, sixteen records at a time: gather each component
// of the records, scale and pack them into words, make all five digits of
// every word, and shuffle out the leading zeros while storing the texts two
// at a time. Where a chunk ends in fewer than sixteen records, the portable
// loop does the rest.
PALRAMP_SSSE3_TARGET char* format_records_ssse3(const unsigned char* in, std::size_t records, char* text)
{
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + lane_records <= records; i += lane_records, in += lane_records * record_size) {
        const block b{load(in), load(in + 16), load(in + 32)};
        const __m128i r = component(b, 0);
        const __m128i g = component(b, 1);
        const __m128i bl = component(b, 2);
        text = put(text,
            format8(
                words(_mm_unpacklo_epi8(r, zero), _mm_unpacklo_epi8(g, zero), _mm_unpacklo_epi8(bl, zero))));
        text = put(text,
            format8(
                words(_mm_unpackhi_epi8(r, zero), _mm_unpackhi_epi8(g, zero), _mm_unpackhi_epi8(bl, zero))));
    }
    return format_records_portable(in, records - i, text);
}

bool ssse3_supported()
{
#ifdef __EMSCRIPTEN__
    return true;
#else
    return static_cast<bool>(__builtin_cpu_supports("ssse3"));
#endif
}

} // namespace palramp
