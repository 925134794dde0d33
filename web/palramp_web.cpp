// The page's way into the tool's own formatting code. The page copies a piece
// of the file into input(), calls convert() and copies the text out of
// text(): bytes in, the same kernels as the command-line tool, text out.

#include <array>
#include <cstddef>

#include "format.hpp"
#include "word_text.hpp"

namespace {

// Pieces of 256 Ki records: a few calls for a palette-sized file, and few
// enough copies in and out for a 64 MiB one that their cost is small.
constexpr std::size_t piece_records = 1U << 18U;
constexpr std::size_t piece_bytes = piece_records * palramp::record_size;
constexpr std::size_t text_capacity = piece_records * palramp::word_text_max + palramp::text_overhang;

std::array<unsigned char, piece_bytes> in_buffer;
std::array<char, text_capacity> text_buffer;

} // namespace

// What JavaScript may call.
extern "C" {

unsigned char* input()
{
    return in_buffer.data();
}

std::size_t input_capacity()
{
    return in_buffer.size();
}

const char* text()
{
    return text_buffer.data();
}

// Formats the first `bytes` bytes of input() (at most input_capacity(); only
// the file's last piece may end inside a record) and returns the length of
// the text at text().
std::size_t convert(std::size_t bytes)
{
    if (bytes > in_buffer.size()) {
        return 0;
    }
    const std::size_t records = palramp::complete_last_record(in_buffer.data(), bytes);
    const char* end = palramp::best_formatter()(in_buffer.data(), records, text_buffer.data());
    return static_cast<std::size_t>(end - text_buffer.data());
}

} // extern "C"
