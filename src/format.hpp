#ifndef PALRAMP_FORMAT_HPP
#define PALRAMP_FORMAT_HPP

// Turning whole records into their text, the work inside each chunk.

#include <cstddef>

#include "record.hpp"

namespace palramp {

// The formatters write whole vector or 8-byte stores, of which only the text
// counts, so a text buffer needs this much room past the end of its text.
inline constexpr std::size_t text_overhang = 16;

// Formats `records` whole records from in into text and returns the end of the
// text. Every formatter gives the same text for every input.
using formatter = char* (*)(const unsigned char* in, std::size_t records, char* text);

struct kernel {
    const char* name;
    formatter format;
    bool (*supported)(); // whether this processor can run it
};

class kernel_list {
public:
    constexpr kernel_list(const kernel* first, const kernel* last)
        : first_(first)
        , last_(last)
    {
    }
    [[nodiscard]] constexpr const kernel* begin() const { return first_; }
    [[nodiscard]] constexpr const kernel* end() const { return last_; }

private:
    const kernel* first_;
    const kernel* last_;
};

// Every kernel in this build, best first; the portable one comes last and runs
// on any processor.
kernel_list kernels();

// Completes a short last record in in[0, bytes) with zero bytes, which give
// the same zero fields as the components that are missing, and returns the
// number of records. in must have room for record_size - 1 more bytes.
std::size_t complete_last_record(unsigned char* in, std::size_t bytes);

// The first kernel that this processor can run.
const kernel& best_kernel();

inline formatter best_formatter()
{
    return best_kernel().format;
}

} // namespace palramp

#endif
