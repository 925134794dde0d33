// The built tool, run as a user runs it: in a fresh directory holding the
// fixture, with standard output and error captured byte for byte.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

enum class out_to { pipe, dev_full, closed, gone_reader, gone_reader_sigpipe_ignored };

struct result {
    std::string out;
    std::string err;
    int status;     // exit status, or -1 when a signal ended the tool
    int signal = 0; // that signal
};

class Tool : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "palramp-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path input() const { return dir_ / "palramp.raw"; }

    void write_input(const std::string& bytes) const
    {
        std::ofstream(input(), std::ios::binary) << bytes;
    }

    result run(out_to where = out_to::pipe, const std::vector<std::string>& args = {}) const;

    fs::path dir_;
};

std::string drain(int fd)
{
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        text.append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return text;
}

result Tool::run(out_to where, const std::vector<std::string>& args) const
{
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    std::vector<char*> argv{const_cast<char*>(PALRAMP_BINARY)};
    for (const auto& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_.c_str()) != 0) {
            _exit(127);
        }
        dup2(err[1], 2);
        switch (where) {
        case out_to::pipe:
            dup2(out[1], 1);
            break;
        case out_to::dev_full:
            dup2(open("/dev/full", O_WRONLY), 1);
            break;
        case out_to::closed:
            close(1);
            break;
        case out_to::gone_reader:
        case out_to::gone_reader_sigpipe_ignored:
            close(out[0]);
            dup2(out[1], 1);
            std::signal(SIGPIPE, where == out_to::gone_reader ? SIG_DFL : SIG_IGN);
            break;
        }
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    result r;
    r.out = drain(out[0]);
    r.err = drain(err[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) {
        r.status = WEXITSTATUS(wstatus);
    } else {
        r.status = -1;
        r.signal = WTERMSIG(wstatus);
    }
    return r;
}

struct file_case {
    const char* name;
    std::string bytes;
    std::string out;
};

TEST_F(Tool, ConvertsFilesExactly)
{
    const file_case cases[] = {
        {"empty file", "", ""},
        {"brightest white", "\xff\xff\xff", "32767,"},
        {"two whole records", std::string("\x00\x00\x00\xff\x00\x00", 6), "0,31,"},
        {"four bytes", "\x10\x20\x30\x40", "5217,7,"},
        {"five bytes, control bytes as values", "\x0a\x14\x1a\x0a\x14", "3137,65,"},
        {"CR LF ^Z", "\x0d\x0a\x1a", "3105,"},
        {"worked example", "\x80\x40\xff", "31983,"},
    };
    for (const auto& c : cases) {
        write_input(c.bytes);
        const result r = run();
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, "") << c.name;
        EXPECT_EQ(r.status, 0) << c.name;
    }
}

TEST_F(Tool, IgnoresArguments)
{
    write_input("\x10\x20\x30\x40");
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"other.raw"}, {"-h"}, {"--version", "x", ""}}) {
        const result r = run(out_to::pipe, args);
        EXPECT_EQ(r.out, "5217,7,");
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.status, 0);
    }
}

TEST_F(Tool, MissingFileFailsSilently)
{
    const result r = run();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Tool, DirectoryInPlaceOfTheFileIsAReadFailure)
{
    fs::create_directory(input());
    const result r = run();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Tool, UnwritableOutputFails)
{
    write_input("\xff\xff\xff\x80\x40\xff");
    const result r = run(out_to::dev_full);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

} // namespace
