// Replacing a file as palramp-import's -o does, in a directory of the test's
// own: what the target and its directory hold after each way it can go.

#include "replace_file.hpp"

#include <array>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <csignal>
#include <grp.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

constexpr bool posix =
#if defined(_WIN32)
    false;
#else
    true;
#endif

std::string said(int code)
{
    return std::generic_category().message(code);
}

void write_file(const fs::path& name, const std::string& bytes)
{
    std::ofstream(name, std::ios::binary) << bytes;
}

std::string read_file(const fs::path& name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything under d, each entry told by what it is: a file by its bytes, a
// link by where it points.
std::map<std::string, std::string> everything_in(const fs::path& d)
{
    std::map<std::string, std::string> found;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(d)) {
        const std::string name = e.path().lexically_relative(d).generic_string();
        if (e.is_symlink()) {
            found[name] = "link to " + fs::read_symlink(e.path()).generic_string();
        } else if (e.is_directory()) {
            found[name] = "directory";
        } else if (e.is_regular_file()) {
            found[name] = read_file(e.path());
        } else {
            found[name] = "neither file nor directory";
        }
    }
    return found;
}

// Opens, writes and commits, or tells the first failure.
palramp::replace_failure replace_with(const fs::path& target, const std::string& bytes)
{
    palramp::replacement out;
    if (palramp::replace_failure failed = out.open(target)) {
        return failed;
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), out.file()) != bytes.size()) {
        return said(errno);
    }
    return out.commit();
}

#if !defined(_WIN32)
// What `run` returns in a child process, which may change what a test must
// not (its signals, its limits, its user): the empty string where it ended
// without returning, with `status` telling how.
std::string in_child(const std::function<std::string()>& run, int& status)
{
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return "no pipe: " + said(errno);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const std::string text = run();
        const bool told = write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        _exit(told ? 0 : 1);
    }
    close(ends[1]);
    std::string text;
    std::array<char, 512> block{};
    for (ssize_t n = 0; (n = read(ends[0], block.data(), block.size())) > 0;) {
        text.append(block.data(), static_cast<std::size_t>(n));
    }
    close(ends[0]);
    status = -1;
    static_cast<void>(waitpid(child, &status, 0));
    return text;
}

// What `run` returns when run by a user whom file permissions bind: root is
// not bound by them, so for root it runs as nobody, in a child.
std::string as_ordinary_user(const std::function<std::string()>& run)
{
    if (geteuid() != 0) {
        return run();
    }
    int status = 0;
    return in_child(
        [&run] {
            const passwd* nobody = getpwnam("nobody");
            if (nobody == nullptr || setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0
                || setuid(nobody->pw_uid) != 0) {
                return "cannot become nobody: " + said(errno);
            }
            return run();
        },
        status);
}
#endif

class ReplaceFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        for (;;) {
            dir_ = fs::temp_directory_path() / ("palramp-replace-" + std::to_string(seed()));
            if (fs::create_directory(dir_)) {
                break;
            }
        }
        // nobody, whom some cases run as, must reach into it.
        fs::permissions(dir_,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read
                | fs::perms::others_exec);
    }

    void TearDown() override
    {
        std::error_code ec;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir_, ec)) {
            if (!e.is_symlink() && e.is_directory()) {
                fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
            }
        }
        fs::remove_all(dir_, ec);
    }

    [[nodiscard]] const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

// The temporary files that a replacement leaves in d: none, once it is
// committed or abandoned.
std::vector<std::string> temporaries_in(const fs::path& d)
{
    std::vector<std::string> found;
    for (const auto& [name, what] : everything_in(d)) {
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0) {
            found.push_back(name);
        }
    }
    return found;
}

TEST_F(ReplaceFile, TheTargetChangesOnlyOnCommitAndKeepsItsPermissions)
{
    const fs::path target = dir() / "out.raw";
    write_file(target, "old");
    // Neither what a new file gets nor what the temporary file was made with.
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read;
    fs::permissions(target, mode);

    palramp::replacement out;
    ASSERT_EQ(out.open(target), std::nullopt);
    ASSERT_NE(out.file(), nullptr);
    const std::string bytes = "new bytes";
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out.file()), bytes.size());
    ASSERT_EQ(std::fflush(out.file()), 0);
    EXPECT_EQ(read_file(target), "old");
    const std::vector<std::string> written = temporaries_in(dir());
    ASSERT_EQ(written.size(), 1U);
    EXPECT_EQ(written[0].rfind(".out.raw.", 0), 0U) << written[0];
    EXPECT_EQ(read_file(dir() / written[0]), bytes);

    ASSERT_EQ(out.commit(), std::nullopt);
    EXPECT_EQ(out.file(), nullptr);
    EXPECT_EQ(everything_in(dir()), (std::map<std::string, std::string>{{"out.raw", bytes}}));
    if (posix) {
        EXPECT_EQ(fs::status(target).permissions(), mode);
    }
}

TEST_F(ReplaceFile, AGivenUpReplacementLeavesTheTargetAndNoTemporary)
{
    const fs::path target = dir() / "out.raw";
    for (const bool exists : {true, false}) {
        for (const bool by_destructor : {false, true}) {
            SCOPED_TRACE(std::string(exists ? "replacing a file" : "making a file")
                + (by_destructor ? ", given up by the destructor" : ", given up by abandon()"));
            fs::remove(target);
            if (exists) {
                write_file(target, "old");
            }
            const std::map<std::string, std::string> before = everything_in(dir());
            {
                palramp::replacement out;
                ASSERT_EQ(out.open(target), std::nullopt);
                ASSERT_GE(std::fputs("new", out.file()), 0);
                ASSERT_EQ(std::fflush(out.file()), 0);
                if (!by_destructor) {
                    out.abandon();
                    EXPECT_EQ(out.file(), nullptr);
                    EXPECT_EQ(out.commit(), said(EBADF));
                }
            }
            EXPECT_EQ(everything_in(dir()), before);
        }
    }
}

// Through symbolic links, as the shell's > follows them: the file at the end
// gets the bytes, made where it does not exist, and every link stays the link
// it was. ({d} is the test's directory.)
struct through_links_case {
    const char* what;
    std::map<std::string, std::string> links; // name -> where it points
    std::map<std::string, std::string> files; // name -> bytes
    const char* target;
    const char* written;
};

TEST_F(ReplaceFile, ALinkIsFollowedAndStaysALink)
{
    if (!posix) {
        GTEST_SKIP() << "symbolic links need POSIX";
    }
    const through_links_case cases[] = {
        {"to a file", {{"link.raw", "real.raw"}}, {{"real.raw", "old"}}, "link.raw", "real.raw"},
        {"that dangles", {{"link.raw", "real.raw"}}, {}, "link.raw", "real.raw"},
        {"in another directory, relative to it", {{"sub/link.raw", "real.raw"}}, {{"real.raw", "not this"}},
            "sub/link.raw", "sub/real.raw"},
        {"to a link in another directory", {{"link.raw", "sub/next.raw"}, {"sub/next.raw", "real.raw"}}, {},
            "link.raw", "sub/real.raw"},
        {"to an absolute name", {{"link.raw", "{d}/sub/real.raw"}}, {{"sub/real.raw", "old"}}, "link.raw",
            "sub/real.raw"},
    };
    for (const through_links_case& c : cases) {
        SCOPED_TRACE(std::string("a link ") + c.what);
        fs::remove_all(dir() / "sub");
        for (const fs::directory_entry& e : fs::directory_iterator(dir())) {
            fs::remove(e.path());
        }
        fs::create_directory(dir() / "sub");
        std::map<std::string, std::string> want{{"sub", "directory"}};
        for (const auto& [name, bytes] : c.files) {
            write_file(dir() / name, bytes);
            want[name] = bytes;
        }
        for (auto [name, to] : c.links) {
            if (to.rfind("{d}", 0) == 0) {
                to = dir().generic_string() + to.substr(3);
            }
            fs::create_symlink(to, dir() / name);
            want[name] = "link to " + to;
        }
        want[c.written] = "new";
        ASSERT_EQ(replace_with(dir() / c.target, "new"), std::nullopt);
        EXPECT_EQ(everything_in(dir()), want);
    }
}

TEST_F(ReplaceFile, TheFileALinkNamesKeepsItsPermissions)
{
    if (!posix) {
        GTEST_SKIP() << "symbolic links and permission bits need POSIX";
    }
    write_file(dir() / "real.raw", "old");
    const fs::perms mode = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(dir() / "real.raw", mode);
    fs::create_symlink("real.raw", dir() / "link.raw");
    ASSERT_EQ(replace_with(dir() / "link.raw", "new"), std::nullopt);
    EXPECT_EQ(fs::status(dir() / "real.raw").permissions(), mode);
}

// What cannot be replaced is refused with the words that follow the output's
// name in palramp-import's message, and leaves everything as it was.
enum class needs { nothing, posix, an_ordinary_user, root };

struct refusal {
    const char* name;
    needs needed;
    std::function<void(const fs::path&)> setup;
    const char* target;
    std::function<std::string(const fs::path&)> failure;
};

void PrintTo(const refusal& r, std::ostream* os)
{
    *os << r.name;
}

class ReplaceFileRefuses : public ReplaceFile, public ::testing::WithParamInterface<refusal> { };

TEST_P(ReplaceFileRefuses, LeavingEverythingAsItWas)
{
    const refusal& r = GetParam();
#if defined(_WIN32)
    if (r.needed != needs::nothing) {
        GTEST_SKIP() << "needs POSIX";
    }
#else
    if (r.needed == needs::root && geteuid() != 0) {
        GTEST_SKIP() << "needs root, to give a file to another user";
    }
#endif
    r.setup(dir());
    const std::map<std::string, std::string> before = everything_in(dir());
    const fs::path target = dir() / r.target;
    const auto refused = [&target]() -> std::string {
        const palramp::replace_failure failed = replace_with(target, "new");
        return failed ? *failed : "replaced";
    };
#if defined(_WIN32)
    const std::string got = refused();
#else
    const std::string got = r.needed == needs::an_ordinary_user || r.needed == needs::root
        ? as_ordinary_user(refused)
        : refused();
#endif
    EXPECT_EQ(got, r.failure(dir()));
    EXPECT_EQ(everything_in(dir()), before);
}

void make_dir(const fs::path& name, fs::perms mode = fs::perms::owner_all)
{
    fs::create_directory(name);
    fs::permissions(name, mode);
}

const fs::perms read_only = fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
const fs::perms anyone = fs::perms::all;
const fs::perms not_writable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read
    | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

std::string no_temporary_in(const fs::path& d, int code)
{
    return "cannot make a temporary file in " + d.string() + ": " + said(code);
}

const refusal refusals[] = {
    // Windows refuses to open a directory for writing as a denied access.
    {"a_directory", needs::nothing, [](const fs::path& d) { make_dir(d / "out"); }, "out",
        [](const fs::path&) { return said(posix ? EISDIR : EACCES); }},
    {"a_file_in_a_directory_that_does_not_exist", needs::nothing, [](const fs::path&) {}, "no/out.raw",
        [](const fs::path& d) { return no_temporary_in(d / "no", ENOENT); }},
#if !defined(_WIN32)
    {"a_socket", needs::posix,
        [](const fs::path& d) {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = (d / "socket").string();
            name.copy(address.sun_path, sizeof address.sun_path - 1);
            const int s = socket(AF_UNIX, SOCK_STREAM, 0);
            static_cast<void>(bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address));
            close(s);
        },
        "socket", [](const fs::path&) { return said(ENXIO); }},
#endif
    {"a_link_into_a_directory_that_does_not_exist", needs::posix,
        [](const fs::path& d) { fs::create_symlink("no/real.raw", d / "link.raw"); }, "link.raw",
        [](const fs::path& d) { return no_temporary_in(d / "no", ENOENT); }},
    {"a_loop_of_links", needs::posix,
        [](const fs::path& d) {
            fs::create_symlink("loop.raw", d / "link.raw");
            fs::create_symlink("link.raw", d / "loop.raw");
        },
        "link.raw", [](const fs::path&) { return said(ELOOP); }},
    {"a_read_only_file", needs::an_ordinary_user,
        [](const fs::path& d) {
            write_file(d / "ro.raw", "old");
            fs::permissions(d / "ro.raw", read_only);
        },
        "ro.raw", [](const fs::path&) { return said(EACCES); }},
    {"a_read_only_file_through_a_link", needs::an_ordinary_user,
        [](const fs::path& d) {
            write_file(d / "ro.raw", "old");
            fs::permissions(d / "ro.raw", read_only);
            fs::create_symlink("ro.raw", d / "link.raw");
        },
        "link.raw", [](const fs::path&) { return said(EACCES); }},
    {"a_writable_file_in_a_directory_that_may_not_be_written", needs::an_ordinary_user,
        [](const fs::path& d) {
            make_dir(d / "out");
            write_file(d / "out" / "palramp.raw", "old");
            fs::permissions(d / "out" / "palramp.raw", anyone);
            fs::permissions(d / "out", not_writable);
        },
        "out/palramp.raw", [](const fs::path& d) { return no_temporary_in(d / "out", EACCES); }},
    {"a_new_file_in_a_directory_that_may_not_be_written", needs::an_ordinary_user,
        [](const fs::path& d) { make_dir(d / "out", not_writable); }, "out/new.raw",
        [](const fs::path& d) { return no_temporary_in(d / "out", EACCES); }},
    // As in /tmp: anyone may make a file there, but only its owner may
    // replace one.
    {"another_users_file_in_a_shared_directory", needs::root,
        [](const fs::path& d) {
            make_dir(d / "shared", anyone | fs::perms::sticky_bit);
            write_file(d / "shared" / "out.raw", "old");
            fs::permissions(d / "shared" / "out.raw", anyone);
        },
        "shared/out.raw",
        [](const fs::path&) { return "cannot move the temporary file into its place: " + said(EPERM); }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceFileRefuses, ::testing::ValuesIn(refusals),
    [](const auto& info) { return info.param.name; });

// Anything but a regular file cannot be replaced by another: it is written
// as it is, and stays what it was.
TEST_F(ReplaceFile, ANamedPipeIsWrittenThrough)
{
#if defined(_WIN32)
    GTEST_SKIP() << "named pipes in the file system need POSIX";
#else
    const fs::path pipe = dir() / "pipe.raw";
    ASSERT_EQ(mkfifo(pipe.c_str(), S_IRUSR | S_IWUSR), 0) << said(errno);
    std::string read_back;
    std::thread reader([&pipe, &read_back] { read_back = read_file(pipe); });
    const palramp::replace_failure failed = replace_with(pipe, "new");
    reader.join();
    EXPECT_EQ(failed, std::nullopt);
    EXPECT_EQ(read_back, "new");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    EXPECT_EQ(temporaries_in(dir()), std::vector<std::string>{});
#endif
}

// Whether s, in UTF-8, holds whole characters only: each lead byte followed
// by all of its continuation bytes, and no continuation byte elsewhere.
bool whole_characters(const std::string& s)
{
    std::size_t owed = 0;
    for (const char ch : s) {
        const auto byte = static_cast<unsigned char>(ch);
        const bool continuation = (byte & 0xC0U) == 0x80U;
        if (continuation != (owed > 0)) {
            return false;
        }
        owed = continuation ? owed - 1 : byte >= 0xF0U ? 3 : byte >= 0xE0U ? 2 : byte >= 0xC0U ? 1 : 0;
    }
    return owed == 0;
}

// The longest name a file can have: the temporary file beside it has a name
// as long, its copy of the target's name cut short, never inside a
// character.
TEST_F(ReplaceFile, ANameOf255BytesIsReplaced)
{
    std::string two_byte; // 254 bytes of U+00F8
    for (int i = 0; i < 127; ++i) {
        two_byte += "\xC3\xB8";
    }
    const struct {
        const char* what;
        std::string name;
        bool exists;
    } cases[] = {
        {"made", std::string(251, 'p') + ".raw", false},
        {"replacing a file", std::string(251, 'p') + ".raw", true},
        // The temporary file's copy is cut after 242 bytes: between two
        // characters here, inside one there.
        {"of two-byte characters", two_byte + "p", false},
        {"of two-byte characters after one byte, replacing a file", "p" + two_byte, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path target = dir() / fs::u8path(c.name);
        fs::remove(target);
        if (c.exists) {
            write_file(target, "old");
        }
        palramp::replacement out;
        ASSERT_EQ(out.open(target), std::nullopt);
        for (const fs::directory_entry& e : fs::directory_iterator(dir())) {
            const std::string name = e.path().filename().u8string();
            if (name != c.name) {
                EXPECT_LE(name.size(), 255U);
                EXPECT_TRUE(whole_characters(name)) << name;
            }
        }
        ASSERT_GE(std::fputs("new", out.file()), 0);
        ASSERT_EQ(out.commit(), std::nullopt);
        EXPECT_EQ(read_file(target), "new");
        EXPECT_EQ(temporaries_in(dir()), std::vector<std::string>{});
    }
}

#if !defined(_WIN32)
// A signal that ends the process while a replacement is open removes its
// temporary file and ends it as the signal does; one that was ignored when
// the process started, as nohup ignores SIGHUP, changes nothing.
TEST_F(ReplaceFile, ASignalLeavesTheTargetAndNoTemporary)
{
    const struct {
        const char* name;
        int number;
        bool ignored;
    } cases[] = {
        {"SIGINT", SIGINT, false},
        {"SIGTERM", SIGTERM, false},
        {"SIGHUP", SIGHUP, false},
        {"SIGPIPE", SIGPIPE, false},
        {"SIGHUP, ignored from the start", SIGHUP, true},
    };
    const fs::path target = dir() / "out.raw";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(target, "old");
        int status = 0;
        const std::string said_by_child = in_child(
            [&target, &c]() -> std::string {
                if (c.ignored) {
                    static_cast<void>(std::signal(c.number, SIG_IGN));
                }
                palramp::prepare_signals_for_replacing();
                palramp::replacement out;
                if (const palramp::replace_failure failed = out.open(target)) {
                    return *failed;
                }
                static_cast<void>(std::fputs("new", out.file()));
                static_cast<void>(std::fflush(out.file()));
                static_cast<void>(std::raise(c.number));
                const palramp::replace_failure failed = out.commit();
                return failed ? *failed : "committed";
            },
            status);
        if (c.ignored) {
            EXPECT_EQ(said_by_child, "committed");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(read_file(target), "new");
        } else {
            EXPECT_EQ(said_by_child, "");
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.number) << status;
            EXPECT_EQ(read_file(target), "old");
        }
        EXPECT_EQ(temporaries_in(dir()), std::vector<std::string>{});
    }
}

// Past the file-size limit the flush in commit() fails, and says why, rather
// than the process ending with SIGXFSZ.
TEST_F(ReplaceFile, AFailingFlushIsToldAndLeavesTheTarget)
{
    const fs::path target = dir() / "out.raw";
    write_file(target, "old");
    int status = 0;
    const std::string failure = in_child(
        [&target]() -> std::string {
            palramp::prepare_signals_for_replacing();
            const rlimit four_bytes{4, 4};
            if (setrlimit(RLIMIT_FSIZE, &four_bytes) != 0) {
                return "no limit: " + said(errno);
            }
            const palramp::replace_failure failed = replace_with(target, "more than four bytes");
            return failed ? *failed : "replaced";
        },
        status);
    EXPECT_EQ(failure, said(EFBIG));
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(everything_in(dir()), (std::map<std::string, std::string>{{"out.raw", "old"}}));
}
#endif

} // namespace
