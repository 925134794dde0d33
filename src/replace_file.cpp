#include "replace_file.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <cstddef>
#include <random>
#include <system_error>
#include <utility>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace palramp {

std::string error_text()
{
    return std::error_code(errno, std::generic_category()).message();
}

bool close_checked(std::FILE* f, bool done)
{
    const int first = errno;
    const bool closed = std::fclose(f) == 0;
    if (!done) {
        errno = first;
    }
    return done && closed;
}

namespace {

namespace fs = std::filesystem;

// name, cut where need be so that `room` more characters fit in a name of a
// file: 255 bytes on nearly every file system, 255 UTF-16 units on Windows'.
// The cut never parts a character.
fs::path::string_type name_with_room(fs::path::string_type name, std::size_t room)
{
    constexpr std::size_t most_name = 255;
    if (name.size() + room <= most_name) {
        return name;
    }
    std::size_t keep = most_name - room;
    const auto continues_character = [](fs::path::value_type c) {
        if constexpr (sizeof(c) == 1) {
            constexpr unsigned top_bits = 0xC0;
            constexpr unsigned continuation = 0x80;
            return (static_cast<unsigned char>(c) & top_bits) == continuation;
        } else {
            constexpr unsigned low_surrogates = 0xDC00;
            constexpr unsigned past_them = 0xE000;
            return static_cast<unsigned>(c) >= low_surrogates && static_cast<unsigned>(c) < past_them;
        }
    };
    while (keep > 0 && continues_character(name[keep])) {
        --keep;
    }
    name.resize(keep);
    return name;
}

// A name beside target that no file has, for the output until it is whole:
// "." + target's name + "." + a number + ".tmp", with target's name cut
// short where a name as long would not fit.
fs::path temporary_beside(const fs::path& target)
{
    constexpr unsigned most_number = 999999;
    const std::string longest_end = "." + std::to_string(most_number) + ".tmp";
    const fs::path::string_type kept = name_with_room(target.filename().native(), 1 + longest_end.size());
    std::random_device seed;
    std::mt19937 random(seed());
    std::uniform_int_distribution<unsigned> number(0, most_number);
    for (;;) {
        fs::path leaf = ".";
        leaf += kept;
        leaf += "." + std::to_string(number(random)) + ".tmp";
        fs::path name = target.parent_path() / leaf;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(name, ec))) {
            return name;
        }
    }
}

std::FILE* open_for_writing(const fs::path& name, bool only_new)
{
#if defined(_WIN32)
    // Windows' C library has no "x" mode; a new name is one that no file had
    // a moment before.
    static_cast<void>(only_new);
    return _wfopen(name.c_str(), L"wb");
#else
    return std::fopen(name.c_str(), only_new ? "wbx" : "wb");
#endif
}

#if defined(_WIN32)
// Windows ends a process on Ctrl+C from a thread of its own, where nothing
// can be removed safely; a temporary file is then left.
class signals_held { };

void flag_temporary(const fs::path& name, bool made)
{
    static_cast<void>(name);
    static_cast<void>(made);
}
#else
constexpr std::array<int, 4> ending_signals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// The temporary file that a signal ending the process must not leave
// behind: flagged only while it exists.
const char* temporary_name = nullptr;
volatile std::sig_atomic_t temporary_made = 0;

extern "C" void remove_temporary_and_end(int signal_number)
{
    if (temporary_made != 0) {
        unlink(temporary_name);
    }
    static_cast<void>(signal(signal_number, SIG_DFL));
    static_cast<void>(raise(signal_number));
}

// While the temporary file is made, renamed or removed, so that its flag
// always tells whether it exists.
class signals_held {
public:
    signals_held()
    {
        sigset_t held;
        sigemptyset(&held);
        for (const int s : ending_signals) {
            sigaddset(&held, s);
        }
        static_cast<void>(pthread_sigmask(SIG_BLOCK, &held, &was_));
    }
    ~signals_held() { static_cast<void>(pthread_sigmask(SIG_SETMASK, &was_, nullptr)); }
    signals_held(const signals_held&) = delete;
    signals_held& operator=(const signals_held&) = delete;
    signals_held(signals_held&&) = delete;
    signals_held& operator=(signals_held&&) = delete;

private:
    sigset_t was_{};
};

// name must last, unmoved, as long as the flag is set.
void flag_temporary(const fs::path& name, bool made)
{
    temporary_name = name.c_str();
    temporary_made = made ? 1 : 0;
}
#endif

std::FILE* make_temporary(const fs::path& name)
{
    [[maybe_unused]] const signals_held held;
    std::FILE* f = open_for_writing(name, true);
    flag_temporary(name, f != nullptr);
    return f;
}

void remove_temporary(const fs::path& name)
{
    [[maybe_unused]] const signals_held held;
    std::error_code ec;
    fs::remove(name, ec);
    flag_temporary(name, false);
}

bool rename_temporary(const fs::path& name, const fs::path& target, std::error_code& ec)
{
    [[maybe_unused]] const signals_held held;
    fs::rename(name, target, ec);
    flag_temporary(name, static_cast<bool>(ec));
    return !ec;
}

// Whether this user may write the file name, as the shell's > asks: errno
// tells why not.
bool may_write(const fs::path& name)
{
#if defined(_WIN32)
    return _waccess(name.c_str(), 2) == 0;
#else
    return access(name.c_str(), W_OK) == 0;
#endif
}

// The file that name gives through any symbolic links, whether it exists or
// not: the one that the shell's > writes. A link's target is relative to the
// link's own directory.
fs::path through_links(fs::path name, std::error_code& ec)
{
    constexpr int most_links = 40; // as many as Linux follows
    for (int links = 0;; ++links) {
        std::error_code unknown;
        if (!fs::is_symlink(fs::symlink_status(name, unknown))) {
            ec.clear();
            return name;
        }
        if (links == most_links) {
            ec = std::make_error_code(std::errc::too_many_symbolic_link_levels);
            return name;
        }
        const fs::path to = fs::read_symlink(name, ec);
        if (ec) {
            return name;
        }
        name = to.is_absolute() ? to : name.parent_path() / to;
    }
}

std::string directory_of(const fs::path& name)
{
    return name.has_parent_path() ? name.parent_path().string() : ".";
}

} // namespace

#if defined(_WIN32)
void prepare_signals_for_replacing()
{
}
#else
void prepare_signals_for_replacing()
{
    struct sigaction action { };
    action.sa_handler = remove_temporary_and_end;
    sigfillset(&action.sa_mask);
    for (const int s : ending_signals) {
        struct sigaction was { };
        if (sigaction(s, nullptr, &was) == 0 && was.sa_handler != SIG_IGN) {
            static_cast<void>(sigaction(s, &action, nullptr));
        }
    }
    static_cast<void>(signal(SIGXFSZ, SIG_IGN));
}
#endif

replacement::~replacement()
{
    abandon();
}

replace_failure replacement::open(const fs::path& target)
{
    abandon();
    // Through a link, the file it names gets the bytes, made if need be, and
    // the link stays.
    std::error_code ec;
    target_ = through_links(target, ec);
    if (ec) {
        return ec.message();
    }
    const fs::file_status status = fs::status(target_, ec);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        file_ = open_for_writing(target_, false);
        return file_ != nullptr ? std::nullopt : replace_failure(error_text());
    }
    // As the shell's > does, a file that may not be written is refused, though
    // its directory would let it be replaced.
    if (fs::exists(status) && !may_write(target_)) {
        return error_text();
    }
    keep_.reset();
    if (fs::exists(status)) {
        keep_ = status.permissions();
    }
    // Made in place, since the signal handler holds on to its characters.
    temporary_ = temporary_beside(target_);
    file_ = make_temporary(temporary_);
    if (file_ == nullptr) {
        const std::string why = error_text();
        temporary_.clear();
        return "cannot make a temporary file in " + directory_of(target_) + ": " + why;
    }
    return std::nullopt;
}

replace_failure replacement::commit()
{
    if (file_ == nullptr) {
        return std::error_code(EBADF, std::generic_category()).message();
    }
    std::FILE* f = std::exchange(file_, nullptr);
    const bool closed = close_checked(f, std::fflush(f) == 0 && std::ferror(f) == 0);
    if (temporary_.empty()) {
        return closed ? std::nullopt : replace_failure(error_text());
    }
    if (!closed) {
        const std::string why = error_text();
        abandon();
        return why;
    }
    // The file replaced keeps its permissions, where they can be copied.
    std::error_code ec;
    if (keep_) {
        fs::permissions(temporary_, *keep_, ec);
    }
    if (!rename_temporary(temporary_, target_, ec)) {
        abandon();
        return "cannot move the temporary file into its place: " + ec.message();
    }
    temporary_.clear();
    return std::nullopt;
}

void replacement::abandon()
{
    if (file_ != nullptr) {
        static_cast<void>(std::fclose(std::exchange(file_, nullptr)));
    }
    if (!temporary_.empty()) {
        remove_temporary(temporary_);
        temporary_.clear();
    }
}

} // namespace palramp
