// ICO icons and CUR cursors: the palette of the first image in the
// directory, which is either a PNG, read as one, or a BMP's info header and
// what follows it, without the BMP's file header.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "view.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t directory_size = 6;
constexpr std::size_t entry_size = 16;

struct first_image {
    bool cursor = false;
    std::uint32_t at = 0;
    std::uint32_t size = 0;
    bool whole = true; // in the file, which is otherwise cut short
};

// A directory of icons or cursors whose first entry is one: reserved bytes
// zero, and its image within the file. A directory is small numbers and
// zeros, as dark raw colours are too; so the image of a file cut short must
// be where writers put it, straight after the directory, or start as the
// BMP header or PNG that it is: few raw colours hold either offset. `image`
// is what the file holds at the image's place, as much as is at hand of
// its first bytes.
std::optional<first_image> icon(std::string_view directory, std::uint64_t size,
    const std::function<std::string_view(std::uint32_t)>& image)
{
    if (directory.size() < directory_size + entry_size || !starts_with(directory, "\0\0"sv)
        || byte_at(directory, 3) != 0) {
        return std::nullopt;
    }
    const unsigned type = byte_at(directory, 2);
    const unsigned count = little_endian16(directory, 4);
    const std::uint32_t image_size = little_endian32(directory, directory_size + 8);
    const std::uint32_t image_at = little_endian32(directory, directory_size + 12);
    const std::uint64_t directory_end = directory_size + std::uint64_t{entry_size} * count;
    if ((type != 1 && type != 2) || count == 0 || byte_at(directory, directory_size + 3) != 0
        || image_size == 0 || image_at < directory_end) {
        return std::nullopt;
    }
    const first_image i{type == 2, image_at, image_size, std::uint64_t{image_at} + image_size <= size};
    if (i.whole || image_at == directory_end) {
        return i;
    }
    const std::string_view start = image(image_at);
    constexpr std::string_view dib_header = "\x28\0\0\0"sv; // the 40-byte header that icons' BMPs have
    if (starts_with(start, png_signature) || starts_with(start, dib_header)) {
        return i;
    }
    return std::nullopt;
}

const char* icon_what(const first_image& i)
{
    return i.cursor ? "a CUR cursor" : "an ICO icon";
}

} // namespace

std::optional<found> ico_kind(std::string_view head, std::uint64_t size)
{
    const auto image = [&](std::uint32_t at) { return head.substr(std::min<std::size_t>(at, head.size())); };
    if (const auto i = icon(head, size, image)) {
        return found{palette_kind::ico, icon_what(*i), ""};
    }
    return std::nullopt;
}

palette_read read_ico(std::string_view file)
{
    return read_ico(file_view(file));
}

palette_read read_ico(const file_view& file)
{
    const auto image_start = [&](std::uint32_t at) {
        return file.holds(at, 1)
            ? file.bytes(at, std::min<std::uint64_t>(png_signature.size(), file.size() - at))
            : std::string_view();
    };
    const std::uint64_t directory = std::min<std::uint64_t>(file.size(), directory_size + entry_size);
    const auto i = icon(file.bytes(0, directory), file.size(), image_start);
    if (!i) {
        return refusal(palette_kind::ico,
            "not an icon or a cursor: it does not start with a directory of them whose first image is in the "
            "file");
    }
    const std::string what = icon_what(*i);
    if (!file.holds(i->at, i->size)) {
        return refusal(palette_kind::ico, what,
            std::string(i->cursor ? "the cursor" : "the icon") + " is cut short: its first image, of "
                + std::to_string(i->size) + " bytes at byte " + std::to_string(i->at)
                + ", runs past the end of the file, " + std::to_string(file.size()) + " bytes");
    }
    const std::string name = i->cursor ? "the first image of the cursor" : "the first image of the icon";
    // Taken whole, as the file of its own that a PNG in it is read as.
    const std::string_view image = file.bytes(i->at, i->size);
    if (!starts_with(image, png_signature)) {
        return read_dib(file_view(file.bytes(0, std::uint64_t{i->at} + i->size)), i->at,
            {palette_kind::ico, what, name, "the header of " + name, std::nullopt});
    }
    // A truecolour or grey PNG's colours are in its pixels, which an icon's
    // reading does not decode.
    if (const std::optional<found> f = png_kind(image, image.size());
        f && f->kind == palette_kind::palette_image) {
        return refusal(palette_kind::ico, what, name + " is " + f->what + ", and holds no palette");
    }
    palette_read r = read_png(image);
    if (r.ok) {
        r.kind = palette_kind::ico;
        r.what = what;
        return r;
    }
    return refusal(
        palette_kind::ico, what, name + ", a PNG at byte " + std::to_string(i->at) + ": " + r.error);
}

const kind_descriptor ico_descriptor{
    "ico", "an ICO icon", ico_kind, read_ico, nullptr, nullptr, read_ico, nullptr, nullptr, false, true};

} // namespace palramp::reading
