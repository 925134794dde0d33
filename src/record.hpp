#ifndef PALRAMP_RECORD_HPP
#define PALRAMP_RECORD_HPP

// The shape of the input, shared by the read loop and the formatting kernels.

#include <cstddef>

namespace palramp {

// A colour record is three bytes: red, green, blue.
inline constexpr std::size_t record_size = 3;

// The input is read in chunks of a whole number of records, enough that the
// cost of each read and write call vanishes. The text of a chunk, at most
// 48 KiB, still goes into a pipe (64 KiB on Linux) without blocking midway.
inline constexpr std::size_t records_per_chunk = 1U << 13U;
inline constexpr std::size_t chunk_bytes = records_per_chunk * record_size;

} // namespace palramp

#endif
