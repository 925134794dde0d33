// The signatures of binary images that hold no palette: JPEG, TIFF, QOI,
// and icons and cursors.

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

bool is_jpeg(std::string_view head)
{
    // A marker always follows the start-of-image one.
    return starts_with(head, "\xFF\xD8\xFF"sv) && head.size() >= 4 && byte_at(head, 3) >= 0xC0;
}

bool is_tiff(std::string_view head, std::uint64_t size)
{
    if (head.size() < 8) {
        return false;
    }
    if (starts_with(head, "II+\0\x08\0\0\0"sv) || starts_with(head, "MM\0+\0\x08\0\0"sv)) {
        return true; // BigTIFF
    }
    std::uint32_t first_directory = 0;
    if (starts_with(head, "II*\0"sv)) {
        first_directory = little_endian32(head, 4);
    } else if (starts_with(head, "MM\0*"sv)) {
        first_directory = big_endian32(head, 4);
    } else {
        return false;
    }
    return first_directory >= 8 && first_directory < size;
}

// An icon or cursor directory whose first entry is one: reserved bytes zero,
// and its image within the file.
std::optional<std::string> icon(std::string_view head, std::uint64_t size)
{
    constexpr std::size_t directory = 6;
    constexpr std::size_t entry = 16;
    if (head.size() < directory + entry || !starts_with(head, "\0\0"sv) || byte_at(head, 3) != 0) {
        return std::nullopt;
    }
    const unsigned type = byte_at(head, 2);
    const unsigned count = little_endian16(head, 4);
    const std::uint32_t image_size = little_endian32(head, directory + 8);
    const std::uint32_t image_at = little_endian32(head, directory + 12);
    if ((type != 1 && type != 2) || count == 0 || byte_at(head, directory + 3) != 0 || image_size == 0
        || image_at < directory + entry * count || std::uint64_t{image_at} + image_size > size) {
        return std::nullopt;
    }
    return type == 1 ? "an ICO icon" : "a CUR cursor";
}

bool is_qoi(std::string_view head)
{
    constexpr std::size_t header = 14;
    return head.size() >= header && starts_with(head, "qoif") && big_endian32(head, 4) != 0
        && big_endian32(head, 8) != 0 && (byte_at(head, 12) == 3 || byte_at(head, 12) == 4)
        && byte_at(head, 13) <= 1;
}

} // namespace

std::optional<found> image_kind(std::string_view head, std::uint64_t size)
{
    std::optional<std::string> what;
    if (is_jpeg(head)) {
        what = "a JPEG image";
    } else if (is_tiff(head, size)) {
        what = "a TIFF image";
    } else if (is_qoi(head)) {
        what = "a QOI image";
    } else {
        what = icon(head, size);
    }
    if (!what) {
        return std::nullopt;
    }
    return as_found(image(*what));
}

} // namespace palramp::reading
