#ifndef PALRAMP_VECTOR_TABLES_HPP
#define PALRAMP_VECTOR_TABLES_HPP

// The constants of the vector kernels, which all work on 128-bit lanes of
// sixteen records (48 bytes, three loads) and store the texts of two words at
// a time. Pure computation, proved here at compile time.

#include <array>
#include <cstddef>
#include <cstdint>

#include "colour_word.hpp"
#include "word_text.hpp"

namespace palramp::vector {

// Records in one 128-bit lane of components.
inline constexpr std::size_t lane_records = 16;

using lanes = std::array<std::uint8_t, 16>;

// Byte shuffle masks that gather component c of the sixteen records out of
// their 16-byte block b; 0x80 zeroes a lane.
constexpr lanes gather_mask(int c, int b)
{
    lanes m{};
    for (int j = 0; j < 16; ++j) {
        const int at = 3 * j + c - 16 * b;
        m[static_cast<std::size_t>(j)] = static_cast<std::uint8_t>(at >= 0 && at < 16 ? at : 0x80);
    }
    return m;
}
inline constexpr std::array<std::array<lanes, 3>, 3> gather = [] {
    std::array<std::array<lanes, 3>, 3> g{};
    for (int c = 0; c < 3; ++c) {
        for (int b = 0; b < 3; ++b) {
            g[static_cast<std::size_t>(c)][static_cast<std::size_t>(b)] = gather_mask(c, b);
        }
    }
    return g;
}();

// Every byte of the 48 is gathered exactly once.
constexpr bool gather_takes_every_byte_once()
{
    for (int b = 0; b < 3; ++b) {
        for (int at = 0; at < 16; ++at) {
            int taken = 0;
            for (const auto& of_component : gather) {
                for (const std::uint8_t m : of_component[static_cast<std::size_t>(b)]) {
                    taken += m == at ? 1 : 0;
                }
            }
            if (taken != 1) {
                return false;
            }
        }
    }
    return true;
}
static_assert(gather_takes_every_byte_once());

// A pair of padded texts, "ddddd," in bytes 0-5 and 8-13 of a lane, with za
// and zb leading zeros: the shuffle that packs the two texts together, at
// index 5 za + zb.
inline constexpr std::array<lanes, 25> pack = [] {
    constexpr auto most = static_cast<std::size_t>(word_text_max);
    std::array<lanes, 25> p{};
    for (std::size_t za = 0; za < 5; ++za) {
        for (std::size_t zb = 0; zb < 5; ++zb) {
            lanes m{};
            std::size_t out = 0;
            for (std::size_t i = za; i < most; ++i) {
                m[out++] = static_cast<std::uint8_t>(i);
            }
            for (std::size_t i = zb; i < most; ++i) {
                m[out++] = static_cast<std::uint8_t>(8 + i);
            }
            while (out < m.size()) {
                m[out++] = 0x80;
            }
            p[5 * za + zb] = m;
        }
    }
    return p;
}();

static_assert(
    pack[0][11] == 13 && pack[0][12] == 0x80 && pack[5 * 4 + 4][0] == 4 && pack[5 * 4 + 4][2] == 12);

// For every byte x, 31 x / 255 truncated is exactly the high half of x * 7968,
// and 10 goes into any word exactly as often as the high half of w * 0xCCCD
// shifted right by 3 says.
inline constexpr unsigned scale_factor = 7968;
inline constexpr unsigned tenth_factor = 0xCCCD;
constexpr bool arithmetic_exact()
{
    for (int x = 0; x < 256; ++x) {
        if (static_cast<int>(static_cast<unsigned>(x) * scale_factor >> 16U) != scale_component(x)) {
            return false;
        }
    }
    for (unsigned w = 0; w < word_count; ++w) {
        if ((w * tenth_factor >> 16U >> 3U) != w / 10) {
            return false;
        }
    }
    return true;
}
static_assert(arithmetic_exact());

} // namespace palramp::vector

#endif
