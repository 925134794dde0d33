#ifndef PALRAMP_TESTS_PALETTE_FILES_HPP
#define PALRAMP_TESTS_PALETTE_FILES_HPP

// What the palette reader's tests share: files handed over in buffers of
// exactly their size, and the numbers that fixtures are written with.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "palette.hpp"

namespace palette_files {

// A copy of a file in a buffer of exactly its size, as a file read whole
// may be held: AddressSanitizer then sees a read even one byte past its end,
// which the spare room of a std::string would hide.
class exact_copy {
public:
    explicit exact_copy(std::string_view s)
        : bytes_(new char[s.size()])
        , size_(s.size())
    {
        if (size_ != 0) {
            std::memcpy(bytes_.get(), s.data(), size_);
        }
    }
    operator std::string_view() const { return {bytes_.get(), size_}; }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t size_;
};

inline palramp::palette_read read(
    std::string_view file, std::optional<palramp::palette_kind> forced = std::nullopt)
{
    return palramp::read_palette(exact_copy(file), forced);
}

inline palramp::palette_kind identify(std::string_view head, std::uint64_t size)
{
    return palramp::identify(exact_copy(head), size);
}

// The kind of a whole file, as identify() tells it from the file's head.
inline palramp::palette_kind identify(std::string_view file)
{
    return identify(file.substr(0, palramp::head_size), file.size());
}

// How far bytes_needed() has a file read, asked as palramp-import asks: the
// head, then what it says, until it needs no more than it has.
inline std::uint64_t needed_from_head(std::string_view file,
    std::optional<palramp::palette_kind> forced = std::nullopt,
    palramp::pixel_colours from = palramp::pixel_colours::cells)
{
    std::uint64_t have = 0;
    for (;;) {
        const std::uint64_t n = palramp::bytes_needed(
            exact_copy(file.substr(0, static_cast<std::size_t>(have))), file.size(), forced, from);
        if (n <= have) {
            return n;
        }
        have = n;
    }
}

// What every palette that a test reads must hold, whatever its kind: it is
// told as `kind` by its content, and reads as these colours; forced as that
// kind, it reads the same, and so it does from only the part of it that
// bytes_needed() asks for. The reading, for a test's own checks.
inline palramp::palette_read read_as_its_kind(const char* what, std::string_view content,
    palramp::palette_kind kind, const std::vector<unsigned char>& colours)
{
    const palramp::palette_read r = read(content);
    EXPECT_EQ(r.kind, kind) << what;
    EXPECT_TRUE(r.ok) << what << ": " << r.error;
    EXPECT_EQ(r.bytes, colours) << what;
    EXPECT_EQ(identify(content), kind) << what << ": told from its head";
    const palramp::palette_read forced = read(content, kind);
    EXPECT_TRUE(forced.ok) << what << " forced as its kind: " << forced.error;
    EXPECT_EQ(forced.bytes, colours) << what << " forced as its kind";
    EXPECT_EQ(forced.warnings, r.warnings) << what << " forced as its kind";
    const std::uint64_t n = needed_from_head(content);
    const palramp::palette_read part = read(content.substr(0, static_cast<std::size_t>(n)));
    EXPECT_EQ(part.kind, r.kind) << what << " from its first " << n << " bytes";
    EXPECT_EQ(part.what, r.what) << what << " from its first " << n << " bytes";
    EXPECT_EQ(part.bytes, r.bytes) << what << " from its first " << n << " bytes";
    EXPECT_EQ(part.warnings, r.warnings) << what << " from its first " << n << " bytes";
    return r;
}

// A file told as `kind` by its content, from its head as from the whole.
struct kind_case {
    const char* what;
    std::string content;
    palramp::palette_kind kind;
};

template <typename Cases>
void check_kinds(const Cases& cases)
{
    for (const kind_case& c : cases) {
        // Raw bytes are a whole number of colours, or no palette at all.
        std::string content = c.content;
        if (c.kind == palramp::palette_kind::raw) {
            content.resize(content.size() / 3 * 3);
        }
        EXPECT_EQ(identify(content), c.kind) << c.what;
        EXPECT_EQ(read(content).kind, c.kind) << c.what;
    }
}

// A file that reads as a palette: read_as_its_kind() holds for it, it reads
// as `read_as` with these warnings, and a file read whole names no line.
struct read_case {
    const char* what;
    std::string content;
    palramp::palette_kind kind;
    const char* read_as; // nullptr where what it reads as is not the point
    std::vector<unsigned char> colours;
    std::vector<std::string> warnings{};
};

template <typename Cases>
void check_reads(const Cases& cases)
{
    for (const read_case& c : cases) {
        const palramp::palette_read r = read_as_its_kind(c.what, c.content, c.kind, c.colours);
        if (c.read_as != nullptr) {
            EXPECT_EQ(r.what, c.read_as) << c.what;
        }
        EXPECT_EQ(r.warnings, c.warnings) << c.what;
        EXPECT_EQ(r.line, 0U) << c.what;
    }
}

// A file that is refused: told (or forced) as `kind`, found to be `found`,
// and refused with an error that says `says`. A binary file's error names
// no line.
struct refusal_case {
    const char* what;
    std::string content;
    std::optional<palramp::palette_kind> forced;
    palramp::palette_kind kind;
    const char* found; // nullptr where what it was found to be is not the point
    const char* says;
    // false for a file that its head alone tells as another kind, which a
    // case says why, where it is
    bool told_from_head = true;
};

// What every refusal must hold: it is told as its kind (from its head, when
// not forced), it is refused as that kind with what was found and why, and
// forced as that kind it is refused the same way; so it is from only the
// part of it that bytes_needed() asks for.
inline palramp::palette_read refused_as_its_kind(const refusal_case& c)
{
    const palramp::palette_read r = read(c.content, c.forced);
    EXPECT_EQ(r.kind, c.kind) << c.what;
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_TRUE(r.bytes.empty()) << c.what;
    if (c.found != nullptr) {
        EXPECT_EQ(r.what, c.found) << c.what;
    }
    EXPECT_NE(r.error.find(c.says), std::string::npos) << c.what << ": " << r.error;
    if (!c.forced && c.told_from_head) {
        EXPECT_EQ(identify(c.content), c.kind) << c.what << ": told from its head";
    }
    // --format names no kind for files of no palette, nor for text that fits
    // no layout: neither is forced.
    const bool can_be_forced
        = c.kind != palramp::palette_kind::no_palette && c.kind != palramp::palette_kind::text;
    if (can_be_forced) {
        const palramp::palette_read forced = read(c.content, c.kind);
        EXPECT_EQ(forced.kind, c.kind) << c.what << " forced as its kind";
        EXPECT_FALSE(forced.ok) << c.what << " forced as its kind";
        EXPECT_EQ(forced.what, r.what) << c.what << " forced as its kind";
        EXPECT_EQ(forced.error, r.error) << c.what << " forced as its kind";
    }
    const std::uint64_t n = needed_from_head(c.content, c.forced);
    const palramp::palette_read part = read(c.content.substr(0, static_cast<std::size_t>(n)), c.forced);
    EXPECT_EQ(part.kind, r.kind) << c.what << " from its first " << n << " bytes";
    EXPECT_FALSE(part.ok) << c.what << " from its first " << n << " bytes";
    EXPECT_EQ(part.what, r.what) << c.what << " from its first " << n << " bytes";
    EXPECT_EQ(part.error, r.error) << c.what << " from its first " << n << " bytes";
    return r;
}

// Binary refusals: refused_as_its_kind(), naming no line.
template <typename Cases>
void check_refusals(const Cases& cases)
{
    for (const refusal_case& c : cases) {
        const palramp::palette_read r = refused_as_its_kind(c);
        EXPECT_EQ(r.line, 0U) << c.what;
    }
}

inline std::string be16(unsigned v)
{
    return {static_cast<char>(v >> 8U), static_cast<char>(v)};
}

inline std::string be32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24U), static_cast<char>(v >> 16U), static_cast<char>(v >> 8U),
        static_cast<char>(v)};
}

inline std::string le16(unsigned v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8U)};
}

inline std::string le32(std::uint32_t v)
{
    return {static_cast<char>(v), static_cast<char>(v >> 8U), static_cast<char>(v >> 16U),
        static_cast<char>(v >> 24U)};
}

inline std::vector<unsigned char> as_bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

inline std::string repeated(const std::string& s, std::size_t n)
{
    std::string r;
    for (std::size_t i = 0; i < n; ++i) {
        r += s;
    }
    return r;
}

// n bytes counting up from `first`, as distinct colours.
inline std::string counting(std::size_t n, unsigned first = 1)
{
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>(first + i);
    }
    return s;
}

// Colours of B G R bytes as R G B.
inline std::vector<unsigned char> bgr_to_rgb(std::string_view s)
{
    std::vector<unsigned char> b;
    for (std::size_t at = 0; at + 3 <= s.size(); at += 3) {
        b.insert(b.end(),
            {static_cast<unsigned char>(s[at + 2]), static_cast<unsigned char>(s[at + 1]),
                static_cast<unsigned char>(s[at])});
    }
    return b;
}

// s with `part` over its bytes from `at`.
inline std::string with(std::string s, std::size_t at, std::string_view part)
{
    return s.replace(at, part.size(), part);
}

// The CRC-32 of PNG chunks, bit by bit: the test's own, not the reader's.
inline std::uint32_t crc32(std::string_view s)
{
    std::uint32_t c = 0xFFFFFFFFU;
    for (const char b : s) {
        c ^= static_cast<unsigned char>(b);
        for (int k = 0; k < 8; ++k) {
            c = (c & 1U) != 0 ? (c >> 1U) ^ 0xEDB88320U : c >> 1U;
        }
    }
    return ~c;
}

inline const std::string png_signature = "\x89PNG\r\n\x1A\n";

// A PNG chunk of this type and data, its length before them and its CRC after.
inline std::string chunk(const std::string& type, const std::string& data)
{
    return be32(static_cast<std::uint32_t>(data.size())) + type + data + be32(crc32(type + data));
}

// A zlib stream of stored blocks, which needs no compressor.
inline std::string stored(const std::string& data)
{
    constexpr std::size_t most = 65535;
    std::string z = "\x78\x01";
    std::size_t at = 0;
    do {
        const std::size_t n = std::min(most, data.size() - at);
        z += static_cast<char>(at + n == data.size() ? 1 : 0);
        z += le16(static_cast<unsigned>(n)) + le16(static_cast<unsigned>(~n & 0xFFFFU));
        z += data.substr(at, n);
        at += n;
    } while (at < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521U;
        b = (b + a) % 65521U;
    }
    return z + be32(b << 16U | a);
}

// The packed byte of a GIF's colour table of `colours` (a power of two).
inline char gif_packed(std::size_t colours)
{
    unsigned size = 0;
    while ((std::size_t{2} << size) < colours) {
        ++size;
    }
    return static_cast<char>(0x80U | size);
}

// A GIF's signature and screen of 1 x 1, with this global table, if any.
inline std::string gif_screen(const std::string& global)
{
    const char packed = global.empty() ? '\0' : gif_packed(global.size() / 3);
    return "GIF89a" + le16(1) + le16(1) + packed + '\0' + '\0' + global;
}

// An image descriptor, its local table, if any, and its pixels.
inline std::string gif_image(
    const std::string& local, const std::string& pixels = std::string("\x02\x02\x44\x01\0", 5))
{
    const char packed = local.empty() ? '\0' : gif_packed(local.size() / 3);
    return '\x2C' + le16(0) + le16(0) + le16(1) + le16(1) + packed + local + pixels;
}

inline const std::string gif_control = std::string("\x21\xF9\x04\x01\0\0\0\0", 8);
inline const std::string gif_comment = std::string("\x21\xFE\x05hello\x03"
                                                   "abc")
    + '\0';

// Fixtures of the binary kinds, each as small as its layout allows.

inline const std::string dusk = "\x10\x20\x30\x40\x50\x60";
inline const std::vector<unsigned char> dusk_colours{0x10, 0x20, 0x30, 0x40, 0x50, 0x60};

// TIFF: a header, then one IFD of these entries, then the bytes that do not
// fit in an entry, from byte data_at(entries).

struct tiff_entry {
    unsigned tag;
    unsigned type; // 3 SHORT, 4 LONG
    std::uint32_t count;
    std::uint32_t value; // the value itself when it fits, else where the values are
};

inline constexpr unsigned short_type = 3;
inline constexpr unsigned long_type = 4;

inline std::uint32_t data_at(std::size_t entries)
{
    return static_cast<std::uint32_t>(8 + 2 + 12 * entries + 4);
}

inline std::string tiff(bool big, const std::vector<tiff_entry>& entries, const std::string& data)
{
    const auto u16 = [big](unsigned v) { return big ? be16(v) : le16(v); };
    const auto u32 = [big](std::uint32_t v) { return big ? be32(v) : le32(v); };
    std::string t = (big ? std::string("MM\0*", 4) : std::string("II*\0", 4)) + u32(8)
        + u16(static_cast<unsigned>(entries.size()));
    for (const tiff_entry& e : entries) {
        // A SHORT that fits is in the first two std::vector<unsigned char> of the field.
        const bool inline_short = e.type == short_type && e.count <= 2;
        t += u16(e.tag) + u16(e.type) + u32(e.count) + (inline_short ? u16(e.value) + u16(0) : u32(e.value));
    }
    return t + u32(0) + data;
}

// The ColorMap of these colours, each byte b widened to b * `widen` (257 or
// 256), and black for the rest of the 2^bits.
inline std::string colour_map(bool big, unsigned bits, const std::vector<unsigned char>& rgb, unsigned widen)
{
    const std::size_t colours = std::size_t{1} << bits;
    std::string map;
    for (std::size_t channel = 0; channel < 3; ++channel) {
        for (std::size_t i = 0; i < colours; ++i) {
            const unsigned v = 3 * i < rgb.size() ? rgb[3 * i + channel] * widen : 0;
            map += big ? be16(v) : le16(v);
        }
    }
    return map;
}

// A palette TIFF of `bits` a pixel and these colours.
inline std::string palette_tiff(
    bool big, unsigned bits, const std::vector<unsigned char>& rgb, unsigned widen = 257)
{
    const std::uint32_t count = 3U << bits;
    return tiff(big,
        {{256, short_type, 1, 1}, {258, short_type, 1, bits}, {262, short_type, 1, 3},
            {320, short_type, count, data_at(4)}},
        colour_map(big, bits, rgb, widen));
}

// These colours and black for the rest of the 2^bits.
inline std::vector<unsigned char> padded(std::vector<unsigned char> rgb, unsigned bits)
{
    rgb.resize(3U << bits, 0);
    return rgb;
}

inline std::string png(unsigned colour_type, const std::string& chunks)
{
    return png_signature
        + chunk("IHDR", be32(1) + be32(1) + '\x08' + static_cast<char>(colour_type) + '\0' + '\0' + '\0')
        + chunks;
}

inline std::string plain_indexed_png(
    const std::string& plte, const std::string& pixels = "\x78\x9C\x63\x00\x00\x00\x02\x00\x01")
{
    return png(3, chunk("PLTE", plte) + chunk("IDAT", pixels) + chunk("IEND", ""));
}

// BMP info headers and icons.

// A 40-byte info header of `bits` a pixel and `used` colours, its table of
// B G R 0 entries, and pixels.
inline std::string dib(
    unsigned bits, std::uint32_t used, const std::string& table, const std::string& pixels = "")
{
    return le32(40) + le32(1) + le32(2) + le16(1) + le16(bits) + le32(0) + le32(0) + le32(0) + le32(0)
        + le32(used) + le32(0) + table + pixels;
}

inline std::string bgr0(const std::string& rgb)
{
    std::string t;
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        t += std::string{rgb[i + 2], rgb[i + 1], rgb[i], '\0'};
    }
    return t;
}

// An icon (type 1) or cursor (type 2) directory of these images, in order.
inline std::string ico(unsigned type, const std::vector<std::string>& images)
{
    std::string directory = le16(0) + le16(type) + le16(static_cast<unsigned>(images.size()));
    auto at = static_cast<std::uint32_t>(6 + 16 * images.size());
    for (const std::string& image : images) {
        directory += std::string("\x10\x10\0\0", 4) + le16(1) + le16(0)
            + le32(static_cast<std::uint32_t>(image.size())) + le32(at);
        at += static_cast<std::uint32_t>(image.size());
    }
    for (const std::string& image : images) {
        directory += image;
    }
    return directory;
}

inline std::string bmp_with_pixels(
    unsigned bits, std::uint32_t used, const std::string& table, const std::string& pixels)
{
    const std::string info = dib(bits, used, table, pixels);
    const auto pixels_at = static_cast<std::uint32_t>(14 + info.size() - pixels.size());
    return "BM" + le32(static_cast<std::uint32_t>(14 + info.size())) + le32(0) + le32(pixels_at) + info;
}

// XPM.

inline std::string xpm(
    const std::string& values, const std::vector<std::string>& colours, const std::string& pixels = "")
{
    std::string x = "/* XPM */\nstatic char *image[] = {\n/* columns rows colors chars-per-pixel */\n\""
        + values + "\",\n";
    for (const std::string& c : colours) {
        x += "\"" + c + "\",\n";
    }
    return x + "/* pixels */\n" + (pixels.empty() ? "\"a\"" : pixels) + "\n};\n";
}

// A colour table of `count` colours (all 0x11) and this transparent index.
inline std::string table(unsigned count, unsigned transparent, std::size_t records = 256)
{
    std::string t(records * 3, '\x11');
    for (const unsigned v : {count, transparent}) {
        t += static_cast<char>(v >> 8U);
        t += static_cast<char>(v & 0xFFU);
    }
    return t;
}

inline std::string bmp(char info_size)
{
    std::string b = "BM";
    b += std::string(12, '\0') + info_size + std::string(40, '\0');
    return b;
}

inline std::string ihdr(unsigned colour_type, unsigned depth = 8)
{
    return chunk("IHDR",
        be32(1) + be32(1) + static_cast<char>(depth) + static_cast<char>(colour_type) + '\0' + '\0' + '\0');
}

inline std::string png(const std::string& after_signature)
{
    return png_signature + after_signature;
}

// An indexed PNG of these PLTE bytes, before its image and its end.
inline std::string indexed_png(const std::string& plte)
{
    return png(ihdr(3) + chunk("tEXt", std::string("Title\0dusk", 10)) + chunk("PLTE", plte)
        + chunk("IDAT", "\x78\x9C\x63\x00\x00\x00\x02\x00\x01") + chunk("IEND", ""));
}

// A BMP of `bits` a pixel, with this colours-used field and colour table.
inline std::string bmp_file(
    unsigned bits, std::uint32_t used, const std::string& colour_table, std::uint32_t info = 40)
{
    std::string header;
    if (info == 12) {
        header = le32(12) + le16(1) + le16(1) + le16(1) + le16(bits);
    } else if (info == 16) {
        header = le32(16) + le32(1) + le32(1) + le16(1) + le16(bits);
    } else {
        header = le32(info) + le32(1) + le32(1) + le16(1) + le16(bits) + le32(0) + le32(4) + le32(2835)
            + le32(2835) + le32(used) + le32(0);
        header += std::string(info - 40, '\0');
    }
    const auto pixels_at = static_cast<std::uint32_t>(14 + header.size() + colour_table.size());
    const std::string pixels(4, '\0');
    return "BM" + le32(static_cast<std::uint32_t>(pixels_at + pixels.size())) + le32(0) + le32(pixels_at)
        + header + colour_table + pixels;
}

// A RIFF palette of R G B flag entries, after a chunk of an odd size that a
// reader has to step over with its padding byte.
inline std::string riff(const std::string& entries, unsigned count, unsigned version = 0x0300)
{
    const std::string data = le16(version) + le16(count) + entries;
    const std::string body = "PAL " + ("xtra" + le32(3) + "abc" + '\0') + "data"
        + le32(static_cast<std::uint32_t>(data.size())) + data;
    return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// An image as the colours of its pixels, 0xRRGGBBAA, row after row from the
// top.
struct picture {
    std::size_t width = 0;
    std::size_t height = 0;
    std::vector<std::uint32_t> pixels;
    [[nodiscard]] std::uint32_t at(std::size_t x, std::size_t y) const { return pixels.at(y * width + x); }
};

// columns x rows cells of side pixels, of these colours; past the last, clear.
inline picture cells(
    std::size_t columns, std::size_t rows, std::size_t side, const std::vector<std::uint32_t>& of)
{
    picture p{columns * side, rows * side, {}};
    for (std::size_t y = 0; y < p.height; ++y) {
        for (std::size_t x = 0; x < p.width; ++x) {
            const std::size_t cell = y / side * columns + x / side;
            p.pixels.push_back(cell < of.size() ? of[cell] : 0U);
        }
    }
    return p;
}

} // namespace palette_files

#endif
