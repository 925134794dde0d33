// The reading of GIFs: the colour table that the first image is drawn with,
// its own or the global one, and the refusal of damage before it. The GIF
// decoder's own tests are palette_gif_pixels_test.cpp's.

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

// The first four bytes are enough to tell a GIF, and both versions count.
TEST(PaletteGif, ToldByItsSignature)
{
    // The s suffix keeps the zero byte at the end, which a plain C string would lose.
    const std::vector<kind_case> cases{
        {"GIF, cut short in its signature", "GIF8", palette_kind::gif},
        {"GIF87a", "GIF87a\x10\0"s, palette_kind::gif},
        {"GIF89a", "GIF89a\x10\0"s, palette_kind::gif},
    };
    check_kinds(cases);
}

// The first image decides. Its local table wins over a global one, the global table serves when
// that image has none, and the tables of later images do not matter.
TEST(PaletteGif, ReadsTheTableItsFirstImageIsDrawnWith)
{
    // Where a file has two tables they differ, in colours or in length, so taking the wrong one
    // shows: six bytes of 1 stand against dusk, and dusk + dusk has 4 colours against 2. A file
    // that ends properly without an image still gives its global table. In the last case the
    // pixels break off and no trailer follows, and the table read before them still counts.
    const std::vector<read_case> cases{
        {"GIF, global table", gif_screen(dusk) + gif_control + gif_image("") + ";", palette_kind::gif,
            "a GIF's global colour table", dusk_colours},
        {"GIF, local table only", gif_screen("") + gif_control + gif_comment + gif_image(dusk) + ";",
            palette_kind::gif, "a GIF's first local colour table", dusk_colours},
        {"GIF, global table of 16 colours", gif_screen(repeated(dusk, 8)) + gif_image("") + ";",
            palette_kind::gif, "a GIF's global colour table", as_bytes(repeated(dusk, 8))},
        {"GIF, local table of 4 colours", gif_screen("") + gif_image(dusk + dusk) + ";", palette_kind::gif,
            "a GIF's first local colour table", as_bytes(dusk + dusk)},
        {"GIF, a local table, which the first image is drawn with, and a global one",
            gif_screen(dusk) + gif_image(std::string(6, '\1')) + ";", palette_kind::gif,
            "a GIF's first local colour table", bytes(6, 1)},
        {"GIF whose first image has a local table, and a global one",
            gif_screen(dusk) + gif_image(dusk + dusk) + ";", palette_kind::gif,
            "a GIF's first local colour table", as_bytes(dusk + dusk)},
        {"GIF whose first image has none, after extensions",
            gif_screen(dusk) + gif_control + gif_comment + gif_image("") + gif_image(dusk + dusk) + ";",
            palette_kind::gif, "a GIF's global colour table", dusk_colours},
        {"GIF of a global table and no image", gif_screen(dusk) + gif_comment + ";", palette_kind::gif,
            "a GIF's global colour table", dusk_colours},
        {"GIF whose pixels after its first image's table are damaged, and not read",
            gif_screen("") + gif_image(dusk, "\x02\xFF"), palette_kind::gif,
            "a GIF's first local colour table", dusk_colours},
    };
    check_reads(cases);
}

// Damage ahead of the first image is refused even when a sound global table was already read,
// because an image further on might have brought its own table. This is the counterpart of the
// case above in which a file with a global table reaches its trailer without an image and is read.
TEST(PaletteGif, RefusesDamageBeforeItsTable)
{
    // The signature and screen descriptor take 13 bytes and the table of dusk 6, so a cut at 16
    // leaves half of the table.
    const std::string gif_ok = gif_screen(dusk) + gif_image("") + ";";
    // The cuts follow the layout. An image descriptor takes 10 bytes with its introducer, so 9
    // bytes end inside it, 13 leave 3 of dusk's 6 bytes, and 16 leave 6 of the 12 bytes of a table
    // of 4 colours. The unknown block is at byte 13 straight after the screen descriptor, and at
    // byte 19 when the 6 bytes of a global table come between. The expected texts may be only a
    // part of the message.
    const std::vector<refusal_case> cases{
        {"GIF, cut short in its signature", "GIF89", std::nullopt, palette_kind::gif, "a GIF image",
            "a GIF cut short after 5 bytes"},
        {"GIF, table cut short", gif_ok.substr(0, 16), std::nullopt, palette_kind::gif, "a GIF image",
            "the GIF ends inside its global colour table of 2 colours"},
        {"GIF, no table", gif_screen("") + gif_image("") + ";", std::nullopt, palette_kind::gif,
            "a GIF image", "neither a global one nor one for its first image"},
        {"GIF, no image", gif_screen("") + gif_comment + ";", std::nullopt, palette_kind::gif, "a GIF image",
            "before any image, and has no global colour table"},
        {"GIF, extension cut short", gif_screen("") + gif_comment.substr(0, 6), std::nullopt,
            palette_kind::gif, "a GIF image", "the GIF ends inside an extension block"},
        {"GIF, unknown block", gif_screen("") + "\x99", std::nullopt, palette_kind::gif, "a GIF image",
            "a block of the unknown type 0x99 at byte 13"},
        {"GIF, local table cut short", gif_screen("") + gif_image(dusk).substr(0, 13), std::nullopt,
            palette_kind::gif, "a GIF image",
            "the GIF ends inside its first local colour table of 2 colours"},
        {"GIF, screen descriptor cut short", "GIF89a\1\0"s, std::nullopt, palette_kind::gif, "a GIF image",
            "ends inside its logical screen descriptor"},
        {"GIF that ends before its first image", gif_screen(dusk) + gif_control, std::nullopt,
            palette_kind::gif, "a GIF image", "the GIF ends before its first image"},
        {"GIF whose first image descriptor is cut short", gif_screen(dusk) + gif_image("").substr(0, 9),
            std::nullopt, palette_kind::gif, "a GIF image", "the GIF ends inside its first image descriptor"},
        {"GIF of a global table and a damaged block before its first image", gif_screen(dusk) + "\x99",
            std::nullopt, palette_kind::gif, "a GIF image", "a block of the unknown type 0x99 at byte 19"},
        {"GIF whose first image's table is cut short",
            gif_screen(dusk) + gif_image(dusk + dusk).substr(0, 16), std::nullopt, palette_kind::gif,
            "a GIF image", "the GIF ends inside its first local colour table of 4"},
    };
    check_refusals(cases);
}

} // namespace
