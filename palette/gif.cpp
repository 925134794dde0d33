// GIFs: the global colour table, or else the first image's own.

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

// The colour table of `packed`'s size at `at`.
palette_read gif_table(std::string_view file, std::size_t at, unsigned packed, const std::string& what)
{
    const std::size_t size = std::size_t{3} << ((packed & 7U) + 1U);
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

// No global table: the first image's own, past the extensions before it.
palette_read gif_local_table(std::string_view file)
{
    std::size_t at = gif_screen_end;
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
            if ((packed & gif_table_flag) == 0) {
                return refusal(palette_kind::gif,
                    "the GIF has no colour table: neither a global one nor one for its first image");
            }
            return gif_table(file, at + gif_image_descriptor, packed, "first local colour table");
        } else if (block == 0x3B) {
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

std::optional<std::string> gif_cut_short(std::string_view file)
{
    return cut_short(file, "GIF8", gif_signature_size, "a GIF");
}

} // namespace

std::optional<found> gif_kind(std::string_view head, std::uint64_t size)
{
    if (starts_with(head, "GIF87a") || starts_with(head, "GIF89a")
        || (head.size() == size && gif_cut_short(head))) {
        return found{palette_kind::gif, "", ""};
    }
    return std::nullopt;
}

palette_read read_gif(std::string_view file)
{
    if (auto why = gif_cut_short(file)) {
        return refusal(palette_kind::gif, std::move(*why));
    }
    if (!starts_with(file, "GIF87a") && !starts_with(file, "GIF89a")) {
        return refusal(palette_kind::gif, "not a GIF: it does not start with GIF87a or GIF89a");
    }
    if (file.size() < gif_screen_end) {
        return refusal(palette_kind::gif, "the GIF ends inside its logical screen descriptor");
    }
    const unsigned packed = byte_at(file, 10);
    if ((packed & gif_table_flag) != 0) {
        return gif_table(file, gif_screen_end, packed, "global colour table");
    }
    return gif_local_table(file);
}

} // namespace palramp::reading
