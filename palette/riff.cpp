// RIFF palettes: "RIFF", "PAL ", and a data chunk of R G B flag entries.
// Other RIFF forms hold no palette, and are told with the files that hold
// none.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binary.hpp"
#include "chunks.hpp"
#include "record.hpp"

namespace palramp::reading {
namespace {

using namespace std::string_view_literals;

constexpr std::size_t riff_header = 12;
// An id, a little-endian size and the data, padded to an even size.
constexpr chunk_layout riff_chunks{false, 4, 0, 4, 8, false, true, false};
constexpr unsigned riff_palette_version = 0x0300;

// A RIFF file of this form: "PAL " for a palette, "WEBP" for an image.
bool is_riff(std::string_view head, std::string_view form)
{
    return head.size() >= riff_header && starts_with(head, "RIFF") && head.substr(8, 4) == form;
}

palette_read riff_data(std::string_view data)
{
    if (data.size() < 4) {
        return refusal(palette_kind::riff,
            "the data chunk holds " + std::to_string(data.size())
                + " bytes, too few for a version and a count");
    }
    const unsigned version = little_endian16(data, 0);
    if (version != riff_palette_version) {
        return refusal(palette_kind::riff,
            "the data chunk gives the version " + hex_number(version, 4) + ", not 0x0300");
    }
    const std::size_t count = little_endian16(data, 2);
    if (count == 0) {
        return refusal(palette_kind::riff, "the data chunk gives a count of 0 colours");
    }
    if ((data.size() - 4) / 4 < count) {
        return refusal(palette_kind::riff,
            "the data chunk gives " + std::to_string(count) + " colours, but holds only "
                + std::to_string((data.size() - 4) / 4));
    }
    return colours(
        palette_kind::riff, kind_what(palette_kind::riff), data.substr(4, count * 4), 4, {0, 1, 2});
}

} // namespace

std::optional<std::string> riff_cut_short(std::string_view file)
{
    return cut_short(file, "RIFF", riff_header, "a RIFF file");
}

std::optional<found> riff_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (is_riff(head, "PAL ")) {
        return found{palette_kind::riff, "", ""};
    }
    return std::nullopt;
}

palette_read read_riff(std::string_view file)
{
    if (!is_riff(file, "PAL ")) {
        return refusal(palette_kind::riff, "not a RIFF palette: it does not start with RIFF and PAL");
    }
    // A RIFF size past the file's end is taken as the file's end: the data
    // chunk is then checked against what is there.
    const std::uint32_t riff_size = little_endian32(file, 4);
    const std::size_t end
        = static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{riff_size} + 8, file.size()));
    if (end < riff_header) {
        return refusal(palette_kind::riff,
            "the RIFF header gives a size of " + std::to_string(riff_size) + " bytes, too few for PAL");
    }
    chunk_walk chunks(file, riff_header, end, riff_chunks);
    while (const std::optional<chunk> c = chunks.next()) {
        if (c->id == "data") {
            return riff_data(c->data);
        }
    }
    if (!chunks.error().empty()) {
        return refusal(palette_kind::riff, chunks.error());
    }
    if (std::uint64_t{riff_size} + 8 > file.size()) {
        return refusal(palette_kind::riff,
            "the RIFF palette ends after " + std::to_string(file.size())
                + " bytes, before its data chunk, and its header gives "
                + std::to_string(std::uint64_t{riff_size} + 8) + ": it is cut short");
    }
    return refusal(palette_kind::riff, "the RIFF palette has no data chunk");
}

const kind_descriptor riff_descriptor{
    "riff", "a RIFF palette", riff_kind, read_riff, nullptr, nullptr, nullptr, riff_cut_short};

} // namespace palramp::reading
