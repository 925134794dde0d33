#ifndef PALRAMP_TESTS_STREAMS_HPP
#define PALRAMP_TESTS_STREAMS_HPP

// Real stdio streams (glibc fopencookie) that fail exactly where a test says:
// a read after a given number of bytes, the close, or a write past a given
// number of bytes. The state lives in the test, so it outlives the stream.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include <sys/types.h>

#include "convert.hpp"

namespace streams {

inline constexpr std::size_t never = std::numeric_limits<std::size_t>::max();

struct source {
    std::string data;
    std::size_t fail_read_at = never; // reads fail once this many bytes were delivered
    bool fail_close = false;
    std::size_t most_per_read = never; // like a pipe, deliver at most this much per read
    bool fail_once = false;            // a transient failure: later reads go on
    std::size_t delivered = 0;
    bool closed = false;
};

struct sink {
    std::size_t fail_write_at = never; // writes fail once the text would grow past this
    bool fail_once = false;            // then take everything, as after a transient failure
    bool fail_close = false;           // as a network file system reports a late write error
    std::string text;
    bool closed = false;
};

// Either stream's close: it records that it happened, and fails where asked.
template <class State>
int close_cookie(void* c)
{
    auto& s = *static_cast<State*>(c);
    s.closed = true;
    if (s.fail_close) {
        errno = EIO;
        return -1;
    }
    return 0;
}

inline FILE* open_source(source& s)
{
    cookie_io_functions_t io{};
    io.read = [](void* c, char* buf, std::size_t size) -> ssize_t {
        auto& s = *static_cast<source*>(c);
        if (s.delivered == s.fail_read_at) {
            if (s.fail_once) {
                s.fail_read_at = never;
            }
            errno = EIO;
            return -1;
        }
        const std::size_t end = std::min(s.data.size(), s.fail_read_at);
        const std::size_t n = std::min({size, end - s.delivered, s.most_per_read});
        std::memcpy(buf, s.data.data() + s.delivered, n);
        s.delivered += n;
        return static_cast<ssize_t>(n);
    };
    io.close = close_cookie<source>;
    return fopencookie(&s, "rb", io);
}

inline FILE* open_sink(sink& s)
{
    cookie_io_functions_t io{};
    io.write = [](void* c, const char* buf, std::size_t size) -> ssize_t {
        auto& s = *static_cast<sink*>(c);
        const std::size_t room = s.fail_write_at - std::min(s.fail_write_at, s.text.size());
        const std::size_t n = std::min(size, room);
        s.text.append(buf, n);
        if (n < size && s.fail_once) {
            s.fail_write_at = never;
        }
        if (n == 0) {
            // 0, not -1: glibc takes a negative result as a byte count and
            // reads past the caller's buffer.
            errno = ENOSPC;
        }
        return static_cast<ssize_t>(n);
    };
    io.close = close_cookie<sink>;
    return fopencookie(&s, "wb", io);
}

struct outcome {
    std::string text;
    int status;
};

// A whole run (the tool's, or the reference's) from in to out over real
// streams, which the run closes: its exit status and the text that got out.
using run_function = int (*)(std::FILE* f, std::FILE* out);
outcome run_over(source& in, sink& out, run_function run);

// The tool's whole run as it is made into each kind of sink, whose chunks
// differ.
template <palramp::sink S>
int run_into(std::FILE* f, std::FILE* out)
{
    return palramp::run(f, out, S);
}
struct tool_run {
    const char* name;
    palramp::sink to;
    run_function run;
};
inline constexpr tool_run tool_runs[] = {
    {"into a pipe", palramp::sink::pipe, run_into<palramp::sink::pipe>},
    {"into a file", palramp::sink::file, run_into<palramp::sink::file>},
};

} // namespace streams

#endif
