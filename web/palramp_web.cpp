// The page's way into the tool's own formatting code, run in the page's
// worker. The worker copies a piece of the file into input(), calls convert()
// and copies the text out of text(): bytes in, the same kernels as the
// command-line tool, text out. Text palettes are read here too, since their
// bytes are as untrusted as any.

#include <array>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "format.hpp"
#include "palette.hpp"
#include "word_text.hpp"

namespace {

// Pieces of 256 Ki records: a few calls for a palette-sized file, and few
// enough copies in and out for a 64 MiB one that their cost is small.
constexpr std::size_t piece_records = 1U << 18U;
constexpr std::size_t piece_bytes = piece_records * palramp::record_size;
constexpr std::size_t text_capacity = piece_records * palramp::word_text_max + palramp::text_overhang;

static_assert(palramp::head_size <= piece_bytes, "a file's head is looked at in input()");

std::array<unsigned char, piece_bytes> in_buffer;
std::array<char, text_capacity> text_buffer;

// malloc, which says when there is not enough memory instead of stopping.
std::unique_ptr<void, void (*)(void*)> palette_buffer{nullptr, std::free};
std::size_t palette_room = 0;
palramp::parsed_palette palette;

// A bound broken by the caller is a bug in the page, and stops it loudly
// rather than converting less than it was given.
void check_fits(std::size_t bytes, std::size_t room = in_buffer.size())
{
    if (bytes > room) {
        std::abort();
    }
}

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
    check_fits(bytes);
    const std::size_t records = palramp::complete_last_record(in_buffer.data(), bytes);
    const char* end = palramp::best_formatter()(in_buffer.data(), records, text_buffer.data());
    return static_cast<std::size_t>(end - text_buffer.data());
}

const char* kernel()
{
    return palramp::best_kernel().name;
}

std::size_t head_size()
{
    return palramp::head_size;
}

// The kind of a file of `size` bytes (a double, which holds any file size
// exactly) whose first `bytes` bytes are in input().
int identify(std::size_t bytes, double size)
{
    check_fits(bytes);
    const std::string_view head(reinterpret_cast<const char*>(in_buffer.data()), bytes);
    return static_cast<int>(palramp::identify(head, static_cast<std::uint64_t>(size)));
}

const char* kind_name(int kind)
{
    return palramp::kind_name(static_cast<palramp::palette_kind>(kind));
}

// The bytes in use of the colour table in input().
std::size_t table_bytes()
{
    return palramp::table_bytes({reinterpret_cast<const char*>(in_buffer.data()), palramp::table_size});
}

unsigned bits_used(std::size_t bytes)
{
    check_fits(bytes);
    return palramp::bits_used(in_buffer.data(), bytes);
}

int saved_as_shifted(unsigned bits)
{
    return palramp::saved_as_shifted(bits) ? 1 : 0;
}

void fix_shifted(std::size_t bytes)
{
    check_fits(bytes);
    palramp::fix_shifted(in_buffer.data(), bytes);
}

// Room for a whole text palette of `size` bytes, or null when there is not
// that much memory.
unsigned char* palette_text(std::size_t size)
{
    palette = {};
    palette_buffer.reset(std::malloc(size == 0 ? 1 : size));
    palette_room = palette_buffer ? size : 0;
    return static_cast<unsigned char*>(palette_buffer.get());
}

// Reads the text palette of `size` bytes at palette_text() as a palette of
// this kind, and returns the line of its first error, or 0.
std::size_t parse_palette(int kind, std::size_t size)
{
    check_fits(size, palette_room);
    const std::string_view text(reinterpret_cast<const char*>(palette_buffer.get()), size);
    palette = palramp::parse_text_palette(static_cast<palramp::palette_kind>(kind), text);
    palette_buffer.reset();
    palette_room = 0;
    return palette.error_line;
}

const unsigned char* palette_bytes()
{
    return palette.bytes.data();
}

std::size_t palette_size()
{
    return palette.bytes.size();
}

const char* palette_error()
{
    return palette.error.c_str();
}

} // extern "C"
