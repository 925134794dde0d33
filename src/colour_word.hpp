#ifndef PALRAMP_COLOUR_WORD_HPP
#define PALRAMP_COLOUR_WORD_HPP

// A 15-bit colour word: red in bits 0-4, green in 5-9, blue in 10-14, bit 15 clear.

namespace palramp {

// Where the green and blue fields start; red starts at bit 0.
inline constexpr int green_shift = 5;
inline constexpr int blue_shift = 10;

// Bit 15 is always clear, so there are this many words, 0 to 32767.
inline constexpr unsigned word_count = 1U << 15U;

// x is a byte 0-255, or -1 where the input ran out. Truncation, not rounding:
// only 255 reaches the top field 31, and -1 (about -0.12) truncates to 0, so a
// missing component contributes a zero field. Single precision is exact here:
// no x in -1..255 lands close enough to an integer for rounding error to move it.
constexpr int scale_component(int x)
{
    return static_cast<int>(static_cast<float>(x) / 255.0F * 31.0F);
}

// The smallest byte that scale_component() takes to field k, ceil(255k/31):
// a 5-bit field widened so that palramp gives it back. Repeating its bits
// (k << 3 | k >> 2) or rounding 255k/31 to nearest, as most tools widen a
// field, lands 15 of the 32 fields one byte value short of theirs.
constexpr int widen_field(int k)
{
    return (255 * k + 30) / 31;
}

constexpr int pack_colour_word(int r, int g, int b)
{
    return scale_component(r) + (scale_component(g) << green_shift) + (scale_component(b) << blue_shift);
}

} // namespace palramp

#endif
