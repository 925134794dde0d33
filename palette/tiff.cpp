// Palette TIFFs: the ColorMap of the first image, in either byte order. A
// TIFF of another photometric (RGB, grey, CMYK...) holds no palette, and
// BigTIFF is not read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t tiff_header = 8;
constexpr std::size_t entry_size = 12; // tag, type, count, and the value or where it is
constexpr unsigned bits_tag = 258;
constexpr unsigned photometric_tag = 262;
constexpr unsigned colour_map_tag = 320;
constexpr unsigned short_type = 3;
constexpr unsigned long_type = 4;
constexpr unsigned palette_photometric = 3;
constexpr unsigned most_bits = 8;
constexpr const char* palette_tiff_what = "a palette TIFF";

bool is_bigtiff(std::string_view head)
{
    return starts_with(head, "II+\0\x08\0\0\0"sv) || starts_with(head, "MM\0+\0\x08\0\0"sv);
}

// A classic TIFF's numbers, in the byte order its first two bytes give.
class tiff {
public:
    tiff(std::string_view file, bool big_endian)
        : file_(file)
        , big_endian_(big_endian)
    {
    }
    [[nodiscard]] std::string_view file() const { return file_; }
    [[nodiscard]] unsigned u16(std::size_t at) const
    {
        return big_endian_ ? big_endian16(file_, at) : little_endian16(file_, at);
    }
    [[nodiscard]] std::uint32_t u32(std::size_t at) const
    {
        return big_endian_ ? big_endian32(file_, at) : little_endian32(file_, at);
    }

private:
    std::string_view file_;
    bool big_endian_;
};

std::optional<tiff> classic_tiff(std::string_view file)
{
    if (starts_with(file, "II*\0"sv)) {
        return tiff{file, false};
    }
    if (starts_with(file, "MM\0*"sv)) {
        return tiff{file, true};
    }
    return std::nullopt;
}

// An entry of the first IFD: its type, its count of values, and where its
// value field is (the value itself, when it fits in the field's 4 bytes).
struct entry {
    unsigned type = 0;
    std::uint32_t count = 0;
    std::size_t field = 0;
};

// The tags that a palette is read by, from the first IFD.
struct directory {
    std::optional<entry> bits;
    std::optional<entry> photometric;
    std::optional<entry> colour_map;
};

// The first IFD, whose entries must all be in the file; or why it cannot be
// read.
std::string read_directory(const tiff& t, directory& d)
{
    const std::size_t size = t.file().size();
    if (size < tiff_header) {
        return "the TIFF ends inside its header";
    }
    const std::uint32_t at = t.u32(4);
    if (at < tiff_header || at > size || size - at < 2) {
        return "the first IFD is at byte " + std::to_string(at)
            + ", which is not between the header and the end " + "of the file, " + std::to_string(size)
            + " bytes" + (at >= tiff_header ? ": the TIFF is cut short" : "");
    }
    const unsigned count = t.u16(at);
    if (count == 0) {
        return "the first IFD has no entries";
    }
    if ((size - at - 2) / entry_size < count) {
        return "the first IFD gives " + std::to_string(count) + " entries, and the file ends after "
            + std::to_string((size - at - 2) / entry_size);
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t e = at + 2 + i * entry_size;
        const unsigned tag = t.u16(e);
        std::optional<entry>* slot = tag == bits_tag ? &d.bits
            : tag == photometric_tag                 ? &d.photometric
            : tag == colour_map_tag                  ? &d.colour_map
                                                     : nullptr;
        // The first of a tag given twice, as readers commonly take it.
        if (slot != nullptr && !*slot) {
            *slot = entry{t.u16(e + 2), t.u32(e + 4), e + 8};
        }
    }
    return {};
}

// "ColorMap (tag 320)", as messages name a tag.
std::string tag_label(unsigned tag)
{
    const char* name = tag == bits_tag ? "BitsPerSample"
        : tag == photometric_tag       ? "PhotometricInterpretation"
                                       : "ColorMap";
    return name + (" (tag " + std::to_string(tag) + ")");
}

// The first value of a SHORT or LONG tag, wherever it is held; or why it
// cannot be read.
std::string first_value(const tiff& t, const entry& e, unsigned tag, std::uint32_t& value)
{
    const std::string name = "the " + tag_label(tag);
    if (e.type != short_type && e.type != long_type) {
        return name + " has the type " + std::to_string(e.type) + ", not SHORT (3) or LONG (4)";
    }
    if (e.count == 0) {
        return name + " holds no value";
    }
    const std::size_t width = e.type == short_type ? 2 : 4;
    std::size_t at = e.field;
    if (e.count > 4 / width) {
        at = t.u32(e.field);
        if (at > t.file().size() || t.file().size() - at < width) {
            return name + "'s values are at byte " + std::to_string(at) + ", past the end of the file";
        }
    }
    value = width == 2 ? t.u16(at) : t.u32(at);
    return {};
}

// The first IFD and its photometric, or why they cannot be read.
std::string photometric(const tiff& t, directory& d, std::uint32_t& value)
{
    std::string error = read_directory(t, d);
    if (!error.empty()) {
        return error;
    }
    if (!d.photometric) {
        return "the first IFD has no " + tag_label(photometric_tag);
    }
    return first_value(t, *d.photometric, photometric_tag, value);
}

palette_read tiff_image()
{
    return image("a TIFF image");
}

// The ColorMap of a palette TIFF of `bits` a pixel: all the reds, then all
// the greens, then all the blues, 16 bits each, of which the high byte is
// the 8-bit value however it was widened (b * 257 or b * 256). Some writers
// store the 8-bit values themselves: a map whose every value is below 256
// is read as such, as libtiff reads it (checkcmap() in tif_getimage.c),
// where its high bytes would make every colour black.
palette_read colour_map(const tiff& t, const entry& e, unsigned bits)
{
    const std::size_t colours = std::size_t{1} << bits;
    const std::string name = "the " + tag_label(colour_map_tag);
    if (e.type != short_type) {
        return refusal(palette_kind::tiff, palette_tiff_what,
            name + " has the type " + std::to_string(e.type) + ", not SHORT (3)");
    }
    if (e.count != colours * record_size) {
        return refusal(palette_kind::tiff, palette_tiff_what,
            name + " holds " + std::to_string(e.count) + " values, not the "
                + std::to_string(colours * record_size) + " (3 * 2^" + std::to_string(bits) + ") that "
                + std::to_string(bits) + " bits a pixel give");
    }
    const std::uint32_t at = t.u32(e.field);
    const std::size_t size = colours * record_size * 2;
    if (at > t.file().size() || t.file().size() - at < size) {
        return refusal(palette_kind::tiff, palette_tiff_what,
            name + " of " + std::to_string(size) + " bytes at byte " + std::to_string(at)
                + " runs past the end of the file, " + std::to_string(t.file().size()) + " bytes");
    }
    unsigned bits_set = 0;
    for (std::size_t i = 0; i < colours * record_size; ++i) {
        bits_set |= t.u16(at + 2 * i);
    }
    const bool eight_bit = bits_set <= most_byte;
    palette_read r;
    r.kind = palette_kind::tiff;
    r.what = palette_tiff_what;
    r.bytes.reserve(colours * record_size);
    for (std::size_t i = 0; i < colours; ++i) {
        for (std::size_t channel = 0; channel < record_size; ++channel) {
            const unsigned value = t.u16(at + 2 * (channel * colours + i));
            r.bytes.push_back(static_cast<unsigned char>(eight_bit ? value : value >> 8U));
        }
    }
    // A map of nothing but black reads the same either way.
    if (eight_bit && bits_set != 0) {
        r.warnings.emplace_back(
            "the ColorMap holds 8-bit values where 16-bit ones belong; read as 8-bit, as libtiff does");
    }
    r.ok = true;
    return r;
}

} // namespace

std::optional<std::string> tiff_cut_short(std::string_view file)
{
    for (const std::string_view order : {"II*\0"sv, "MM\0*"sv}) {
        if (auto why = cut_short(file, order, tiff_header, "a TIFF")) {
            return why;
        }
    }
    return std::nullopt;
}

std::optional<found> tiff_kind(std::string_view head, std::uint64_t size)
{
    if (head.size() < tiff_header) {
        return std::nullopt;
    }
    if (is_bigtiff(head)) {
        return as_found(tiff_image());
    }
    const std::optional<tiff> t = classic_tiff(head);
    if (!t) {
        return std::nullopt;
    }
    // Four bytes of a signature are too many for raw colours to start with
    // by chance, and a TIFF whose IFD is past its end is cut short. An IFD
    // is on a word boundary, though: an odd offset past the end is no
    // TIFF's, and leaves the rare colours that start so raw.
    const std::uint32_t first_directory = t->u32(4);
    if (first_directory < tiff_header || (first_directory >= size && first_directory % 2 != 0)) {
        return std::nullopt;
    }
    // Told from the head: a photometric past it leaves the file a TIFF to read.
    directory d;
    std::uint32_t p = 0;
    if (photometric(*t, d, p).empty() && p != palette_photometric) {
        return as_found(tiff_image());
    }
    return found{palette_kind::tiff, "", ""};
}

palette_read read_tiff(std::string_view file)
{
    if (is_bigtiff(file)) {
        return tiff_image();
    }
    const std::optional<tiff> t = classic_tiff(file);
    if (!t) {
        return refusal(palette_kind::tiff, "not a TIFF: it does not start with II*\\0 or MM\\0*");
    }
    directory d;
    std::uint32_t value = 0;
    std::string error = photometric(*t, d, value);
    if (!error.empty()) {
        return refusal(palette_kind::tiff, std::move(error));
    }
    if (value != palette_photometric) {
        return tiff_image();
    }
    // A TIFF without BitsPerSample has 1 bit a sample.
    std::uint32_t bits = 1;
    if (d.bits) {
        error = first_value(*t, *d.bits, bits_tag, bits);
        if (!error.empty()) {
            return refusal(palette_kind::tiff, palette_tiff_what, std::move(error));
        }
    }
    if (bits == 0 || bits > most_bits) {
        return refusal(palette_kind::tiff, palette_tiff_what,
            "the " + tag_label(bits_tag) + " is " + std::to_string(bits)
                + ": palramp reads palette TIFFs of 1 to 8 bits a pixel");
    }
    if (!d.colour_map) {
        return refusal(
            palette_kind::tiff, palette_tiff_what, "the palette TIFF has no " + tag_label(colour_map_tag));
    }
    return colour_map(*t, *d.colour_map, bits);
}

const kind_descriptor tiff_descriptor{"tiff", "a TIFF image", tiff_kind, read_tiff, nullptr, nullptr, nullptr,
    tiff_cut_short, nullptr, false, true};

} // namespace palramp::reading
