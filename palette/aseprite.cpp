// Aseprite sprites (.aseprite, and .ase, the name Adobe's swatches use too,
// told apart by content): the palette of the first frame, in index order.
// The newer palette chunk wins where a frame holds the older ones too; the
// cels, which are compressed, are never read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "binary.hpp"
#include "chunks.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

constexpr std::size_t sprite_header = 128;
constexpr std::size_t sprite_magic_at = 4;
constexpr unsigned sprite_magic = 0xA5E0;
constexpr std::size_t sprite_depth_at = 12;
constexpr std::size_t sprite_told_by = sprite_depth_at + 2;
constexpr std::size_t frame_header = 16;
constexpr unsigned frame_magic = 0xF1FA;
// A little-endian size that counts the header, then a 16-bit type.
constexpr chunk_layout sprite_chunks{false, 2, 4, 0, 6, true, false, false};
constexpr unsigned palette_chunk = 0x2019;
constexpr unsigned old_palette_chunk = 0x0004;
constexpr unsigned old_6_bit_palette_chunk = 0x0011;
constexpr std::size_t palette_header = 20;
constexpr std::size_t palette_entry = 6; // flags, red, green, blue, alpha
constexpr unsigned entry_has_name = 1;
constexpr std::size_t old_entries = 256;
// Far more than any sprite's palette, and a bound on what a file can make
// the reader allocate.
constexpr std::uint32_t most_entries = 1U << 16U;

// The magic, at least one frame and a depth that sprites have: two fixed
// bytes, and two of only three values, where raw colours would have to hold
// both by chance. A file of these whose size disagrees with its header's is
// a sprite cut short or damaged, not colours.
bool sprite_start(std::string_view head)
{
    if (head.size() < sprite_told_by || little_endian16(head, sprite_magic_at) != sprite_magic) {
        return false;
    }
    const unsigned depth = little_endian16(head, sprite_depth_at);
    return (depth == 8 || depth == 16 || depth == 32) && little_endian16(head, 6) != 0;
}

// Why a file that is sprite_start() is not whole, or nothing.
std::string sprite_size_error(std::string_view file)
{
    const std::uint32_t declared = little_endian32(file, 0);
    if (declared < file.size()) {
        return "the sprite's header gives a file size of " + std::to_string(declared)
            + " bytes, and the file has " + std::to_string(file.size()) + ": the file is damaged";
    }
    if (declared > file.size()) {
        return "the sprite is cut short: its header gives a file size of " + std::to_string(declared)
            + " bytes, and the file has " + std::to_string(file.size());
    }
    if (file.size() < sprite_header) {
        return "the sprite ends inside its 128-byte header, after " + std::to_string(file.size()) + " bytes";
    }
    return {};
}

// Both vectors grow together: bytes holds record_size bytes for each element of set, in index
// order.
struct sprite_palette {
    std::vector<unsigned char> bytes;
    std::vector<bool> set; // which entries the chunk gave
};

void put(sprite_palette& p, std::size_t index, std::string_view rgb)
{
    // Indices may arrive with gaps. Putting entry 5 into an empty palette makes six entries, of
    // which 0 to 4 stay zero and unset. An index given twice keeps the later colour.
    if (p.set.size() <= index) {
        p.set.resize(index + 1, false);
        p.bytes.resize((index + 1) * record_size, 0);
    }
    for (std::size_t c = 0; c < record_size; ++c) {
        p.bytes[index * record_size + c] = static_cast<unsigned char>(rgb[c]);
    }
    p.set[index] = true;
}

// The newer chunk: its size, the first and last index it gives, then an
// entry each, perhaps with a name.
std::string new_palette(std::string_view data, sprite_palette& p)
{
    if (data.size() < palette_header) {
        return "the palette chunk is cut short inside its header";
    }
    const std::uint32_t entries = little_endian32(data, 0);
    const std::uint32_t first = little_endian32(data, 4);
    const std::uint32_t last = little_endian32(data, 8);
    // This bounds the loop and the allocation below: last is under entries, which is at most
    // 65536. A count of zero is refused too, as no last index can be below it.
    if (entries > most_entries || first > last || last >= entries) {
        return "the palette chunk gives entries " + std::to_string(first) + " to " + std::to_string(last)
            + " of " + std::to_string(entries) + ": the file is damaged";
    }
    std::size_t at = palette_header;
    for (std::uint32_t i = first; i <= last; ++i) {
        if (data.size() - at < palette_entry) {
            return "the palette chunk ends inside entry " + std::to_string(i);
        }
        // The flags must be read before at moves past the entry, since the name follows it. An
        // entry with a 4-byte name takes 6 + 2 + 4 = 12 bytes.
        const bool named = (little_endian16(data, at) & entry_has_name) != 0;
        put(p, i, data.substr(at + 2, record_size));
        at += palette_entry;
        if (named) {
            // The two bytes of the name's length are checked first; otherwise the second
            // subtraction could wrap round and let a bad length through.
            if (data.size() - at < 2 || data.size() - at - 2 < little_endian16(data, at)) {
                return "the palette chunk ends inside the name of entry " + std::to_string(i);
            }
            at += 2 + std::size_t{little_endian16(data, at)};
        }
    }
    // The chunk may give only part of the palette: with 16 entries declared and only 0 to 3 given,
    // entries 4 to 15 are added here as unset.
    if (p.set.size() < entries) {
        p.set.resize(entries, false);
        p.bytes.resize(std::size_t{entries} * record_size, 0);
    }
    return {};
}

// An older chunk: packets of entries to skip and entries to give.
std::string old_palette(std::string_view data, sprite_palette& p)
{
    if (data.size() < 2) {
        return "the old palette chunk is cut short";
    }
    const unsigned packets = little_endian16(data, 0);
    std::size_t at = 2;
    std::size_t index = 0;
    for (unsigned k = 0; k < packets; ++k) {
        if (data.size() - at < 2) {
            return "the old palette chunk ends inside packet " + std::to_string(k + 1);
        }
        // The skip counts from the entry after the last one given, not from zero. Packets of skip
        // 2, count 3 and then skip 1, count 2 give entries 2 to 4 and 6 to 7, leaving 0, 1 and 5
        // unset.
        index += byte_at(data, at);
        // A count byte cannot hold 256, so 0 stands for it; such a packet fits only when index is
        // still 0.
        const std::size_t count = byte_at(data, at + 1) == 0 ? old_entries : byte_at(data, at + 1);
        at += 2;
        if (index + count > old_entries) {
            return "packet " + std::to_string(k + 1) + " of the old palette chunk runs past entry 255";
        }
        if ((data.size() - at) / record_size < count) {
            return "the old palette chunk ends inside packet " + std::to_string(k + 1);
        }
        for (std::size_t i = 0; i < count; ++i, ++index, at += record_size) {
            put(p, index, data.substr(at, record_size));
        }
    }
    return {};
}

// The first chunk of each type, without its header. These are views into the file's bytes, which
// must outlive them.
struct frame_chunks {
    std::optional<std::string_view> palette;
    std::optional<std::string_view> old_palette;
    std::optional<std::string_view> old_6_bit;
};

// The palette chunks of the first frame, or why they cannot be found.
std::string first_frame(std::string_view file, frame_chunks& found)
{
    if (file.size() - sprite_header < frame_header) {
        return "the sprite ends inside its first frame's header";
    }
    const std::string_view frame_start = file.substr(sprite_header);
    const std::uint32_t frame_bytes = little_endian32(frame_start, 0);
    if (little_endian16(frame_start, 4) != frame_magic) {
        return "the first frame has no frame magic 0xF1FA: the file is damaged";
    }
    if (frame_bytes < frame_header || frame_bytes > frame_start.size()) {
        return "the first frame gives a size of " + std::to_string(frame_bytes) + " bytes, and "
            + std::to_string(frame_start.size()) + " are left";
    }
    const std::uint32_t new_count = little_endian32(frame_start, 12);
    const std::uint32_t count = new_count != 0 ? new_count : little_endian16(frame_start, 6);
    chunk_walk chunks(file, sprite_header + frame_header, sprite_header + frame_bytes, sprite_chunks);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::optional<chunk> c = chunks.next();
        if (!c) {
            return !chunks.error().empty() ? chunks.error()
                                           : "the first frame ends after " + std::to_string(k) + " of the "
                    + std::to_string(count) + " chunks that its header gives";
        }
        const unsigned type = little_endian16(c->id, 0);
        if (type == palette_chunk && !found.palette) {
            found.palette = c->data;
        } else if (type == old_palette_chunk && !found.old_palette) {
            found.old_palette = c->data;
        } else if (type == old_6_bit_palette_chunk && !found.old_6_bit) {
            found.old_6_bit = c->data;
        }
    }
    return {};
}

palette_read from_sprite(sprite_palette& p, bool six_bit)
{
    palette_read r;
    r.kind = palette_kind::aseprite;
    r.what = kind_what(palette_kind::aseprite);
    if (six_bit) {
        // This must come before the scaling, after which values over 63 are normal.
        if (bits_used(p.bytes.data(), p.bytes.size()) > 63) {
            return refusal(
                palette_kind::aseprite, "the 6-bit palette chunk holds a value over 63: the file is damaged");
        }
        // As --scale-6-bit scales, so that 63 becomes 255.
        scale_6_bit(p.bytes.data(), p.bytes.size());
    }
    std::size_t unset = 0;
    for (const bool s : p.set) {
        unset += s ? 0 : 1;
    }
    if (unset != 0) {
        r.warnings.push_back(std::to_string(unset) + " of the palette's " + std::to_string(p.set.size())
            + " entries are given by no chunk, and are black");
    }
    r.bytes = std::move(p.bytes);
    r.ok = true;
    return r;
}

} // namespace

std::optional<found> aseprite_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (sprite_start(head)) {
        return found{palette_kind::aseprite, "", ""};
    }
    return std::nullopt;
}

palette_read read_aseprite(std::string_view file)
{
    if (!sprite_start(file)) {
        return refusal(palette_kind::aseprite,
            "not an Aseprite sprite: no header with the magic 0xA5E0, frames and a depth of 8, 16 or 32 "
            "bits");
    }
    std::string error = sprite_size_error(file);
    if (!error.empty()) {
        return refusal(palette_kind::aseprite, std::move(error));
    }
    frame_chunks chunks;
    error = first_frame(file, chunks);
    if (!error.empty()) {
        return refusal(palette_kind::aseprite, std::move(error));
    }
    sprite_palette p;
    bool six_bit = false;
    if (chunks.palette) {
        error = new_palette(*chunks.palette, p);
    } else if (chunks.old_palette) {
        error = old_palette(*chunks.old_palette, p);
    } else if (chunks.old_6_bit) {
        error = old_palette(*chunks.old_6_bit, p);
        six_bit = true;
    } else {
        return refusal(palette_kind::aseprite, "the sprite's first frame has no palette chunk");
    }
    if (!error.empty()) {
        return refusal(palette_kind::aseprite, std::move(error));
    }
    return from_sprite(p, six_bit);
}

const kind_descriptor aseprite_descriptor{"aseprite", "an Aseprite sprite", aseprite_kind, read_aseprite,
    nullptr, nullptr, nullptr, nullptr, nullptr, false, true};

} // namespace palramp::reading
