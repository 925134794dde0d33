// The fast loop against the plain per-byte one, over random inputs whose
// lengths sit on and around the chunk boundaries, with reads that fail at
// random places and arrive in pieces of random size.

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert.hpp"
#include "expected.hpp"
#include "reference.hpp"
#include "streams.hpp"

namespace {

using palramp::chunk_bytes;
using palramp::sink;

// Each run gets a fresh copy of the plan's stream, so both loops see the same.
streams::outcome run_with(const streams::source& plan, streams::run_function run)
{
    streams::source in = plan;
    streams::sink out;
    return streams::run_over(in, out, run);
}

std::vector<std::size_t> lengths(std::mt19937& gen, sink to)
{
    std::vector<std::size_t> n{0, 1, 2, 3, 4, 5, 6};
    for (std::size_t k = 1; k <= 3; ++k) {
        for (std::size_t d = 0; d <= 4; ++d) {
            n.push_back(k * chunk_bytes(to) + d - 2); // two either side of each boundary
        }
    }
    // Up to four of the pipe's chunks, and so, for the file's larger chunks,
    // inputs that end inside the first.
    std::uniform_int_distribution<std::size_t> any(0, 4 * chunk_bytes(sink::pipe));
    for (int i = 0; i < 40; ++i) {
        n.push_back(any(gen));
    }
    return n;
}

TEST(Differential, FastLoopMatchesThePerByteLoop)
{
    std::mt19937 gen(20261222);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::size_t pieces[] = {streams::never, 1, 2, 7, 4096, chunk_bytes(sink::pipe) - 1,
        chunk_bytes(sink::pipe) + 1, chunk_bytes(sink::file) + 1};
    for (const auto& [into, to, run] : streams::tool_runs) {
        for (const std::size_t n : lengths(gen, to)) {
            streams::source p{std::string(n, '\0')};
            for (auto& c : p.data) {
                c = static_cast<char>(byte(gen));
            }
            for (int variant = 0; variant < 4; ++variant) {
                p.most_per_read
                    = pieces[std::uniform_int_distribution<std::size_t>(0, std::size(pieces) - 1)(gen)];
                p.fail_read_at
                    = variant == 0 ? streams::never : std::uniform_int_distribution<std::size_t>(0, n)(gen);
                p.fail_close = variant == 3;
                const streams::outcome fast = run_with(p, run);
                const streams::outcome plain = run_with(p, reference_run);
                ASSERT_EQ(fast.status, plain.status)
                    << into << ", length " << n << ", read fails at " << p.fail_read_at;
                ASSERT_EQ(fast.text, plain.text) << into << ", length " << n << ", read fails at "
                                                 << p.fail_read_at << ", pieces of " << p.most_per_read;
            }
        }
    }
}

TEST(Differential, FailedWriteFailsAtAnyPoint)
{
    std::mt19937 gen(7);
    const std::string data(3 * chunk_bytes(sink::pipe) + 1, '\x99');
    const std::string full = expected_text(data);
    std::uniform_int_distribution<std::size_t> at(0, full.size() - 1);
    for (int i = 0; i < 50; ++i) {
        streams::source in{data};
        streams::sink out;
        out.fail_write_at = i == 0 ? 0 : i == 1 ? full.size() - 1 : at(gen);
        const auto [text, status] = streams::run_over(in, out, streams::run_into<sink::pipe>);
        EXPECT_EQ(status, 255) << "write fails at " << out.fail_write_at;
        EXPECT_EQ(text, full.substr(0, text.size())) << "write fails at " << out.fail_write_at;
    }
}

} // namespace
