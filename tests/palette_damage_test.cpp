// Damaged files of the kinds the reader knows: cut short anywhere, or with a
// size or an end that disagrees with the file, each is refused as its kind,
// never taken for raw colours; or, where the table that is read is whole in
// what is left, read as the whole file is. Every fixture is built here, byte
// by byte, from each format's layout, and kept small so that every one of
// its truncations can be read.

#include "palette.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using namespace palette_files;
using palramp::palette_kind;
using namespace std::string_literals;

const std::string dusk = "\x10\x20\x30\x40\x50\x60";
const std::string dusk_bgr0 = "\x30\x20\x10\0\x60\x50\x40\0"s;

std::string indexed_png()
{
    return png_signature + chunk("IHDR", be32(1) + be32(1) + "\x08\x03\0\0\0"s) + chunk("PLTE", dusk)
        + chunk("IDAT", "\x78\x9C\x63\x00\x00\x00\x01\x00\x01"s) + chunk("IEND", "");
}

// A 40-byte BMP info header of 1 x 1 pixels, its table and its pixels.
std::string dib(unsigned bits, const std::string& table, const std::string& pixels)
{
    return le32(40) + le32(1) + le32(1) + le16(1) + le16(bits) + le32(0)
        + le32(static_cast<std::uint32_t>(pixels.size())) + std::string(16, '\0') + table + pixels;
}

std::string bmp(unsigned bits, const std::string& table, const std::string& pixels)
{
    const std::string info = dib(bits, table, pixels);
    return "BM" + le32(static_cast<std::uint32_t>(14 + info.size())) + le32(0)
        + le32(static_cast<std::uint32_t>(14 + 40 + table.size())) + info;
}

// An icon (type 1) or cursor (type 2) of one image, straight after its
// directory.
std::string icon(unsigned type, const std::string& image)
{
    return le16(0) + le16(type) + le16(1) + "\x01\x01\x02\0"s + le16(1) + le16(1)
        + le32(static_cast<std::uint32_t>(image.size())) + le32(22) + image;
}

// A little-endian palette TIFF of 1 bit: 1 x 1 pixels, its IFD, then its
// ColorMap, each byte b as b * 257.
std::string tiff(std::uint32_t ifd_at = 8)
{
    const auto entry = [](unsigned tag, std::uint32_t count, std::uint32_t value) {
        return le16(tag) + le16(3) + le32(count) + (count == 1 ? le16(value) + le16(0) : le32(value));
    };
    std::string map;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t i = 0; i < 2; ++i) {
            map += le16(static_cast<unsigned char>(dusk[3 * i + channel]) * 257U);
        }
    }
    return "II*\0"s + le32(ifd_at) + le16(4) + entry(256, 1, 1) + entry(258, 1, 1) + entry(262, 1, 3)
        + entry(320, 6, 8 + 2 + 4 * 12 + 4) + le32(0) + map;
}

std::string riff()
{
    const std::string data = le16(0x0300) + le16(2) + "\x10\x20\x30\0\x40\x50\x60\0"s;
    const std::string body = "PAL data" + le32(static_cast<std::uint32_t>(data.size())) + data;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// A PCX of 8 bits in one plane, 2 x 1 pixels: a run of two 0x0C, the byte
// that marks the palette, then the marker and 256 colours.
std::string pcx()
{
    std::string h(128, '\0');
    h.replace(0, 4, "\x0A\x05\x01\x08");
    h.replace(4, 8, le16(0) + le16(0) + le16(1) + le16(0));
    h[65] = '\x01';
    h.replace(66, 4, le16(2) + le16(1));
    return h + "\xC2\x0C" + '\x0C' + dusk + std::string(762, '\x7F');
}

std::string iff()
{
    const auto chunk = [](const std::string& id, const std::string& data) {
        return id + be32(static_cast<std::uint32_t>(data.size())) + data;
    };
    const std::string bmhd
        = be16(1) + be16(1) + be16(0) + be16(0) + "\x01\0\0\0"s + be16(0) + "\x0A\x0B" + be16(1) + be16(1);
    const std::string chunks = chunk("BMHD", bmhd) + chunk("CMAP", dusk) + chunk("BODY", "\x01\x01");
    return "FORM" + be32(static_cast<std::uint32_t>(4 + chunks.size())) + "ILBM" + chunks;
}

// A colour-mapped TGA of 1 x 1 pixels of 8 bits, a map of two 24-bit entries.
std::string tga()
{
    return "\0\x01\x01"s + le16(0) + le16(2) + '\x18' + le16(0) + le16(0) + le16(1) + le16(1) + "\x08\x20"
        + "\x30\x20\x10\x60\x50\x40" + '\0';
}

std::string ase()
{
    const std::string red = "\x3F\x80\0\0"s;
    const std::string zero(4, '\0');
    const std::string entry = be16(2) + "\0R\0\0"s + "RGB " + red + zero + red + be16(2);
    return "ASEF" + be16(1) + be16(0) + be32(1) + be16(1) + be32(static_cast<std::uint32_t>(entry.size()))
        + entry;
}

// An RGB swatch of each byte b as b * 257.
std::string aco_colour(unsigned r, unsigned g, unsigned b)
{
    return be16(0) + be16(r * 257) + be16(g * 257) + be16(b * 257) + be16(0);
}

const std::string aco_dusk = aco_colour(0x10, 0x20, 0x30) + aco_colour(0x40, 0x50, 0x60);

// Two swatches in version 1 and, unless `names` is false, in version 2 with
// names.
std::string aco(bool first = true, bool names = true)
{
    const std::string v1 = be16(1) + be16(2) + aco_dusk;
    const std::string v2 = be16(2) + be16(2) + aco_dusk.substr(0, 10) + be32(2) + "\0D\0\0"s
        + aco_dusk.substr(10) + be32(1) + "\0\0"s;
    return (first ? v1 : "") + (names ? v2 : "");
}

// A sprite of one frame whose only chunk is a palette of two entries; its
// header gives the file's size, plus `more`.
std::string sprite(int more = 0)
{
    const std::string entries = le16(0) + "\x10\x20\x30\xFF"s + le16(0) + "\x40\x50\x60\xFF"s;
    const std::string palette = le32(2) + le32(0) + le32(1) + std::string(8, '\0') + entries;
    const std::string chunk = le32(static_cast<std::uint32_t>(6 + palette.size())) + le16(0x2019) + palette;
    const std::string frame = le32(static_cast<std::uint32_t>(16 + chunk.size())) + le16(0xF1FA) + le16(1)
        + le16(100) + std::string(2, '\0') + le32(1) + chunk;
    std::string header = le16(0xA5E0) + le16(1) + le16(1) + le16(1) + le16(8) + le32(1) + le16(100);
    header.resize(124, '\0');
    return le32(static_cast<std::uint32_t>(4 + header.size() + frame.size() + more)) + header + frame;
}

const std::string xpm = "/* XPM */\nstatic char *x[] = {\n\"1 1 2 1\",\n\"a c #102030\",\n\"b c #405060\",\n"
                        "\"a\"\n};\n";

struct whole_file {
    const char* what;
    std::string file;
    palette_kind kind;
    const char* name;      // what a refusal as another kind, such as an image, must name
    std::size_t told_from; // the fewest bytes whose start tells the kind from raw colours
};

// Every truncation of a file of each kind: from the bytes that tell it on, it
// is refused as that kind, saying that it ends or is cut short, or read as
// the whole file is; before them, it is no other kind. Four bytes tell a
// signature; a BMP needs its size and reserved bytes too, an icon its first
// entry, which says where its image is, a sprite its depth, and swatches two
// colours of version 1, or the first whole swatch of version 2. The text
// layouts are left out, whose truncations at line ends are smaller palettes
// of the same layout, and raw bytes and the colour table, which no
// signature tells: a table cut short is raw colours.
TEST(PaletteDamage, EveryTruncationIsRefusedAsItsKindOrReadAsTheWhole)
{
    const std::vector<whole_file> files{
        {"an indexed PNG", indexed_png(), palette_kind::png, "PNG", 4},
        {"a GIF of a global and a local table", gif_screen(dusk) + gif_image(dusk + dusk) + ";",
            palette_kind::gif, "GIF", 4},
        {"a BMP of 1 bit", bmp(1, dusk_bgr0, "\x80\0\0\0"s), palette_kind::bmp, "BMP", 10},
        {"a RIFF palette", riff(), palette_kind::riff, "RIFF", 4},
        {"a palette TIFF", tiff(), palette_kind::tiff, "TIFF", 4},
        {"an icon of a BMP", icon(1, dib(1, dusk_bgr0, std::string(8, '\0'))), palette_kind::ico, "ICO", 22},
        {"a cursor of an indexed PNG", icon(2, indexed_png()), palette_kind::ico, "CUR", 22},
        {"an IFF ILBM", iff(), palette_kind::iff, "IFF", 5},
        {"a PCX of 8 bits", pcx(), palette_kind::pcx, "PCX", 4},
        {"a TGA", tga(), palette_kind::tga, "TGA", 18},
        {"Swatch Exchange", ase(), palette_kind::ase, "Swatch Exchange", 4},
        {"Photoshop swatches, both versions", aco(), palette_kind::aco, "Photoshop", 24},
        {"Photoshop swatches, version 2 alone", aco(false), palette_kind::aco, "Photoshop", 22},
        {"an Aseprite sprite", sprite(), palette_kind::aseprite, "Aseprite", 14},
        {"an XPM image", xpm, palette_kind::xpm, "XPM", 9},
        {"a truecolour BMP", bmp(24, "", "\x10\x20\x30\0"s), palette_kind::palette_image, "BMP", 10},
    };
    for (const whole_file& f : files) {
        const palramp::palette_read whole = read(f.file);
        ASSERT_EQ(whole.kind, f.kind) << f.what << ": " << whole.error;
        ASSERT_TRUE(whole.ok) << f.what << ": " << whole.error;
        std::string wrong;
        std::size_t failures = 0;
        for (std::size_t n = 1; n < f.file.size(); ++n) {
            const std::string_view prefix = std::string_view(f.file).substr(0, n);
            const palramp::palette_read r = read(prefix);
            const bool named = r.kind == f.kind || r.what.find(f.name) != std::string::npos;
            const bool says_cut
                = r.error.find("cut short") != std::string::npos || r.error.find("end") != std::string::npos;
            const bool right = n < f.told_from ? !r.ok || r.kind == palette_kind::raw
                : r.ok                         ? r.kind == f.kind && r.bytes == whole.bytes
                                               : named && says_cut && identify(prefix) == r.kind;
            if (!right && ++failures <= 4) {
                wrong += "\n  " + std::to_string(n) + " bytes: " + palramp::kind_name(r.kind) + ", " + r.what
                    + (r.ok ? ", read as colours" : ": " + r.error);
            }
        }
        EXPECT_EQ(failures, 0U) << f.what << ", of " << f.file.size() << " bytes:" << wrong;
    }
}

// A size or an offset that disagrees with the file, or bytes after a
// definite end, are damage to the kind, never raw colours.
TEST(PaletteDamage, SizesAndEndsThatDisagreeWithTheFileAreRefusedAsTheKind)
{
    std::string two_rows = pcx();
    two_rows.replace(10, 2, le16(1));
    std::string long_image = icon(1, dib(1, dusk_bgr0, std::string(8, '\0')));
    long_image.replace(14, 4, le32(57));
    const std::vector<refusal_case> cases{
        {"a sprite a byte longer than its header says", sprite() + '\0', std::nullopt, palette_kind::aseprite,
            nullptr,
            "the sprite's header gives a file size of 182 bytes, and the file has 183: the file is damaged"},
        {"a sprite whose header gives a byte more than the file", sprite(1), std::nullopt,
            palette_kind::aseprite, nullptr,
            "the sprite is cut short: its header gives a file size of 183 bytes, and the file has 182"},
        {"a TIFF whose IFD is past its end", tiff(1000), std::nullopt, palette_kind::tiff, nullptr,
            "the first IFD is at byte 1000, which is not between the header and the end of the file, 74 "
            "bytes: the TIFF is cut short"},
        {"an icon whose image runs past its end", long_image, std::nullopt, palette_kind::ico, nullptr,
            "the icon is cut short: its first image, of 57 bytes at byte 22, runs past the end of the file"},
        {"a PCX whose header gives more rows than its pixels hold", two_rows, std::nullopt, palette_kind::pcx,
            nullptr, "the PCX is cut short: its pixels"},
        {"swatches whose version 1 is followed by bytes that are no version 2",
            aco(true, false) + "\x01\x02\x03", std::nullopt, palette_kind::aco, nullptr,
            "after the 2 colours of version 1 come 3 bytes that are neither version 2 nor zeros"},
        {"swatches whose versions disagree on their count",
            aco(true, false) + be16(2) + be16(3) + aco_dusk.substr(0, 10) + be32(2) + "\0D\0\0"s,
            std::nullopt, palette_kind::aco, nullptr,
            "version 2 gives 3 swatches, and version 1 2: the file is damaged"},
        {"swatches whose version 2 is followed by bytes that are not zeros", aco() + "\x01\x02", std::nullopt,
            palette_kind::aco, nullptr, "the second section ends 2 bytes before the end of the file"},
        {"version 2 alone, followed by bytes that are not zeros", aco(false) + "\x01", std::nullopt,
            palette_kind::aco, nullptr, "version 2 ends 1 bytes before the end of the file"},
    };
    check_refusals(cases);
}

// Photoshop writes version 2 alone too, and files may be padded with zeros
// after either version.
TEST(PaletteDamage, SwatchesOfVersion2AloneOrPaddedAreRead)
{
    const std::vector<read_case> cases{
        {"version 2 alone", aco(false), palette_kind::aco, nullptr, as_bytes(dusk)},
        {"version 1 and 5 zeros", aco(true, false) + std::string(5, '\0'), palette_kind::aco, nullptr,
            as_bytes(dusk)},
        {"both versions and 7 zeros", aco() + std::string(7, '\0'), palette_kind::aco, nullptr,
            as_bytes(dusk)},
        {"version 2 alone and 2 zeros", aco(false) + std::string(2, '\0'), palette_kind::aco, nullptr,
            as_bytes(dusk)},
    };
    check_reads(cases);
}

// What tells a damaged file of a kind is more than its first bytes: raw
// colours that only start as one does stay raw.
TEST(PaletteDamage, RawColoursThatStartAsADamagedFileStayRaw)
{
    const std::vector<std::string> cases{
        // A TIFF's first four bytes, and an IFD past the end on no word boundary.
        "II*\0"s + le32(101) + "\x01\x02\x03\x04",
        // An icon's directory, its first image past the end, neither straight
        // after it nor a BMP header or PNG.
        icon(1, "").replace(14, 8, le32(100) + le32(30)) + "\x01\x02",
        // Version 2's start, and a name of no characters.
        be16(2) + be16(1) + aco_colour(1, 2, 3) + be32(0) + "\x01\x02\x03\x04\x05\x06",
        // The sprite magic and a depth, but no frames.
        le32(300) + le16(0xA5E0) + le16(0) + le32(0) + le16(8) + "\x01\x02\x03\x04\x05\x06\x07",
    };
    for (const std::string& c : cases) {
        ASSERT_EQ(c.size() % 3, 0U) << c.size();
        const palramp::palette_read r = read(c);
        EXPECT_EQ(r.kind, palette_kind::raw) << c.size() << ": " << r.what << ": " << r.error;
        EXPECT_TRUE(r.ok) << c.size();
    }
}

} // namespace
