#ifndef PALRAMP_RECORD_HPP
#define PALRAMP_RECORD_HPP

// The shape of the input and of the chunks it is read in, shared by the read
// loop and the formatting kernels.

#include <cstddef>

namespace palramp {

// A colour record is three bytes: red, green, blue.
inline constexpr std::size_t record_size = 3;

// Where the text goes decides how much of the input each write carries.
enum class sink {
    pipe, // a pipe, a socket, or anything that fstat cannot tell
    file, // a regular file or a device
};

// The input is read in chunks of a whole number of records, and each chunk's
// text goes out in one write. Into a pipe, the text of a chunk, at most
// 48 KiB, fits into the pipe's buffer (64 KiB on Linux) at once, so the reader
// copies it out while the next chunk is formatted; a larger write would wait
// for the reader. A file or a device takes any write at once, and there the
// cost of each call counts, so the chunks are eight times as large.
constexpr std::size_t chunk_records(sink s)
{
    return s == sink::pipe ? std::size_t{1} << 13U : std::size_t{1} << 16U;
}
constexpr std::size_t chunk_bytes(sink s)
{
    return chunk_records(s) * record_size;
}
inline constexpr std::size_t most_chunk_records = chunk_records(sink::file);

static_assert(chunk_records(sink::pipe) <= most_chunk_records);

} // namespace palramp

#endif
