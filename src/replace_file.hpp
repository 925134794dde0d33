#ifndef PALRAMP_REPLACE_FILE_HPP
#define PALRAMP_REPLACE_FILE_HPP

// Writing a file as the shell's > would, but replacing it only once all of
// it is written: the bytes go to a temporary file beside it, which is then
// renamed over it, so that a failure or a signal partway leaves the file as
// it was.

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

namespace palramp {

// What errno says, in words.
std::string error_text();

// Closes f once `done` tells whether all before went well; errno then tells
// the first failure.
bool close_checked(std::FILE* f, bool done);

// Once, at the start of main, before any file is opened: a signal that ends
// the process (SIGINT, SIGTERM, SIGHUP, SIGPIPE) first removes the temporary
// file of an open replacement, and a file-size limit fails a write with
// EFBIG, which can be told, rather than ending the process with SIGXFSZ.
// Signals that the process was started with ignored, as nohup ignores
// SIGHUP, stay ignored. On Windows it does nothing.
void prepare_signals_for_replacing();

// Why a step failed, as the words that follow the output's name in a
// message ("cannot make a temporary file in out: Permission denied"); none
// when it went well.
using replace_failure = std::optional<std::string>;

// A file being written in place of a target name. Opened, it is written
// through file(); commit() then puts it in the target's place, and
// abandon() (or the destructor) gives it up, leaving the target as it was.
//
// The target is the file that its name gives through any symbolic links, the
// link staying a link; its directory must let a file be made beside it. One
// that exists must be writable by this user, as > asks, and keeps its
// permissions where they can be copied. Anything but a regular file, such as
// /dev/null or a named pipe, cannot be replaced by another and is written
// directly instead, which abandon() cannot undo.
//
// A signal removes the temporary file of one replacement only, the one
// opened last; and, since it holds on to that file's name, a replacement is
// neither copied nor moved.
class replacement {
public:
    replacement() = default;
    ~replacement();
    replacement(const replacement&) = delete;
    replacement& operator=(const replacement&) = delete;
    replacement(replacement&&) = delete;
    replacement& operator=(replacement&&) = delete;

    // Opens the replacement of target, or tells why there is none; one
    // already open is abandoned first.
    [[nodiscard]] replace_failure open(const std::filesystem::path& target);

    // Where the bytes go while the replacement is open, and null otherwise.
    // A write that fails is the writer's to tell, with errno, before
    // abandon().
    [[nodiscard]] std::FILE* file() const { return file_; }

    // Flushes and closes the file, and moves it into the target's place.
    // Whatever fails leaves no temporary file, and the target as it was
    // unless it was written directly.
    [[nodiscard]] replace_failure commit();

    // Closes the file and removes the temporary file.
    void abandon();

private:
    std::FILE* file_ = nullptr;
    std::filesystem::path target_;
    std::optional<std::filesystem::perms> keep_; // the target's, where it exists
    std::filesystem::path temporary_;            // empty when the target is written directly
};

} // namespace palramp

#endif
