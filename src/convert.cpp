#include "convert.hpp"

#include <array>
#include <cerrno>

#include "format.hpp"
#include "word_text.hpp"

namespace palramp {
namespace {

// In static storage, not on the stack: their pages are mapped only when first
// touched, so a palette touches a page or two and starts as fast as with
// small buffers, where a stack frame this large is probed, or zeroed, page by
// page. The kernel copies a read into the input a few times slower when the
// buffer starts off a cache line (a heap block 16 bytes past a page start, for
// one), so both buffers start on one; aligning them to a page gained nothing.
struct alignas(64) buffers {
    std::array<unsigned char, most_chunk_records * record_size> in;
    std::array<char, most_chunk_records * word_text_max + text_overhang> text;
};
buffers chunk;

// The last words can sit in out's buffer, so only the flush tells whether they
// were written at all, and on network and FUSE file systems a write can fail
// only when the file is closed. An output that was never open fails its close
// with EBADF; that is no error when nothing had to be written to it, since
// any write would have failed first.
bool close_output(std::FILE* out)
{
    const bool written = std::fflush(out) == 0 && std::ferror(out) == 0;
    errno = 0;
    const bool closed = std::fclose(out) == 0 || errno == EBADF;
    return written && closed;
}

} // namespace

bool convert(std::FILE* f, std::FILE* out, sink to)
{
    unsigned char* const in = chunk.in.data();
    char* const text = chunk.text.data();
    const std::size_t bytes = chunk_bytes(to);
    const formatter format_records = best_formatter();
    for (;;) {
        // fread returns less than asked for only at the end of the input or on
        // a read error, and a chunk is a whole number of records, so only the
        // last chunk can end inside a record.
        const std::size_t n = std::fread(in, 1, bytes, f);
        const bool last = n < bytes;
        const char* end = format_records(in, complete_last_record(in, n), text);
        const auto size = static_cast<std::size_t>(end - text);
        // A short write is a failure too: a later write could succeed and
        // leave a gap in the text.
        if (std::fwrite(text, 1, size, out) != size) {
            return false;
        }
        if (last) {
            break;
        }
    }
    return std::ferror(f) == 0;
}

int run(std::FILE* f, std::FILE* out, sink to)
{
    bool ok = convert(f, out, to);
    // A read error must not pass as a clean end of input, and a close can fail
    // on its own.
    ok = std::fclose(f) == 0 && ok;
    ok = close_output(out) && ok;
    return ok ? status_ok : status_failed;
}

} // namespace palramp
