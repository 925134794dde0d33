// Swatch and sprite files: Adobe Swatch Exchange, Photoshop swatches and
// Aseprite sprites, each written here by a small writer from the format's
// public description.

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "palette.hpp"
#include "palette_files.hpp"
#include "reading.hpp"

namespace {

using namespace palette_files;
using palramp::palette_kind;
using namespace std::string_literals;
using bytes = std::vector<unsigned char>;

// The qualified name reaches the function under test, while the bare name would find this wrapper.
std::size_t table_bytes(std::string_view table)
{
    return palramp::reading::table_bytes(exact_copy(table));
}

// A name as both Adobe formats store it: UTF-16BE, ending in a NUL.
std::string utf16_be(const std::string& ascii)
{
    std::string s;
    // The added NUL goes through the loop too, so "R" becomes 00 52 00 00. The high byte is 0 for
    // each character, which is right for ASCII alone. The result has 2 * (length + 1) bytes, and
    // callers give length + 1 as the count of units.
    for (const char c : ascii + '\0') {
        s += '\0';
        s += c;
    }
    return s;
}

std::string be_float(float f)
{
    // The bits are copied, not the value converted: 0.5F gives 3F 00 00 00, where a cast to an
    // integer would give 0.
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    return be32(bits);
}

// The length counts the data alone, not the 6 bytes of type and length before it, so a block with
// no data takes 6 bytes.
std::string ase_block(unsigned type, const std::string& data)
{
    return be16(type) + be32(static_cast<std::uint32_t>(data.size())) + data;
}

// The model must be four characters, padded with a space as in "RGB ", and the values should be as
// many as it calls for. Neither is checked here, which lets the tests write unknown models. "Red"
// in RGB makes 2 + 8 + 4 + 12 + 2 = 28 bytes of data, a block of 34.
std::string ase_colour(const std::string& name, const std::string& model, const std::vector<float>& values)
{
    std::string data = be16(static_cast<unsigned>(name.size() + 1)) + utf16_be(name) + model;
    for (const float v : values) {
        data += be_float(v);
    }
    return ase_block(0x0001, data + be16(2));
}

// A group's start holds a name and no colour. Its end is a block of its own, 0xC002, which the
// caller adds after the group's colours.
std::string ase_group(const std::string& name)
{
    return ase_block(0xC001, be16(static_cast<unsigned>(name.size() + 1)) + utf16_be(name));
}

// Its header gives the count of blocks, unless another is given.
std::string ase(const std::vector<std::string>& blocks, std::optional<std::uint32_t> count = std::nullopt)
{
    std::string body;
    for (const std::string& b : blocks) {
        body += b;
    }
    // The header takes 12 bytes, so a file of no blocks cut to 10 ends inside the count. The count
    // is optional so that a given 0 is written as 0, and is not taken for "count them yourself".
    return "ASEF" + be16(1) + be16(0) + be32(count.value_or(static_cast<std::uint32_t>(blocks.size())))
        + body;
}

// Each colour is five 16-bit words, 10 bytes, whatever its space. The fourth component is written
// as 0, since no case here depends on it.
std::string aco_colour(unsigned space, unsigned w, unsigned x, unsigned y)
{
    return be16(space) + be16(w) + be16(x) + be16(y) + be16(0);
}

// Version 1, then version 2 with names unless there are none.
std::string aco(const std::vector<std::string>& colours, const std::vector<std::string>& names = {},
    const std::vector<std::string>& second = {})
{
    std::string s = be16(1) + be16(static_cast<unsigned>(colours.size()));
    for (const std::string& c : colours) {
        s += c;
    }
    if (names.empty()) {
        return s;
    }
    // The second section repeats the count and the colours of the first, and puts a name after
    // each colour.
    s += be16(2) + be16(static_cast<unsigned>(colours.size()));
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // `second` changes the colours of this section alone, to make the two disagree. It and
        // `names` are indexed by colour, so each must be at least as long as `colours` when it is
        // used. With one colour the name starts at byte 14 + 4 + 10 + 4 = 32, so a file cut to 34
        // bytes keeps one UTF-16 unit of it.
        s += (second.empty() ? colours[i] : second[i]) + be32(static_cast<std::uint32_t>(names[i].size() + 1))
            + utf16_be(names[i]);
    }
    return s;
}

std::string sprite_chunk(unsigned type, const std::string& data)
{
    // A chunk's size counts its own 4 bytes and the 2 of its type, unlike an ASE block's: an empty
    // chunk gives 6.
    return le32(static_cast<std::uint32_t>(data.size() + 6)) + le16(type) + data;
}

// A palette chunk of entries from `first`, of `size` in all; a name on the
// first entry.
std::string palette_chunk(std::uint32_t size, std::uint32_t first, const std::vector<std::string>& rgb)
{
    // The third number is the last index, not a count: two colours from entry 1 give 1 and 2.
    // `rgb` must not be empty, or with `first` 0 the last index would wrap round to 0xFFFFFFFF.
    // `size` is free of both, so a chunk can leave entries out or run past the palette.
    std::string data = le32(size) + le32(first) + le32(first + static_cast<std::uint32_t>(rgb.size()) - 1)
        + std::string(8, '\0');
    for (std::size_t i = 0; i < rgb.size(); ++i) {
        // The first word of an entry says whether a name follows it. The first entry, with its
        // name, takes 12 bytes and the others 6, so the second is found only by reading the length
        // of the name.
        data += le16(i == 0 ? 1 : 0) + rgb[i] + '\xFF';
        if (i == 0) {
            data += le16(4) + "Dusk";
        }
    }
    return sprite_chunk(0x2019, data);
}

// Packets of (entries to skip, colours).
std::string old_palette_chunk(unsigned type, const std::vector<std::pair<unsigned, std::string>>& packets)
{
    std::string data = le16(static_cast<unsigned>(packets.size()));
    // A skip counts from the end of the packet before, not from entry 0: {0, dusk} then {1, night}
    // fills entries 0 and 2 and leaves 1 out.
    for (const auto& [skip, rgb] : packets) {
        data += static_cast<char>(skip);
        // The count is one byte, so a packet must hold fewer than 256 colours for it to be written
        // as it is, and `rgb` must be whole colours of three bytes.
        data += static_cast<char>(rgb.size() / 3);
        data += rgb;
    }
    return sprite_chunk(type, data);
}

// A sprite of one frame of these chunks and a cel, which counts its chunks
// in both the old 16-bit field and the 32-bit one, unless told otherwise.
std::string sprite(const std::vector<std::string>& chunks, std::optional<unsigned> old_count = std::nullopt,
    std::optional<std::uint32_t> new_count = std::nullopt)
{
    std::string frame_chunks;
    for (const std::string& c : chunks) {
        frame_chunks += c;
    }
    // The cel is in every sprite, after the given chunks, so sprite({}) tests a frame that has a
    // chunk but no palette, not an empty frame. It takes 26 bytes, 6 of them its size and type.
    const std::string cel = sprite_chunk(0x2005, std::string(20, '\x42'));
    frame_chunks += cel;
    // One more than the given chunks, for the cel. Either field can be set apart from this, to
    // test which of the two the reader believes.
    const auto count = static_cast<std::uint32_t>(chunks.size() + 1);
    // The frame's size includes its own header of 16 bytes, as a chunk's size includes its 6.
    const std::string frame = le32(static_cast<std::uint32_t>(16 + frame_chunks.size())) + le16(0xF1FA)
        + le16(old_count.value_or(count)) + le16(100) + std::string(2, '\0') + le32(new_count.value_or(count))
        + frame_chunks;
    std::string header = le16(0xA5E0) + le16(1) + le16(16) + le16(16) + le16(8) + le32(1) + le16(100)
        + le32(0) + le32(0) + std::string(4, '\0') + le16(0);
    // With the 4 bytes of file size written before it, this makes a header of 128 bytes. The frame
    // so starts at byte 128 and its first chunk at 144, offsets that the damage test below relies
    // on.
    header.resize(124, '\0');
    return le32(static_cast<std::uint32_t>(4 + header.size() + frame.size())) + header + frame;
}

TEST(Swatches, AColourTableIsToldByItsTrailer)
{
    // A table is 768 bytes of colours and 4 of trailer, 772, which is no multiple of 3. With a bad
    // trailer it therefore cannot pass for raw colours either, and is no palette. One byte less is
    // 771, or 257 whole colours, so that file is raw; one byte more is 773, which is neither.
    const std::vector<kind_case> cases{
        {"colour table", table(16, 0xFFFF), palette_kind::table},
        {"colour table, 256 colours, transparent 255", table(256, 255), palette_kind::table},
        {"no count", table(0, 0), palette_kind::no_palette},
        {"count too large", table(257, 0), palette_kind::no_palette},
        {"transparent index past 255", table(16, 256), palette_kind::no_palette},
        {"a byte short of a table", table(16, 0).substr(1), palette_kind::raw},
        {"a byte past a table", table(16, 0) + '\0', palette_kind::no_palette},
    };
    check_kinds(cases);
}

// In the HSB cases a full turn of hue is 65535, so 10923 is 60 degrees, yellow, and 0xFFFF is red
// once more. Hue 5461 lies just short of 30 degrees: its green is 5461 * 6 / 65535 * 255 = 127.49,
// so 127 and not 128. With saturation 0 the hue must not matter, and a brightness of 128 * 257
// gives exactly 128.
TEST(Swatches, ReadsTheColoursOfEachKind)
{
    // One colour of three bytes. It hides the `dusk` of palette_files, which holds two colours and
    // is used by the colour table test further down.
    const std::string dusk = "\x10\x20\x30";
    const std::string night = "\x40\x50\x60";
    // Components round to the nearest byte: 0.5 * 255 = 127.5 gives 128, 0.999 gives 254.7 and so
    // 255, and the 16-bit 0x1200 is 4608 / 257 = 17.9, so 0x12. Minus zero is a plain 0, not a
    // value below the range.
    const std::vector<read_case> cases{
        {"Swatch Exchange, RGB and grey in a group",
            ase({ase_group("Dusk"), ase_colour("Orange", "RGB ", {1.0F, 0.5F, 0.0F}),
                ase_colour("", "Gray", {0.2F}), ase_block(0xC002, ""),
                ase_colour("Edges", "RGB ", {1.0F, -0.0F, 0.999F})}),
            palette_kind::ase, nullptr, {255, 128, 0, 51, 51, 51, 255, 0, 255}, {}},
        {"Swatch Exchange, no colours", ase({}), palette_kind::ase, nullptr, {}, {}},
        {"Photoshop swatches, version 1",
            aco({aco_colour(0, 0xFFFF, 0x8000, 0), aco_colour(0, 0x1200, 0x3400, 0x5600)}), palette_kind::aco,
            nullptr, {255, 128, 0, 0x12, 0x34, 0x56}, {}},
        {"Photoshop swatches with names", aco({aco_colour(0, 0x1010, 0x2020, 0x3030)}, {"Dusk"}),
            palette_kind::aco, nullptr, {0x10, 0x20, 0x30}, {}},
        {"Photoshop swatches in HSB: pure hues exact, hue 65535 red again, greys by brightness",
            aco({aco_colour(1, 0, 0xFFFF, 0xFFFF), aco_colour(1, 10923, 0xFFFF, 0xFFFF),
                aco_colour(1, 21845, 0xFFFF, 0xFFFF), aco_colour(1, 32768, 0xFFFF, 0xFFFF),
                aco_colour(1, 43690, 0xFFFF, 0xFFFF), aco_colour(1, 54613, 0xFFFF, 0xFFFF),
                aco_colour(1, 0xFFFF, 0xFFFF, 0xFFFF), aco_colour(1, 5461, 0xFFFF, 0xFFFF),
                aco_colour(1, 0, 0, 0xFFFF), aco_colour(1, 12345, 0, 128 * 257),
                aco_colour(1, 12345, 0xFFFF, 0)}),
            palette_kind::aco, nullptr,
            {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 255, 255, 0, 0, 255, 127, 0,
                255, 255, 255, 128, 128, 128, 0, 0, 0},
            {}},
        {"Photoshop swatches in HSB, with names", aco({aco_colour(1, 0, 0xFFFF, 128 * 257)}, {"Dark red"}),
            palette_kind::aco, nullptr, {128, 0, 0}, {}},
        {"a sprite's palette", sprite({palette_chunk(3, 0, {dusk, night, "\xFF\0\0"s})}),
            palette_kind::aseprite, nullptr, {16, 32, 48, 64, 80, 96, 255, 0, 0}, {}},
        {"a sprite's palette, its chunks counted in the old 16-bit field alone",
            sprite({palette_chunk(2, 0, {dusk, night})}, 2, 0), palette_kind::aseprite, nullptr,
            {16, 32, 48, 64, 80, 96}, {}},
        {"a sprite's palette, the 32-bit count of chunks over the old one",
            sprite({sprite_chunk(0x2005, ""), palette_chunk(2, 0, {dusk, night})}, 1, 3),
            palette_kind::aseprite, nullptr, {16, 32, 48, 64, 80, 96}, {}},
        {"a sprite's palette whose name ends its chunk", sprite({palette_chunk(1, 0, {dusk})}),
            palette_kind::aseprite, nullptr, {16, 32, 48}, {}},
        {"a sprite's palette, the newer chunk before the older",
            sprite({old_palette_chunk(0x0004, {{0, "\1\2\3"}}), palette_chunk(2, 0, {dusk, night})}),
            palette_kind::aseprite, nullptr, {16, 32, 48, 64, 80, 96}, {}},
        {"a sprite's palette, entries the chunk does not give", sprite({palette_chunk(4, 1, {dusk, night})}),
            palette_kind::aseprite, nullptr, {0, 0, 0, 16, 32, 48, 64, 80, 96, 0, 0, 0},
            {"2 of the palette's 4 entries are given by no chunk, and are black"}},
        {"a sprite's older palette, with a packet that skips",
            sprite({old_palette_chunk(0x0004, {{0, dusk}, {1, night}})}), palette_kind::aseprite, nullptr,
            {16, 32, 48, 0, 0, 0, 64, 80, 96},
            {"1 of the palette's 3 entries are given by no chunk, and are black"}},
        {"a sprite's 6-bit palette, scaled", sprite({old_palette_chunk(0x0011, {{0, "\x3F\x20\x00"s}})}),
            palette_kind::aseprite, nullptr, {255, 130, 0}, {}},
    };
    // Among the sprites, a 32-bit count of 0 leaves the old count in force. With counts 1 and 3
    // the old one would stop at the empty cel, before the palette. The older palette chunk stands
    // first in its file and must still give way to the newer. A 6-bit value is widened by
    // repeating its top bits: 0x20 becomes 128 + 2 = 130.
    check_reads(cases);
}

TEST(Swatches, RefusesColoursWithoutLightAndDamage)
{
    // A good swatch, put before a bad one to show that one readable colour does not save the file,
    // and that the error names the swatch at fault.
    const std::string rgb = ase_colour("Red", "RGB ", {1, 0, 0});
    const std::string dusk = "\x10\x20\x30";
    // Printed as a word in the error, with "minus" before it when negative, so both signs are
    // tested.
    const float infinity = std::numeric_limits<float>::infinity();
    // The cut block: the file is 12 + 34 bytes, and the first 30 leave 12 of the 28 that the block
    // promises. The name of 5 units needs 10 bytes and has 2. RGB needs three floats and the
    // swatch "R" has one. 1.0000001F is the next float above 1, so neither the check nor the
    // printed number may round it to 1.
    const std::vector<refusal_case> cases{
        {"CMYK", ase({rgb, ase_colour("Ink", "CMYK", {0, 0, 0, 1})}), std::nullopt, palette_kind::ase,
            nullptr,
            "the Swatch Exchange file's swatch \"Ink\" is in CMYK, whose red, green and blue depend on a "
            "colour "
            "profile"},
        {"Lab, unnamed", ase({ase_colour("", "LAB ", {50, 0, 0})}), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's swatch 1 is in Lab"},
        {"an unknown model", ase({ase_colour("X", "HSV ", {0, 0, 0})}), std::nullopt, palette_kind::ase,
            nullptr, "the Swatch Exchange file's swatch \"X\" has the colour model \"HSV \""},
        {"not a number", ase({ase_colour("N", "RGB ", {std::numeric_limits<float>::quiet_NaN(), 0, 0})}),
            std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's swatch \"N\" has a value that is not a number"},
        {"a value over 1", ase({rgb, ase_colour("Out", "RGB ", {1.5F, 0, 0})}), std::nullopt,
            palette_kind::ase, nullptr,
            "the Swatch Exchange file's swatch \"Out\" has the value 1.5, outside 0 to 1: the file is "
            "damaged"},
        {"a value a float over 1", ase({ase_colour("Out", "RGB ", {0, 1.0000001F, 0})}), std::nullopt,
            palette_kind::ase, nullptr, "has the value 1.0000001, outside 0 to 1"},
        {"a value below 0", ase({ase_colour("Out", "RGB ", {0, 0, -0.1F})}), std::nullopt, palette_kind::ase,
            nullptr, "has the value -0.1, outside 0 to 1"},
        {"a huge value", ase({ase_colour("Out", "RGB ", {1e30F, 0, 0})}), std::nullopt, palette_kind::ase,
            nullptr, "has the value 1e+30, outside 0 to 1"},
        {"infinity", ase({ase_colour("Out", "RGB ", {infinity, 0, 0})}), std::nullopt, palette_kind::ase,
            nullptr, "has the value infinity, outside 0 to 1"},
        {"minus infinity", ase({ase_colour("", "Gray", {-infinity})}), std::nullopt, palette_kind::ase,
            nullptr, "the Swatch Exchange file's swatch 1 has the value minus infinity, outside 0 to 1"},
        {"a grey over 1", ase({ase_colour("", "Gray", {2})}), std::nullopt, palette_kind::ase, nullptr,
            "has the value 2, outside 0 to 1"},
        {"fewer blocks than the count", ase({rgb}, 3), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file ends after 1 of the 3 blocks its header gives"},
        {"more blocks than the count", ase({rgb, rgb, rgb}, 1), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's header gives 1 block, and the file holds 3: the file is damaged"},
        {"blocks after a count of none", ase({rgb}, 0), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's header gives 0 blocks, and the file holds 1: the file is damaged"},
        {"bytes after the blocks", ase({rgb, rgb}) + "\x01\x02"s, std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's header gives 2 blocks, and the file goes on for 2 bytes that are no "
            "block: the file is damaged"},
        {"a block cut short", ase({rgb}).substr(0, 30), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's block 1 is cut short"},
        {"an entry cut short", ase({ase_block(1, "\0"s)}), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's colour entry 1 is cut short"},
        {"an entry cut short inside its name", ase({ase_block(1, be16(5) + "\0A"s)}), std::nullopt,
            palette_kind::ase, nullptr,
            "the Swatch Exchange file's colour entry 1 is cut short inside its name"},
        {"values cut short", ase({ase_block(1, be16(2) + utf16_be("R") + "RGB " + be_float(1))}),
            std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's swatch \"R\" is cut short inside its values"},
        {"an unknown block", ase({ase_block(0x0042, "")}), std::nullopt, palette_kind::ase, nullptr,
            "the Swatch Exchange file's block 1 has the unknown type 0x0042"},
        {"a header cut short", ase({}).substr(0, 10), std::nullopt, palette_kind::ase, nullptr,
            "a Swatch Exchange file cut short after 10 bytes"},
        {"swatches in CMYK, named", aco({aco_colour(0, 1, 2, 3), aco_colour(2, 0, 0, 0)}, {"Paper", "Ink"}),
            std::nullopt, palette_kind::aco, nullptr, "the swatch \"Ink\" is in CMYK"},
        {"swatches in grey", aco({aco_colour(8, 5000, 0, 0)}), std::nullopt, palette_kind::aco, nullptr,
            "swatch 1 is in grey (in ink, not light)"},
        {"a second section of other colours", aco({aco_colour(0, 1, 2, 3)}, {"A"}, {aco_colour(0, 1, 2, 4)}),
            std::nullopt, palette_kind::aco, nullptr,
            "another colour in the second section than in the first: the file is damaged"},
        {"a name cut short", aco({aco_colour(0, 1, 2, 3)}, {"Long name"}).substr(0, 34), std::nullopt,
            palette_kind::aco, nullptr, "the second section ends inside the name of swatch 1"},
        {"a sprite with no palette chunk", sprite({}), std::nullopt, palette_kind::aseprite, nullptr,
            "has no palette chunk"},
        {"a palette chunk past its entries", sprite({palette_chunk(1, 0, {dusk, dusk})}), std::nullopt,
            palette_kind::aseprite, nullptr, "gives entries 0 to 1 of 1"},
        {"an older chunk past entry 255", sprite({old_palette_chunk(0x0004, {{255, dusk + dusk}})}),
            std::nullopt, palette_kind::aseprite, nullptr, "runs past entry 255"},
        {"a name past the end of its chunk",
            sprite({sprite_chunk(0x2019,
                le32(1) + le32(0) + le32(0) + std::string(8, '\0') + le16(1) + dusk + "\xFF" + le16(5)
                    + "Dusk")}),
            std::nullopt, palette_kind::aseprite, nullptr,
            "the palette chunk ends inside the name of entry 0"},
        {"a name whose length is cut short",
            sprite({sprite_chunk(0x2019,
                le32(1) + le32(0) + le32(0) + std::string(8, '\0') + le16(1) + dusk + "\xFF" + "\x04")}),
            std::nullopt, palette_kind::aseprite, nullptr,
            "the palette chunk ends inside the name of entry 0"},
        {"the old count of a chunk that is not there", sprite({palette_chunk(1, 0, {dusk})}, 3, 0),
            std::nullopt, palette_kind::aseprite, nullptr,
            "the first frame ends after 2 of the 3 chunks that its header gives"},
        {"a 6-bit chunk over 63", sprite({old_palette_chunk(0x0011, {{0, "\x40\0\0"s}})}), std::nullopt,
            palette_kind::aseprite, nullptr, "a value over 63"},
    };
    // Among the sprites, a skip of 255 puts the packet's two colours at 255 and 256, one past the
    // last entry. An old count of 3 meets a frame of 2 chunks, the palette and the cel. The name
    // said to have 5 letters has only the 4 of "Dusk", and the length cut short has one byte of
    // its two.
    check_refusals(cases);
}

// A chunk that says it is larger than its frame is damage, which the frame's
// own size bounds.
TEST(Swatches, AChunkLargerThanItsFrameIsDamage)
{
    std::string s = sprite({palette_chunk(1, 0, {"\1\2\3"})});
    // Byte 144 holds the size of the first chunk, after 128 bytes of file header and 16 of frame
    // header. Replacing four bytes by four keeps the file's length equal to the size in its
    // header, so the sprite is still known as one and the chunk's own check is reached.
    s.replace(128 + 16, 4, le32(1000));
    const palramp::palette_read r = read(s);
    EXPECT_EQ(r.kind, palette_kind::aseprite);
    // The frame: its 16-byte header, the palette chunk of 38 and the cel of 26.
    EXPECT_EQ(r.error, "the 0x2019 chunk at byte 144 is cut short: it gives 994 bytes, and 58 are left");
    std::string long_frame = sprite({palette_chunk(1, 0, {"\1\2\3"})});
    // The frame's own size, at byte 128, is truly 16 + 38 + 26 = 80, so 81 is the smallest size
    // that runs past the file.
    long_frame.replace(128, 4, le32(81));
    EXPECT_EQ(read(long_frame).error, "the first frame gives a size of 81 bytes, and 80 are left");
}

TEST(Swatches, RawColoursThatStartAsSwatchesDoStayRaw)
{
    // The first gives 2 colours, which need 20 bytes, and has 15. The last has the magic at byte
    // 4, but its first four bytes give a size of 0x11111111, far from its true length.
    const std::vector<std::string> cases{
        // 00 01 and a count, whose colours do not fill the file.
        be16(1) + be16(2) + std::string(15, '\x20'),
        // Colours in no space that Photoshop has.
        be16(1) + be16(1) + aco_colour(5, 1, 2, 3),
        // The sprite magic where a raw palette has it, without the file's size.
        std::string(4, '\x11') + "\xE0\xA5"s + std::string(130, '\x11'),
    };
    // Taken by value, since the padding changes it and the cases are const.
    for (std::string c : cases) {
        // As a whole number of colours, which raw bytes must be.
        c.resize((c.size() + 2) / 3 * 3, '\x11');
        // The length printed on a failure tells the cases apart: 21, 15 and 138 bytes once padded.
        EXPECT_EQ(read(c).kind, palette_kind::raw) << c.size();
    }
}

TEST(Swatches, ReadsAColourTableWithATrailer)
{
    // The 6 bytes of `dusk` and 762 of filler make the 768 of the table. The trailer counts 2
    // colours, high byte first, so none of the 0x5A filler may come out as a colour.
    const std::vector<read_case> cases{
        {"colour table", dusk + std::string(762, '\x5A') + "\0\x02\xFF\xFF"s, palette_kind::table,
            "a colour table with a trailer", dusk_colours},
    };
    check_reads(cases);
}

TEST(Swatches, ATableUsesItsCountOfColours)
{
    // Three bytes for each colour counted, out of the 768 always stored. The transparent index
    // takes nothing away: a full table with index 7 still has all 768.
    EXPECT_EQ(table_bytes(table(1, 0)), 3U);
    EXPECT_EQ(table_bytes(table(32, 0xFFFF)), 96U);
    EXPECT_EQ(table_bytes(table(256, 7)), 768U);
}

} // namespace
