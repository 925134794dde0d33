#include "convert.hpp"

#include <string>

#include <gtest/gtest.h>

#include "expected.hpp"
#include "streams.hpp"

namespace {

using palramp::chunk_bytes;
using streams::tool_run;
using streams::tool_runs;

streams::outcome run_checked(
    streams::source& in, streams::sink& out, streams::run_function run = tool_runs[0].run)
{
    const streams::outcome result = streams::run_over(in, out, run);
    EXPECT_TRUE(in.closed);
    EXPECT_TRUE(out.closed);
    return result;
}

const std::string seven_bytes("\x80\x40\xff\x0a\x14\x1a\x01", 7);

TEST(Run, CleanInputGivesEveryWordAndZero)
{
    streams::source in{seven_bytes};
    streams::sink out;
    const auto [text, status] = run_checked(in, out);
    EXPECT_EQ(text, "31983,3137,0,");
    EXPECT_EQ(status, 0);
}

TEST(Run, ReadFailureAfterAnyByteKeepsTheWordsSoFarAndFails)
{
    for (std::size_t k = 0; k <= seven_bytes.size(); ++k) {
        streams::source in{seven_bytes, k};
        streams::sink out;
        const auto [text, status] = run_checked(in, out);
        EXPECT_EQ(text, expected_text(seven_bytes.substr(0, k))) << "read fails after " << k;
        EXPECT_EQ(status, 255) << "read fails after " << k;
    }
}

TEST(Run, InputEndsAtAFailedReadEvenIfLaterReadsWouldSucceed)
{
    for (const tool_run& s : tool_runs) {
        const std::size_t chunk = chunk_bytes(s.to);
        const std::string data(2 * chunk, '\x40');
        for (const std::size_t k : {std::size_t{5}, chunk - 2, chunk - 1, chunk, chunk + 1}) {
            streams::source in{data, k};
            in.fail_once = true;
            streams::sink out;
            const auto [text, status] = run_checked(in, out, s.run);
            EXPECT_EQ(text, expected_text(data.substr(0, k))) << s.name << ", read fails once after " << k;
            EXPECT_EQ(status, 255) << s.name << ", read fails once after " << k;
        }
    }
}

TEST(Run, FailedCloseOfEitherStreamFailsButKeepsTheOutput)
{
    for (const bool input : {true, false}) {
        streams::source in{seven_bytes};
        streams::sink out;
        (input ? in.fail_close : out.fail_close) = true;
        const auto [text, status] = run_checked(in, out);
        EXPECT_EQ(text, "31983,3137,0,") << (input ? "input" : "output");
        EXPECT_EQ(status, 255) << (input ? "input" : "output");
    }
}

TEST(Run, FailedWriteFails)
{
    const std::string many(3000, '\x7f'); // 1000 words, more than one stdio buffer of text
    const std::string full = expected_text(many);
    for (const std::size_t room : {std::size_t{0}, std::size_t{5}, std::size_t{4096}, full.size() - 1}) {
        streams::source in{many};
        streams::sink out;
        out.fail_write_at = room;
        const auto [text, status] = run_checked(in, out);
        EXPECT_EQ(status, 255) << "output room " << room;
        EXPECT_EQ(text, full.substr(0, text.size())) << "output room " << room;
    }
}

// A write that fails or takes only part of the text may be followed by writes
// that succeed (a disk that gets room again, a quota raised, a reader that
// comes back); anything written after it would leave a gap in the file. So
// after the first failed or short write nothing more is written: what reached
// the file is always a prefix of the right text.
TEST(Run, NothingIsWrittenAfterAFailedOrShortWrite)
{
    for (const tool_run& s : tool_runs) {
        const std::string data(3 * chunk_bytes(s.to) + 7, '\x99');
        const std::string full = expected_text(data);
        const std::size_t chunk_text = expected_text(data.substr(0, chunk_bytes(s.to))).size();
        for (const std::size_t at : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, chunk_text - 1,
                 chunk_text, chunk_text + 1, 2 * chunk_text, full.size() - 1}) {
            streams::source in{data};
            streams::sink out;
            out.fail_write_at = at;
            out.fail_once = true;
            const auto [text, status] = run_checked(in, out, s.run);
            EXPECT_EQ(status, 255) << s.name << ", a write fails once at " << at;
            EXPECT_EQ(text, full.substr(0, at)) << s.name << ", a write fails once at " << at;
        }
    }
}

} // namespace
