#ifndef PALRAMP_CONVERT_HPP
#define PALRAMP_CONVERT_HPP

#include <cstdio>

#include "record.hpp"

namespace palramp {

// Exit statuses: a failure anywhere (open, read, close, write) is 255, never a message.
inline constexpr int status_ok = 0;
inline constexpr int status_failed = 255;

// Writes one "%d," word per 3-byte record of f to out, in chunks sized for
// the sink `to`; a short last record is completed with zero fields. Returns
// false when a read or a write failed. Nothing is written after a failed or
// short write, so that what reached out is always a prefix of the right text,
// never text with a gap in it. One conversion at a time: the chunk's buffers
// are static.
bool convert(std::FILE* f, std::FILE* out, sink to);

// The whole run over an opened input: convert, close f, flush and close out.
// Returns the exit status. Both streams are closed in every case.
int run(std::FILE* f, std::FILE* out, sink to);

} // namespace palramp

#endif
