#ifndef PALRAMP_COLOUR_WORD_HPP
#define PALRAMP_COLOUR_WORD_HPP

// A 15-bit colour word: red in bits 0-4, green in 5-9, blue in 10-14, bit 15 clear.

namespace palramp {

// x is a byte 0-255, or -1 where the input ran out. Truncation, not rounding:
// only 255 reaches the top field 31, and -1 (about -0.12) truncates to 0, so a
// missing component contributes a zero field. Single precision is exact here:
// no x in -1..255 lands close enough to an integer for rounding error to move it.
constexpr int scale_component(int x)
{
    return static_cast<int>(static_cast<float>(x) / 255.0F * 31.0F);
}

constexpr int pack_colour_word(int r, int g, int b)
{
    return scale_component(r) + (scale_component(g) << 5) + (scale_component(b) << 10);
}

} // namespace palramp

#endif
