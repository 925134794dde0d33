// GIFs: the colour table that the first image is drawn with, its own local
// one if it has one, else the global one.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t gif_signature_size = 6; // GIF87a or GIF89a
constexpr std::size_t gif_screen_end = 13;    // the signature and the logical screen descriptor
constexpr std::size_t gif_image_descriptor = 10;
constexpr unsigned gif_table_flag = 0x80;

// The size in bytes of a colour table of `packed`'s size.
std::size_t gif_table_size(unsigned packed)
{
    return std::size_t{3} << ((packed & 7U) + 1U);
}

// The colour table of `packed`'s size at `at`.
palette_read gif_table(std::string_view file, std::size_t at, unsigned packed, const std::string& what)
{
    const std::size_t size = gif_table_size(packed);
    if (file.size() - at < size) {
        return refusal(palette_kind::gif,
            "the GIF ends inside its " + what + " of " + std::to_string(size / 3) + " colours");
    }
    return colours(palette_kind::gif, "a GIF's " + what, file.substr(at, size), 3, {0, 1, 2});
}

// Past the sub-blocks at `at`, which end in an empty one.
bool skip_sub_blocks(std::string_view file, std::size_t& at)
{
    while (at < file.size()) {
        const unsigned size = byte_at(file, at);
        ++at;
        if (size == 0) {
            return true;
        }
        if (file.size() - at < size) {
            return false;
        }
        at += size;
    }
    return false;
}

// The table of the first image, past the extensions before it: its own, or
// the global one, read already, when it has none. Nothing after that table
// is read.
palette_read first_image_table(std::string_view file, std::size_t at, std::optional<palette_read> global)
{
    while (at < file.size()) {
        const unsigned block = byte_at(file, at);
        if (block == 0x21) {
            at += 2;
            if (at > file.size() || !skip_sub_blocks(file, at)) {
                return refusal(palette_kind::gif, "the GIF ends inside an extension block");
            }
        } else if (block == 0x2C) {
            if (file.size() - at < gif_image_descriptor) {
                return refusal(palette_kind::gif, "the GIF ends inside its first image descriptor");
            }
            const unsigned packed = byte_at(file, at + gif_image_descriptor - 1);
            if ((packed & gif_table_flag) != 0) {
                return gif_table(file, at + gif_image_descriptor, packed, "first local colour table");
            }
            if (!global) {
                return refusal(palette_kind::gif,
                    "the GIF has no colour table: neither a global one nor one for its first image");
            }
            return std::move(*global);
        } else if (block == 0x3B) {
            // No image to draw: the global table is all the file has.
            if (global) {
                return std::move(*global);
            }
            return refusal(palette_kind::gif,
                "the GIF ends (its trailer) before any image, and has no global colour table");
        } else {
            return refusal(palette_kind::gif,
                "the GIF has a block of the unknown type " + hex_number(block, 2) + " at byte "
                    + std::to_string(at) + ", before any image: the file is damaged");
        }
    }
    return refusal(palette_kind::gif, "the GIF ends before its first image");
}

} // namespace

std::optional<std::string> gif_cut_short(std::string_view file)
{
    return cut_short(file, "GIF8", gif_signature_size, "a GIF");
}

std::optional<found> gif_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")) {
        return found{palette_kind::gif, "", ""};
    }
    return std::nullopt;
}

palette_read read_gif(std::string_view file)
{
    if (!starts_with(file, "GIF87a") && !starts_with(file, "GIF89a")) {
        return refusal(palette_kind::gif, "not a GIF: it does not start with GIF87a or GIF89a");
    }
    if (file.size() < gif_screen_end) {
        return refusal(palette_kind::gif, "the GIF ends inside its logical screen descriptor");
    }
    const unsigned packed = byte_at(file, 10);
    if ((packed & gif_table_flag) == 0) {
        return first_image_table(file, gif_screen_end, std::nullopt);
    }
    palette_read global = gif_table(file, gif_screen_end, packed, "global colour table");
    if (!global.ok) {
        return global;
    }
    return first_image_table(file, gif_screen_end + gif_table_size(packed), std::move(global));
}

// As read_gif() walks the file: to the end of the first image's own table,
// or of its descriptor when it has none.
std::uint64_t gif_needed(std::string_view start)
{
    if (start.size() < gif_screen_end) {
        return gif_screen_end;
    }
    const unsigned screen_packed = byte_at(start, 10);
    std::uint64_t at
        = gif_screen_end + ((screen_packed & gif_table_flag) != 0 ? gif_table_size(screen_packed) : 0);
    while (at < start.size()) {
        const auto here = static_cast<std::size_t>(at);
        const unsigned block = byte_at(start, here);
        if (block == 0x2C) {
            const std::uint64_t end = at + gif_image_descriptor;
            if (start.size() < end) {
                return end;
            }
            const unsigned packed = byte_at(start, here + gif_image_descriptor - 1);
            return end + ((packed & gif_table_flag) != 0 ? gif_table_size(packed) : 0);
        }
        if (block != 0x21) {
            return at + 1;
        }
        // The label, then sub-blocks up to an empty one.
        at += 2;
        while (at < start.size() && byte_at(start, static_cast<std::size_t>(at)) != 0) {
            at += 1 + byte_at(start, static_cast<std::size_t>(at));
        }
        ++at;
    }
    return at + 1;
}

const kind_descriptor gif_descriptor{"gif", "a GIF image", gif_kind, read_gif, nullptr, nullptr, gif_needed,
    gif_cut_short, nullptr, false, true};

} // namespace palramp::reading
