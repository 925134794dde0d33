// The signatures of binary images that hold no palette: JPEG and QOI.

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

bool is_qoi(std::string_view head)
{
    constexpr std::size_t header = 14;
    return head.size() >= header && starts_with(head, "qoif") && big_endian32(head, 4) != 0
        && big_endian32(head, 8) != 0 && (byte_at(head, 12) == 3 || byte_at(head, 12) == 4)
        && byte_at(head, 13) <= 1;
}

} // namespace

std::optional<found> image_kind(std::string_view head, std::uint64_t /*size*/)
{
    std::optional<std::string> what;
    if (is_jpeg(head)) {
        what = "a JPEG image";
    } else if (is_qoi(head)) {
        what = "a QOI image";
    }
    if (!what) {
        return std::nullopt;
    }
    return as_found(image(*what));
}

} // namespace palramp::reading
