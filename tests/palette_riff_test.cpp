// The reading of RIFF palettes: "RIFF", "PAL ", a data chunk of R G B flag
// entries, and the refusal of damage to its chunks.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

TEST(PaletteRiff, ToldByItsForm)
{
    // The first file ends after two of the four letters of "PAL ", and must still be told as RIFF,
    // so that its error can name the damage. The s suffix keeps the NULs: without it the string
    // would end after \x10.
    const std::vector<kind_case> cases{
        {"RIFF, cut short in its header", "RIFF\x10\0\0\0PA"s, palette_kind::riff},
        {"RIFF palette", riff("\1\2\3\0"s, 1), palette_kind::riff},
    };
    check_kinds(cases);
}

TEST(PaletteRiff, ReadsItsEntries)
{
    // The length 8 is given because the first entry's flag is a NUL, which would end a plain
    // literal after three bytes. The flags differ, 0 and 1, and neither may show among the
    // colours.
    const std::vector<read_case> cases{
        {"RIFF palette", riff(std::string("\x10\x20\x30\0\x40\x50\x60\x01", 8), 2), palette_kind::riff,
            "a RIFF palette", dusk_colours},
    };
    check_reads(cases);
}

TEST(PaletteRiff, RefusesDamageNamingTheChunk)
{
    // For the cut chunk, the data chunk's header starts at byte 24 and takes 8 bytes, so of 36
    // bytes 4 are left. It promises 12: 4 for version and count, then two entries of 4. A RIFF
    // size of 4 covers "PAL " alone, so no chunk follows it; a size of 2 cannot cover even that.
    const std::vector<refusal_case> cases{
        {"RIFF, cut short in its header", "RIFF" + le32(100) + "PA", std::nullopt, palette_kind::riff,
            "a RIFF palette", "a RIFF file cut short after 10 bytes"},
        {"RIFF, version 0x0200", riff("\1\2\3\0"s, 1, 0x0200), std::nullopt, palette_kind::riff,
            "a RIFF palette", "the version 0x0200, not 0x0300"},
        {"RIFF, count past the chunk", riff("\1\2\3\0"s, 2), std::nullopt, palette_kind::riff,
            "a RIFF palette", "gives 2 colours, but holds only 1"},
        {"RIFF, count 0", riff("", 0), std::nullopt, palette_kind::riff, "a RIFF palette",
            "a count of 0 colours"},
        {"RIFF, data chunk cut short", riff("\1\2\3\0\4\5\6\0"s, 2).substr(0, 36), std::nullopt,
            palette_kind::riff, "a RIFF palette",
            "the \"data\" chunk at byte 24 is cut short: it gives 12 bytes, and 4 are left"},
        {"RIFF, no data chunk", "RIFF" + le32(4) + "PAL ", std::nullopt, palette_kind::riff, "a RIFF palette",
            "has no data chunk"},
        {"RIFF, size too small", "RIFF" + le32(2) + "PAL data", std::nullopt, palette_kind::riff,
            "a RIFF palette", "a size of 2 bytes"},
    };
    check_refusals(cases);
}

} // namespace
