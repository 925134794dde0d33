/*
 * Reduces an open stream or a path to a device number, a file number and a size, so that two
 * routes to one file compare equal in same_file(). On each platform both lookups end in one
 * helper, which turns away everything but regular files. A failed query gives nullopt too, and
 * same_file() matches that with nothing, not even another nullopt.
 */
#include "files.hpp"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace palramp {

namespace fs = std::filesystem;

#if defined(_WIN32)
namespace {

std::optional<file_id> id_of_handle(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info{};
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK
        || GetFileInformationByHandle(h, &info) == 0
        || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return std::nullopt;
    }
    // The high half is widened before the shift, as shifting a 32-bit value by 32 is undefined;
    // high 1 and low 5 give 4294967301.
    return file_id{info.dwVolumeSerialNumber, std::uint64_t{info.nFileIndexHigh} << 32U | info.nFileIndexLow,
        std::uint64_t{info.nFileSizeHigh} << 32U | info.nFileSizeLow};
}

} // namespace

std::optional<file_id> id_of_open(std::FILE* f)
{
    return id_of_handle(reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f))));
}

std::optional<file_id> id_of_name(const fs::path& name)
{
    // Opened for no access at all, which any file allows, to be asked what
    // it is.
    const HANDLE h = CreateFileW(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::optional<file_id> id = id_of_handle(h);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
    }
    return id;
}
#else
namespace {

std::optional<file_id> id_of_status(const struct stat& s)
{
    // A negative size would wrap to a huge one in the unsigned cast below.
    if (!S_ISREG(s.st_mode) || s.st_size < 0) {
        return std::nullopt;
    }
    return file_id{static_cast<std::uint64_t>(s.st_dev), static_cast<std::uint64_t>(s.st_ino),
        static_cast<std::uint64_t>(s.st_size)};
}

} // namespace

std::optional<file_id> id_of_open(std::FILE* f)
{
    struct stat s { };
    return fstat(fileno(f), &s) == 0 ? id_of_status(s) : std::nullopt;
}

std::optional<file_id> id_of_name(const fs::path& name)
{
    struct stat s { };
    // stat() follows symbolic links, so a link gets its target's identity.
    return stat(name.c_str(), &s) == 0 ? id_of_status(s) : std::nullopt;
}
#endif

bool standard_output_is_terminal()
{
#if defined(_WIN32)
    // _isatty() is true of every character device, NUL included; only a
    // console has a console mode.
    DWORD mode = 0;
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stdout)));
    return _isatty(_fileno(stdout)) != 0 && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(fileno(stdout)) != 0;
#endif
}

void set_binary(std::FILE* f)
{
#if defined(_WIN32)
    static_cast<void>(_setmode(_fileno(f), _O_BINARY));
#else
    // POSIX streams don't translate line ends; the cast only marks f as used.
    static_cast<void>(f);
#endif
}

} // namespace palramp
