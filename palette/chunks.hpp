#ifndef PALRAMP_PALETTE_CHUNKS_HPP
#define PALRAMP_PALETTE_CHUNKS_HPP

// The chunks of RIFF, IFF and Aseprite files, walked one way for all: a
// header of an id and a size in the file's byte order, then the data, maybe
// padded to an even size. Every damage a walk finds is worded one way,
// whichever file it is in, naming the chunk's place in the file.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace palramp::reading {

struct chunk_layout {
    bool big_endian = false;         // the sizes' byte order
    std::size_t id_size = 4;         // four characters from the header's start, or a 16-bit type
    std::size_t id_at = 0;           // where the id is in the header
    std::size_t size_at = 4;         // where the 32-bit size is in the header
    std::size_t header = 8;          // the header's size
    bool size_counts_header = false; // the size counts the header too
    bool even = false;               // the data is padded to an even size
    bool printable_ids = false;      // ids are four printable characters
};

struct chunk {
    std::string_view id; // as stored: four characters, or the two bytes of a type
    std::size_t at = 0;  // where its header is in the file
    std::string_view data;
};

class chunk_walk {
public:
    // The chunks of file from byte `from` up to byte `end`.
    chunk_walk(std::string_view file, std::size_t from, std::size_t end, const chunk_layout& layout)
        : file_(file)
        , at_(from)
        , end_(end)
        , layout_(layout)
    {
    }

    // The next chunk; nothing at the end, or at damage, which error() then
    // tells.
    std::optional<chunk> next();

    [[nodiscard]] const std::string& error() const { return error_; }

    // Where the walk is: past the last chunk given.
    [[nodiscard]] std::size_t at() const { return at_; }

private:
    [[nodiscard]] std::string name(std::string_view id) const;

    std::string_view file_;
    std::size_t at_;
    std::size_t end_;
    chunk_layout layout_;
    std::string error_;
};

} // namespace palramp::reading

#endif
