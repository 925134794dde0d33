#ifndef PALRAMP_SINK_HPP
#define PALRAMP_SINK_HPP

#include "record.hpp"

namespace palramp {

// What the open descriptor fd writes to, asked once at start.
sink sink_of(int fd);

} // namespace palramp

#endif
