/*
 * Steps through a run of chunks one call at a time, checking each header and size against the
 * walk's end before any data is sliced out. A chunk that passes moves the position past its data;
 * one that fails leaves the position at its header and sets the error, after which next() gives
 * nothing more. The ids and data handed out are views into the file, so its bytes must outlive
 * them.
 */
#include "chunks.hpp"

#include <algorithm>
#include <cstdint>

#include "binary.hpp"

namespace palramp::reading {

std::string chunk_walk::name(std::string_view id) const
{
    if (layout_.id_size == 2) {
        return hex_number(layout_.big_endian ? big_endian16(id, 0) : little_endian16(id, 0), 4);
    }
    return quoted(id);
}

std::optional<chunk> chunk_walk::next()
{
    if (!error_.empty() || at_ >= end_) {
        return std::nullopt;
    }
    const std::string where = " at byte " + std::to_string(at_);
    if (end_ - at_ < layout_.header) {
        error_ = "the chunk" + where + " is cut short inside its header";
        return std::nullopt;
    }
    chunk c;
    c.at = at_;
    c.id = file_.substr(at_ + layout_.id_at, layout_.id_size);
    if (layout_.printable_ids && !printable(c.id)) {
        error_ = "the chunk" + where + " has the id " + quoted(c.id)
            + ", which is not four printable characters: the file is damaged";
        return std::nullopt;
    }
    const std::uint32_t size = layout_.big_endian ? big_endian32(file_, at_ + layout_.size_at)
                                                  : little_endian32(file_, at_ + layout_.size_at);
    // A smaller size would wrap round in the subtraction below.
    if (layout_.size_counts_header && size < layout_.header) {
        error_ = "the " + name(c.id) + " chunk" + where + " gives a size of " + std::to_string(size)
            + " bytes, less than its header of " + std::to_string(layout_.header);
        return std::nullopt;
    }
    const std::size_t data_at = at_ + layout_.header;
    const std::uint64_t data_size = layout_.size_counts_header ? size - layout_.header : size;
    if (data_size > end_ - data_at) {
        error_ = "the " + name(c.id) + " chunk" + where + " is cut short: it gives "
            + std::to_string(data_size) + " bytes, and " + std::to_string(end_ - data_at) + " are left";
        return std::nullopt;
    }
    c.data = file_.substr(data_at, static_cast<std::size_t>(data_size));
    at_ = data_at + c.data.size();
    // Data of 5 bytes moves the walk on by 6, but by 5 where it reaches the end: a missing last
    // pad byte is no damage.
    if (layout_.even) {
        at_ += std::min<std::size_t>(c.data.size() & 1U, end_ - at_);
    }
    return c;
}

} // namespace palramp::reading
