// The reading of IFF ILBM and PBM images: the CMAP chunk, with what a CAMG
// says of its mode, and the refusal of damage to the FORM's chunks. Every
// fixture is written here, chunk by chunk, from the format's published
// layout.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;

using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// An IFF chunk: its id, its size, its data and, after an odd size, the byte
// that pads it to an even one.
std::string iff_chunk(const std::string& id, const std::string& data)
{
    // The size counts the data alone, without the pad byte: "odd" gives a size of 3 in a chunk of
    // 12 bytes, 8 of header, 3 of data and 1 of padding.
    return id + be32(static_cast<std::uint32_t>(data.size())) + data + std::string(data.size() % 2, '\0');
}

// A FORM of this type that holds these chunks.
std::string iff_form(const std::string& type, const std::string& chunks)
{
    // The size covers the type's 4 bytes and the chunks, but not the 8 bytes of FORM and the size
    // itself, so a file is 8 bytes longer than its FORM says.
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + type + chunks;
}

// The bitmap header of an image of 1 by 1 pixels in this many planes.
std::string bmhd(unsigned planes)
{
    // The header's data is 20 bytes, so the chunk takes 28. After the FORM's 12 bytes that puts
    // the next chunk at byte 40, the offset that the cuts and the expected messages below count
    // from.
    return iff_chunk("BMHD",
        be16(1) + be16(1) + be16(0) + be16(0) + static_cast<char>(planes) + std::string(3, '\0') + be16(0)
            + "\x0A\x0B" + be16(1) + be16(1));
}

// An image of this type: its bitmap header, the chunks given, then its
// pixels.
std::string iff_image(const std::string& type, const std::string& chunks, unsigned planes = 8)
{
    // BODY comes last, so whatever is passed in chunks is met before the pixels. A case that needs
    // a chunk after them, or no pixels at all, builds its FORM itself.
    return iff_form(type, bmhd(planes) + chunks + iff_chunk("BODY", std::string(2, '\x01')));
}

// An ILBM or PBM counts as having no palette only once that is certain, by reaching its pixels or
// its FORM's end without a CMAP. A file that breaks off earlier stays an IFF, as its CMAP may lie
// in the part that was cut.
TEST(PaletteIff, ToldFromItsForm)
{
    // Filler that moves the CMAP beyond the head of the file, so that the head alone cannot show
    // it.
    const std::string long_chunk = iff_chunk("ANNO", std::string(5000, 'a'));
    // The cut at 40 keeps the FORM's header and the bitmap header and nothing else. The last three
    // cases start with the same four letters and are no IFF: what follows is not an image's type,
    // or is plain text.
    const std::vector<kind_case> cases{
        {"IFF ILBM", iff_image("ILBM", iff_chunk("CMAP", counting(6))), palette_kind::iff},
        {"IFF PBM", iff_image("PBM ", iff_chunk("CMAP", counting(6))), palette_kind::iff},
        {"IFF ILBM, its CMAP past the head", iff_image("ILBM", long_chunk + iff_chunk("CMAP", counting(6))),
            palette_kind::iff},
        {"IFF ILBM, 24 bits, no CMAP", iff_image("ILBM", "", 24), palette_kind::no_palette},
        {"IFF ILBM, no CMAP and no pixels", iff_form("ILBM", bmhd(24)), palette_kind::no_palette},
        {"IFF ILBM, cut short before its CMAP",
            iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 40), palette_kind::iff},
        {"IFF, cut short in its type", "FORM" + be32(100) + "IL", palette_kind::iff},
        {"IFF, cut short in its size", "FORM\0\0"s, palette_kind::iff},
        {"IFF sound", iff_form("8SVX", iff_chunk("VHDR", std::string(20, '\0'))), palette_kind::no_palette},
        {"colours that start with FORM and a size, then no image's type", "FORM" + be32(100) + "8S",
            palette_kind::raw},
        {"text that starts with FORM", "FORMULA\n", palette_kind::text},
        {"lines after a title of FORM", "FORM\n1 2 3\n", palette_kind::lines},
    };
    check_kinds(cases);
}

TEST(PaletteIff, ReadsItsCmapInIndexOrder)
{
    // Colours are read in whole triples, so 96 bytes are 32 of them. A cut at 63 falls inside the
    // pixels: the CMAP ends at 54 and BODY's header at 62. 0x8004 has neither the HAM flag, 0x800,
    // nor the EHB flag, 0x80, and its presence keeps 6 planes with 32 colours from being taken for
    // EHB. In the last case the CAMG's header promises 4 bytes that never come, and the CMAP
    // already read still counts.
    const std::vector<read_case> cases{
        {"IFF ILBM", iff_image("ILBM", iff_chunk("CMAP", counting(96))), palette_kind::iff,
            "an IFF ILBM image", as_bytes(counting(96))},
        {"IFF PBM", iff_image("PBM ", iff_chunk("CMAP", counting(768))), palette_kind::iff,
            "an IFF PBM image", as_bytes(counting(768))},
        {"IFF ILBM, its CMAP after chunks of odd sizes, padded",
            iff_image("ILBM",
                iff_chunk("ANNO", "odd") + iff_chunk("CAMG", be32(0)) + iff_chunk("CMAP", counting(9))),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(9))},
        {"IFF ILBM, its pixels cut short", iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 63),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(6))},
        {"IFF ILBM, 6 planes and 32 colours, and a CAMG of hires and lace, neither HAM nor EHB",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x8004)) + iff_chunk("CMAP", counting(96)), 6),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(96))},
        {"IFF ILBM, 6 planes and 64 colours", iff_image("ILBM", iff_chunk("CMAP", counting(192)), 6),
            palette_kind::iff, "an IFF ILBM image", as_bytes(counting(192))},
        {"IFF PBM, a CAMG with the flag of HAM, which only bitplanes have",
            iff_image("PBM ", iff_chunk("CAMG", be32(0x800)) + iff_chunk("CMAP", counting(6))),
            palette_kind::iff, "an IFF PBM image", as_bytes(counting(6))},
        {"IFF ILBM, a chunk cut short after its CMAP, where a CAMG would be",
            iff_form("ILBM", bmhd(6) + iff_chunk("CMAP", counting(6)) + "CAMG" + be32(4)), palette_kind::iff,
            "an IFF ILBM image", as_bytes(counting(6))},
    };
    check_reads(cases);
}

// Three kinds of refusal: no CMAP before the pixels, modes whose pixels are not simply the CMAP's
// colours, and chunks that do not fit their FORM or the file.
TEST(PaletteIff, RefusesImagesWithoutACmapAndDamage)
{
    // 54 bytes: 12 of FORM header, 28 of bitmap header and 14 of CMAP, with no BODY. Its FORM
    // therefore gives 46, the size quoted when the file is cut at 40.
    const std::string cmap_of_dusk = iff_form("ILBM", bmhd(8) + iff_chunk("CMAP", counting(6)));
    // Offsets count from the CMAP at byte 40. Cut at 51, the file keeps its 8 bytes of header and
    // 3 of data; a FORM size of 43 ends at the same byte, 8 + 43, though the file goes on. Without
    // its pad byte, "odd" ends at 51 and the CMAP starts there, but the reader goes on at the even
    // 52 and finds "MAP" and a zero byte. Six planes and 32 colours without a CAMG are taken for
    // EHB, and the EHB flag counts even with a CMAP of 64 colours.
    const std::vector<refusal_case> cases{
        {"IFF ILBM, 24 bits, no CMAP", iff_image("ILBM", "", 24), std::nullopt, palette_kind::no_palette,
            "an IFF ILBM image without a CMAP chunk",
            "an IFF ILBM image without a CMAP chunk holds no palette: save it as an indexed (8-bit) PNG, or "
            "export "
            "its palette"},
        {"IFF PBM, no CMAP", iff_image("PBM ", ""), std::nullopt, palette_kind::no_palette,
            "an IFF PBM image without a CMAP chunk", "holds no palette"},
        {"IFF ILBM, 24 bits, no CMAP, its pixels cut short", iff_image("ILBM", "", 24).substr(0, 49),
            std::nullopt, palette_kind::no_palette, "an IFF ILBM image without a CMAP chunk",
            "holds no palette"},
        {"IFF ILBM, HAM6",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x800)) + iff_chunk("CMAP", counting(48)), 6),
            std::nullopt, palette_kind::iff, "a HAM6 ILBM",
            "a HAM6 ILBM's pixels are not its CMAP's colours: each either takes a CMAP colour or changes "
            "the red, green or blue of the pixel to its left (hold-and-modify)"},
        {"IFF ILBM, HAM8, its CAMG after its CMAP, as IFF",
            iff_image("ILBM", iff_chunk("CMAP", counting(192)) + iff_chunk("CAMG", be32(0x8804))),
            palette_kind::iff, palette_kind::iff, "a HAM8 ILBM",
            "a HAM8 ILBM's pixels are not its CMAP's colours"},
        {"IFF ILBM, EHB",
            iff_image("ILBM", iff_chunk("CAMG", be32(0x80)) + iff_chunk("CMAP", counting(192)), 6),
            std::nullopt, palette_kind::iff, "an EHB ILBM",
            "an EHB ILBM's pixels are not its CMAP's colours: its 64 colours are the CMAP's first 32 and "
            "those at half brightness (extra half-brite)"},
        {"IFF ILBM, EHB without a CAMG: 6 planes and 32 colours",
            iff_image("ILBM", iff_chunk("CMAP", counting(96)), 6), std::nullopt, palette_kind::iff,
            "an EHB ILBM", "an EHB ILBM's pixels are not its CMAP's colours"},
        {"IFF ILBM, a CMAP after its pixels, unread",
            iff_form("ILBM", bmhd(8) + iff_chunk("BODY", "\x01\x01") + iff_chunk("CMAP", counting(6))),
            std::nullopt, palette_kind::no_palette, "an IFF ILBM image without a CMAP chunk",
            "holds no palette"},
        {"IFF ILBM, its CMAP cut short", iff_image("ILBM", iff_chunk("CMAP", counting(6))).substr(0, 51),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the \"CMAP\" chunk at byte 40 is cut short: it gives 6 bytes, and 3 are left"},
        {"IFF ILBM, its CMAP past its FORM's end",
            with(iff_image("ILBM", iff_chunk("CMAP", counting(6))), 4, be32(43)), std::nullopt,
            palette_kind::iff, "an IFF ILBM image",
            "the \"CMAP\" chunk at byte 40 is cut short: it gives 6 bytes, and 3 are left"},
        {"IFF ILBM, cut short after a chunk", cmap_of_dusk.substr(0, 40), std::nullopt, palette_kind::iff,
            "an IFF ILBM image",
            "the file ends after 40 bytes, before a CMAP or a BODY chunk, though its FORM gives a size of 46 "
            "bytes: it is cut short"},
        {"IFF ILBM, cut short inside a chunk's id and size", cmap_of_dusk.substr(0, 44), std::nullopt,
            palette_kind::iff, "an IFF ILBM image", "the chunk at byte 40 is cut short inside its header"},
        {"IFF ILBM, a FORM that ends inside a chunk's id and size", iff_form("ILBM", bmhd(8) + "CMAP"),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the chunk at byte 40 is cut short inside its header"},
        {"IFF ILBM, a chunk of an odd size without its pad byte",
            iff_form("ILBM", bmhd(8) + "ANNO" + be32(3) + "odd" + iff_chunk("CMAP", counting(6))),
            std::nullopt, palette_kind::iff, "an IFF ILBM image",
            "the chunk at byte 52 has the id \"MAP?\", which is not four printable characters: the file is "
            "damaged"},
        {"IFF ILBM, a CMAP of 4 bytes", iff_image("ILBM", iff_chunk("CMAP", counting(4))), std::nullopt,
            palette_kind::iff, "an IFF ILBM image",
            "the CMAP chunk holds 4 bytes, not a whole number of colours of 3 bytes: the file is damaged"},
        {"IFF ILBM, an empty CMAP", iff_image("ILBM", iff_chunk("CMAP", "")), std::nullopt, palette_kind::iff,
            "an IFF ILBM image", "the CMAP chunk holds 0 bytes"},
        {"IFF ILBM, a FORM too small for its type", with(iff_form("ILBM", bmhd(8)), 4, be32(2)), std::nullopt,
            palette_kind::iff, "an IFF ILBM image", "the FORM gives a size of 2 bytes, too few for its type"},
        {"IFF ILBM, a FORM of nothing but its type, as IFF", iff_form("ILBM", ""), palette_kind::iff,
            palette_kind::iff, "an IFF ILBM image without a CMAP chunk", "holds no palette"},
        {"IFF, cut short in its type", "FORM" + be32(100) + "PB", std::nullopt, palette_kind::iff,
            "an IFF image", "an IFF image cut short after 10 bytes"},
        {"raw bytes as IFF", counting(30), palette_kind::iff, palette_kind::iff, "an IFF image",
            "not an IFF image: it does not start with FORM, a size, and ILBM or PBM (by its content it is "
            "raw "
            "bytes)"},
    };
    check_refusals(cases);
}

// An ILBM's CAMG may come after its CMAP, and past the head: the file is
// read as far as its pixels, and the mode that the CAMG gives is seen.
TEST(PaletteIff, ACamgAfterTheCmapIsReadToo)
{
    // 16 colours in 6 planes, not the 32 that would suggest EHB, so the HAM mode can come only
    // from the CAMG. That chunk lies behind 5000 bytes of filler, and BODY follows it at byte
    // 5116.
    const std::string ham = iff_image("ILBM",
        iff_chunk("CMAP", counting(48)) + iff_chunk("ANNO", std::string(5000, 'a'))
            + iff_chunk("CAMG", be32(0x800)),
        6);
    // Only the head is handed over, together with the whole file's size, as when a caller has read
    // no further and asks how much more it needs.
    const std::uint64_t n
        = palramp::bytes_needed(exact_copy(std::string_view(ham).substr(0, palramp::head_size)), ham.size());
    // An assertion that ends the test, because with fewer bytes the CAMG might be missing and the
    // check below would say nothing about how it is read.
    ASSERT_GE(n, ham.find("BODY"));
    // Reads just the n bytes asked for, not the whole file, so it also shows that the number was
    // enough to see the mode.
    EXPECT_EQ(read(std::string_view(ham).substr(0, n)).what, "a HAM6 ILBM");
}

} // namespace
