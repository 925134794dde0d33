// The page's way into the tool's own formatting code, run in the page's
// worker. The worker copies a piece of the file into input(), calls convert()
// and copies the text out of text(): bytes in, the same kernels as the
// command-line tool, text out. Every file whose head does not show it to be
// raw bytes is read here whole by the palette reader, since its bytes are as
// untrusted as any and only the whole file tells what it is.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format.hpp"
#include "palette.hpp"
#include "word_text.hpp"
#include "writers.hpp"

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
std::unique_ptr<void, void (*)(void*)> file_buffer{nullptr, std::free};
std::size_t file_size = 0;
palramp::palette_read palette;
palramp::five_bit_survey five_bit;
std::string palette_file_name;
palramp::palette_written written;

// Whether an allocation failed, such as that of a large image's pixels. The
// converter is built without exceptions, so there is nothing to unwind to:
// it stops, and the page asks this to tell the file too large for memory.
bool out_of_memory = false;

[[noreturn]] void no_memory()
{
    out_of_memory = true;
    std::abort();
}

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

// Whether a file of `size` bytes (a double, which holds any file size
// exactly) whose first `bytes` bytes are in input() is raw bytes whatever
// follows, and so can be converted a piece at a time without being read whole.
int raw_whatever_follows(std::size_t bytes, double size)
{
    check_fits(bytes);
    const std::string_view head(reinterpret_cast<const char*>(in_buffer.data()), bytes);
    return palramp::raw_whatever_follows(head, static_cast<std::uint64_t>(size)) ? 1 : 0;
}

const char* kind_name(int kind)
{
    return palramp::kind_name(static_cast<palramp::palette_kind>(kind));
}

// What raw bytes are called, as a message names a file read as them.
const char* raw_what()
{
    return palramp::kind_what(palramp::palette_kind::raw);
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

int saved_as_6_bit(unsigned bits)
{
    return palramp::saved_as_6_bit(bits) ? 1 : 0;
}

void fix_shifted(std::size_t bytes)
{
    check_fits(bytes);
    palramp::fix_shifted(in_buffer.data(), bytes);
}

void scale_6_bit(std::size_t bytes)
{
    check_fits(bytes);
    palramp::scale_6_bit(in_buffer.data(), bytes);
}

// A survey of 5-bit colours, begun for each file and added to by
// survey_5_bit() a piece at a time, in whole colours, as bits_used() is.
void begin_5_bit_survey()
{
    five_bit = {};
}

void survey_5_bit(std::size_t bytes)
{
    check_fits(bytes);
    palramp::survey_5_bit(five_bit, in_buffer.data(), bytes);
}

// Whether colours read as this kind (a number read_palette() returns) take
// the corrections: words are 5-bit fields already, each widened as palramp
// needs it.
int takes_corrections(int kind)
{
    return palramp::reads_words(static_cast<palramp::palette_kind>(kind)) ? 0 : 1;
}

// The warnings for the colours surveyed, whose bytes have `bits` set, as
// palramp-import gives them, naming the page's controls: a sentence a line.
const char* correction_warnings(unsigned bits, int mended)
{
    static std::string joined;
    joined.clear();
    const palramp::correction applied
        = mended != 0 ? palramp::correction::fix_5_bit : palramp::correction::none;
    for (const std::string& w : palramp::correction_warnings(applied, bits, five_bit,
             {"\"Download the corrected palramp.raw\"", "\"Mend 5-bit colours\"",
                 "\"Download the 8-bit palramp.raw\""})) {
        joined += (joined.empty() ? "" : "\n") + w;
    }
    return joined.c_str();
}

void fix_5_bit(std::size_t bytes)
{
    check_fits(bytes);
    palramp::fix_5_bit(in_buffer.data(), bytes);
}

// Room for a whole file of `size` bytes, or null when there is not that much
// memory.
unsigned char* file_room(std::size_t size)
{
    std::set_new_handler(no_memory);
    out_of_memory = false;
    palette = {};
    file_buffer.reset(std::malloc(size == 0 ? 1 : size));
    file_size = file_buffer ? size : 0;
    return static_cast<unsigned char*>(file_buffer.get());
}

palramp::pixel_colours pixel_colours(int distinct)
{
    return distinct != 0 ? palramp::pixel_colours::distinct : palramp::pixel_colours::cells;
}

// Reads the file of `size` bytes at file_room() as the palette its content
// shows, an image without a colour table as its distinct colours if
// `distinct`, and returns its kind; the rest of what was read is told by the
// functions below. Raw bytes are the file itself, which the page converts a
// piece at a time, so no copy of them is kept: palette_size() is then 0.
int read_palette(std::size_t size, int distinct)
{
    check_fits(size, file_size);
    const std::string_view file(reinterpret_cast<const char*>(file_buffer.get()), size);
    palette = palramp::read_palette(file, std::nullopt, pixel_colours(distinct));
    file_buffer.reset();
    file_size = 0;
    if (palette.kind == palramp::palette_kind::raw) {
        palette.bytes = std::vector<unsigned char>();
    }
    return static_cast<int>(palette.kind);
}

// A byte offset or word count from the page, a whole number that a double
// holds exactly; anything else is a bug in the page.
std::uint64_t whole_number(double n)
{
    constexpr double most_exact = 9007199254740992.0; // 2^53
    if (!(n >= 0 && n <= most_exact) || static_cast<double>(static_cast<std::uint64_t>(n)) != n) {
        std::abort();
    }
    return static_cast<std::uint64_t>(n);
}

// Reads the file of `size` bytes at file_room() as little-endian 15-bit
// words: `count` of them from byte `offset`, or all to the end when `count`
// is negative. The rest is told as read_palette() tells it.
int read_bgr555(std::size_t size, double offset, double count)
{
    check_fits(size, file_size);
    const std::string_view file(reinterpret_cast<const char*>(file_buffer.get()), size);
    palette = palramp::read_bgr555(file, whole_number(offset),
        count < 0 ? std::nullopt : std::optional<std::uint64_t>(whole_number(count)));
    file_buffer.reset();
    file_size = 0;
    return static_cast<int>(palette.kind);
}

// Whether the converter stopped because an allocation failed.
int ran_out_of_memory()
{
    return out_of_memory ? 1 : 0;
}

int read_distinct_readable()
{
    return palette.distinct_readable ? 1 : 0;
}

// Whether the file refused is no palette of any kind, whose bytes only a
// reading chosen as raw bytes takes for colours.
int read_raw_readable()
{
    return palette.raw_readable ? 1 : 0;
}

int read_ok()
{
    return palette.ok ? 1 : 0;
}

const char* read_what()
{
    return palette.what.c_str();
}

// A double, which holds any line number exactly.
double read_line()
{
    return static_cast<double>(palette.line);
}

const char* read_line_text()
{
    return palette.line_text.c_str();
}

const char* read_error()
{
    return palette.error.c_str();
}

// What the reader warns of, when it read colours: a sentence a line.
const char* read_warnings()
{
    static std::string joined;
    joined.clear();
    for (const std::string& w : palette.warnings) {
        joined += (joined.empty() ? "" : "\n") + w;
    }
    return joined.c_str();
}

// The kinds of palette file, by number from 0, as the writers name them, or
// null past the last.
const char* export_kind_name(int k)
{
    if (k < 0 || static_cast<std::size_t>(k) >= palramp::export_kinds.size()) {
        return nullptr;
    }
    return palramp::export_name(palramp::export_kinds.at(static_cast<std::size_t>(k)));
}

// The first extension that gives kind k, such as ".pal" for jasc, or "".
const char* export_extension(int k)
{
    for (const auto& [extension, kind] : palramp::export_extensions) {
        if (kind == palramp::export_kinds.at(static_cast<std::size_t>(k))) {
            return extension.data();
        }
    }
    return "";
}

// Room for the UTF-8 name, `size` bytes, of the file whose colours are
// written, which gives a GIMP palette its Name: as palramp-export gives it.
char* palette_name_room(std::size_t size)
{
    palette_file_name.assign(size, '\0');
    return palette_file_name.data();
}

// Writes the colours in the first `bytes` bytes of input() as a palette file
// of kind k, with palramp-export's defaults, a last colour cut short completed
// with zeros as palramp completes it. Returns 1 when written, the file then
// at written_bytes(), or 0 when the writer refuses the colours, for the
// reason at written_error().
int write_palette(int k, std::size_t bytes)
{
    check_fits(bytes);
    std::string colours(reinterpret_cast<const char*>(in_buffer.data()), bytes);
    colours.resize((bytes + palramp::record_size - 1) / palramp::record_size * palramp::record_size, '\0');
    palramp::export_options options;
    options.name = palramp::palette_name_of_file(palette_file_name);
    written = palramp::write_palette(palramp::export_kinds.at(static_cast<std::size_t>(k)), colours, options);
    return written.error.empty() ? 1 : 0;
}

const unsigned char* written_bytes()
{
    return reinterpret_cast<const unsigned char*>(written.bytes.data());
}

std::size_t written_size()
{
    return written.bytes.size();
}

const char* written_error()
{
    return written.error.c_str();
}

const unsigned char* palette_bytes()
{
    return palette.bytes.data();
}

std::size_t palette_size()
{
    return palette.bytes.size();
}

} // extern "C"
