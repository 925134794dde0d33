#ifndef PALRAMP_FORMAT_HPP
#define PALRAMP_FORMAT_HPP

// Turning whole records into their text, the work inside each chunk.

#include <cstddef>

#include "convert.hpp"

namespace palramp {

// The formatters write whole vector or 8-byte stores, of which only the text
// counts, so a text buffer needs this much room past the end of its text.
inline constexpr std::size_t text_overhang = 16;

// Formats `records` whole records from in into text and returns the end of the
// text. Both give the same text for every input.
char* format_records_portable(const unsigned char* in, std::size_t records, char* text);
char* format_records_vector(const unsigned char* in, std::size_t records, char* text);

// The vector form where this processor has it, else the portable one.
using formatter = char* (*)(const unsigned char*, std::size_t, char*);
formatter best_formatter();

} // namespace palramp

#endif
