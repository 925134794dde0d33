// Feeds the fuzzer's bytes to the conversion as a file's contents, through
// real stdio streams, and checks text and status against the per-byte
// reference. The first four bytes choose a failure: none, a read after some
// number of bytes, the close, or a write after some number of bytes of text;
// and the sink whose chunks the run uses.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "convert.hpp"
#include "reference.hpp"
#include "streams.hpp"

namespace {

enum class failure { none, read, close, write };

streams::outcome run_with(const std::string& data, failure fail, std::size_t at, streams::run_function run)
{
    streams::source in{data};
    in.fail_read_at = fail == failure::read ? at : streams::never;
    in.fail_close = fail == failure::close;
    in.most_per_read = 1 + at % 5000; // pieces of every size, as a pipe delivers them
    streams::sink out;
    out.fail_write_at = fail == failure::write ? at : streams::never;
    return streams::run_over(in, out, run);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    if (size < 4) {
        return 0;
    }
    const auto fail = static_cast<failure>(bytes[0] % 4);
    const std::size_t at = bytes[1] | std::size_t{bytes[2]} << 8U | std::size_t{bytes[3]} << 16U;
    const std::string data(reinterpret_cast<const char*>(bytes) + 4, size - 4);

    const streams::outcome fast = run_with(data, fail, at, streams::tool_runs[bytes[0] / 4 % 2].run);
    const streams::outcome plain = run_with(data, fail, at, reference_run);
    if (fast.status != plain.status) {
        std::abort();
    }
    // Where a write fails, how much text got out first depends on buffering;
    // whatever did get out must be the start of the whole text.
    if (fail == failure::write) {
        const std::string whole = run_with(data, failure::none, at, reference_run).text;
        if (whole.compare(0, fast.text.size(), fast.text) != 0) {
            std::abort();
        }
    } else if (fast.text != plain.text) {
        std::abort();
    }
    return 0;
}
