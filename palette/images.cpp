// The signatures of binary images that hold no palette: JPEG, JPEG 2000,
// JPEG XL, QOI and Apple's icons.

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

// Recognises images by their first bytes. image_kind walks a table of fixed starts and calls a
// row's test, if it has one, once the start matches; no_palette_kind then falls back to the tests
// for other kinds. The JPEG XL test is the long one: the jxl_ functions share one bit reader and
// must run in the stream's order, since each field's place depends on those before it. They mostly
// discard values and record failure in the reader, which is asked for its verdict at the end.
bool is_jpeg(std::string_view head, std::uint64_t /*size*/)
{
    // A marker always follows the start-of-image one.
    return head.size() >= 4 && byte_at(head, 3) >= 0xC0;
}

bool is_qoi(std::string_view head, std::uint64_t /*size*/)
{
    constexpr std::size_t header = 14;
    // Width and height may not be zero, the channels are 3 or 4, and the colour space byte is 0 or
    // 1.
    return head.size() >= header && big_endian32(head, 4) != 0 && big_endian32(head, 8) != 0
        && (byte_at(head, 12) == 3 || byte_at(head, 12) == 4) && byte_at(head, 13) <= 1;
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

    // The first bit read becomes bit 0 of the result: from the byte 0x06, read(2) gives 2 and then
    // read(3) gives 1. Running out clears valid_ and gives 0, dropping bits already gathered, so
    // callers need not test every read. n may be at most 64.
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
        // Two bits give 0 to 3, so at() cannot throw. With {1, 9}, nine bits holding 5 give 6; a
        // count of 0 reads nothing and gives the offset alone.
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
        // Each set flag brings eight more bits, at shifts 12 to 52. At 60 only four bits of the 64
        // remain, and no flag follows them.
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
        // The ranges are 0, 1, 2 to 17 and 18 to 81: selector 2 with four bits holding 14 gives
        // 16. A value not in the list is still returned, but the stream is already marked invalid.
        const auto v = static_cast<unsigned>(u32({{{0, 0}, {1, 0}, {2, 4}, {18, 6}}}));
        check(std::find(values.begin(), values.end(), v) != values.end());
        return v;
    }

    // A half-precision float, which must be finite.
    void f16(std::size_t count = 1)
    {
        for (std::size_t i = 0; i < count; ++i) {
            // The five exponent bits are all ones for infinity and NaN: 0x7C00 gives 31 and fails,
            // 0x3C00 gives 15 and passes.
            check(((read(16) >> 10U) & 31U) != 31U);
        }
    }

    void skip(std::uint64_t n)
    {
        // Compared with what is left, not added to at_, so a huge n cannot wrap round. at_ never
        // passes the end, so the subtraction cannot wrap either.
        if (n > s_.size() * 8 - at_) {
            valid_ = false;
            return;
        }
        at_ += static_cast<std::size_t>(n);
    }

    // The bits up to the next byte, which must be zero.
    void zero_pad() { check(read(static_cast<unsigned>((8 - at_ % 8) % 8)) == 0); }

    // Once false, valid_ stays false, whatever later checks find.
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
    // Zero means that the second length is written out; another value is a ratio that gives it
    // from the first.
    if (b.read(3) == 0) {
        length();
    }
}

void jxl_preview(jxl_bits& b)
{
    constexpr jxl_bits::distributions eighths{{{16, 0}, {32, 0}, {1, 5}, {33, 9}}};
    constexpr jxl_bits::distributions pixels{{{1, 6}, {65, 8}, {321, 10}, {1345, 12}}};
    // This one flag chooses the table for both lengths.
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
        // The last choice reaches 64, so the limit is needed to refuse 32 to 64.
        b.check(b.u32({{{8, 0}, {10, 0}, {12, 0}, {1, 6}}}) <= 31);
        return;
    }
    const std::uint64_t bits = b.u32({{{32, 0}, {16, 0}, {24, 0}, {1, 6}}});
    const std::uint64_t exponent = b.read(4) + 1;
    // Leaves 2 to 23 mantissa bits beside the sign and exponent: 32 bits with an exponent of 8
    // leave 23, the most allowed.
    b.check(exponent >= 2 && exponent <= 8 && bits >= exponent + 3 && bits <= exponent + 24);
}

void jxl_extensions(jxl_bits& b)
{
    const std::uint64_t extensions = b.u64();
    // Each one's length first, then their bits.
    constexpr std::uint64_t most = UINT64_MAX;
    std::uint64_t length = 0;
    // Clears the lowest set bit each turn, so one length is read for each extension present: a
    // mask of 1010 in binary reads two.
    for (std::uint64_t e = extensions; e != 0 && b.valid(); e &= e - 1) {
        const std::uint64_t bits = b.u64();
        // The sum stops at the maximum instead of wrapping to a small length that skip would
        // accept.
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
    // The name's length is in bytes, hence the 8; its text is not examined.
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
    // Each point has two coordinates, so three primaries read six.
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
    // The order of the conditions matters: enumerated consumes bits, and an XYB stream has no such
    // field here. Grey likewise has no primaries below.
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
    // Set before the early return, because metadata left at its defaults means XYB, and
    // jxl_transform needs to know.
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
    // More than 256 channels have already made the stream invalid, so the loop then reads none.
    for (std::uint64_t i = 0; i < channels && b.valid(); ++i) {
        jxl_extra_channel(b);
    }
    xyb = b.flag();
    const bool icc = jxl_colour(b);
    // The flag exists only with the extra fields; when set, the tone mapping values are defaults
    // and are not stored.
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
        // Each bit announces one table of weights: 5 reads 15 and then 210 floats, 450 bytes that
        // head must hold for the test to pass.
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
    // substr would throw on a head shorter than two bytes, so this must be called only after the
    // start has matched.
    jxl_bits b(head.substr(2));
    jxl_size(b);
    bool xyb = true;
    const bool icc = jxl_metadata(b, xyb);
    jxl_transform(b, xyb);
    // An ICC profile's bits follow directly, with no padding before them.
    if (!icc) {
        b.zero_pad();
    }
    return b.valid();
}

struct signature {
    std::string_view start;
    bool (*confirmed)(std::string_view head, std::uint64_t size);
    const char* what;
};

// The sv suffix keeps the NULs inside a start. The array's count must equal the rows: a spare
// element would have an empty start and no test, and so match everything.
constexpr std::array<signature, 7> signatures{{
    {"\xFF\xD8\xFF"sv, is_jpeg, "a JPEG image"},
    {"\0\0\0\x0CjP  \r\n\x87\n"sv, nullptr, "a JPEG 2000 image"},
    {"\xFF\x4F\xFF\x51"sv, nullptr, "a JPEG 2000 image"},
    {"\0\0\0\x0CJXL \r\n\x87\n"sv, nullptr, "a JPEG XL image"},
    {"\xFF\x0A"sv, is_jxl_codestream, "a JPEG XL image"},
    {"qoif"sv, is_qoi, "a QOI image"},
    {"icns"sv, is_icns, "an Apple icon (ICNS)"},
}};

} // namespace

std::optional<found> image_kind(std::string_view head, std::uint64_t size)
{
    for (const signature& s : signatures) {
        if (starts_with(head, s.start) && (s.confirmed == nullptr || s.confirmed(head, size))) {
            return as_found(image(s.what));
        }
    }
    return std::nullopt;
}

std::optional<found> no_palette_kind(std::string_view head, std::uint64_t size)
{
    // The first test to succeed names the file, so binary signatures take precedence over text
    // images.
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
