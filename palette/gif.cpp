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
#include "view.hpp"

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
palette_read gif_table(const file_view& file, std::size_t at, unsigned packed, const std::string& what)
{
    const std::size_t size = gif_table_size(packed);
    if (!file.holds(at, size)) {
        return refusal(palette_kind::gif,
            "the GIF ends inside its " + what + " of " + std::to_string(size / 3) + " colours");
    }
    return colours(palette_kind::gif, "a GIF's " + what, file.bytes(at, size), 3, {0, 1, 2});
}

// Past the sub-blocks at `at`, which end in an empty one.
bool skip_sub_blocks(const file_view& file, std::size_t& at)
{
    while (file.holds(at, 1)) {
        const unsigned size = file.byte(at);
        ++at;
        if (size == 0) {
            return true;
        }
        if (!file.holds(at, size)) {
            return false;
        }
        at += size;
    }
    return false;
}

// The table of the first image, past the extensions before it: its own, or
// the global one, read already, when it has none. Nothing after that table
// is read.
palette_read first_image_table(const file_view& file, std::size_t at, std::optional<palette_read> global)
{
    while (file.holds(at, 1)) {
        const unsigned block = file.byte(at);
        if (block == 0x21) {
            at += 2;
            if (!file.holds(0, at) || !skip_sub_blocks(file, at)) {
                return refusal(palette_kind::gif, "the GIF ends inside an extension block");
            }
        } else if (block == 0x2C) {
            if (!file.holds(at, gif_image_descriptor)) {
                return refusal(palette_kind::gif, "the GIF ends inside its first image descriptor");
            }
            const unsigned packed = file.byte(at + gif_image_descriptor - 1);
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
    return read_gif(file_view(file));
}

palette_read read_gif(const file_view& file)
{
    if (!file.starts_with("GIF87a") && !file.starts_with("GIF89a")) {
        return refusal(palette_kind::gif, "not a GIF: it does not start with GIF87a or GIF89a");
    }
    if (!file.holds(0, gif_screen_end)) {
        return refusal(palette_kind::gif, "the GIF ends inside its logical screen descriptor");
    }
    const unsigned packed = file.byte(10);
    if ((packed & gif_table_flag) == 0) {
        return first_image_table(file, gif_screen_end, std::nullopt);
    }
    palette_read global = gif_table(file, gif_screen_end, packed, "global colour table");
    if (!global.ok) {
        return global;
    }
    return first_image_table(file, gif_screen_end + gif_table_size(packed), std::move(global));
}

const kind_descriptor gif_descriptor{"gif", "a GIF image", gif_kind, read_gif, nullptr, nullptr, read_gif,
    gif_cut_short, nullptr, false, true};

} // namespace palramp::reading
