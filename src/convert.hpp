#ifndef PALRAMP_CONVERT_HPP
#define PALRAMP_CONVERT_HPP

#include <cstddef>
#include <cstdio>

namespace palramp {

// Exit statuses: a failure anywhere (open, read, close, write) is 255, never a message.
inline constexpr int status_ok = 0;
inline constexpr int status_failed = 255;

// The input is read in chunks of a whole number of 3-byte records, enough that
// the cost of each read and write call vanishes. The text of a chunk, at most
// 48 KiB, still goes into a pipe (64 KiB on Linux) without blocking midway.
inline constexpr std::size_t record_size = 3;
inline constexpr std::size_t records_per_chunk = 1U << 13U;
inline constexpr std::size_t chunk_bytes = records_per_chunk * record_size;

// Writes one "%d," word per 3-byte record of f to out; a short last record is
// completed with zero fields. Returns false when a read or a write failed.
bool convert(std::FILE* f, std::FILE* out);

// The whole run over an opened input: convert, close f, flush out. Returns the
// exit status. f is closed in every case.
int run(std::FILE* f, std::FILE* out);

} // namespace palramp

#endif
