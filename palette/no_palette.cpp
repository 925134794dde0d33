// Files that hold no palette, told in this one place so that none is taken
// for raw colours or text: images without a colour table (JPEG, JPEG 2000,
// JPEG XL, QOI, WebP, Apple's icons, SVG, PNM); and files of other kinds,
// archives and compressed files, documents, programs, audio and video,
// fonts, compiled message catalogues and image editors' own files. A
// signature decides only where it is specific, four bytes or more, or a
// shorter one confirmed by what follows it: a real raw palette may start
// with any two or three bytes. Signatures that read as text are confirmed by
// bytes that no text has, since these are told before the text kinds.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

using confirmation = bool (*)(std::string_view head, std::uint64_t size);

struct signature {
    std::string_view start; // the fixed bytes that the file starts with
    confirmation confirmed; // what must follow them, or nothing when they are enough
    const char* what;
};

// Images without a colour table.
bool is_jpeg(std::string_view head, std::uint64_t /*size*/)
{
    // A marker always follows the start-of-image one.
    return head.size() >= 4 && byte_at(head, 3) >= 0xC0;
}

bool is_qoi(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t header = 14;
    return head.size() >= header && big_endian32(head, 4) != 0 && big_endian32(head, 8) != 0
        && (byte_at(head, 12) == 3 || byte_at(head, 12) == 4) && byte_at(head, 13) <= 1;
}

// The RIFF form of an image; RIFF palettes are told before it, by their own
// kind.
bool is_webp(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 12 && head.substr(8, 4) == "WEBP";
}

// Its size, which is the file's.
bool is_icns(std::string_view head, std::uint64_t size)
{
    return head.size() >= 8 && big_endian32(head, 4) == size;
}

// The bits of a JPEG XL codestream, least significant first, and whether
// what was read of them is valid.
class jxl_bits {
public:
    explicit jxl_bits(std::string_view s)
        : s_(s)
    {
    }

    std::uint64_t read(unsigned n)
    {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < n; ++i) {
            if (at_ >= s_.size() * 8) {
                valid_ = false;
                return 0;
            }
            v |= std::uint64_t{(byte_at(s_, at_ / 8) >> (at_ % 8)) & 1U} << i;
            ++at_;
        }
        return v;
    }

    bool flag() { return read(1) != 0; }

    // A U32 field: a selector of two bits, then that distribution's offset
    // plus its count of bits.
    using distributions = std::array<std::pair<std::uint32_t, unsigned>, 4>;
    std::uint64_t u32(const distributions& d)
    {
        const auto& [offset, n] = d.at(read(2));
        return offset + read(n);
    }

    std::uint64_t u64()
    {
        const std::uint64_t selector = read(2);
        if (selector == 0) {
            return 0;
        }
        if (selector == 1) {
            return 1 + read(4);
        }
        if (selector == 2) {
            return 17 + read(8);
        }
        std::uint64_t v = read(12);
        for (unsigned shift = 12; flag() && valid_; shift += 8) {
            if (shift == 60) {
                return v | read(4) << shift;
            }
            v |= read(8) << shift;
        }
        return v;
    }

    // An enumeration's value, valid when one of these.
    template <std::size_t n>
    unsigned enumerated(const std::array<unsigned, n>& values)
    {
        const auto v = static_cast<unsigned>(u32({{{0, 0}, {1, 0}, {2, 4}, {18, 6}}}));
        check(std::find(values.begin(), values.end(), v) != values.end());
        return v;
    }

    // A half-precision float, which must be finite.
    void f16(std::size_t count = 1)
    {
        for (std::size_t i = 0; i < count; ++i) {
            check(((read(16) >> 10U) & 31U) != 31U);
        }
    }

    void skip(std::uint64_t n)
    {
        if (n > s_.size() * 8 - at_) {
            valid_ = false;
            return;
        }
        at_ += static_cast<std::size_t>(n);
    }

    // The bits up to the next byte, which must be zero.
    void zero_pad() { check(read(static_cast<unsigned>((8 - at_ % 8) % 8)) == 0); }

    void check(bool valid) { valid_ = valid_ && valid; }
    [[nodiscard]] bool valid() const { return valid_; }

private:
    std::string_view s_;
    std::size_t at_ = 0;
    bool valid_ = true;
};

void jxl_size(jxl_bits& b)
{
    constexpr jxl_bits::distributions dimension{{{1, 9}, {1, 13}, {1, 18}, {1, 30}}};
    const bool small = b.flag();
    const auto length = [&] {
        if (small) {
            b.read(5);
        } else {
            b.u32(dimension);
        }
    };
    length();
    if (b.read(3) == 0) {
        length();
    }
}

void jxl_preview(jxl_bits& b)
{
    constexpr jxl_bits::distributions eighths{{{16, 0}, {32, 0}, {1, 5}, {33, 9}}};
    constexpr jxl_bits::distributions pixels{{{1, 6}, {65, 8}, {321, 10}, {1345, 12}}};
    const bool div8 = b.flag();
    b.u32(div8 ? eighths : pixels);
    if (b.read(3) == 0) {
        b.u32(div8 ? eighths : pixels);
    }
}

void jxl_animation(jxl_bits& b)
{
    b.u32({{{100, 0}, {1000, 0}, {1, 10}, {1, 30}}});
    b.u32({{{1, 0}, {1001, 0}, {1, 8}, {1, 10}}});
    b.u32({{{0, 0}, {0, 3}, {0, 16}, {0, 32}}});
    b.flag();
}

void jxl_bit_depth(jxl_bits& b)
{
    if (!b.flag()) {
        b.check(b.u32({{{8, 0}, {10, 0}, {12, 0}, {1, 6}}}) <= 31);
        return;
    }
    const std::uint64_t bits = b.u32({{{32, 0}, {16, 0}, {24, 0}, {1, 6}}});
    const std::uint64_t exponent = b.read(4) + 1;
    b.check(exponent >= 2 && exponent <= 8 && bits >= exponent + 3 && bits <= exponent + 24);
}

void jxl_extensions(jxl_bits& b)
{
    const std::uint64_t extensions = b.u64();
    // Each one's length first, then their bits.
    constexpr std::uint64_t most = UINT64_MAX;
    std::uint64_t length = 0;
    for (std::uint64_t e = extensions; e != 0 && b.valid(); e &= e - 1) {
        const std::uint64_t bits = b.u64();
        length = bits > most - length ? most : length + bits;
    }
    b.skip(length);
}

void jxl_extra_channel(jxl_bits& b)
{
    if (b.flag()) {
        return;
    }
    constexpr unsigned alpha = 0;
    constexpr unsigned spot = 2;
    constexpr unsigned filter_array = 5;
    const unsigned type = b.enumerated(std::array<unsigned, 8>{0, 1, 2, 3, 4, 5, 6, 16});
    jxl_bit_depth(b);
    b.check(b.u32({{{0, 0}, {3, 0}, {4, 0}, {1, 3}}}) <= 3);
    b.skip(8 * b.u32({{{0, 0}, {0, 4}, {16, 5}, {48, 10}}}));
    if (type == alpha) {
        b.flag();
    } else if (type == spot) {
        b.f16(4);
    } else if (type == filter_array) {
        b.u32({{{1, 0}, {0, 2}, {3, 4}, {19, 8}}});
    }
}

void jxl_xy(jxl_bits& b, std::size_t count)
{
    constexpr jxl_bits::distributions coordinate{{{0, 19}, {524288, 19}, {1048576, 20}, {2097152, 21}}};
    for (std::size_t i = 0; i < 2 * count; ++i) {
        b.u32(coordinate);
    }
}

// The colour encoding; whether an ICC profile follows.
bool jxl_colour(jxl_bits& b)
{
    if (b.flag()) {
        return false;
    }
    constexpr unsigned grey = 1;
    constexpr unsigned xyb = 2;
    constexpr unsigned custom = 2;
    const bool icc = b.flag();
    const unsigned space = b.enumerated(std::array<unsigned, 4>{0, 1, 2, 3});
    if (icc) {
        return true;
    }
    if (space != xyb && b.enumerated(std::array<unsigned, 4>{1, 2, 10, 11}) == custom) {
        jxl_xy(b, 1);
    }
    if (space != xyb && space != grey && b.enumerated(std::array<unsigned, 4>{1, 2, 9, 11}) == custom) {
        jxl_xy(b, 3);
    }
    if (space != xyb) {
        constexpr std::uint64_t most_gamma = 10000000;
        if (b.flag()) {
            const std::uint64_t gamma = b.read(24);
            b.check(gamma != 0 && gamma <= most_gamma);
        } else {
            b.enumerated(std::array<unsigned, 7>{1, 2, 8, 13, 16, 17, 18});
        }
    }
    b.enumerated(std::array<unsigned, 4>{0, 1, 2, 3});
    return false;
}

// The image's metadata; whether an ICC profile follows.
bool jxl_metadata(jxl_bits& b, bool& xyb)
{
    xyb = true;
    if (b.flag()) {
        return false;
    }
    const bool extra_fields = b.flag();
    if (extra_fields) {
        b.read(3);
        if (b.flag()) {
            jxl_size(b);
        }
        if (b.flag()) {
            jxl_preview(b);
        }
        if (b.flag()) {
            jxl_animation(b);
        }
    }
    jxl_bit_depth(b);
    b.flag();
    constexpr std::uint64_t most_channels = 256;
    const std::uint64_t channels = b.u32({{{0, 0}, {1, 0}, {2, 4}, {1, 12}}});
    b.check(channels <= most_channels);
    for (std::uint64_t i = 0; i < channels && b.valid(); ++i) {
        jxl_extra_channel(b);
    }
    xyb = b.flag();
    const bool icc = jxl_colour(b);
    if (extra_fields && !b.flag()) {
        b.f16(2);
        b.flag();
        b.f16();
    }
    jxl_extensions(b);
    return icc;
}

void jxl_transform(jxl_bits& b, bool xyb)
{
    if (b.flag()) {
        return;
    }
    constexpr std::size_t opsin_fields = 16;
    if (xyb && !b.flag()) {
        b.f16(opsin_fields);
    }
    const std::uint64_t weights = b.read(3);
    constexpr std::array<std::size_t, 3> upsampling{15, 55, 210};
    for (std::size_t i = 0; i < upsampling.size(); ++i) {
        if ((weights >> i & 1U) != 0) {
            b.f16(upsampling.at(i));
        }
    }
}

// A bare JPEG XL codestream: FF 0A, confirmed by headers that decode as a
// decoder reads them, with the fields that are enumerations valid, and the
// padding after them zero.
bool is_jxl_codestream(std::string_view head, std::uint64_t /*size*/)
{
    jxl_bits b(head.substr(2));
    jxl_size(b);
    bool xyb = true;
    const bool icc = jxl_metadata(b, xyb);
    jxl_transform(b, xyb);
    if (!icc) {
        b.zero_pad();
    }
    return b.valid();
}

constexpr std::array<signature, 8> image_signatures{{
    {"\xFF\xD8\xFF"sv, is_jpeg, "a JPEG image"},
    {"\0\0\0\x0CjP  \r\n\x87\n"sv, nullptr, "a JPEG 2000 image"},
    {"\xFF\x4F\xFF\x51"sv, nullptr, "a JPEG 2000 image"},
    {"\0\0\0\x0CJXL \r\n\x87\n"sv, nullptr, "a JPEG XL image"},
    {"\xFF\x0A"sv, is_jxl_codestream, "a JPEG XL image"},
    {"qoif"sv, is_qoi, "a QOI image"},
    {"icns"sv, is_icns, "an Apple icon (ICNS)"},
    {"RIFF"sv, is_webp, "a WebP image"},
}};

// Files of other kinds.
bool is_gzip(std::string_view head, std::uint64_t /*size*/)
{
    // Deflate is the only method, and the top three flag bits are reserved.
    return head.size() >= 10 && (byte_at(head, 3) & 0xE0U) == 0;
}

bool is_bzip2(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 10 && byte_at(head, 3) >= '1' && byte_at(head, 3) <= '9'
        && head.substr(4, 6) == "1AY&SY"sv;
}

// The header that an MZ program's DOS header points to, as far as head holds it.
std::string_view new_header(std::string_view head)
{
    constexpr std::size_t pointer_at = 0x3C;
    if (head.size() < pointer_at + 4) {
        return {};
    }
    const std::uint32_t at = little_endian32(head, pointer_at);
    return at < head.size() ? head.substr(at, 4) : std::string_view{};
}

bool is_pe(std::string_view head, std::uint64_t /*size*/)
{
    return new_header(head) == "PE\0\0"sv;
}

// A 16-bit Windows program or library; a .fon font is one of them.
bool is_ne(std::string_view head, std::uint64_t /*size*/)
{
    return new_header(head).substr(0, 2) == "NE"sv;
}

bool is_psd(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 26 && (big_endian16(head, 4) == 1 || big_endian16(head, 4) == 2)
        && head.substr(6, 6) == "\0\0\0\0\0\0"sv;
}

// A box size, then "ftyp" and a brand: MP4, QuickTime, 3GP, HEIF, AVIF.
bool is_iso_media(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 12 && head.substr(4, 4) == "ftyp" && big_endian32(head, 0) >= 8
        && printable(head.substr(8, 4));
}

// A TrueType font's table directory: records of tags in ascending order,
// each table within the file. Its search fields, which follow from its count
// of tables, confirm it too where they are right; many fonts get them wrong.
bool is_truetype(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t directory = 12;
    constexpr std::size_t record = 16;
    if (head.size() < directory) {
        return false;
    }
    const unsigned tables = big_endian16(head, 4);
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= tables) {
        power *= 2;
        ++log;
    }
    if (tables != 0 && big_endian16(head, 6) == power * 16 && big_endian16(head, 8) == log
        && big_endian16(head, 10) == tables * 16 - power * 16) {
        return true;
    }
    if (tables == 0 || directory + std::size_t{tables} * record > head.size()) {
        return false;
    }
    std::string_view last;
    for (std::size_t at = directory; at < directory + std::size_t{tables} * record; at += record) {
        const std::string_view tag = head.substr(at, 4);
        const std::uint64_t end = std::uint64_t{big_endian32(head, at + 8)} + big_endian32(head, at + 12);
        if (!printable(tag) || tag <= last || end > size) {
            return false;
        }
        last = tag;
    }
    return true;
}

// The length of the MPEG audio frame (Layer III) whose header is at `at`,
// or 0 where there is none.
std::size_t mp3_frame(std::string_view head, std::size_t at)
{
    if (head.size() < at + 4 || byte_at(head, at) != 0xFF || (byte_at(head, at + 1) & 0xE6U) != 0xE2U) {
        return 0;
    }
    constexpr std::array<unsigned, 16> mpeg1_kbits{
        0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
    constexpr std::array<unsigned, 16> mpeg2_kbits{
        0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0};
    constexpr std::array<unsigned, 3> mpeg1_rates{44100, 48000, 32000};
    const unsigned version = (byte_at(head, at + 1) >> 3U) & 3U; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const unsigned bitrate = byte_at(head, at + 2) >> 4U;
    const unsigned rate = (byte_at(head, at + 2) >> 2U) & 3U;
    if (version == 1 || rate == 3) {
        return 0;
    }
    const bool mpeg1 = version == 3;
    const unsigned kbits = (mpeg1 ? mpeg1_kbits : mpeg2_kbits).at(bitrate);
    const unsigned hertz = mpeg1_rates.at(rate) >> (mpeg1 ? 0U : version == 2 ? 1U : 2U);
    const unsigned padding = (byte_at(head, at + 2) >> 1U) & 1U;
    if (kbits == 0) {
        return 0;
    }
    return (mpeg1 ? 144000U : 72000U) * kbits / hertz + padding;
}

// An ID3 tag, or a frame header confirmed by the next one.
bool is_mp3(std::string_view head, std::uint64_t /*size*/)
{
    if (head.size() >= 10 && starts_with(head, "ID3") && byte_at(head, 3) >= 2 && byte_at(head, 3) <= 4
        && byte_at(head, 4) == 0) {
        return std::all_of(head.begin() + 6, head.begin() + 10, [](char c) { return (c & 0x80) == 0; });
    }
    const std::size_t length = mp3_frame(head, 0);
    return length != 0 && mp3_frame(head, length) != 0;
}

// A version byte, then three zeros.
bool is_elc(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 8 && head.substr(5, 3) == "\0\0\0"sv;
}

// Version 1 ('\0'), 2, 3 or 4, then 15 reserved zeros.
bool is_tzif(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t header = 44;
    if (head.size() < header) {
        return false;
    }
    const unsigned version = byte_at(head, 4);
    return (version == 0 || (version >= '2' && version <= '4'))
        && head.substr(5, 15) == std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 15);
}

// A Type 1 font's first segment: its length, and the font's own first line.
bool is_pfb(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t segment_at = 6;
    return head.size() > segment_at && little_endian32(head, 2) != 0
        && little_endian32(head, 2) <= size - segment_at
        && (starts_with(head.substr(segment_at), "%!PS-AdobeFont")
            || starts_with(head.substr(segment_at), "%!FontType1"));
}

// Embedded OpenType: a version, and the magic number 0x504C at byte 34.
bool is_eot(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t magic_at = 34;
    if (head.size() < magic_at + 2 || little_endian16(head, magic_at) != 0x504C) {
        return false;
    }
    const std::uint32_t version = little_endian32(head, 8);
    return version == 0x00010000 || version == 0x00020001 || version == 0x00020002;
}

// The tags at byte 1080 that name a MOD's channels.
bool mod_tag(std::string_view tag)
{
    constexpr std::array<std::string_view, 8> tags{
        "M.K.", "M!K!", "M&K!", "N.T.", "FLT4", "FLT8", "CD81", "OKTA"};
    const auto digit = [&](std::size_t i) { return tag[i] >= '0' && tag[i] <= '9'; };
    return std::find(tags.begin(), tags.end(), tag) != tags.end() || (digit(0) && tag.substr(1) == "CHN")
        || (digit(0) && digit(1) && (tag.substr(2) == "CH" || tag.substr(2) == "CN"));
}

// A Protracker module: its tag, confirmed by a song of 1 to 128 positions
// in a table of patterns numbered below 128.
bool is_mod(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t song_at = 950;
    constexpr std::size_t table_at = 952;
    constexpr std::size_t tag_at = 1080;
    if (head.size() < tag_at + 4 || !mod_tag(head.substr(tag_at, 4))) {
        return false;
    }
    const std::string_view table = head.substr(table_at, tag_at - table_at);
    return byte_at(head, song_at) >= 1 && byte_at(head, song_at) <= 128
        && std::all_of(table.begin(), table.end(), [](char c) { return (c & 0x80) == 0; });
}

// Scream Tracker 3: "SCRM" at byte 44, after the byte 0x1A and the type 16.
bool is_s3m(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 48 && head.substr(44, 4) == "SCRM" && byte_at(head, 28) == 0x1A
        && byte_at(head, 29) == 16;
}

// Impulse Tracker: 64 channel volumes of at most 64, in a header that is
// not text.
bool is_it(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t volumes_at = 0x80;
    constexpr std::size_t header = 0xC0;
    constexpr unsigned most_volume = 64;
    if (head.size() < header || text_bytes(head.substr(0, header))) {
        return false;
    }
    const std::string_view volumes = head.substr(volumes_at, header - volumes_at);
    return std::all_of(
        volumes.begin(), volumes.end(), [](char c) { return static_cast<unsigned char>(c) <= most_volume; });
}

// Sun audio: the offset of its data past the 24 bytes of header, and an
// encoding that it defines.
bool is_sun_audio(std::string_view head, std::uint64_t size)
{
    constexpr std::uint32_t header = 24;
    constexpr std::uint32_t encodings = 27;
    return head.size() >= header && big_endian32(head, 4) >= header && big_endian32(head, 4) <= size
        && big_endian32(head, 12) >= 1 && big_endian32(head, 12) <= encodings;
}

// "ustar" at byte 257, as POSIX or GNU tar writes it.
bool is_tar(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t magic_at = 257;
    const std::string_view magic = head.substr(std::min(head.size(), magic_at), 8);
    return magic == "ustar\0\x30\x30"sv || magic == "ustar  \0"sv;
}

bool is_mpeg_pack(std::string_view head, std::uint64_t /*size*/)
{
    // The marker bits between the clock's fields, in MPEG-1's layout or MPEG-2's.
    if (head.size() < 14) {
        return false;
    }
    const auto b = [&](std::size_t at) { return byte_at(head, at); };
    const bool mpeg1 = (b(4) & 0xF1U) == 0x21U && (b(6) & 1U) != 0 && (b(8) & 1U) != 0 && (b(9) & 0x80U) != 0
        && (b(11) & 1U) != 0;
    const bool mpeg2 = (b(4) & 0xC4U) == 0x44U && (b(6) & 4U) != 0 && (b(8) & 4U) != 0 && (b(9) & 1U) != 0
        && (b(12) & 3U) == 3U;
    return mpeg1 || mpeg2;
}

// A sequence header: a size, an aspect ratio and a frame rate that MPEG
// defines, and the marker bit after the bit rate.
bool is_mpeg_sequence(std::string_view head, std::uint64_t /*size*/)
{
    if (head.size() < 12) {
        return false;
    }
    const unsigned width = byte_at(head, 4) << 4U | byte_at(head, 5) >> 4U;
    const unsigned height = (byte_at(head, 5) & 0x0FU) << 8U | byte_at(head, 6);
    const unsigned aspect = byte_at(head, 7) >> 4U;
    const unsigned rate = byte_at(head, 7) & 0x0FU;
    return width != 0 && height != 0 && aspect >= 1 && aspect <= 14 && rate >= 1 && rate <= 8
        && (byte_at(head, 10) & 0x20U) != 0;
}

// A directory of lumps of 16 bytes, after the header and within the file.
bool is_wad(std::string_view head, std::uint64_t size)
{
    constexpr std::uint64_t header = 12;
    constexpr std::uint64_t lump = 16;
    if (head.size() < header) {
        return false;
    }
    const std::uint64_t at = little_endian32(head, 8);
    return at >= header && at + lump * little_endian32(head, 4) <= size;
}

// The numerator of TeX's unit, 25400000, which every DVI writer gives.
bool is_dvi(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::uint32_t numerator = 25400000;
    return head.size() >= 14 && big_endian32(head, 2) == numerator && big_endian32(head, 6) != 0;
}

// Flags whose reserved bits are zero, and the header's size, 9.
bool is_flv(std::string_view head, std::uint64_t /*size*/)
{
    return head.size() >= 9 && (byte_at(head, 4) & 0xFAU) == 0 && head.substr(5, 4) == "\0\0\0\x09"sv;
}

// A compiled terminfo entry: after its magic, five counts that account for
// no more than the file, and its names, printable and ended by a NUL.
bool is_terminfo(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t header = 12;
    if (head.size() < header) {
        return false;
    }
    const std::size_t number_bytes = byte_at(head, 0) == 0x1E ? 4 : 2; // the 32-bit format
    const std::uint64_t names = little_endian16(head, 2);
    const std::uint64_t booleans = little_endian16(head, 4);
    const std::uint64_t numbers = little_endian16(head, 6);
    const std::uint64_t strings = little_endian16(head, 8);
    const std::uint64_t table = little_endian16(head, 10);
    const std::uint64_t padding = (names + booleans) % 2;
    if (names < 2 || header + names + booleans + padding + numbers * number_bytes + strings * 2 + table > size
        || header + names > head.size()) {
        return false;
    }
    const std::string_view name = head.substr(header, static_cast<std::size_t>(names));
    return name.back() == '\0' && printable(name.substr(0, name.size() - 1));
}

// The files that hold no palette, each told by its start or its test.
constexpr std::array<signature, 71> file_signatures{{
    {"PK\x03\x04"sv, nullptr, "a zip archive"},
    {"PK\x05\x06"sv, nullptr, "a zip archive"},
    {"PK\x07\x08"sv, nullptr, "a zip archive"},
    {"\xFD"
     "7zXZ\0"sv,
        nullptr, "an xz file"},
    {"\x28\xB5\x2F\xFD"sv, nullptr, "a Zstandard file"},
    {"\x04\x22\x4D\x18"sv, nullptr, "an LZ4 file"},
    {"\x1F\x8B\x08"sv, is_gzip, "a gzip file"},
    {"BZh"sv, is_bzip2, "a bzip2 file"},
    {"7z\xBC\xAF\x27\x1C"sv, nullptr, "a 7z archive"},
    {"Rar!\x1A\x07"sv, nullptr, "a RAR archive"},
    {"MSCF\0\0\0\0"sv, nullptr, "a Windows cabinet archive"},
    {"!<arch>\ndebian-binary"sv, nullptr, "a Debian package"},
    {"!<arch>\n"sv, nullptr, "an ar archive or static library"},
    {"!<thin>\n"sv, nullptr, "an ar archive or static library"},
    {""sv, is_tar, "a tar archive"},
    {"%PDF-"sv, nullptr, "a PDF document"},
    {"%!PS-AdobeFont"sv, nullptr, "a Type 1 font"},
    {"%!FontType1"sv, nullptr, "a Type 1 font"},
    {"%!PS"sv, nullptr, "a PostScript document"},
    {"\xF7\x02"sv, is_dvi, "a TeX DVI document"},
    {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"sv, nullptr,
        "an OLE compound document (an old Office file or an installer)"},
    {"\x7F"
     "ELF"sv,
        nullptr, "an ELF program or library"},
    {"\xFE\xED\xFA\xCE"sv, nullptr, "a Mach-O program or library"},
    {"\xFE\xED\xFA\xCF"sv, nullptr, "a Mach-O program or library"},
    {"\xCE\xFA\xED\xFE"sv, nullptr, "a Mach-O program or library"},
    {"\xCF\xFA\xED\xFE"sv, nullptr, "a Mach-O program or library"},
    {"\xCA\xFE\xBA\xBE"sv, nullptr, "a Mach-O program or a Java class"},
    {"MZ"sv, is_pe, "a Windows program or library"},
    {"MZ"sv, is_ne, "a 16-bit Windows program or font"},
    {"\0\0\0\0\x20\0\0\0\xFF\xFF\0\0\xFF\xFF\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0"sv, nullptr,
        "a Windows resource file"},
    {"\0asm"sv, nullptr, "a WebAssembly module"},
    {";ELC"sv, is_elc, "an Emacs compiled Lisp file"},
    {"SQLite format 3\0"sv, nullptr, "an SQLite database"},
    {"TZif"sv, is_tzif, "a time zone file (TZif)"},
    {"\x3C\xB8\x64\x18\xCA\xEF\x9C\x95\xCD\x21\x1C\xBF\x60\xA1\xBD\xDD"sv, nullptr,
        "a compiled Qt translation"},
    {"\xDE\x12\x04\x95"sv, nullptr, "a compiled message catalogue"},
    {"\x95\x04\x12\xDE"sv, nullptr, "a compiled message catalogue"},
    {"OggS\0"sv, nullptr, "an Ogg audio or video file"},
    {"fLaC"sv, nullptr, "a FLAC audio file"},
    {""sv, is_mp3, "an MP3 audio file"},
    {".snd"sv, is_sun_audio, "a Sun audio file"},
    {"MThd\0\0\0\x06"sv, nullptr, "a MIDI file"},
    {""sv, is_mod, "a tracker module (MOD)"},
    {""sv, is_s3m, "a tracker module (S3M)"},
    {"Extended Module: "sv, nullptr, "a tracker module (XM)"},
    {"IMPM"sv, is_it, "a tracker module (IT)"},
    {""sv, is_iso_media, "an MP4 or other ISO media file"},
    {"\x1A\x45\xDF\xA3"sv, nullptr, "a Matroska or WebM video"},
    {"\0\0\x01\xBA"sv, is_mpeg_pack, "an MPEG video"},
    {"\0\0\x01\xB3"sv, is_mpeg_sequence, "an MPEG video"},
    {"FLV\x01"sv, is_flv, "a Flash video (FLV)"},
    {"OTTO"sv, nullptr, "an OpenType font"},
    {"\0\x01\0\0"sv, is_truetype, "a TrueType font"},
    {"true"sv, is_truetype, "a TrueType font"},
    {"ttcf"sv, nullptr, "a TrueType font collection"},
    {"wOFF"sv, nullptr, "a WOFF font"},
    {"wOF2"sv, nullptr, "a WOFF2 font"},
    {""sv, is_eot, "an Embedded OpenType font"},
    {"\x01"
     "fcp"sv,
        nullptr, "an X11 bitmap font (PCF)"},
    {"\x80\x01"sv, is_pfb, "a Type 1 font"},
    {"\x1A\x01"sv, is_terminfo, "a compiled terminfo entry"},
    {"\x1E\x02"sv, is_terminfo, "a compiled terminfo entry"},
    {"GF1PATCH1"sv, nullptr, "a Gravis UltraSound patch"},
    {"IWAD"sv, is_wad, "a WAD game data file"},
    {"PWAD"sv, is_wad, "a WAD game data file"},
    {"gimp xcf "sv, nullptr, "a GIMP image (XCF)"},
    {"8BPS"sv, is_psd, "a Photoshop image (PSD)"},
    {"DDS |"sv, nullptr, "a DDS texture"},
    {"\xABKTX 11\xBB\r\n\x1A\n"sv, nullptr, "a KTX texture"},
    {"\xABKTX 20\xBB\r\n\x1A\n"sv, nullptr, "a KTX texture"},
    {"\x76\x2F\x31\x01"sv, nullptr, "an OpenEXR image"},
}};

// Every row tells something: a start of four bytes or more, or a test.
template <std::size_t rows>
constexpr bool each_signature_specific(const std::array<signature, rows>& signatures)
{
    int vague = 0;
    for (const signature& s : signatures) {
        vague += s.what == nullptr || (s.confirmed == nullptr && s.start.size() < 4) ? 1 : 0;
    }
    return vague == 0;
}
static_assert(each_signature_specific(image_signatures) && each_signature_specific(file_signatures),
    "four fixed bytes or a test in every row");

// A container of chunks whose form is named by four printable bytes at
// byte 8, after a size that is not text: "RIFF" or IFF's "FORM". The forms
// that palramp reads are told first, by their own kinds.
std::optional<std::string_view> form_of(std::string_view head, std::string_view id)
{
    if (head.size() < 12 || !starts_with(head, id) || text_bytes(head.substr(4, 4))
        || !printable(head.substr(8, 4))) {
        return std::nullopt;
    }
    return head.substr(8, 4);
}

std::optional<std::string> container_form(std::string_view head)
{
    if (const auto form = form_of(head, "RIFF")) {
        if (*form == "WAVE") {
            return "a WAV audio file";
        }
        if (*form == "AVI ") {
            return "an AVI video";
        }
        return "a RIFF file of the form " + quoted(*form);
    }
    if (const auto form = form_of(head, "FORM")) {
        return "an IFF file of type " + std::string(trimmed(*form));
    }
    return std::nullopt;
}

// What the first of the signatures that the file's start fits names.
template <std::size_t rows>
const char* signed_as(
    const std::array<signature, rows>& signatures, std::string_view head, std::uint64_t size)
{
    for (const signature& s : signatures) {
        if (starts_with(head, s.start) && (s.confirmed == nullptr || s.confirmed(head, size))) {
            return s.what;
        }
    }
    return nullptr;
}

std::optional<std::string> known_file(std::string_view head, std::uint64_t size)
{
    if (const char* what = signed_as(file_signatures, head, size)) {
        return what;
    }
    return container_form(head);
}

// Text images: PNM, whose header is text. Past blanks, line ends and # comments.
void skip_pnm_space(std::string_view head, std::size_t& at)
{
    while (at < head.size() && (is_space(head[at]) || head[at] == '#')) {
        if (head[at] == '#') {
            while (at < head.size() && head[at] != '\n') {
                ++at;
            }
        } else {
            ++at;
        }
    }
}

// A number of the header, more than 0, followed by a space.
bool take_pnm_number(std::string_view head, std::size_t& at, unsigned long most)
{
    skip_pnm_space(head, at);
    const std::string_view rest = head.substr(at);
    unsigned long value = 0;
    const std::size_t digits = decimal(rest, value, most);
    if (digits == 0 || digits == rest.size() || !is_space(rest[digits])) {
        return false;
    }
    at += digits;
    return value != 0 && value <= most;
}

// The whole of the header, so that raw bytes that start with P and a digit
// are not taken for one.
std::optional<std::string> pnm(std::string_view head)
{
    if (head.size() < 3 || head[0] != 'P' || head[1] < '1' || head[1] > '7' || !is_space(head[2])) {
        return std::nullopt;
    }
    const char type = head[1];
    std::size_t at = 2;
    if (type == '7') {
        skip_pnm_space(head, at);
        const std::string_view rest = head.substr(at);
        for (const std::string_view keyword : {"WIDTH", "HEIGHT", "DEPTH", "MAXVAL", "TUPLTYPE", "ENDHDR"}) {
            if (rest.substr(0, keyword.size()) == keyword && rest.size() > keyword.size()
                && is_space(rest[keyword.size()])) {
                return "a PAM image";
            }
        }
        return std::nullopt;
    }
    constexpr unsigned long most_size = 1UL << 30U;
    constexpr unsigned long most_value = 65535;
    if (!take_pnm_number(head, at, most_size) || !take_pnm_number(head, at, most_size)) {
        return std::nullopt;
    }
    if (type == '1' || type == '4') {
        return "a PBM image";
    }
    if (!take_pnm_number(head, at, most_value)) {
        return std::nullopt;
    }
    return type == '2' || type == '5' ? "a PGM image" : "a PPM image";
}

std::optional<found> image_kind(std::string_view head, std::uint64_t size)
{
    if (const char* what = signed_as(image_signatures, head, size)) {
        return as_found(image(what));
    }
    return std::nullopt;
}

std::optional<found> known_kind(std::string_view head, std::uint64_t size)
{
    const std::optional<std::string> what = known_file(head, size);
    if (!what) {
        return std::nullopt;
    }
    return found{palette_kind::no_palette, *what, *what + " holds no palette that palramp reads"};
}

} // namespace

std::optional<found> text_image_kind(std::string_view head, std::uint64_t /*size*/)
{
    const std::string_view text = without_bom(head);
    std::optional<std::string> what;
    const std::string_view markup = text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
    if (text_bytes(text)
        && (markup.substr(0, 5) == "<?xml" || markup.substr(0, 4) == "<svg"
            || markup.substr(0, 13) == "<!DOCTYPE svg")) {
        if (markup.find("<svg") == std::string_view::npos) {
            return found{palette_kind::no_palette, "an XML file",
                "an XML file holds no palette that palramp reads: export the palette as a GIMP palette, a "
                "hex list "
                "or raw bytes"};
        }
        what = "an SVG image";
    }
    if (!what) {
        what = pnm(head);
    }
    if (!what) {
        return std::nullopt;
    }
    return as_found(image(*what));
}

std::optional<found> no_palette_kind(std::string_view head, std::uint64_t size)
{
    for (const start_test test : {image_kind, known_kind, text_image_kind}) {
        if (auto f = test(head, size)) {
            return f;
        }
    }
    return std::nullopt;
}

// Images, other files that hold no palette, and the text images: one kind,
// named by what each test finds; of text from UTF-16, only the text images.
const kind_descriptor no_palette_descriptor{
    "no-palette", "an image", no_palette_kind, nullptr, nullptr, nullptr, nullptr, nullptr, text_image_kind};

} // namespace palramp::reading
