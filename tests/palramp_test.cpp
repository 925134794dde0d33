// The built tool, run as a user runs it: in a fresh directory holding the
// fixture, with standard output and error captured byte for byte. Where the
// tool is built for another processor, PALRAMP_LAUNCHER names the emulator
// (and its arguments) that starts it.

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "convert.hpp"
#include "expected.hpp"

namespace {

namespace fs = std::filesystem;

// Each value picks what the child's descriptor 1 becomes before the exec. The two gone_reader
// values differ only in how SIGPIPE is set.
enum class out_to { pipe, file, dev_full, closed, gone_reader, gone_reader_sigpipe_ignored };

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
        // mkdtemp overwrites the six X's in place, so it needs a writable string, which then holds
        // the real path.
        std::string tmpl = (fs::temp_directory_path() / "palramp-test-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path input() const { return dir_ / "palramp.raw"; }
    fs::path output() const { return dir_ / "out.txt"; }

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before a run starts. An earlier fixture is truncated.
    void write_input(const std::string& bytes) const { std::ofstream(input(), std::ios::binary) << bytes; }

    result run(out_to where = out_to::pipe, const std::vector<std::string>& args = {}) const;

    fs::path dir_;
};

// The launcher is split at white space only, so quotes do not group words: "emu -L /lib" becomes
// three words ahead of the tool's path and its arguments. These words are used after the chdir, so
// a relative path containing a slash would be looked up in the test directory.
std::vector<std::string> command_line(const std::vector<std::string>& args)
{
    std::vector<std::string> words;
    if (const char* launcher = std::getenv("PALRAMP_LAUNCHER")) {
        std::istringstream split(launcher);
        for (std::string w; split >> w;) {
            words.push_back(w);
        }
    }
    words.emplace_back(PALRAMP_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    return words;
}

// Reads until end of file, which a pipe reports only once every copy of its write end is closed,
// and then closes fd itself. An interrupted read is retried; another error ends the loop with the
// text gathered so far.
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
    const bool reader_gone = where == out_to::gone_reader || where == out_to::gone_reader_sigpipe_ignored;
    if (reader_gone) {
        // Before the fork, so that no process ever holds the read end.
        close(out[0]);
    }
    const std::vector<std::string> words = command_line(args);
    // argv points into the strings of words, so words must stay alive and unchanged until the
    // exec.
    std::vector<char*> argv;
    for (const auto& w : words) {
        argv.push_back(const_cast<char*>(w.c_str()));
    }
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid == 0) {
        if (chdir(dir_.c_str()) != 0) {
            // _exit skips the exit handlers and stdio buffers copied from the test process. 127
            // differs from the 0 and 255 that tests expect, so a tool that never started can't
            // pass for one that failed.
            _exit(127);
        }
        dup2(err[1], 2);
        switch (where) {
        case out_to::pipe:
            dup2(out[1], 1);
            break;
        case out_to::file:
            // Several runs may share one directory, hence O_TRUNC: without it "0,31," written over
            // "32767," would read back as "0,31,,".
            dup2(open(output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
            break;
        case out_to::dev_full:
            dup2(open("/dev/full", O_WRONLY), 1);
            break;
        case out_to::closed:
            close(1);
            break;
        case out_to::gone_reader:
        case out_to::gone_reader_sigpipe_ignored:
            dup2(out[1], 1);
            // An ignored signal stays ignored across exec, so the default is set explicitly too,
            // whatever the test process inherited.
            std::signal(SIGPIPE, where == out_to::gone_reader ? SIG_DFL : SIG_IGN);
            break;
        }
        if (!reader_gone) {
            close(out[0]);
        }
        close(out[1]);
        close(err[0]);
        close(err[1]);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // While the parent held these write ends, drain would never see end of file.
    close(out[1]);
    close(err[1]);
    result r;
    // The pipes are emptied before waitpid, since a tool blocked on a full pipe would never exit.
    // For a file or /dev/full this pipe has no writer left after the exec and yields an empty
    // string.
    r.out = reader_gone ? "" : drain(out[0]);
    r.err = drain(err[0]);
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    if (WIFEXITED(wstatus)) {
        r.status = WEXITSTATUS(wstatus);
    } else {
        r.status = -1;
        r.signal = WTERMSIG(wstatus);
    }
    if (where == out_to::file) {
        std::ifstream written(output(), std::ios::binary);
        r.out.assign(std::istreambuf_iterator<char>(written), {});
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
    // The expected numbers fit each byte v scaled to v * 31 / 255, rounded down, with the first
    // byte lowest. Bytes 10 20 30 hex give 1, 3 and 5, so 5 * 1024 + 3 * 32 + 1 = 5217; the lone
    // 40 gives 7, its missing partners adding nothing. An explicit length is needed where the
    // bytes include zero, which would otherwise end the literal.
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
        for (const out_to where : {out_to::pipe, out_to::file}) {
            const result r = run(where);
            const char* into = where == out_to::pipe ? "into a pipe" : "into a file";
            EXPECT_EQ(r.out, c.out) << c.name << ", " << into;
            EXPECT_EQ(r.err, "") << c.name << ", " << into;
            EXPECT_EQ(r.status, 0) << c.name << ", " << into;
        }
    }
}

// A pipe and a file get chunks of different sizes; the text is the same, and
// whole, in either, for an input of several of the larger chunks.
TEST_F(Tool, SameTextIntoAPipeAndAFile)
{
    // Three times any chunk size is a multiple of three, so the 2 extra bytes always leave an
    // incomplete last record.
    std::string bytes(3 * palramp::chunk_bytes(palramp::sink::file) + 2, '\0');
    unsigned x = 1;
    for (auto& c : bytes) {
        x = x * 1103515245U + 12345U;
        c = static_cast<char>(x >> 16U);
    }
    write_input(bytes);
    const std::string expected = expected_text(bytes);
    for (const out_to where : {out_to::pipe, out_to::file}) {
        const result r = run(where);
        EXPECT_TRUE(r.out == expected) << (where == out_to::pipe ? "into a pipe" : "into a file");
        EXPECT_EQ(r.status, 0);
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

// Linux lets a directory be opened for reading and fails the read itself with EISDIR.
TEST_F(Tool, DirectoryInPlaceOfTheFileIsAReadFailure)
{
    fs::create_directory(input());
    const result r = run();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Tool, DanglingLinkIsAMissingFile)
{
    fs::create_symlink(dir_ / "nowhere.raw", input());
    const result r = run();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 255);
}

TEST_F(Tool, FollowsASymbolicLink)
{
    fs::create_directory(dir_ / "palettes");
    std::ofstream(dir_ / "palettes" / "sky.raw", std::ios::binary) << "\x10\x20\x30\x40";
    // A relative target is resolved from the directory holding the link, so this names the file
    // just written.
    fs::create_symlink("palettes/sky.raw", input());
    const result r = run();
    EXPECT_EQ(r.out, "5217,7,");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

// Four bytes per write do not line up with three-byte records, so records straddle writes, and 100
// bytes leave a last record of one byte.
TEST_F(Tool, ReadsANamedPipeFedAFewBytesAtATime)
{
    std::string bytes;
    for (int i = 0; i < 100; ++i) {
        bytes += static_cast<char>(i * 37);
    }
    ASSERT_EQ(mkfifo(input().c_str(), 0600), 0);
    // A blocking open would wait forever for a tool that never opens the
    // FIFO, so the writer polls for the reader until the tool has exited.
    std::atomic<bool> tool_exited{false};
    std::thread writer([&] {
        int fd = -1;
        while (fd < 0 && !tool_exited) {
            // With O_NONBLOCK this open fails until the FIFO has a reader, so it cannot succeed
            // before the fork and the child inherits no write end that would hold off its end of
            // file.
            fd = open(input().c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        if (fd >= 0) {
            // Back to blocking mode, so that a full FIFO makes write wait instead of failing.
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        }
        for (std::size_t at = 0; fd >= 0 && at < bytes.size(); at += 4) {
            const std::size_t n = std::min<std::size_t>(4, bytes.size() - at);
            if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        close(fd);
    });
    const result r = run();
    // Releases a writer still polling; otherwise the join would hang when the tool exits without
    // opening the FIFO.
    tool_exited = true;
    writer.join();
    EXPECT_EQ(r.out, expected_text(bytes));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

TEST_F(Tool, UnwritableOutputFails)
{
    struct out_case {
        const char* name;
        out_to where;
    };
    const out_case outs[] = {
        {"/dev/full", out_to::dev_full},
        {"closed", out_to::closed},
        {"pipe without a reader, SIGPIPE ignored", out_to::gone_reader_sigpipe_ignored},
    };
    // One word, and more than a chunk, so that the failure comes both at the
    // final flush and in the middle of the run.
    for (const std::string& bytes : {std::string("\x80\x40\xff"),
             std::string(3 * palramp::chunk_bytes(palramp::sink::file) + 1, '\x55')}) {
        write_input(bytes);
        for (const auto& o : outs) {
            const result r = run(o.where);
            EXPECT_EQ(r.err, "") << o.name;
            EXPECT_EQ(r.status, 255) << o.name << ", " << bytes.size() << " bytes";
        }
    }
}

// Here the signal ends the tool inside a write, so there is no exit status; with SIGPIPE ignored,
// the same write fails with EPIPE and the test above expects 255.
TEST_F(Tool, PipeWithoutAReaderEndsTheToolBySigpipe)
{
    write_input(std::string(3 * palramp::chunk_bytes(palramp::sink::pipe), '\x55'));
    const result r = run(out_to::gone_reader);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, -1);
    EXPECT_EQ(r.signal, SIGPIPE);
}

// The counterpart of the closed case in UnwritableOutputFails: empty input produces no text, so
// nothing is lost.
TEST_F(Tool, NothingToWriteToAClosedOutputIsNoFailure)
{
    write_input("");
    const result r = run(out_to::closed);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
}

} // namespace
