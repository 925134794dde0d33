// GIFs' pixels through giflib: every file is written here, in memory, by
// giflib's own encoder, and read back through a pixel_rows that records
// what it is handed.

#include "rows.hpp"

#include <gif_lib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "palette_files.hpp"

namespace {

using palramp::reading::decoding_end;
using palramp::reading::gif_rows;
using colours = std::vector<std::uint32_t>; // 0xRRGGBBAA
using indices = std::vector<unsigned char>;

// One image as written() hands it to giflib. Nothing ties rows to height: a case may give 8192 x
// 4097 and no rows at all, which leaves a file whose descriptor promises pixels that never come.
struct image {
    image() = default;
    image(int w, int h, std::vector<indices> r, bool interlace = false, colours own = {})
        : width(w)
        , height(h)
        , rows(std::move(r))
        , interlaced(interlace)
        , local(std::move(own))
    {
    }

    int width = 0;
    // The order matches the constructor's first three arguments, so a case reads as width, height,
    // then one list of indices for each row.
    int height = 0;
    // The rows as the file holds them: an interlaced image's in pass order.
    std::vector<indices> rows;
    bool interlaced = false;
    colours local; // none when empty
};

// A whole file of one image. transparent reaches the file only when control is set, since a GIF
// has no other place for it: {four, 0, false, ...} names index 0 and still gets an opaque image.
struct gif {
    gif() = default;
    gif(colours table, int index, bool extension, image i, int screen_w = 0, int screen_h = 0)
        : global(std::move(table))
        , transparent(index)
        , control(extension)
        , first(std::move(i))
        , screen_width(screen_w)
        , screen_height(screen_h)
    {
    }

    colours global; // none when empty
    int transparent = NO_TRANSPARENT_COLOR;
    bool control = false; // a graphic control extension before the image
    image first;
    int screen_width = 0; // the image's when 0
    int screen_height = 0;
};

// Owns a giflib colour map for as long as written() needs it. It cannot be copied, because two
// owners would free the same map. giflib wants a power of two as the number of colours, so the
// tables in these tests have 2, 4, 16 or 256.
struct map_object {
    explicit map_object(const colours& table)
    {
        std::vector<GifColorType> c;
        // The lowest byte is dropped, as a GIF's table has no alpha: 0x10203000 becomes 0x10,
        // 0x20, 0x30.
        for (const std::uint32_t rgba : table) {
            c.push_back({static_cast<GifByteType>(rgba >> 24U), static_cast<GifByteType>(rgba >> 16U),
                static_cast<GifByteType>(rgba >> 8U)});
        }
        // A null map is how giflib is told to write no table, so an empty list must not become a
        // map of no colours.
        map = table.empty() ? nullptr : GifMakeMapObject(static_cast<int>(table.size()), c.data());
    }
    ~map_object() { GifFreeMapObject(map); }
    map_object(const map_object&) = delete;
    map_object& operator=(const map_object&) = delete;
    ColorMapObject* map = nullptr;
};

// Matches the C function type that giflib calls to write. UserData is the string given to
// EGifOpen, and returning n tells giflib that the whole write succeeded; a smaller count would be
// taken as a failure.
extern "C" int put(GifFileType* gif, const GifByteType* bytes, int n)
{
    static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), n);
    return n;
}

// Drives the encoder in the order that the format needs: version, screen, extension, image, rows,
// close. Each step runs only while ok holds, so f->Error still tells of the first failure when it
// is printed.
std::string written(const gif& g)
{
    std::string out;
    int error = 0;
    GifFileType* f = EGifOpen(&out, put, &error);
    EXPECT_NE(f, nullptr) << GifErrorString(error);
    // Asks for GIF89a, the version that has graphic control extensions. It must come before
    // EGifPutScreenDesc, which writes the signature.
    EGifSetGifVersion(f, true);
    const map_object global(g.global);
    const map_object local(g.first.local);
    // A screen size of 0 falls back to the image's own, so only a case that wants them to differ,
    // such as 9 x 7 around 2 x 1, has to give one.
    bool ok = EGifPutScreenDesc(f, g.screen_width != 0 ? g.screen_width : g.first.width,
                  g.screen_height != 0 ? g.screen_height : g.first.height, 8, 0, global.map)
        == GIF_OK;
    if (g.control) {
        // Zeroed, so there is no delay, disposal or user input. NO_TRANSPARENT_COLOR leaves the
        // extension's transparency flag clear, which gives a control extension that makes nothing
        // transparent.
        GraphicsControlBlock control{};
        control.TransparentColor = g.transparent;
        std::array<GifByteType, 4> extension{};
        const auto n = static_cast<int>(EGifGCBToExtension(&control, extension.data()));
        ok = ok && EGifPutExtension(f, GRAPHICS_EXT_FUNC_CODE, n, extension.data()) == GIF_OK;
    }
    ok = ok
        && EGifPutImageDesc(f, 0, 0, g.first.width, g.first.height, g.first.interlaced, local.map) == GIF_OK;
    // Each row is a copy, because EGifPutLine takes a pointer to pixels that it may change. giflib
    // writes the rows in the order of the calls and does not interlace them itself, so the case
    // has to list them in pass order.
    for (indices row : g.first.rows) {
        ok = ok && EGifPutLine(f, row.data(), static_cast<int>(row.size())) == GIF_OK;
    }
    // Checked before the close, which frees f and its error with it.
    EXPECT_TRUE(ok) << GifErrorString(f->Error);
    // Closing writes the trailer that ends the file, so out is complete only after this call.
    EXPECT_EQ(EGifCloseFile(f, &error), GIF_OK) << GifErrorString(error);
    return out;
}

// Keeps what the decoder hands over and can decline at two points: in start(), or in take() once
// it has seen the given number of rows. With the defaults it never declines.
class recording : public palramp::reading::pixel_rows {
public:
    explicit recording(bool starts = true, std::size_t takes = std::numeric_limits<std::size_t>::max())
        : starts_(starts)
        , takes_(takes)
    {
    }
    // Records before it answers, so started is true even when the answer is no. The width has to
    // be kept, since take() is given a bare pointer without a length.
    bool start(std::size_t w, std::size_t h) override
    {
        started = true;
        width = w;
        height = h;
        return starts_;
    }
    // The row is stored before the answer is worked out, so the row that brings the refusal is
    // counted too: with takes at 3, the third call returns false and rows holds three.
    bool take(const unsigned char* row) override
    {
        colours c;
        for (std::size_t x = 0; x < width; ++x) {
            // Four bytes a pixel, in the order red, green, blue, alpha. The bytes 00 FF 00 FF
            // become 0x00FF00FF, the form in which the cases write their colours.
            const unsigned char* p = row + 4 * x;
            c.push_back(
                std::uint32_t{p[0]} << 24U | std::uint32_t{p[1]} << 16U | std::uint32_t{p[2]} << 8U | p[3]);
        }
        rows.push_back(c);
        return rows.size() < takes_;
    }

    bool started = false;
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<colours> rows;

private:
    bool starts_;
    std::size_t takes_;
};

decoding_end decoded(const std::string& file, recording& to)
{
    const palette_files::exact_copy exact(file);
    // The name passed here is what the decoder's messages begin with, as the damage cases expect.
    return gif_rows(exact, "a GIF strip", to);
}

// Red, green, blue and white. The low byte is 00 because map_object ignores it; the expected
// pixels end in FF where they are opaque.
const colours four{0xFF000000, 0x00FF0000, 0x0000FF00, 0xFFFFFF00};

struct colours_case {
    const char* name;
    gif file;
    std::vector<colours> rows; // top to bottom
};

TEST(GifPixels, RowsComeFromTheTopInTheImagesTable)
{
    // A transparent pixel is expected as 0x00000000, its colour cleared along with its alpha. In
    // the interlaced case each index is its row's number, and the passes bring rows 0 and 8, then
    // 4, then 2 and 6, then the odd ones, so the result must count from 0 to 9.
    const std::vector<colours_case> cases{
        {"a global table, index 1 transparent", {four, 1, true, {3, 2, {{0, 1, 2}, {3, 1, 0}}}},
            {{0xFF0000FF, 0x00000000, 0x0000FFFF}, {0xFFFFFFFF, 0x00000000, 0xFF0000FF}}},
        {"a graphic control extension without a transparent index",
            {four, NO_TRANSPARENT_COLOR, true, {2, 1, {{0, 1}}}}, {{0xFF0000FF, 0x00FF00FF}}},
        {"no graphic control extension: index 0 is a colour like any other",
            {four, 0, false, {2, 1, {{0, 3}}}}, {{0xFF0000FF, 0xFFFFFFFF}}},
        {"the image's own table, not the global one",
            {four, 2, true, {2, 1, {{0, 2}}, false, {0x10203000, 0x40506000, 0x70809000, 0xA0B0C000}}},
            {{0x102030FF, 0x00000000}}},
        {"the image's own table in a file without a global one",
            {{}, NO_TRANSPARENT_COLOR, false, {1, 1, {{1}}, false, {0x10203000, 0x40506000}}},
            {{0x405060FF}}},
        {"the image's own size, not the logical screen's", {four, 0, false, {2, 1, {{1, 2}}}, 9, 7},
            {{0x00FF00FF, 0x0000FFFF}}},
        {"an interlaced image, its rows written pass by pass",
            {{0x00000000, 0x01000000, 0x02000000, 0x03000000, 0x04000000, 0x05000000, 0x06000000, 0x07000000,
                 0x08000000, 0x09000000, 0x0A000000, 0x0B000000, 0x0C000000, 0x0D000000, 0x0E000000,
                 0x0F000000},
                NO_TRANSPARENT_COLOR, false,
                {1, 10, {{0}, {8}, {4}, {2}, {6}, {1}, {3}, {5}, {7}, {9}}, true}},
            {{0x000000FF}, {0x010000FF}, {0x020000FF}, {0x030000FF}, {0x040000FF}, {0x050000FF}, {0x060000FF},
                {0x070000FF}, {0x080000FF}, {0x090000FF}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = written(c.file);
        recording to;
        const decoding_end end = decoded(file, to);
        EXPECT_EQ(end.error, "");
        EXPECT_FALSE(end.stopped);
        EXPECT_FALSE(end.ran_out);
        // A whole file never needs more bytes than it has; files that are cut short report more
        // than their size.
        EXPECT_LE(end.read, file.size());
        EXPECT_EQ(to.width, static_cast<std::size_t>(c.file.first.width));
        EXPECT_EQ(to.height, static_cast<std::size_t>(c.file.first.height));
        EXPECT_EQ(to.rows, c.rows);
    }
}

// An image of `height` rows of 256 pixels of every index in a scrambled
// order, which LZW hardly compresses.
gif noise(int height, bool interlaced)
{
    gif g;
    for (std::uint32_t i = 0; i < 256; ++i) {
        // A grey ramp: index 1 gives 0x01010100 and index 255 gives 0xFFFFFF00.
        g.global.push_back(i * 0x01010100U);
    }
    g.first = {256, height, {}, interlaced};
    // A fixed start, so that the file is the same on every run.
    std::uint32_t state = 1;
    for (int y = 0; y < height; ++y) {
        indices row;
        for (int x = 0; x < 256; ++x) {
            state = state * 1103515245U + 12345U;
            // Bits 16 to 23 are taken because the lowest bits of such a generator repeat after
            // very few steps, and LZW would compress them well.
            row.push_back(static_cast<unsigned char>(state >> 16U));
        }
        g.first.rows.push_back(row);
    }
    return g;
}

struct stop_case {
    const char* name;
    gif file;
    bool starts;
    std::size_t takes;
    std::size_t rows_seen;
    bool stopped;
};

TEST(GifPixels, StopsWhenTheReadingHasSeenEnough)
{
    // stopped means that rows were left undelivered. Declining after row 3 of 8 sets it; declining
    // after row 8 of 8 does not, since nothing remained.
    const std::vector<stop_case> cases{
        {"start() declines", noise(8, false), false, 8, 0, true},
        {"take() declines after the third row", noise(8, false), true, 3, 3, true},
        {"take() declines after the third row of an interlaced image", noise(8, true), true, 3, 3, true},
        {"take() declines after the last row, which stops nothing", noise(8, false), true, 8, 8, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recording to(c.starts, c.takes);
        const decoding_end end = decoded(written(c.file), to);
        EXPECT_EQ(end.error, "");
        EXPECT_EQ(end.stopped, c.stopped);
        EXPECT_FALSE(end.ran_out);
        EXPECT_TRUE(to.started);
        EXPECT_EQ(to.rows.size(), c.rows_seen);
    }

    // A large image stopped early was not decoded to its end.
    const std::string file = written(noise(256, false));
    recording to(true, 3);
    const decoding_end end = decoded(file, to);
    EXPECT_TRUE(end.stopped);
    EXPECT_EQ(to.rows.size(), 3U);
    // Three rows of 256 are little more than 1% of the pixels. The limit of an eighth leaves room
    // for the colour table and for reading ahead, yet fails if the whole image is decoded.
    EXPECT_LT(end.read, file.size() / 8);
}

struct damage_case {
    const char* name;
    std::string file;
    std::string error;
    bool ran_out;
    bool started;
};

TEST(GifPixels, DamageIsToldAndAHugeImageRefusedBeforeItStarts)
{
    const std::string small = written({four, NO_TRANSPARENT_COLOR, false, {2, 1, {{0, 1}}}});
    const std::string noisy = written(noise(4, false));
    // A table of 2 colours takes pixels of 2 bits, and so index 2, just past it.
    const std::string past
        = written({{0x11223300, 0x44556600}, NO_TRANSPARENT_COLOR, false, {2, 1, {{1, 2}}}});
    // The global table's flag cleared and its 4 colours taken out.
    std::string tableless = small;
    // Byte 10 follows the 6 bytes of signature and two 2-byte sizes; its top bit says that a
    // global table follows.
    tableless[10] = static_cast<char>(tableless[10] & 0x7F);
    // The table starts at byte 13, after the signature and the 7 bytes of the screen descriptor,
    // and takes 4 times 3 bytes. The image descriptor therefore starts at 25, where the case
    // without an image cuts the file.
    tableless.erase(13, 12);
    const std::string ends = " that giflib cannot decode: the file ends inside it; the file is damaged";
    // started shows when the damage is found: a bad index or a cut among the pixels comes to light
    // after start(), a missing table or an excessive size before it. 8192 x 4097 is 33562624
    // pixels, one row over the limit of 33554432.
    const std::vector<damage_case> cases{
        {"cut inside the logical screen", small.substr(0, 10), "a GIF strip" + ends, true, false},
        {"cut inside the image's pixels", noisy.substr(0, noisy.size() - 20), "a GIF strip" + ends, true,
            true},
        {"no GIF", "not a GIF at all",
            "a GIF strip that giflib cannot decode: Data is not in GIF format; the file is damaged", false,
            false},
        {"an index past the table", past,
            "a GIF strip has a pixel of index 2, past its colour table of 2 colours; the file is damaged",
            false, true},
        {"no colour table at all", tableless,
            "a GIF strip has no colour table, neither its image's own nor a global one; the file is damaged",
            false, false},
        {"no image", small.substr(0, 25) + ";", "a GIF strip ends before any image; the file is damaged",
            false, false},
        {"more pixels than are read", written({four, NO_TRANSPARENT_COLOR, false, {8192, 4097, {}}}),
            "a GIF strip of 8192 x 4097 pixels is too large to read: more than 33554432 pixels", false,
            false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        recording to;
        const decoding_end end = decoded(c.file, to);
        EXPECT_EQ(end.error, c.error);
        EXPECT_EQ(end.ran_out, c.ran_out);
        // ran_out goes with a read count beyond the file's end, which sets a file that is too
        // short apart from one that is wrong.
        if (c.ran_out) {
            EXPECT_GT(end.read, c.file.size());
        }
        EXPECT_EQ(to.started, c.started);
        // This recording never declines, so an error must not be reported as a stop.
        EXPECT_FALSE(end.stopped);
    }
}

} // namespace
