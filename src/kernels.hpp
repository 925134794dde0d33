#ifndef PALRAMP_KERNELS_HPP
#define PALRAMP_KERNELS_HPP

// What the formatting kernels share; each kernel is in its own file, and only
// format.cpp chooses between them.

#include <cstddef>

#include "record.hpp"

namespace palramp {

char* format_records_portable(const unsigned char* in, std::size_t records, char* text);

#ifdef PALRAMP_HAVE_AVX2
char* format_records_avx2(const unsigned char* in, std::size_t records, char* text);
bool avx2_supported();
#endif

#ifdef PALRAMP_HAVE_SSSE3
char* format_records_ssse3(const unsigned char* in, std::size_t records, char* text);
bool ssse3_supported();
#endif

} // namespace palramp

#endif
