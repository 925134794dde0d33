// IFF images, ILBM and PBM: "FORM", a big-endian size and the form's type,
// then chunks of an id, a big-endian size and data padded to an even size.
// The colours are the CMAP chunk's, which comes before the pixels, the BODY
// chunk: the chunks are read only up to it. An ILBM's CAMG chunk, before the
// CMAP or after it, may give a display mode whose pixels are not the CMAP's
// colours.

#include <algorithm>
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

constexpr std::size_t iff_header = 12; // "FORM", its size and its type
// An id of four printable characters, a big-endian size and the data,
// padded to an even size.
constexpr chunk_layout iff_chunks_layout{true, 4, 0, 4, 8, false, true, true};
constexpr std::size_t bmhd_planes_at = 8;
constexpr std::uint32_t camg_ham = 0x800;
constexpr std::uint32_t camg_ehb = 0x80;
constexpr unsigned ham6_planes = 6;
constexpr unsigned ham8_planes = 8;
constexpr unsigned ehb_planes = 6;
constexpr std::size_t ehb_cmap_size = 32 * record_size;

bool is_iff(std::string_view head)
{
    return head.size() >= iff_header && starts_with(head, "FORM")
        && (head.substr(8, 4) == "ILBM" || head.substr(8, 4) == "PBM ");
}

std::string iff_what(std::string_view head)
{
    return head.substr(8, 4) == "ILBM" ? "an IFF ILBM image" : "an IFF PBM image";
}

// What the chunks up to the pixels hold.
struct iff_chunks {
    std::optional<std::string_view> cmap;
    std::optional<unsigned> planes;    // the BMHD's
    std::optional<std::uint32_t> camg; // the viewport modes
    std::string error;                 // why the file is damaged before its CMAP
};

void note_chunk(iff_chunks& c, std::string_view id, std::string_view data)
{
    if (id == "CMAP" && !c.cmap) {
        c.cmap = data;
    } else if (id == "BMHD" && data.size() > bmhd_planes_at && !c.planes) {
        c.planes = byte_at(data, bmhd_planes_at);
    } else if (id == "CAMG" && data.size() >= 4 && !c.camg) {
        c.camg = big_endian32(data, 0);
    }
}

// The pixels, or the FORM's end, come first.
bool without_cmap(const iff_chunks& c)
{
    return !c.cmap && c.error.empty();
}

// The chunks of a file that is_iff(), as far as its BODY chunk. Damage
// after the CMAP leaves the colours read: it ends the walk, but is no error.
iff_chunks walk_iff(std::string_view file)
{
    iff_chunks found;
    const auto damaged = [&found](std::string why) {
        if (!found.cmap) {
            found.error = std::move(why);
        }
        return found;
    };
    const std::uint32_t form_size = big_endian32(file, 4);
    if (form_size < 4) {
        found.error
            = "the FORM gives a size of " + std::to_string(form_size) + " bytes, too few for its type";
        return found;
    }
    // A FORM longer than the file is read as far as the file goes: its
    // pixels may be cut short, and they are never read.
    const std::uint64_t form_end = std::uint64_t{form_size} + 8;
    const std::size_t end = static_cast<std::size_t>(std::min<std::uint64_t>(form_end, file.size()));
    // The pixels may be cut short, and are never read: the walk ends at
    // BODY's header, before its size is checked.
    chunk_walk chunks(file, iff_header, end, iff_chunks_layout);
    for (;;) {
        if (chunks.at() + iff_chunks_layout.header <= end && file.substr(chunks.at(), 4) == "BODY") {
            return found;
        }
        const std::optional<chunk> c = chunks.next();
        if (!c) {
            break;
        }
        note_chunk(found, c->id, c->data);
    }
    if (!chunks.error().empty()) {
        return damaged(chunks.error());
    }
    if (end < form_end) {
        return damaged("the file ends after " + std::to_string(file.size())
            + " bytes, before a CMAP or a BODY chunk, though its FORM gives a size of "
            + std::to_string(form_size) + " bytes: it is cut short");
    }
    return found;
}

palette_read cmap_colours(std::string_view cmap, std::string what)
{
    if (cmap.empty() || cmap.size() % record_size != 0) {
        return refusal(palette_kind::iff, std::move(what),
            "the CMAP chunk holds " + std::to_string(cmap.size())
                + " bytes, not a whole number of colours of 3 bytes: the file is damaged");
    }
    return colours(palette_kind::iff, std::move(what), cmap, record_size, {0, 1, 2});
}

// Why an ILBM's pixels are not its CMAP's colours, naming its display mode,
// or nothing: hold-and-modify, or extra half-brite, which a CAMG flags or,
// where there is none (as in early files), 6 planes of 32 colours imply.
std::optional<palette_read> mode_without_cmap_colours(std::string_view head, const iff_chunks& c)
{
    if (head.substr(8, 4) != "ILBM") {
        return std::nullopt;
    }
    const unsigned planes = c.planes.value_or(0);
    const std::uint32_t modes = c.camg.value_or(0);
    if ((modes & camg_ham) != 0) {
        const std::string what = planes == ham6_planes ? "a HAM6 ILBM"
            : planes == ham8_planes                    ? "a HAM8 ILBM"
                                                       : "a HAM ILBM";
        return refusal(palette_kind::iff, what,
            what
                + "'s pixels are not its CMAP's colours: each either takes a CMAP colour or changes the red, "
                  "green or blue of the pixel to its left (hold-and-modify); save it as an indexed (8-bit) "
                  "PNG");
    }
    if ((modes & camg_ehb) != 0 || (!c.camg && planes == ehb_planes && c.cmap->size() == ehb_cmap_size)) {
        return refusal(palette_kind::iff, "an EHB ILBM",
            "an EHB ILBM's pixels are not its CMAP's colours: its 64 colours are the CMAP's first 32 and "
            "those at half brightness (extra half-brite); save it as an indexed (8-bit) PNG");
    }
    return std::nullopt;
}

std::string without_cmap_what(std::string_view head)
{
    return iff_what(head) + " without a CMAP chunk";
}

} // namespace

// "FORM" alone is text, and so is a word that starts with it; a FORM's
// size, read as bytes, is not, unless it is hundreds of megabytes.
std::optional<std::string> iff_cut_short(std::string_view file)
{
    if (file.size() < 4 || file.size() >= iff_header || !starts_with(file, "FORM") || text_bytes(file)) {
        return std::nullopt;
    }
    const std::string_view type = file.substr(std::min<std::size_t>(8, file.size()));
    if (!starts_with("ILBM", type) && !starts_with("PBM ", type)) {
        return std::nullopt;
    }
    return "an IFF image cut short after " + std::to_string(file.size()) + " bytes";
}

std::optional<found> iff_kind(std::string_view head, std::uint64_t /*size*/)
{
    if (is_iff(head)) {
        if (without_cmap(walk_iff(head))) {
            return as_found(image(without_cmap_what(head)));
        }
        return found{palette_kind::iff, "", ""};
    }
    return std::nullopt;
}

palette_read read_iff(std::string_view file)
{
    if (!is_iff(file)) {
        return refusal(
            palette_kind::iff, "not an IFF image: it does not start with FORM, a size, and ILBM or PBM");
    }
    iff_chunks chunks = walk_iff(file);
    if (chunks.cmap) {
        if (std::optional<palette_read> mode = mode_without_cmap_colours(file, chunks)) {
            return std::move(*mode);
        }
        return cmap_colours(*chunks.cmap, iff_what(file));
    }
    if (without_cmap(chunks)) {
        return image(without_cmap_what(file));
    }
    return refusal(palette_kind::iff, iff_what(file), std::move(chunks.error));
}

const kind_descriptor iff_descriptor{"iff", "an IFF image", iff_kind, read_iff, nullptr, nullptr, nullptr,
    iff_cut_short, nullptr, false, true};

} // namespace palramp::reading
