// The sink the tool's chunk size is chosen for, asked of real descriptors of
// each kind that standard output can be.

#include "sink.hpp"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace palramp {

void PrintTo(sink s, std::ostream* os)
{
    *os << (s == sink::pipe ? "sink::pipe" : "sink::file");
}

} // namespace palramp

namespace {

using palramp::sink;

// Each opener leaves every descriptor it opens in `opened`, for the test to
// close, and returns the one to ask about.
int regular_file(std::vector<int>& opened)
{
    std::string path = (std::filesystem::temp_directory_path() / "palramp-sink-XXXXXX").string();
    const int fd = mkstemp(path.data());
    if (fd >= 0) {
        opened.push_back(fd);
        unlink(path.c_str());
    }
    return fd;
}

int dev_null(std::vector<int>& opened)
{
    const int fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (fd >= 0) {
        opened.push_back(fd);
    }
    return fd;
}

int pipe_write_end(std::vector<int>& opened)
{
    std::array<int, 2> fds{};
    if (pipe(fds.data()) != 0) {
        return -1;
    }
    opened.insert(opened.end(), {fds[0], fds[1]});
    return fds[1];
}

int socket_end(std::vector<int>& opened)
{
    std::array<int, 2> fds{};
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds.data()) != 0) {
        return -1;
    }
    opened.insert(opened.end(), {fds[0], fds[1]});
    return fds[0];
}

// A descriptor fstat fails on, such as standard output closed before the
// start, gets the smaller chunks, which suit any sink.
int closed_descriptor(std::vector<int>& opened)
{
    const int fd = dev_null(opened);
    opened.clear();
    close(fd);
    return fd;
}

TEST(SinkOf, EachKindOfDescriptor)
{
    struct sink_case {
        const char* name;
        int (*open)(std::vector<int>&);
        sink expected;
    };
    const std::array<sink_case, 5> cases{{
        {"regular file", regular_file, sink::file},
        {"/dev/null", dev_null, sink::file},
        {"pipe", pipe_write_end, sink::pipe},
        {"socket", socket_end, sink::pipe},
        {"closed descriptor", closed_descriptor, sink::pipe},
    }};
    for (const auto& c : cases) {
        std::vector<int> opened;
        const int fd = c.open(opened);
        ASSERT_GE(fd, 0) << c.name;
        EXPECT_EQ(palramp::sink_of(fd), c.expected) << c.name;
        for (const int each : opened) {
            close(each);
        }
    }
}

} // namespace
