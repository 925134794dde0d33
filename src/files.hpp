#ifndef PALRAMP_FILES_HPP
#define PALRAMP_FILES_HPP

// What the commands that write palettes ask of the files and streams they
// are given: which regular file a name or an open file is, whatever name it
// goes by, so that the file read is never replaced; and whether binary may
// go to standard output.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace palramp {

struct file_id {
    std::uint64_t device = 0;
    std::uint64_t number = 0;
    std::uint64_t size = 0;
};

// Nothing for anything but a regular file, or when it cannot be asked.
std::optional<file_id> id_of_open(std::FILE* f);
std::optional<file_id> id_of_name(const std::filesystem::path& name);

inline bool same_file(const std::optional<file_id>& a, const std::optional<file_id>& b)
{
    return a && b && a->device == b->device && a->number == b->number;
}

// Whether standard output is a terminal, where binary bytes would garble it.
bool standard_output_is_terminal();

// Binary mode, where text mode would turn LF into CR LF (Windows).
void set_binary(std::FILE* f);

} // namespace palramp

#endif
